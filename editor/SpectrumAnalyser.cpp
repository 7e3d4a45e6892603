/*
 * Turns the engine's display samples into the curves and the readout of the spectrum view, one
 * update per tick. Pulled samples go into two rings that share writeIndex, so input and output
 * stay aligned in time; analyse turns each ring into smoothed bin levels, fillColumns reduces
 * these to columns on the log axis, and smoothColumns evens them out. The noise curve comes ready
 * as a spectrum from the engine and joins at fillColumns. At the end everything drawn is compared
 * with the "shown" copies, which are renewed only when update returns true.
 */
#include "editor/SpectrumAnalyser.h"

#include "engine/SuppressionEngine.h"

#include <algorithm>
#include <cmath>

SpectrumAnalyser::SpectrumAnalyser (SuppressionEngine& e, std::atomic<float>* autoParameter)
    : engine (e),
      autoValue (autoParameter),
      inputHistory ((size_t) fftSize, 0.0f),
      outputHistory ((size_t) fftSize, 0.0f)
{
}

bool SpectrumAnalyser::inputIsSilent() const noexcept
{
    return engine.inputPeak.load() < silenceLevel;
}

juce::String SpectrumAnalyser::readoutText (float heldDb)
{
    const juce::String magnitude (std::abs (heldDb), 1);
    return heldDb < -0.05f ? juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92")) + magnitude : magnitude;
}

const juce::String& SpectrumAnalyser::heldReadout()
{
    // The text is rebuilt only when the level moves. readoutDb starts at 1, a value the held
    // level, which is at most 0, cannot take, so the first call builds the text.
    if (heldReductionDb != readoutDb || readoutString.isEmpty())
    {
        readoutDb = heldReductionDb;
        readoutString = readoutText (heldReductionDb);
    }

    return readoutString;
}

bool SpectrumAnalyser::update (int viewWidth)
{
    // Tables and buffers are made on the first tick, not in the constructor. maxPull bounds both
    // pull buffers, so it must also stay the limit passed to readDisplaySamples.
    if (! prepared)
    {
        window.resize ((size_t) fftSize);

        for (int i = 0; i < fftSize; ++i)
            window[(size_t) i] = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) i / (float) fftSize);

        fftBuffer.assign ((size_t) (2 * fftSize), 0.0f);
        pullInput.assign ((size_t) maxPull, 0.0f);
        pullOutput.assign ((size_t) maxPull, 0.0f);
        inputDb.assign ((size_t) numBins, minDb);
        outputDb.assign ((size_t) numBins, minDb);
        incomingNoise.reserve ((size_t) numBins);
        noiseValues.reserve ((size_t) numBins);
        prepared = true;
    }

    const auto count = juce::jlimit (0, maxPull, engine.readDisplaySamples (pullInput.data(), pullOutput.data(), maxPull));

    if (count > 0 && onInputSamples != nullptr)
        onInputSamples (pullInput.data(), count);

    // After the loop writeIndex points at the oldest sample, which analyse relies on. A pull
    // longer than the ring simply wraps, leaving the newest 4096 samples.
    for (int i = 0; i < count; ++i)
    {
        inputHistory[(size_t) writeIndex] = pullInput[(size_t) i];
        outputHistory[(size_t) writeIndex] = pullOutput[(size_t) i];
        writeIndex = (writeIndex + 1) % fftSize;
    }

    int bins = 0;
    float binHz = 0.0f;

    // A spectrum without values keeps the curve that is already shown. The estimate moves slowly
    // but a little in every hand-over, and each move draws the hatch under it again: it is taken
    // on every third tick only (ten times a second), the voice curves on every tick.
    if (++ticksSinceNoise >= noiseCurveTicks && engine.takeNoiseSpectrum (incomingNoise, bins, binHz) && bins > 0 && binHz > 0.0f)
    {
        ticksSinceNoise = 0;
        // Swapping instead of copying hands the old storage back for the next take.
        std::swap (noiseValues, incomingNoise);
        noiseBins = juce::jmin (bins, (int) noiseValues.size());
        noiseBinHz = binHz;

        if (noiseBins > 8)
            hasNoiseCurve = true;
    }

    const auto blocks = engine.blocksProcessed.load();
    // The count only has to differ, so a wrapped block counter does no harm; the cap keeps the
    // tick count from growing without end.
    ticksWithoutBlocks = blocks != lastBlocks ? 0 : juce::jmin (ticksWithoutBlocks + 1, quietTicksForStopped);
    lastBlocks = blocks;

    // Once the device stops, the engine's last value would stay on show for good.
    const auto g = engine.noiseGainDb.load();

    // Over a silent input (muted, unconnected, digital zeros) nothing is removed, whatever the
    // gains would take off a sound.
    if (! isReceivingAudio() || inputIsSilent())
        heldReductionDb = 0.0f;
    else
        heldReductionDb = g < heldReductionDb ? g : juce::jmin (heldReductionDb + 0.04f, 0.0f);

    // The engine hands over its estimate many times a second, mostly unchanged: what counts is
    // whether the drawn noise curve moved.
    bool changed = hasNoiseCurve != shownHasNoise;

    // Once there has been audio the analysis runs on ticks without new samples too, so the levels
    // go on settling and a changed width gets its columns.
    if (count > 0 || analysed)
    {
        analyse (inputHistory, inputDb);
        analyse (outputHistory, outputDb);
        analysed = true;

        const auto n = (size_t) (1 + juce::jmax (viewWidth, 0) / 2);
        // Cleared to the floor first, as fillColumns returns without writing when the sample rate
        // or width is not positive, and leaves the noise columns alone while there is no noise
        // curve.
        voiceColumns.assign (n, minDb);
        inputColumns.assign (n, minDb);
        noiseColumns.assign (n, minDb);

        fillColumns (engine.sampleRate(), viewWidth);

        smoothColumns (voiceColumns, smoothScratch);
        smoothColumns (inputColumns, smoothScratch);
        smoothColumns (noiseColumns, smoothScratch);

        changed = changed || ! columnsMatch (voiceColumns, shownVoice) || ! columnsMatch (inputColumns, shownInput)
                  || (hasNoiseCurve && ! columnsMatch (noiseColumns, shownNoise));
    }

    learnedPrint = autoValue != nullptr && autoValue->load() <= 0.5f && engine.hasPrint();
    changed = changed || learnedPrint != shownLearnedPrint;

    learning = engine.isLearning();
    learnProgress = learning ? engine.learnProgress.load() : -1.0f;
    const auto overlayProgress = learnProgress;
    const auto& readout = heldReadout();

    changed = changed || readout != shownReadout || learning != shownLearning || overlayProgress != shownProgress;

    // The shown copies stay as they are when nothing is reported, so slow drift adds up: a curve
    // moving 0.004 dB a tick is reported on the third tick, at 0.012 dB.
    if (! changed)
        return false;

    // Same sizes from tick to tick, so these copies reuse their storage.
    shownVoice = voiceColumns;
    shownInput = inputColumns;
    shownNoise = noiseColumns;
    shownHasNoise = hasNoiseCurve;
    shownReadout = readout;
    shownLearning = learning;
    shownLearnedPrint = learnedPrint;
    shownProgress = overlayProgress;
    return true;
}

bool SpectrumAnalyser::columnsMatch (const std::vector<float>& now, const std::vector<float>& shown)
{
    // Well below a tenth of a pixel at the largest window: a curve that has settled stops costing.
    constexpr float visibleDb = 0.01f;

    if (now.size() != shown.size())
        return false;

    for (size_t i = 0; i < now.size(); ++i)
        if (std::abs (now[i] - shown[i]) > visibleDb)
            return false;

    return true;
}

void SpectrumAnalyser::analyse (const std::vector<float>& ring, std::vector<float>& dbOut)
{
    // The oldest sample meets the start of the window.
    for (int i = 0; i < fftSize; ++i)
        fftBuffer[(size_t) i] = ring[(size_t) ((writeIndex + i) % fftSize)] * window[(size_t) i];

    // The transform works in place, so the upper half still holds results of the previous call.
    std::fill (fftBuffer.begin() + fftSize, fftBuffer.end(), 0.0f);
    fft.performRealOnlyForwardTransform (fftBuffer.data(), true);

    for (int k = 0; k < numBins; ++k)
    {
        const auto re = fftBuffer[(size_t) (2 * k)];
        const auto im = fftBuffer[(size_t) (2 * k + 1)];
        // Scaled so that a full-scale sine centred on a bin reads 0 dB: the Hann window leaves a
        // magnitude of 1024, and 1024 squared / 4096 / 256 is 1. The small addend below keeps the
        // logarithm finite at -140 dB for digital silence.
        const auto power = (re * re + im * im) / (float) fftSize / 256.0f;
        const auto d = 10.0f * std::log10 (power + 1.0e-14f);
        auto& s = dbOut[(size_t) k];
        // Fast rise, slow fall: from -60 dB towards -40 a bin reaches -46 in one tick, from -40
        // towards -60 only -44.4.
        s += (d - s) * (d > s ? 0.7f : 0.22f);
    }
}

void SpectrumAnalyser::fillColumns (double sampleRate, int viewWidth)
{
    if (sampleRate <= 0.0)
        return;

    const auto W = (float) viewWidth;

    if (W <= 0.0f)
        return;

    const auto binHz = (float) (sampleRate / fftSize);
    const auto n = (int) voiceColumns.size();

    for (int j = 0; j < n; ++j)
    {
        // Column j is centred on unit 2j and reaches one unit to either side; the first starts at
        // 20 Hz instead of below it. Divided by the bin width, the edges become fractional bin
        // numbers: at 48 kHz a bin is about 11.7 Hz wide, so 20 Hz lies at bin 1.7.
        const auto lo = 20.0f * std::pow (1000.0f, (float) juce::jmax (2 * j - 1, 0) / W);
        const auto hi = 20.0f * std::pow (1000.0f, (float) (2 * j + 1) / W);
        const auto a = lo / binHz;
        const auto b = hi / binHz;

        auto columnValue = [a, b] (const std::vector<float>& s) {
            if (b - a < 1.0f)
            {
                // Narrower than a bin: interpolate between neighbours.
                const auto c = juce::jlimit (0.0f, (float) (numBins - 1), (a + b) / 2.0f);
                const auto i = (int) std::floor (c);
                const auto f = c - (float) i;
                const auto i2 = juce::jmin (i + 1, numBins - 1);
                return (1.0f - f) * s[(size_t) i] + f * s[(size_t) i2];
            }

            // Wider than a bin: the loudest bin of the band wins.
            const auto first = juce::jlimit (0, numBins - 1, (int) std::floor (a));
            const auto last = juce::jlimit (0, numBins - 1, (int) std::ceil (b));
            auto best = -200.0f;

            for (int k = first; k <= last; ++k)
                best = juce::jmax (best, s[(size_t) k]);

            return best;
        };

        voiceColumns[(size_t) j] = juce::jlimit (minDb, maxDb, columnValue (outputDb));
        inputColumns[(size_t) j] = juce::jlimit (minDb, maxDb, columnValue (inputDb));

        if (hasNoiseCurve && noiseBinHz > 0.0f && noiseBins > 0)
        {
            // The engine's noise spectrum has a bin width of its own, so the column's centre is
            // placed by noiseBinHz and not by binHz. The values are linear and turn into decibels
            // only after interpolation.
            const auto m = juce::jlimit (0.0f, (float) (noiseBins - 1), ((lo + hi) / 2.0f) / noiseBinHz);
            const auto i = (int) std::floor (m);
            const auto f = m - (float) i;
            const auto i2 = juce::jmin (i + 1, noiseBins - 1);
            const auto v = (1.0f - f) * noiseValues[(size_t) i] + f * noiseValues[(size_t) i2];
            noiseColumns[(size_t) j] = juce::jlimit (minDb, maxDb, 10.0f * std::log10 (v * 0.75f / 256.0f + 1.0e-14f));
        }
    }
}

void SpectrumAnalyser::smoothColumns (std::vector<float>& columns, std::vector<float>& scratch)
{
    const auto n = columns.size();

    if (n < 3)
        return;

    // Smoothing reads from a copy, or each column would take in its already smoothed left
    // neighbour. The two end columns keep their values; -80, -40, -80 gives -60 in the middle.
    scratch.assign (columns.begin(), columns.end());

    for (size_t i = 1; i + 1 < n; ++i)
        columns[i] = 0.25f * scratch[i - 1] + 0.5f * scratch[i] + 0.25f * scratch[i + 1];
}
