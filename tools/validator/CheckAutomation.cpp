/*
 * Plays a generated signal through the plug-in while its parameters jump at random, and fails if
 * the scan of the output is not clean. checkAutomation does this at 48 and 96 kHz on separate
 * instances, and both runs add their lines to one result. Fixed seeds drive the signal and the
 * changes, so a failing run can be repeated with the same sequence.
 */
#include "tools/validator/Check.h"
#include "tools/validator/Expected.h"

namespace validator
{
namespace
{
void automate (PluginHost& host, double rate, juce::int64 seed, CheckResult& result)
{
    constexpr int hostBlock = 512, subBlock = 32;
    auto instance = makeInstance (host, rate, hostBlock, result);

    if (instance == nullptr)
        return;

    const auto params = pluginParameters (*instance);

    if (! result.expect (params.size() == (int) expectedParameters.size(), "the parameters are not the expected ten"))
        return;

    juce::Random random (seed);
    TestSignal signal (rate, seed);
    SampleScan scan;
    const auto where = juce::String (rate / 1000.0) + " kHz, seed " + juce::String (seed);

    const int numChannels = juce::jmax (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (numChannels, hostBlock);
    juce::MidiBuffer midi;
    int changes = 0, qualitySwitches = 0;
    // Eight seconds of audio in whole host blocks: 750 at 48 kHz, 1500 at 96 kHz.
    const auto totalBlocks = (int) (8.0 * rate / hostBlock);

    for (int block = 0; block < totalBlocks; ++block)
    {
        buffer.clear();
        signal.fill (buffer, instance->getTotalNumInputChannels(), 0, hostBlock);

        // The host block in 32-sample slices, with parameter changes before each one.
        for (int start = 0; start < hostBlock; start += subBlock)
        {
            // Draws 0, 1 or 2 changes for this slice.
            for (int k = random.nextInt (3); --k >= 0;)
            {
                const int index = random.nextInt ((int) expectedParameters.size());

                // Latency switches reset the engine's rings; a few a second is already hard use.
                if (index == quality && random.nextInt (8) != 0)
                    continue;

                const auto& p = expectedParameters[(size_t) index];
                // Values are normalised: anything from 0 up to 1 for a float parameter, exactly 0
                // or 1 for the others. One index serves both lists because pluginParameters keeps
                // the order of expectedParameters.
                const float value = p.isFloat ? random.nextFloat() : (float) random.nextInt (2);
                params[index]->setValueNotifyingHost (value);
                ++changes;
                qualitySwitches += index == quality ? 1 : 0;
            }

            // Refers to 32 samples inside buffer without copying them, so the scan below sees the
            // whole processed block.
            juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), numChannels, start, subBlock);
            instance->processBlock (slice, midi);
        }

        scan.scan (buffer, instance->getTotalNumOutputChannels(), hostBlock, where);

        // Every 16th block, so that messages caused by the changes are handled while audio is
        // still being processed.
        if ((block & 15) == 0)
            pumpMessages (1);
    }

    result.note (where + ": " + juce::String (changes) + " parameter changes (" + juce::String (qualitySwitches)
                 + " of Latency) over " + juce::String (totalBlocks * hostBlock) + " samples; " + scan.summary());
    result.expect (scan.clean(), where + ": " + scan.summary());
}
}

CheckResult checkAutomation (PluginHost& host)
{
    CheckResult result;
    automate (host, 48000.0, 1, result);
    automate (host, 96000.0, 2, result);
    return result;
}
}
