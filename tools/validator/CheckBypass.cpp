/*
 * Feeds a slow sine sweep through the plug-in, first in LIVE and then in STUDIO, switching between
 * processBlock and processBlockBypassed on the way. The output is collected as one continuous run
 * and compared with the sweep computed again at the delayed position, so a wrong delay or a jump
 * at a switch shows up as a difference. Measuring starts only once the instance reports the
 * expected latency for the mode.
 */
#include "tools/validator/Check.h"
#include "tools/validator/Expected.h"

#include <cmath>

namespace validator
{
namespace
{
// Depends on the sample index alone, so the expected output needs no stored input. The sweep
// starts near 99 Hz at 48 kHz, where its steepest slope is 0.4 * 0.013 = 0.0052 per sample; even a
// shift by one sample therefore exceeds the 0.002 limit below.
float sweepAt (juce::int64 t)
{
    const auto x = (double) t;
    return (float) (0.4 * std::sin (0.013 * x + 1.0e-6 * x * x));
}
}

/** The host's bypass keeps the reported latency: with suppression off, the processed and the
    bypassed output are both the input delayed by that latency, so switching bypass on and off
    neither shifts the signal nor jumps. */
CheckResult checkBypass (PluginHost& host)
{
    CheckResult result;
    constexpr int blockSize = 256;

    for (const auto studio : { false, true })
    {
        const auto where = juce::String (studio ? "STUDIO" : "LIVE");
        auto instance = makeInstance (host, 48000.0, blockSize, result);

        if (instance == nullptr)
            return result;

        const auto params = pluginParameters (*instance);

        if (! result.expect (params.size() == (int) expectedParameters.size(), "the parameters are not the expected ten"))
            return result;

        params[reduction]->setValueNotifyingHost (0.0f);
        params[humCut]->setValueNotifyingHost (0.0f);
        params[autoMode]->setValueNotifyingHost (0.0f);
        params[quality]->setValueNotifyingHost (studio ? 1.0f : 0.0f);

        const auto latency = expectedLatency (48000.0, studio);

        // The wait feeds silence while the mode switch takes effect. A failure here still lets the
        // other mode be tested.
        if (! result.expect (processUntil (*instance, blockSize, 5000, [&] { return instance->getLatencySamples() == latency; }),
                             where + ": latency " + juce::String (instance->getLatencySamples()) + " instead of " + juce::String (latency)))
            continue;

        const int channels = juce::jmax (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
        juce::AudioBuffer<float> buffer (channels, blockSize);
        juce::MidiBuffer midi;
        std::vector<float> out;
        constexpr int numBlocks = 120;

        for (int b = 0; b < numBlocks; ++b)
        {
            // Processing overwrites the buffer, so the input is written afresh for each block; the
            // running index keeps the sweep continuous across blocks.
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (c, i, sweepAt ((juce::int64) b * blockSize + i));

            // Bypassed from block 30 to 60 and from 90 on.
            if ((b >= 30 && b < 60) || b >= 90)
                instance->processBlockBypassed (buffer, midi);
            else
                instance->processBlock (buffer, midi);

            // Channel 0 is enough for the timing, since every channel gets the same input.
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        }

        float worst = 0.0f;
        int worstAt = 0;

        // Leaves out the start, where the output still stems from the silence before the sweep and
        // t - latency would be negative.
        for (int t = 4 * latency; t < (int) out.size(); ++t)
        {
            const auto error = std::abs (out[(size_t) t] - sweepAt (t - latency));

            if (error > worst)
            {
                worst = error;
                worstAt = t;
            }
        }

        result.note (where + ": largest difference from the input delayed by " + juce::String (latency) + ": "
                     + juce::String (worst, 6) + " at sample " + juce::String (worstAt));
        result.expect (worst < 2.0e-3f, where + ": toggling bypass moves the signal (difference " + juce::String (worst, 6)
                                            + " at sample " + juce::String (worstAt) + ")");
    }

    return result;
}
}
