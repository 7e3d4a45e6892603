/*
 * Compares the latency the host sees with expectedLatency while the mode, the sample rate, the
 * state and the program change. checkLatency takes one instance through the start value, a switch
 * to STUDIO and back, five more sample rates in LIVE and a last switch at the highest rate. Each
 * step relies on the mode and rate the one before it left behind. checkLatencyAfterRestores then
 * uses instances of its own, because it has to read the latency without any wait.
 */
#include "tools/validator/Check.h"
#include "tools/validator/Expected.h"

namespace validator
{
namespace
{
/** Sets "Latency" as a host's automation would and waits until the host has been told of the
    new latency and reports it. */
void switchQuality (juce::AudioPluginInstance& instance, juce::AudioProcessorParameter& param, bool studio,
                    double sampleRate, CheckResult& result)
{
    // The counter starts at zero and listens before the parameter moves, so it counts only changes
    // reported from here on and misses none that comes at once.
    ChangeCounter counter;
    instance.addListener (&counter);

    param.beginChangeGesture();
    param.setValueNotifyingHost (studio ? 1.0f : 0.0f);
    param.endChangeGesture();

    const auto want = expectedLatency (sampleRate, studio);
    // Both conditions must hold: the right latency with a count of 0 keeps waiting and fails after
    // about 5000 ms, as does a notification with the wrong latency.
    const bool told = processUntil (instance, 512, 5000, [&] {
        return counter.latencyChanges.load() > 0 && instance.getLatencySamples() == want;
    });

    // The counter lives on this function's stack, so the instance must let go of it before the
    // function returns.
    instance.removeListener (&counter);

    const auto mode = juce::String (studio ? "STUDIO" : "LIVE");
    result.note (mode + " at " + juce::String (sampleRate / 1000.0) + " kHz: latency " + juce::String (instance.getLatencySamples())
                 + ", host told " + juce::String (counter.latencyChanges.load()) + " time(s)");
    result.expect (told, "after switching Latency to " + mode + " the host sees latency "
                             + juce::String (instance.getLatencySamples()) + " instead of " + juce::String (want)
                             + (counter.latencyChanges.load() == 0 ? " and was never told of a change" : ""));
}
}

/** A restored STUDIO state or program must show its latency at the first block after it, with
    no message loop run in between (a host rendering faster than real time reads it there). */
static void checkLatencyAfterRestores (PluginHost& host, CheckResult& result)
{
    juce::MemoryBlock studioState;
    {
        auto source = makeInstance (host, 48000.0, 512, result);
        const auto params = source != nullptr ? pluginParameters (*source) : juce::Array<juce::AudioProcessorParameter*>();

        // A missing source gives an empty list, so this test also guards the use of source below;
        // makeInstance has already recorded that failure.
        if (params.size() != (int) expectedParameters.size())
            return;

        params[quality]->setValueNotifyingHost (1.0f);
        processUntil (*source, 512, 0, [] { return true; });
        source->getStateInformation (studioState);
    }

    const auto want = expectedLatency (48000.0, true);

    // Each way of restoring gets a fresh instance, so the program cannot pass on the STUDIO mode
    // the state left behind.
    for (const auto* what : { "state", "program" })
    {
        auto instance = makeInstance (host, 48000.0, 512, result);

        if (instance == nullptr)
            return;

        // processBlock works in place, so the buffer needs as many channels as the larger of the
        // two sides.
        juce::AudioBuffer<float> buffer (juce::jmax (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels()), 512);
        juce::MidiBuffer midi;
        buffer.clear();
        // One block runs before the restore, so the change reaches an instance that is already
        // playing.
        instance->processBlock (buffer, midi);

        if (juce::String (what) == "state")
            instance->setStateInformation (studioState.getData(), (int) studioState.getSize());
        else
        {
            // Found by name: a host may list the programs in an order of its own.
            int studioProgram = -1;

            for (int i = 0; i < instance->getNumPrograms(); ++i)
                if (instance->getProgramName (i) == "Studio Polish")
                    studioProgram = i;

            if (! result.expect (studioProgram >= 0, "no program is called Studio Polish"))
                return;

            instance->setCurrentProgram (studioProgram);
        }

        // The block before left its output in the buffer, so it is cleared to silence again.
        // Calling processUntil here instead would run the message loop and defeat the check.
        buffer.clear();
        instance->processBlock (buffer, midi);
        result.note ("first block after a restored STUDIO " + juce::String (what) + ": latency " + juce::String (instance->getLatencySamples()));
        result.expect (instance->getLatencySamples() == want,
                       "the first block after a restored STUDIO " + juce::String (what) + " has latency "
                           + juce::String (instance->getLatencySamples()) + " instead of " + juce::String (want));
    }
}

CheckResult checkLatency (PluginHost& host)
{
    CheckResult result;
    auto instance = makeInstance (host, 48000.0, 512, result);

    if (instance == nullptr)
        return result;

    const auto params = pluginParameters (*instance);

    if (! result.expect (params.size() == (int) expectedParameters.size(), "the parameters are not the expected ten"))
        return result;

    // LV2 reports latency through an output port, so the host learns it from the first block.
    processUntil (*instance, 512, 100, [] { return true; });
    result.expect (instance->getLatencySamples() == expectedLatency (48000.0, false),
                   "latency at 48 kHz in LIVE is " + juce::String (instance->getLatencySamples()));
    result.note ("LIVE at 48 kHz: latency " + juce::String (instance->getLatencySamples()));

    // The instance starts in LIVE, so both calls really change the mode; switchQuality needs that,
    // as it waits for at least one reported latency change.
    switchQuality (*instance, *params[quality], true, 48000.0, result);
    switchQuality (*instance, *params[quality], false, 48000.0, result);

    // A new sample rate: the latency follows the frame size for that rate.
    for (const double rate : { 44100.0, 88200.0, 96000.0, 176400.0, 192000.0 })
    {
        instance->releaseResources();
        instance->setRateAndBufferSizeDetails (rate, 512);
        instance->prepareToPlay (rate, 512);
        const auto want = expectedLatency (rate, false);
        // The wait finishes before the texts below are built, so they show the latency it ended
        // with. Only the value is tested here, not whether the host was notified.
        const bool ok = processUntil (*instance, 512, 2000, [&] { return instance->getLatencySamples() == want; });
        result.note ("LIVE at " + juce::String (rate / 1000.0) + " kHz: latency " + juce::String (instance->getLatencySamples()));
        result.expect (ok, "latency at " + juce::String (rate) + " Hz is " + juce::String (instance->getLatencySamples())
                               + " instead of " + juce::String (want));
    }

    // The rate passed here must be the last one in the loop, as the instance is still prepared for
    // it.
    switchQuality (*instance, *params[quality], true, 192000.0, result);

    checkLatencyAfterRestores (host, result);
    return result;
}
}
