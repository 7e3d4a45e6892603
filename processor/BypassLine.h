#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** The bypassed signal path: the input delayed by the processor's current latency, so a host's
    latency compensation stays right while bypassed, and a short crossfade between the processed
    and the delayed signal whenever bypass is switched.

    The delay line is fed on every block, bypassed or not, so the delayed signal is ready the
    moment bypass is switched on. prepare allocates; everything else is real-time safe. */
class BypassLine
{
public:
    /** Sizes the line for delays up to maxDelay and blocks of up to maxChunk samples. */
    void prepare (double sampleRate, int maxDelay);

    /** Samples processed between two calls of write and mix (longer blocks are split). */
    static constexpr int maxChunk = 2048;

    /** Stores the chunk's input (the first numChannels channels of block) before processing. */
    void write (const juce::AudioBuffer<float>& block, int numChannels) noexcept;

    /** Mixes the processed chunk with the input delayed by delay samples, moving towards the
        bypassed signal while bypassed is true and back towards the processed one when not. */
    void mix (juce::AudioBuffer<float>& block, int numChannels, int delay, bool bypassed) noexcept;

    /** 0 while fully processed, 1 while fully bypassed. */
    float bypassAmount() const noexcept { return amount; }

    int fadeLength() const noexcept { return fadeSamples; }

private:
    static constexpr int maxChannels = 2;
    std::vector<float> ring[maxChannels];
    int mask = 0, writePos = 0, chunkStart = 0, maxDelaySamples = 0;
    int fadeSamples = 1;
    float amount = 0.0f;
};
