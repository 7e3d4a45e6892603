#pragma once

#include "tools/validator/PluginHost.h"
#include "tools/validator/Signals.h"

#include <vector>

namespace validator
{
/** What one check found: pass or fail, with lines for the report. */
struct CheckResult
{
    bool passed = true;
    juce::StringArray lines;

    void fail (const juce::String& why)
    {
        passed = false;
        lines.add ("FAIL: " + why);
    }
    void note (const juce::String& what) { lines.add (what); }

    /** Fails with why unless condition holds; returns condition. */
    bool expect (bool condition, const juce::String& why)
    {
        if (! condition)
            fail (why);
        return condition;
    }
};

struct Check
{
    const char* name;
    const char* description;
    CheckResult (*run) (PluginHost&);
};

/** Every check, in the order they run. */
const std::vector<Check>& allChecks();

//==============================================================================
// Shared host steps

/** A new instance prepared to play at sampleRate with blocks of up to blockSize; fails result
    when there is none. */
std::unique_ptr<juce::AudioPluginInstance> makeInstance (PluginHost&, double sampleRate, int blockSize, CheckResult&);

/** The plug-in's own parameters in host order, leaving out what the wrapper adds (bypass,
    program change). */
juce::Array<juce::AudioProcessorParameter*> hostParameters (juce::AudioPluginInstance&);

/** The plug-in's ten parameters in the order of expectedParameters, found by name (the LV2 host
    orders them itself); empty unless all ten are there, and nothing else. */
juce::Array<juce::AudioProcessorParameter*> pluginParameters (juce::AudioPluginInstance&);

/** Runs the message loop of this (the host's message) thread for about milliseconds. */
void pumpMessages (int milliseconds);

/** Processes numSamples of signal in blocks of blockSize, scanning the output. */
void processSignal (juce::AudioPluginInstance&, TestSignal&, juce::int64 numSamples, int blockSize,
                    SampleScan&, const juce::String& where);

/** Processes blocks of silence and runs the message loop until condition holds or about
    timeoutMs of messages have run; returns whether it held. */
bool processUntil (juce::AudioPluginInstance&, int blockSize, int timeoutMs, const std::function<bool()>& condition);

/** Counts what the instance tells its host. */
struct ChangeCounter final : juce::AudioProcessorListener
{
    std::atomic<int> latencyChanges { 0 }, parameterChanges { 0 };

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++parameterChanges; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.latencyChanged)
            ++latencyChanges;
    }
};
}
