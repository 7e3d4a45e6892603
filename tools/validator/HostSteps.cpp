/*
 * Holds the steps the checks share: creating a prepared instance, finding its parameters, and
 * driving it with audio and messages. A check normally calls makeInstance first, then uses
 * pluginParameters to get parameters it can index by ParameterIndex. processSignal pushes a test
 * signal through and scans the output without running messages, while processUntil feeds silence
 * and runs messages between blocks.
 */
#include "tools/validator/Check.h"
#include "tools/validator/Expected.h"

namespace validator
{
// Returns null after recording the reason in result, so callers need only return. Otherwise the
// buses, rate and block size are set before prepareToPlay, and the instance is ready for
// processBlock.
std::unique_ptr<juce::AudioPluginInstance> makeInstance (PluginHost& host, double sampleRate, int blockSize, CheckResult& result)
{
    juce::String error;
    auto instance = host.create (sampleRate, blockSize, error);

    if (instance == nullptr)
    {
        result.fail ("cannot create an instance: " + error);
        return nullptr;
    }

    instance->enableAllBuses();
    instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
    instance->prepareToPlay (sampleRate, blockSize);
    return instance;
}

juce::Array<juce::AudioProcessorParameter*> hostParameters (juce::AudioPluginInstance& instance)
{
    // JUCE's VST3 wrapper adds a bypass switch and a program selector (parameter ID 'prst').
    const juce::String programChangeId (0x70727374);
    juce::Array<juce::AudioProcessorParameter*> result;
    const auto* bypass = instance.getBypassParameter();

    for (int i = 0; i < instance.getParameters().size(); ++i)
    {
        auto* p = instance.getHostedParameter (i);

        // Parameter IDs are text, so the program selector's number is compared in its decimal
        // form. bypass may be null, in which case nothing is skipped for it.
        if (p == bypass || p->getParameterID() == programChangeId)
            continue;

        result.add (p);
    }

    return result;
}

// Returns the parameters in the order of expectedParameters, whatever order the host uses. The
// result is either complete or empty, so callers must check it before indexing.
juce::Array<juce::AudioProcessorParameter*> pluginParameters (juce::AudioPluginInstance& instance)
{
    const auto found = hostParameters (instance);
    juce::Array<juce::AudioProcessorParameter*> result;

    if (found.size() != (int) expectedParameters.size())
        return result;

    for (const auto& want : expectedParameters)
    {
        const auto match = std::find_if (found.begin(), found.end(), [&] (auto* p) { return p->getName (64) == want.name; });

        if (match == found.end())
            return {};

        result.add (*match);
    }

    return result;
}

// Must be called on the message thread, whose queue it runs for about the given time.
void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

void processSignal (juce::AudioPluginInstance& instance, TestSignal& signal, juce::int64 numSamples, int blockSize,
                    SampleScan& scan, const juce::String& where)
{
    // processBlock works in place, so the buffer needs room for whichever side has more channels.
    const int numChannels = juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;

    for (juce::int64 done = 0; done < numSamples;)
    {
        const auto n = (int) juce::jmin ((juce::int64) blockSize, numSamples - done);
        // The last block may be shorter; the final argument keeps the existing allocation when the
        // size shrinks.
        buffer.setSize (numChannels, n, false, false, true);
        buffer.clear();
        signal.fill (buffer, instance.getTotalNumInputChannels(), 0, n);
        midi.clear();
        instance.processBlock (buffer, midi);
        scan.scan (buffer, instance.getTotalNumOutputChannels(), n, where);
        done += n;
    }
}

// The condition is tested after each block and 10 ms of messages, so it is tested at least once.
// One that stays false gives a fixed run: a timeout of 200 means 21 blocks.
bool processUntil (juce::AudioPluginInstance& instance, int blockSize, int timeoutMs, const std::function<bool()>& condition)
{
    const int numChannels = juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;

    for (int waited = 0; waited <= timeoutMs; waited += 10)
    {
        buffer.clear();
        instance.processBlock (buffer, midi);
        pumpMessages (10);

        if (condition())
            return true;
    }

    return false;
}
}
