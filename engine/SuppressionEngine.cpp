#include "engine/SuppressionEngine.h"
#include "engine/BiasCalibration.h"
#include "engine/VectorKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

namespace
{
// x[i] = ring[(start + i) mod n] * w[i]: the frame, oldest sample first.
VELN_VECTOR_KERNEL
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
VELN_VECTOR_KERNEL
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

// The spectrum is interleaved (re, im) per bin. These kernels take eight bins (sixteen
// floats) at a time and pair the lanes with two shuffles each way; left to itself the
// compiler separates the real and imaginary parts and interleaves them again, with four
// times the shuffles. The arithmetic per bin is the scalar tail's, so the bits are too.
using vk::f8;

// Lanes 0..7 of a and b: (re, im) of bins k..k+3 and k+4..k+7, squared and added in pairs.
// The pairs are taken within each half (one in-lane shuffle each for the real and the
// imaginary parts), which leaves the bins in the order 0 1 4 5 2 3 6 7; one more shuffle
// of whole pairs puts them right.
VELN_VECTOR_HELPER f8 binPowers (f8 a, f8 b) noexcept
{
    const f8 a2 = a * a, b2 = b * b;
    const f8 re = __builtin_shufflevector (a2, b2, 0, 2, 8, 10, 4, 6, 12, 14);
    const f8 im = __builtin_shufflevector (a2, b2, 1, 3, 9, 11, 5, 7, 13, 15);
    const f8 p = re + im;
    return __builtin_shufflevector (p, p, 0, 1, 4, 5, 2, 3, 6, 7);
}

// Power per bin, or the mean of two channels' powers.
VELN_VECTOR_KERNEL
void monoPower (const float* __restrict x, float* __restrict p, int numBins, float invN) noexcept
{
    int k = 0;

    for (; k + 8 <= numBins; k += 8)
        vk::store8 (p + k, binPowers (vk::load8 (x + 2 * k), vk::load8 (x + 2 * k + 8)) * invN);

    for (; k < numBins; ++k)
        p[k] = (x[2 * k] * x[2 * k] + x[2 * k + 1] * x[2 * k + 1]) * invN;
}

VELN_VECTOR_KERNEL
void stereoPower (const float* __restrict x0, const float* __restrict x1, float* __restrict p, int numBins, float invN) noexcept
{
    int k = 0;

    for (; k + 8 <= numBins; k += 8)
    {
        const f8 sum = binPowers (vk::load8 (x0 + 2 * k), vk::load8 (x0 + 2 * k + 8))
                       + binPowers (vk::load8 (x1 + 2 * k), vk::load8 (x1 + 2 * k + 8));
        vk::store8 (p + k, sum * invN / 2.0f);
    }

    for (; k < numBins; ++k)
    {
        const float sum = (x0[2 * k] * x0[2 * k] + x0[2 * k + 1] * x0[2 * k + 1])
                          + (x1[2 * k] * x1[2 * k] + x1[2 * k + 1] * x1[2 * k + 1]);
        p[k] = sum * invN / 2.0f;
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
namespace
{
using vk::splat8;
typedef int i8 __attribute__ ((vector_size (32)));

// |v| lane by lane (the sign bits cleared).
VELN_VECTOR_HELPER f8 magnitude8 (f8 v) noexcept
{
    constexpr int absBits = 0x7fffffff;
    return (f8) ((i8) v & i8 { absBits, absBits, absBits, absBits, absBits, absBits, absBits, absBits });
}

// The larger of a and b, lane by lane (bitwise select: the same form in every compiler).
VELN_VECTOR_HELPER f8 max8 (f8 a, f8 b) noexcept
{
    const i8 bigger = b > a;
    return (f8) (((i8) b & bigger) | ((i8) a & ~bigger));
}

VELN_VECTOR_HELPER float largestLane (f8 v) noexcept
{
    float m = v[0];

    for (int l = 1; l < 8; ++l)
        m = std::max (m, v[l]);

    return m;
}

// Copies a run of input into the ring with every non-finite or absurdly large sample (a
// damaged file, a driver glitch) replaced by silence, since one of them would otherwise
// poison the estimates for good; raises peak to the largest magnitude kept. Returns how
// many samples were replaced.
VELN_VECTOR_KERNEL
int takeInput (const float* __restrict in, float* __restrict ring, int count, float& peak) noexcept
{
    const f8 limit = splat8 (SuppressionEngine::maxInputMagnitude);
    f8 vPeak = splat8 (peak);
    i8 keptLanes = {}; // minus the kept samples per lane
    int i = 0;

    for (; i + 8 <= count; i += 8)
    {
        const f8 v = vk::load8 (in + i);
        const f8 magnitude = magnitude8 (v);
        const i8 keep = magnitude <= limit; // false for NaN
        vk::store8 (ring + i, (f8) ((i8) v & keep));
        vPeak = max8 (vPeak, (f8) ((i8) magnitude & keep));
        keptLanes += keep;
    }

    int repaired = i;

    for (int l = 0; l < 8; ++l)
        repaired += keptLanes[l];

    float pk = largestLane (vPeak);

    for (; i < count; ++i)
    {
        const float v = in[i];
        const bool repair = ! (std::abs (v) <= SuppressionEngine::maxInputMagnitude);
        ring[i] = repair ? 0.0f : v;
        repaired += repair ? 1 : 0;
        pk = std::max (pk, std::abs (ring[i]));
    }

    peak = pk;
    return repaired;
}

// Copies a run of the output ring to the block and raises peak to its largest magnitude.
VELN_VECTOR_KERNEL
void giveOutput (const float* __restrict out, float* __restrict io, int count, float& peak) noexcept
{
    f8 vPeak = splat8 (peak);
    int i = 0;

    for (; i + 8 <= count; i += 8)
    {
        const f8 y = vk::load8 (out + i);
        vk::store8 (io + i, y);
        vPeak = max8 (vPeak, magnitude8 (y));
    }

    float pk = largestLane (vPeak);

    for (; i < count; ++i)
    {
        io[i] = out[i];
        pk = std::max (pk, std::abs (out[i]));
    }

    peak = pk;
}

// Sum of the squares, in eight interleaved partial sums.
VELN_VECTOR_KERNEL
float sumOfSquares (const float* __restrict x, int count) noexcept
{
    f8 lanes = {};
    int i = 0;

    for (; i + 8 <= count; i += 8)
    {
        const f8 v = vk::load8 (x + i);
        lanes += v * v;
    }

    float sum = vk::total8 (lanes);

    for (; i < count; ++i)
        sum += x[i] * x[i];

    return sum;
}
}

// The work of a completed hop that is done on the hop as a whole: the hum cut (in place in the
// input ring), the hop energy, the display feed, and clearing the output ring's part that the
// hop has played, before the frame adds its tail there.
void SuppressionEngine::finishHop (int ch, bool filter) noexcept
{
    const int start = ringPos == 0 ? n - hopSize : ringPos - hopSize; // the hop never wraps the ring

    for (int c = 0; c < ch; ++c)
        if (filter)
            humCut.process (c, inputRing[c].data() + start, hopSize);

    // Channel-mean energy; for two channels the mean of the two sums.
    hopEnergy = ch == 1 ? sumOfSquares (inputRing[0].data() + start, hopSize)
                        : (sumOfSquares (inputRing[0].data() + start, hopSize)
                           + sumOfSquares (inputRing[ch - 1].data() + start, hopSize))
                              / 2.0f;

    // A chunk is staged only when the FIFO has room for it when it starts: with no editor
    // reading, the FIFO stays full and the copies would all be thrown away.
    for (int done = 0; done < hopSize;)
    {
        if (stageCount == 0)
            stageWanted = displayFifo.getFreeSpace() >= displayChunk;

        const int count = std::min (hopSize - done, displayChunk - stageCount);

        if (stageWanted)
        {
            std::memcpy (stageInput + stageCount, inputRing[0].data() + start + done, sizeof (float) * (size_t) count);
            std::memcpy (stageOutput + stageCount, outputRing[0].data() + start + done, sizeof (float) * (size_t) count);
        }

        stageCount += count;
        done += count;

        if (stageCount == displayChunk)
        {
            if (stageWanted)
                pushDisplayChunk();
            else
                stageCount = 0;
        }
    }

    for (int c = 0; c < ch; ++c)
        std::fill_n (outputRing[c].data() + start, hopSize, 0.0f);
}

//==============================================================================
void SuppressionEngine::process (juce::AudioBuffer<float>& buffer, int numChannels)
{
    const int ch = std::min ({ numChannels, preparedChannels, buffer.getNumChannels() });
    const int numSamples = buffer.getNumSamples();

    if (fft == nullptr) // not prepared yet
        return;

    handleRequests();

    if (ch < 1 || numSamples < 1)
        return;

    blocksProcessed.fetch_add (1, std::memory_order_relaxed);

    float* data[maxChannels] = {};

    for (int c = 0; c < ch; ++c)
        data[c] = buffer.getWritePointer (c);

    const bool filter = params.humCut;
    float inPeak = 0.0f, outPeak = 0.0f;
    long long repaired = 0;

    // Runs of samples within one hop. Since the ring length is a multiple of the hop and frames
    // fall on hop boundaries, a run never wraps the ring. The input peak is taken before the
    // hum cut, which runs on the whole hop when it is complete.
    int j = 0;

    while (j < numSamples)
    {
        const int run = std::min (numSamples - j, hopSize - hopCounter);

        for (int c = 0; c < ch; ++c)
        {
            repaired += takeInput (data[c] + j, inputRing[c].data() + ringPos, run, inPeak);
            giveOutput (outputRing[c].data() + ringPos, data[c] + j, run, outPeak);
        }

        ringPos = (ringPos + run) & (n - 1);
        hopCounter += run;
        j += run;

        if (hopCounter == hopSize)
        {
            hopCounter = 0;
            finishHop (ch, filter);
            processFrame (ch);
        }
    }

    if (repaired != 0)
        repairedSamples.fetch_add (repaired);

    inputPeak = inPeak;
    outputPeak = outPeak;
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
        fft->inverse (spectrum[c].data(), frame[c].data(), gain.mask.data(), complement);
        overlapAdd (outputRing[c].data(), ringPos, n, frame[c].data(), synthesisWindow.data());
    }

    // 8. Feeds.
    updateMeters (sums);
    updateNoiseSpectrum (noise);
}
