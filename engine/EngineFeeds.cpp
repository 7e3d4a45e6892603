// Meter values, the display sample FIFO and the noise spectrum hand-off.
#include "engine/SuppressionEngine.h"
#include "engine/Decibels.h"
#include "engine/VectorKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// The displayed noise spectrum follows the estimate: s = 0.8 s + 0.2 noise.
VELN_VECTOR_KERNEL
void followSpectrum (float* __restrict s, const float* __restrict noise, int numBins) noexcept
{
    // Smooths power, not decibels: a step from 0 to 1 shows as 0.2, 0.36, 0.488 on successive
    // updates.
    for (int k = 0; k < numBins; ++k)
        s[k] = 0.8f * s[k] + 0.2f * noise[k];
}
}

bool SuppressionEngine::tryLockSpectrum() noexcept
{
    // One attempt without waiting: 0 is free, 1 is taken. On failure the caller gives up its turn,
    // so neither side blocks the other.
    int expected = 0;
    return spectrumLock.compare_exchange_strong (expected, 1);
}

void SuppressionEngine::unlockSpectrum() noexcept
{
    spectrumLock = 0;
}

void SuppressionEngine::pushDisplayChunk() noexcept
{
    // A chunk goes in whole or is dropped, input and output together, so the two streams stay
    // aligned when the reader falls behind.
    if (displayFifo.getFreeSpace() >= displayChunk)
    {
        int start1, size1, start2, size2;
        displayFifo.prepareToWrite (displayChunk, start1, size1, start2, size2);

        std::memcpy (displayInput.data() + start1, stageInput, sizeof (float) * (size_t) size1);
        std::memcpy (displayOutput.data() + start1, stageOutput, sizeof (float) * (size_t) size1);

        if (size2 > 0)
        {
            std::memcpy (displayInput.data() + start2, stageInput + size1, sizeof (float) * (size_t) size2);
            std::memcpy (displayOutput.data() + start2, stageOutput + size1, sizeof (float) * (size_t) size2);
        }

        // Must follow the copies, since it makes the samples visible to the reader.
        displayFifo.finishedWrite (size1 + size2);
    }

    // Restarts the staging even after a dropped chunk.
    stageCount = 0;
}

void SuppressionEngine::updateMeters (const MeterSums& sums) noexcept
{
    // Power before over power after the mask: 1 against 0.01 is 20 dB. The floors prevent division
    // by zero and make silence read 0 dB.
    const float removed = std::clamp (powerToDb (std::max (sums.power, 1.0e-12f) / std::max (sums.maskedPower, 1.0e-12f)),
                                      0.0f, 60.0f);
    // From 0, a steady 20 dB reads 6, then 10.2. The separate load and store rely on a single
    // writing thread.
    noiseRemovedDb.store (0.7f * noiseRemovedDb.load (std::memory_order_relaxed) + 0.3f * removed, std::memory_order_relaxed);

    // The opposite ratio, after over before, so a reduction is negative.
    const float change = std::clamp (powerToDb (std::max (sums.maskedNoise, 1.0e-14f) / std::max (sums.noise, 1.0e-14f)),
                                     -60.0f, 0.0f);
    noiseGainDb.store (0.85f * noiseGainDb.load (std::memory_order_relaxed) + 0.15f * change, std::memory_order_relaxed);
}

void SuppressionEngine::updateNoiseSpectrum (const float* noise) noexcept
{
    // Only even counts go on, halving the work and setting the pace of the smoothing.
    if ((++frameCounter & 1) != 0)
        return;

    if (! tryLockSpectrum())
        return;

    // Bin width and count change under the same lock as the values, so a reader gets a matching
    // set.
    noiseSpectrumBinHz = binHz;
    noiseSpectrumBins = numBins;
    followSpectrum (noiseSpectrum.data(), noise, numBins);
    noiseSpectrumReady = true;
    unlockSpectrum();
}

//==============================================================================
int SuppressionEngine::readDisplaySamples (float* input, float* output, int maxSamples)
{
    if (maxSamples <= 0)
        return 0;

    int start1, size1, start2, size2;
    // Asks for no more than is ready, so the result may be shorter than maxSamples, or 0.
    displayFifo.prepareToRead (std::min (maxSamples, displayFifo.getNumReady()), start1, size1, start2, size2);

    if (size1 > 0)
    {
        std::memcpy (input, displayInput.data() + start1, sizeof (float) * (size_t) size1);
        std::memcpy (output, displayOutput.data() + start1, sizeof (float) * (size_t) size1);
    }

    if (size2 > 0)
    {
        std::memcpy (input + size1, displayInput.data() + start2, sizeof (float) * (size_t) size2);
        std::memcpy (output + size1, displayOutput.data() + start2, sizeof (float) * (size_t) size2);
    }

    // Releases the space to the writer, hence only after the copies.
    displayFifo.finishedRead (size1 + size2);
    return size1 + size2;
}

bool SuppressionEngine::takeNoiseSpectrum (std::vector<float>& dest, int& bins, float& binWidthHz)
{
    // False means either a busy lock or nothing new; the arguments are then unchanged and the
    // caller can ask again later.
    if (! tryLockSpectrum())
        return false;

    bool copied = false;

    if (noiseSpectrumReady)
    {
        const int count = std::clamp (noiseSpectrumBins, 0, maxSpectrumBins);

        // Only ever grows, so dest may be longer than the spectrum; bins tells how many entries
        // are valid.
        if (dest.size() < (size_t) count)
            dest.resize ((size_t) count);

        std::copy_n (noiseSpectrum.begin(), count, dest.begin());
        bins = count;
        binWidthHz = noiseSpectrumBinHz;
        noiseSpectrumReady = false;
        copied = true;
    }

    unlockSpectrum();
    return copied;
}
