#include "engine/SuppressionEngine.h"
#include "engine/BiasCalibration.h"
#include "engine/Simd.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

namespace
{
    // x[i] = ring[(start + i) mod n] * w[i]: the frame, oldest sample first.
    void windowFrame (const float* __restrict ring, int start, int n, const float* __restrict w, float* __restrict x) noexcept
    {
        const int tail = n - start;

        for (int i = 0; i < tail; ++i)
            x[i] = ring[start + i] * w[i];

        for (int i = tail; i < n; ++i)
            x[i] = ring[i - tail] * w[i];
    }

    // ring[(start + i) mod n] += x[i] * s[i], with s the synthesis window: the analysis window
    // times 0.5 (the two windows of a quarter-frame overlap sum to 2) and 1/n (the unscaled
    // inverse transform).
    void overlapAdd (float* __restrict ring, int start, int n, const float* __restrict x, const float* __restrict s) noexcept
    {
        const int tail = n - start;

        for (int i = 0; i < tail; ++i)
            ring[start + i] += x[i] * s[i];

        for (int i = tail; i < n; ++i)
            ring[i - tail] += x[i] * s[i];
    }

    // True when every bin's power is exactly zero (the usual frame has a non-zero bin near the start).
    bool isDigitalSilence (const float* p, int numBins) noexcept
    {
        for (int k = 0; k < numBins; ++k)
            if (p[k] != 0.0f)
                return false;

        return true;
    }

    void monoPower (const float* __restrict x, float* __restrict p, int numBins, float invN) noexcept
    {
        int k = 0;

       #if VELN_SIMD
        for (const auto vInvN = simd::splat (invN); k + 4 <= numBins; k += 4)
            simd::store (p + k, simd::mul (simd::binPower (x + 2 * k), vInvN));
       #endif

        for (; k < numBins; ++k)
            p[k] = (x[2 * k] * x[2 * k] + x[2 * k + 1] * x[2 * k + 1]) * invN;
    }

    void stereoPower (const float* __restrict x0, const float* __restrict x1, float* __restrict p, int numBins, float invN) noexcept
    {
        int k = 0;

       #if VELN_SIMD
        const auto vInvN = simd::splat (invN), half = simd::splat (2.0f);

        for (; k + 4 <= numBins; k += 4)
        {
            const auto sum = simd::add (simd::binPower (x0 + 2 * k), simd::binPower (x1 + 2 * k));
            simd::store (p + k, simd::div (simd::mul (sum, vInvN), half));
        }
       #endif

        for (; k < numBins; ++k)
        {
            const float sum = (x0[2 * k] * x0[2 * k] + x0[2 * k + 1] * x0[2 * k + 1])
                            + (x1[2 * k] * x1[2 * k] + x1[2 * k + 1] * x1[2 * k + 1]);
            p[k] = sum * invN / 2.0f;
        }
    }

    // Bin k times mask[k], or times 1 - mask[k] for the removed part.
    void applyMask (float* __restrict x, const float* __restrict mask, int numBins, bool complement) noexcept
    {
        int k = 0;

       #if VELN_SIMD
        const auto one = simd::splat (1.0f);

        for (; k + 4 <= numBins; k += 4)
        {
            const auto m = simd::load (mask + k);
            simd::scaleBins (x + 2 * k, complement ? simd::sub (one, m) : m);
        }
       #endif

        for (; k < numBins; ++k)
        {
            const float g = complement ? 1.0f - mask[k] : mask[k];
            x[2 * k] *= g;
            x[2 * k + 1] *= g;
        }
    }
}

SuppressionEngine::SuppressionEngine()
    : displayInput ((size_t) displayCapacity, 0.0f),
      displayOutput ((size_t) displayCapacity, 0.0f),
      noiseSpectrum ((size_t) maxSpectrumBins, 0.0f)
{
    publishedPrint.reserve ((size_t) noiseprint::numPoints);
    spareStorage.reserve ((size_t) noiseprint::numPoints);
    hopSeconds = (float) hopSize / (float) fs;
    binHz = (float) fs / (float) n;
}

SuppressionEngine::~SuppressionEngine() = default;

//==============================================================================
void SuppressionEngine::prepare (double newSampleRate, int numChannels, QualityMode mode)
{
    if (! (newSampleRate > 0.0 && std::isfinite (newSampleRate)))
        return;

    fs = newSampleRate;
    currentSampleRate = newSampleRate;
    preparedChannels = std::clamp (numChannels, 1, maxChannels);

    fftOrder = fs <= 50000.0 ? 9 : (fs <= 100000.0 ? 10 : 11);
    maxFrameSize = 1 << (fftOrder + 1);
    liveFft = std::make_unique<RealFft> (fftOrder);
    studioFft = std::make_unique<RealFft> (fftOrder + 1);

    liveBias = calibratedBias (maxFrameSize / 2, maxFrameSize / 8, fs) * 1.12f;
    studioBias = calibratedBias (maxFrameSize, maxFrameSize / 4, fs) * 1.12f;

    const auto frameLength = (size_t) maxFrameSize;
    const int maxBins = maxFrameSize / 2 + 1;

    for (int c = 0; c < maxChannels; ++c)
    {
        inputRing[c].assign (frameLength, 0.0f);
        outputRing[c].assign (frameLength, 0.0f);
        frame[c].allocate (frameLength);
        spectrum[c].allocate (frameLength + 2);
    }

    window.assign (frameLength, 0.0f);
    synthesisWindow.assign (frameLength, 0.0f);
    power.assign ((size_t) maxBins, 0.0f);
    noisePrint.assign ((size_t) maxBins, 0.0f);
    learnSum.assign ((size_t) maxBins, 0.0f);
    tracker.allocate (maxBins);
    gain.allocate (maxBins);

    // The editor may be reading the spectrum right now; it holds the lock only for a copy.
    while (! tryLockSpectrum())
        std::this_thread::yield();

    std::fill (noiseSpectrum.begin(), noiseSpectrum.end(), 0.0f);
    unlockSpectrum();

    humCut.update (fs);
    setQualityMode (mode, true);
}

void SuppressionEngine::setQualityMode (QualityMode mode, bool force)
{
    if (! force && mode == currentMode.load())
        return;

    currentMode = mode;
    n = mode == QualityMode::Studio ? maxFrameSize : maxFrameSize / 2;
    hopSize = n / 4;
    numBins = n / 2 + 1;
    fft = mode == QualityMode::Studio ? studioFft.get() : liveFft.get();
    bias = mode == QualityMode::Studio ? studioBias : liveBias;
    hopSeconds = (float) hopSize / (float) fs;
    binHz = (float) fs / (float) n;

    for (int i = 0; i < n; ++i)
    {
        window[(size_t) i] = std::sqrt (0.5f - 0.5f * std::cos (2.0f * juce::MathConstants<float>::pi * (float) i / (float) n));
        synthesisWindow[(size_t) i] = window[(size_t) i] * (0.5f / (float) n);
    }

    subWindowFrames = subWindowFramesFor (hopSize, fs);
    tracker.configure (hopSeconds, subWindowFrames);
    gain.configure (numBins, hopSize, fs);

    // The per-bin print and any learn in progress belong to the old grid.
    if (printValid)
        rebuildPrintForGrid();

    if (learning.load())
    {
        learnCount = 0;
        learnSoundFrames = 0;
        std::fill_n (learnSum.begin(), (size_t) numBins, 0.0f);
        learnProgress = 0.0f;
    }

    currentFrameSize = n;
    reset();
}

void SuppressionEngine::reset()
{
    for (int c = 0; c < maxChannels; ++c)
    {
        std::fill (inputRing[c].begin(), inputRing[c].end(), 0.0f);
        std::fill (outputRing[c].begin(), outputRing[c].end(), 0.0f);
    }

    ringPos = 0;
    hopCounter = 0;
    hopEnergy = 0.0f;

    tracker.reset (numBins);
    silentFrames = 0;
    gain.reset (numBins);
    humCut.clearStates();

    if (printValid)
        seedFromPrint();
}

//==============================================================================
// The per-sample work of a run that crosses no frame or display chunk boundary, all channels in
// one pass: peaks, hum cut, input ring, output ring and the hop energy. The filter state lives in
// locals for the run so the recursion stays in registers.
template <int numChannels, bool filter>
void SuppressionEngine::runSamples (float* const* io, float* const* ring, float* const* out, int run,
                                    float& inPeak, float& outPeak) noexcept
{
    struct Section { float b0, b1, b2, a1, a2, s1, s2; };
    Section sec[2 * numChannels];

    for (int s = 0; s < 2 * numChannels; ++s)
    {
        const auto& h = humCut.sections[s];
        sec[s] = { h.b0, h.b1, h.b2, h.a1, h.a2, h.s1, h.s2 };
    }

    float inPk = inPeak, outPk = outPeak, energy = hopEnergy;
    int repaired = 0;

    for (int i = 0; i < run; ++i)
    {
        float x[numChannels];

        for (int c = 0; c < numChannels; ++c)
        {
            // Non-finite and absurdly large samples (a damaged file, a driver glitch) become
            // silence: one of them would otherwise poison the estimates for good.
            float v = io[c][i];
            const bool repair = ! (std::abs (v) <= maxInputMagnitude);
            v = repair ? 0.0f : v;
            repaired += repair ? 1 : 0;
            inPk = std::max (inPk, std::abs (v));

            if (filter)
            {
                auto& s1 = sec[2 * c];
                auto& s2 = sec[2 * c + 1];
                v = humCutTick (v, s1.b0, s1.b1, s1.b2, s1.a1, s1.a2, s1.s1, s1.s2);
                v = humCutTick (v, s2.b0, s2.b1, s2.b2, s2.a1, s2.a2, s2.s1, s2.s2);
            }

            x[c] = v;
            ring[c][i] = v;
            const float y = out[c][i];
            out[c][i] = 0.0f;
            io[c][i] = y;
            outPk = std::max (outPk, std::abs (y));
        }

        if (numChannels == 1)
            energy += x[0] * x[0];
        else
            energy += (x[0] * x[0] + x[numChannels - 1] * x[numChannels - 1]) / 2.0f;
    }

    if (filter)
    {
        for (int s = 0; s < 2 * numChannels; ++s)
        {
            humCut.sections[s].s1 = sec[s].s1;
            humCut.sections[s].s2 = sec[s].s2;
        }
    }

    inPeak = inPk;
    outPeak = outPk;
    hopEnergy = energy;
    repairedInRun += repaired;
}

//==============================================================================
void SuppressionEngine::process (juce::AudioBuffer<float>& buffer, int numChannels)
{
    const int ch = std::min ({ numChannels, preparedChannels, buffer.getNumChannels() });
    const int numSamples = buffer.getNumSamples();

    if (fft == nullptr)   // not prepared yet
        return;

    handleRequests();

    if (ch < 1 || numSamples < 1)
        return;

    blocksProcessed.fetch_add (1, std::memory_order_relaxed);

    float* data[maxChannels] = {};

    for (int c = 0; c < ch; ++c)
        data[c] = buffer.getWritePointer (c);

    const bool filter = params.humCut;
    float inPeak = inputPeakAcc, outPeak = outputPeakAcc;

    // Runs of samples that cross neither a frame boundary nor a display chunk boundary. Since the
    // ring length is a multiple of the hop and frames fall on hop boundaries, a run never wraps the ring.
    int j = 0;

    while (j < numSamples)
    {
        const int run = std::min ({ numSamples - j, hopSize - hopCounter, displayChunk - stageCount });

        float* rings[maxChannels] = { inputRing[0].data() + ringPos, inputRing[1].data() + ringPos };
        float* outs[maxChannels] = { outputRing[0].data() + ringPos, outputRing[1].data() + ringPos };
        float* ios[maxChannels] = { data[0] + j, ch > 1 ? data[1] + j : nullptr };

        if (ch == 1 && filter)       runSamples<1, true>  (ios, rings, outs, run, inPeak, outPeak);
        else if (ch == 1)            runSamples<1, false> (ios, rings, outs, run, inPeak, outPeak);
        else if (filter)             runSamples<2, true>  (ios, rings, outs, run, inPeak, outPeak);
        else                         runSamples<2, false> (ios, rings, outs, run, inPeak, outPeak);

        std::memcpy (stageInput + stageCount, inputRing[0].data() + ringPos, sizeof (float) * (size_t) run);
        std::memcpy (stageOutput + stageCount, data[0] + j, sizeof (float) * (size_t) run);
        stageCount += run;

        if (stageCount == displayChunk)
            pushDisplayChunk();

        ringPos = (ringPos + run) & (n - 1);
        hopCounter += run;
        j += run;

        if (hopCounter == hopSize)
        {
            hopCounter = 0;
            processFrame (ch);
        }
    }

    if (repairedInRun != 0)
    {
        repairedSamples.fetch_add (repairedInRun);
        repairedInRun = 0;
    }

    inputPeak = inPeak;
    outputPeak = outPeak;
    inputPeakAcc = 0.0f;
    outputPeakAcc = 0.0f;
}

void SuppressionEngine::processFrame (int ch)
{
    const int K = numBins;
    const float* w = window.data();

    // 1. Analysis: oldest sample first (the ring position now points at the oldest sample).
    for (int c = 0; c < ch; ++c)
    {
        windowFrame (inputRing[c].data(), ringPos, n, w, frame[c].data());
        fft->forward (frame[c].data(), spectrum[c].data());
    }

    // 2. Channel-mean power per bin.
    if (ch == 1)
        monoPower (spectrum[0].data(), power.data(), K, 1.0f / (float) n);
    else
        stereoPower (spectrum[0].data(), spectrum[1].data(), power.data(), K, 1.0f / (float) n);

    // 3. Adaptive tracker. Digital silence (a muted input, a stream that starts silent) would
    // drive the minima and the estimate to exactly zero, and the rate-limited rise, being a
    // multiplication, could then never climb back while sound is present: AUTO would stop
    // suppressing for good. So silent frames leave the tracker as it is, and a silence longer
    // than the tracker's window (a mute, not a dropout of a few blocks) returns it to its start
    // (seeded from the print, if any), so it starts afresh, as after a reset, when sound returns.
    const bool useAuto = params.autoMode || ! printValid;

    if (isDigitalSilence (power.data(), K))
    {
        if (silentFrames < NoiseTracker::numSubWindows * tracker.subWindowFrames)
            ++silentFrames;
        else
        {
            tracker.reset (K);

            if (printValid)
                seedFromPrint();
        }
    }
    else
    {
        silentFrames = 0;
        tracker.trackMinima (power.data(), K);

        if (useAuto)
            tracker.updateEstimate (K, bias, gain.frameSnrDb);
    }

    // 4. Learning.
    if (learning.load())
        learnStep();

    // 5. The frame's noise estimate (a completed learn may have just made the print valid).
    const float* noise = (params.autoMode || ! printValid) ? tracker.autoNoise.data() : noisePrint.data();

    // 6. Gain law.
    MeterSums sums;
    gain.process (power.data(), noise, hopEnergy, params, sums);
    hopEnergy = 0.0f;

    // Inputs are bounded, so this cannot happen; should the state ever turn non-finite all the
    // same, the frame is dropped and the engine starts afresh rather than emitting NaN for good.
    if (! std::isfinite (sums.power + sums.maskedPower + sums.noise + sums.maskedNoise + gain.gateGain))
    {
        reset();
        return;
    }

    // 7. Apply the mask (or its complement when listening to the removed part) and resynthesise.
    const bool complement = params.listen && GainLaw::isActive (params);

    for (int c = 0; c < ch; ++c)
    {
        applyMask (spectrum[c].data(), gain.mask.data(), K, complement);
        fft->inverse (spectrum[c].data(), frame[c].data());
        overlapAdd (outputRing[c].data(), ringPos, n, frame[c].data(), synthesisWindow.data());
    }

    // 8. Feeds.
    updateMeters (sums);
    updateNoiseSpectrum (noise);
}
