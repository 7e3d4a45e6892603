#include "processor/BypassLine.h"

#include <algorithm>

void BypassLine::prepare (double sampleRate, int maxDelay)
{
    maxDelaySamples = juce::jmax (0, maxDelay);
    const auto size = juce::nextPowerOfTwo (maxDelaySamples + maxChunk + 1);

    for (auto& channel : ring)
        channel.assign ((size_t) size, 0.0f);

    mask = size - 1;
    writePos = 0;
    chunkStart = 0;
    // Five milliseconds: short enough to follow the switch, long enough not to click.
    fadeSamples = juce::jmax (1, juce::roundToInt (sampleRate * 0.005));
}

void BypassLine::write (const juce::AudioBuffer<float>& block, int numChannels) noexcept
{
    chunkStart = writePos;
    const auto numSamples = juce::jmin (block.getNumSamples(), maxChunk);

    if (mask == 0)
        return;

    // The chunk in at most two copies: up to the end of the ring, then from its start.
    const auto first = juce::jmin (numSamples, mask + 1 - chunkStart);

    for (int c = 0; c < maxChannels; ++c)
    {
        // A channel the block lacks is fed silence, so switching from mono to stereo never
        // brings back stale samples.
        auto* line = ring[c].data();

        if (c < numChannels)
        {
            const auto* in = block.getReadPointer (c);
            std::copy_n (in, first, line + chunkStart);
            std::copy_n (in + first, numSamples - first, line);
        }
        else
        {
            std::fill_n (line + chunkStart, first, 0.0f);
            std::fill_n (line, numSamples - first, 0.0f);
        }
    }

    writePos = (chunkStart + numSamples) & mask;
}

void BypassLine::mix (juce::AudioBuffer<float>& block, int numChannels, int delay, bool bypassed) noexcept
{
    const auto target = bypassed ? 1.0f : 0.0f;
    const auto numSamples = juce::jmin (block.getNumSamples(), maxChunk);

    if (mask == 0 || (amount == target && ! bypassed))
        return;

    const auto d = juce::jlimit (0, maxDelaySamples, delay);
    const auto step = 1.0f / (float) fadeSamples;
    float end = amount;

    for (int c = 0; c < juce::jmin (numChannels, maxChannels); ++c)
    {
        const auto* line = ring[c].data();
        auto* out = block.getWritePointer (c);
        auto a = amount;

        for (int i = 0; i < numSamples; ++i)
        {
            a = target > a ? juce::jmin (target, a + step) : juce::jmax (target, a - step);
            const auto delayed = line[(chunkStart + i - d) & mask];
            out[i] = a >= 1.0f ? delayed : out[i] + (delayed - out[i]) * a;
        }

        end = a;
    }

    amount = end;
}
