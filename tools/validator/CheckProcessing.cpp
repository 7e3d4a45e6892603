/*
 * Runs one plug-in instance through 30 pairs of sample rate and block size and fails when the scan
 * of a pair finds non-finite or denormal values. The instance is reused, so every pair sets the
 * latency mode and prepares it again before a new signal goes in. A failing pair adds its line to
 * the result and the loop goes on.
 */
#include "tools/validator/Check.h"
#include "tools/validator/Expected.h"

namespace validator
{
CheckResult checkProcessing (PluginHost& host)
{
    CheckResult result;
    auto instance = makeInstance (host, 48000.0, 512, result);

    if (instance == nullptr)
        return result;

    const auto params = pluginParameters (*instance);

    // The loop indexes params with quality, which is 9, so a shorter list has to end the check
    // here.
    if (! result.expect (params.size() == (int) expectedParameters.size(), "the parameters are not the expected ten"))
        return result;

    const double rates[] { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };
    const int blockSizes[] { 1, 32, 64, 512, 1024, 4096 };
    SampleScan total;

    for (int r = 0; r < (int) std::size (rates); ++r)
    {
        for (int b = 0; b < (int) std::size (blockSizes); ++b)
        {
            // Both latency modes meet every block size across the rates.
            const bool studio = (r + b) % 2 == 1;
            const auto rate = rates[r];
            const auto blockSize = blockSizes[b];
            const auto where = juce::String (rate / 1000.0) + " kHz, blocks of " + juce::String (blockSize)
                               + (studio ? ", STUDIO" : ", LIVE");

            params[quality]->setValueNotifyingHost (studio ? 1.0f : 0.0f);
            instance->releaseResources();
            instance->setRateAndBufferSizeDetails (rate, blockSize);
            instance->prepareToPlay (rate, blockSize);

            // b stays below 1000, so no two pairs share a seed: r = 2 and b = 3 give 2003.
            TestSignal signal (rate, 1000 * r + b);
            SampleScan scan;
            // 1.2 seconds is one full period of the signal, 52920 samples at 44.1 kHz, so it
            // covers the tone, the square wave and both silences.
            processSignal (*instance, signal, (juce::int64) (1.2 * rate), blockSize, scan, where);
            pumpMessages (1);

            if (! scan.clean())
                result.fail (where + ": " + scan.summary());

            total.samplesSeen += scan.samplesSeen;
        }
    }

    instance->releaseResources();
    result.note (juce::String (std::size (rates) * std::size (blockSizes)) + " rate and block size combinations, "
                 + juce::String (total.samplesSeen) + " sample frames processed");
    return result;
}
}
