#include "engine/SuppressionEngine.h"
#include "engine/BiasCalibration.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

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
    fs = newSampleRate;
    currentSampleRate = newSampleRate;
    preparedChannels = std::clamp (numChannels, 1, maxChannels);

    fftOrder = fs <= 50000.0 ? 9 : (fs <= 100000.0 ? 10 : 11);
    maxFrameSize = 1 << (fftOrder + 1);
    liveFft = std::make_unique<juce::dsp::FFT> (fftOrder);
    studioFft = std::make_unique<juce::dsp::FFT> (fftOrder + 1);

    liveBias = calibrateBias (*liveFft, maxFrameSize / 2, maxFrameSize / 8, fs) * 1.12f;
    studioBias = calibrateBias (*studioFft, maxFrameSize, maxFrameSize / 4, fs) * 1.12f;

    const auto frameLength = (size_t) maxFrameSize;
    const int maxBins = maxFrameSize / 2 + 1;

    for (int c = 0; c < maxChannels; ++c)
    {
        inputRing[c].assign (frameLength, 0.0f);
        outputRing[c].assign (frameLength, 0.0f);
        work[c].assign (2 * frameLength, 0.0f);
    }

    window.assign (frameLength, 0.0f);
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
        window[(size_t) i] = std::sqrt (0.5f - 0.5f * std::cos (2.0f * juce::MathConstants<float>::pi * (float) i / (float) n));

    subWindowFrames = subWindowFramesFor (hopSize, fs);
    tracker.configure (hopSeconds, subWindowFrames);
    gain.configure (numBins, hopSize, fs);

    // The per-bin print and any learn in progress belong to the old grid.
    if (printValid)
        rebuildPrintForGrid();

    if (learning.load())
    {
        learnCount = 0;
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
    gain.reset (numBins);
    humCut.clearStates();

    if (printValid)
        seedFromPrint();
}

//==============================================================================
void SuppressionEngine::process (juce::AudioBuffer<float>& buffer, int numChannels)
{
    const int ch = std::min ({ numChannels, preparedChannels, buffer.getNumChannels() });
    const int numSamples = buffer.getNumSamples();

    handleRequests();

    if (ch < 1 || numSamples < 1)
        return;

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

        for (int c = 0; c < ch; ++c)
        {
            float* io = data[c] + j;
            float* in = inputRing[c].data() + ringPos;
            float* out = outputRing[c].data() + ringPos;

            for (int i = 0; i < run; ++i)
                inPeak = std::max (inPeak, std::abs (io[i]));

            if (filter)
            {
                auto& s1 = humCut.sections[2 * c];
                auto& s2 = humCut.sections[2 * c + 1];

                for (int i = 0; i < run; ++i)
                    in[i] = s2.process (s1.process (io[i]));
            }
            else
            {
                std::memcpy (in, io, sizeof (float) * (size_t) run);
            }

            std::memcpy (io, out, sizeof (float) * (size_t) run);
            std::memset (out, 0, sizeof (float) * (size_t) run);

            for (int i = 0; i < run; ++i)
                outPeak = std::max (outPeak, std::abs (io[i]));
        }

        // Channel-mean energy of the filtered input, accumulated sample by sample.
        {
            const float* x0 = inputRing[0].data() + ringPos;
            float e = hopEnergy;

            if (ch == 1)
            {
                for (int i = 0; i < run; ++i)
                    e += x0[i] * x0[i];
            }
            else
            {
                const float* x1 = inputRing[1].data() + ringPos;

                for (int i = 0; i < run; ++i)
                    e += (x0[i] * x0[i] + x1[i] * x1[i]) / 2.0f;
            }

            hopEnergy = e;
        }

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

    inputPeak = inPeak;
    outputPeak = outPeak;
    inputPeakAcc = 0.0f;
    outputPeakAcc = 0.0f;
}

void SuppressionEngine::processFrame (int ch)
{
    const int K = numBins;
    const int tail = n - ringPos;   // samples from the oldest one to the end of the ring
    const float* w = window.data();

    // 1. Analysis: oldest sample first.
    for (int c = 0; c < ch; ++c)
    {
        float* x = work[c].data();
        const float* ring = inputRing[c].data();

        for (int i = 0; i < tail; ++i)
            x[i] = ring[ringPos + i] * w[i];

        for (int i = tail; i < n; ++i)
            x[i] = ring[i - tail] * w[i];

        std::memset (x + n, 0, sizeof (float) * (size_t) n);
        fft->performRealOnlyForwardTransform (x, true);
    }

    // 2. Channel-mean power per bin.
    {
        const float invN = 1.0f / (float) n;
        float* p = power.data();
        const float* x0 = work[0].data();

        if (ch == 1)
        {
            for (int k = 0; k < K; ++k)
                p[k] = (x0[2 * k] * x0[2 * k] + x0[2 * k + 1] * x0[2 * k + 1]) * invN;
        }
        else
        {
            const float* x1 = work[1].data();

            for (int k = 0; k < K; ++k)
            {
                const float s = (x0[2 * k] * x0[2 * k] + x0[2 * k + 1] * x0[2 * k + 1])
                              + (x1[2 * k] * x1[2 * k] + x1[2 * k + 1] * x1[2 * k + 1]);
                p[k] = s * invN / 2.0f;
            }
        }
    }

    // 3. Adaptive tracker.
    const bool useAuto = params.autoMode || ! printValid;
    tracker.trackMinima (power.data(), K);

    if (useAuto)
        tracker.updateEstimate (K, bias, gain.frameSnrDb);

    // 4. Learning.
    if (learning.load())
        learnStep();

    // 5. The frame's noise estimate (a completed learn may have just made the print valid).
    const float* noise = (params.autoMode || ! printValid) ? tracker.autoNoise.data() : noisePrint.data();

    // 6. Gain law.
    MeterSums sums;
    gain.process (power.data(), noise, hopEnergy, params, sums);
    hopEnergy = 0.0f;

    // 7. Apply the mask (or its complement when listening to the removed part) and resynthesise.
    const bool complement = params.listen && GainLaw::isActive (params);
    const float* m = gain.mask.data();

    for (int c = 0; c < ch; ++c)
    {
        float* x = work[c].data();

        if (complement)
        {
            for (int k = 0; k < K; ++k)
            {
                const float g = 1.0f - m[k];
                x[2 * k] *= g;
                x[2 * k + 1] *= g;
            }
        }
        else
        {
            for (int k = 0; k < K; ++k)
            {
                x[2 * k] *= m[k];
                x[2 * k + 1] *= m[k];
            }
        }

        fft->performRealOnlyInverseTransform (x);

        float* ring = outputRing[c].data();

        for (int i = 0; i < tail; ++i)
            ring[ringPos + i] += x[i] * w[i] * 0.5f;

        for (int i = tail; i < n; ++i)
            ring[i - tail] += x[i] * w[i] * 0.5f;
    }

    // 8. Feeds.
    updateMeters (sums);
    updateNoiseSpectrum (noise);
}
