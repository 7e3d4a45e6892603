/*
 * Shared helpers for the engine tests: repeatable test signals, functions that push them through
 * an engine in blocks, and a parameter set that leaves the signal unchanged. The engine is passed
 * by reference and keeps its state between calls, so consecutive runs continue one stream. Inputs
 * need at least one channel, channels of equal length and a positive block size.
 */
#pragma once

#include "engine/SuppressionEngine.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <vector>

namespace enginetest
{
    // Deterministic white noise, uniform in [-amplitude, amplitude).
    inline std::vector<float> whiteNoise (int numSamples, float amplitude, juce::int64 seed)
    {
        juce::Random random (seed);
        std::vector<float> v ((size_t) numSamples);

        for (auto& x : v)
            x = amplitude * (2.0f * random.nextFloat() - 1.0f);

        return v;
    }

    inline std::vector<float> sine (int numSamples, float amplitude, double hz, double sampleRate)
    {
        std::vector<float> v ((size_t) numSamples);

        // The phase is computed in double from the index instead of being summed up, so long
        // signals do not drift.
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * (double) i / sampleRate);

        return v;
    }

    // Feeds the channels through the engine in blocks of blockSize samples; returns the output.
    inline std::vector<std::vector<float>> run (SuppressionEngine& engine, const std::vector<std::vector<float>>& input,
                                                int blockSize, int processChannels = -1)
    {
        const int numChannels = (int) input.size();
        const int numSamples = (int) input[0].size();
        std::vector<std::vector<float>> output (input);
        juce::AudioBuffer<float> buffer (numChannels, blockSize);

        for (int start = 0; start < numSamples; start += blockSize)
        {
            const int len = std::min (blockSize, numSamples - start);
            // The last block may be shorter: 4096 samples in blocks of 480 end with one of 256.
            // The final argument lets the buffer shrink without a new allocation.
            buffer.setSize (numChannels, len, false, false, true);

            for (int c = 0; c < numChannels; ++c)
                buffer.copyFrom (c, 0, input[(size_t) c].data() + start, len);

            // A negative count means all channels. Every channel is copied back below whatever the
            // count, so tests can check that the others stay untouched.
            engine.process (buffer, processChannels < 0 ? numChannels : processChannels);

            for (int c = 0; c < numChannels; ++c)
                std::copy_n (buffer.getReadPointer (c), len, output[(size_t) c].data() + start);
        }

        return output;
    }

    inline std::vector<float> runMono (SuppressionEngine& engine, const std::vector<float>& input, int blockSize)
    {
        return run (engine, { input }, blockSize)[0];
    }

    // Processes one block of the given samples in place on channel 0 (all channels get the same).
    inline void processBlock (SuppressionEngine& engine, juce::AudioBuffer<float>& buffer, const float* samples, int numSamples)
    {
        // The buffer's own channel count decides how many channels are fed. Its old contents are
        // replaced, and afterwards it holds the output for the caller to read.
        buffer.setSize (buffer.getNumChannels(), numSamples, false, false, true);

        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.copyFrom (c, 0, samples, numSamples);

        engine.process (buffer, buffer.getNumChannels());
    }

    // Parameters under which the engine passes the signal unchanged apart from the delay.
    inline EngineParams transparentParams()
    {
        EngineParams p;
        // At 0 dB the suppression is inactive, so the remaining gain settings have no effect; the
        // hum cut is separate and has to be switched off as well.
        p.reductionDb = 0.0f;
        p.humCut = false;
        return p;
    }
}
