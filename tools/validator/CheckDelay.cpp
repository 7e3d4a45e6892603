/*
 * Plays noise through the plug-in with its processing turned off and compares the output, sample
 * by sample, with the input shifted by the expected latency. checkDelay runs this twice into one
 * CheckResult, on a new instance each time. Each run sets the parameters, waits for the latency,
 * flushes the engine, and only then processes the noise and measures it. That order matters,
 * because audio left from before the settings took effect would count as an error.
 */
#include "tools/validator/Check.h"
#include "tools/validator/Expected.h"

namespace validator
{
namespace
{
/** With suppression inactive (reduction 0 dB) and the hum cut off, the plug-in passes its input
    through one frame late: that both proves the audio reaches the right channels and that the
    latency the host was told is the true one. */
void checkPassThrough (PluginHost& host, double rate, bool studio, int blockSize, CheckResult& result)
{
    const auto where = juce::String (rate / 1000.0) + " kHz " + (studio ? "STUDIO" : "LIVE");
    auto instance = makeInstance (host, rate, blockSize, result);

    if (instance == nullptr)
        return;

    const auto params = pluginParameters (*instance);

    if (! result.expect (params.size() == (int) expectedParameters.size(), "the parameters are not the expected ten"))
        return;

    params[reduction]->setValueNotifyingHost (0.0f);
    params[humCut]->setValueNotifyingHost (0.0f);
    params[listen]->setValueNotifyingHost (0.0f);
    params[quality]->setValueNotifyingHost (studio ? 1.0f : 0.0f);

    const auto latency = expectedLatency (rate, studio);

    // Waits up to about 5000 ms of messages, since the comparison below shifts by this latency and
    // would mean nothing at another one.
    if (! result.expect (processUntil (*instance, blockSize, 5000, [&] { return instance->getLatencySamples() == latency; }),
                         where + ": latency " + juce::String (instance->getLatencySamples()) + " instead of " + juce::String (latency)))
        return;

    // Flush what the engine held before the parameters arrived.
    processUntil (*instance, blockSize, 40, [] { return false; });

    // The first latency samples are tested for silence, which leaves 3 * latency + 3 * blockSize
    // per channel to compare, so 3 * latency + 1536 with blocks of 512.
    const int length = 4 * latency + 3 * blockSize;
    juce::AudioBuffer<float> input (2, length), output (2, length);
    // The fixed seed gives the same noise on every run. Each channel gets its own values, so
    // swapped channels show up as an error.
    juce::Random random (7);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            input.setSample (ch, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < length; start += blockSize)
    {
        // The length need not be a multiple of blockSize, so the last block may be shorter.
        const int n = juce::jmin (blockSize, length - start);
        block.setSize (2, n, false, false, true);

        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, input, ch, start, n);

        instance->processBlock (block, midi);

        for (int ch = 0; ch < 2; ++ch)
            output.copyFrom (ch, start, block, ch, 0, n);
    }

    float early = 0.0f, error = 0.0f;

    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = 0; i < latency; ++i)
            early = juce::jmax (early, std::abs (output.getSample (ch, i)));

        // Output sample latency is compared with input sample 0, the next with input sample 1, and
        // so on to the end.
        for (int i = latency; i < length; ++i)
            error = juce::jmax (error, std::abs (output.getSample (ch, i) - input.getSample (ch, i - latency)));
    }

    result.note (where + ": output before " + juce::String (latency) + " samples peaks at " + juce::String (early)
                 + ", afterwards differs from the delayed input by at most " + juce::String (error));
    result.expect (early < 1.0e-6f, where + ": sound before the reported latency (" + juce::String (early) + ")");
    result.expect (error < 1.0e-3f, where + ": output is not the input delayed by " + juce::String (latency)
                                        + " samples (difference up to " + juce::String (error) + ")");
}
}

CheckResult checkDelay (PluginHost& host)
{
    CheckResult result;
    // The second run happens even if the first one failed, and its 300-sample blocks are not a
    // power of two.
    checkPassThrough (host, 48000.0, false, 512, result);
    checkPassThrough (host, 96000.0, true, 300, result);
    return result;
}
}
