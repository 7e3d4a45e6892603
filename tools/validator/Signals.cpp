/*
 * Generates a repeatable test input and counts unusable values in audio buffers. Both classes keep
 * a running position across calls, so consecutive blocks continue one stream: the signal carries
 * on where it stopped, and a problem is reported by its place in the whole run.
 */
#include "tools/validator/Signals.h"

#include <cfloat>
#include <cmath>

namespace validator
{
void SampleScan::scan (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, const juce::String& where)
{
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto* data = buffer.getReadPointer (ch);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto x = data[i];
            const bool bad = ! std::isfinite (x);
            // Zero is excluded because it is a normal result of silence; FLT_MIN is the smallest
            // normal float, so anything nonzero below it is denormal.
            const bool tiny = ! bad && x != 0.0f && std::abs (x) < FLT_MIN;

            if (bad)
                ++nonFinite;
            else if (tiny)
                ++denormal;

            // The empty string marks that nothing was recorded yet. Channels are scanned one after
            // the other, so within a block a problem on channel 0 is reported before an earlier
            // one on channel 1.
            if ((bad || tiny) && firstProblem.isEmpty())
                firstProblem = juce::String (bad ? "non-finite" : "denormal") + " value " + juce::String (x)
                               + " on channel " + juce::String (ch) + " at sample "
                               + juce::String (samplesSeen + i) + " (" + where + ")";
        }
    }

    // Added once per block, after the loops, because it counts frames and not values, and the
    // message above needs the block's start.
    samplesSeen += numSamples;
}

juce::String SampleScan::summary() const
{
    if (clean())
        return juce::String (samplesSeen) + " sample frames, all finite and normal";

    return juce::String (nonFinite) + " non-finite and " + juce::String (denormal) + " denormal values in "
           + juce::String (samplesSeen) + " sample frames; first: " + firstProblem;
}

TestSignal::TestSignal (double rate, juce::int64 seed)
    : sampleRate (rate), random (seed)
{
}

void TestSignal::fill (juce::AudioBuffer<float>& buffer, int numChannels, int startSample, int numSamples)
{
    // A repeating 1.2 s programme: 0.5 s tone over hiss, 0.2 s of silence, 0.1 s of full-scale
    // square wave, 0.4 s of silence.
    const auto period = (juce::int64) (1.2 * sampleRate);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto n = position + i;
        // t restarts with each period and picks the section, while seconds runs on and drives the
        // sine phase. At 48 kHz the period is 57600 samples and the square wave fills 33600 to
        // 38399.
        const auto t = (double) (n % period) / sampleRate;
        const auto seconds = (double) n / sampleRate;

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto f = ch == 0 ? 220.0 : 330.0;
            float x = 0.0f;

            // The hiss draws one random number per channel and frame, in that order, so the block
            // size does not change the sequence but the channel count does.
            if (t < 0.5)
                x = (float) (0.3 * std::sin (juce::MathConstants<double>::twoPi * f * seconds))
                    + 0.05f * (random.nextFloat() * 2.0f - 1.0f);
            else if (t >= 0.7 && t < 0.8)
                x = std::sin (juce::MathConstants<double>::twoPi * f * seconds) >= 0.0 ? 1.0f : -1.0f;

            buffer.setSample (ch, startSample + i, x);
        }
    }

    position += numSamples;
}
}
