#include "processor/VelnProcessor.h"

#include "engine/ParameterBridge.h"

VelnProcessor::VelnProcessor (EditorFactory makeEditor)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, &undoManager, "VOQVELN", createParameterLayout()),
      presets (parameters),
      editorFactory (std::move (makeEditor))
{
    presets.undoManager = &undoManager;

    for (int i = 0; i < ParamIds::count; ++i)
        realValues[(size_t) i] = parameters.getRawParameterValue (ParamIds::all[i]);

    engine.prepare (48000.0, 2, QualityMode::Live);
    bypassLine.prepare (48000.0, engine.frameSizeFor (QualityMode::Studio));
    reportLatency (engine.frameSize());
    parameters.addParameterListener (ParamIds::quality, this);
    startTimer (100);
}

VelnProcessor::~VelnProcessor()
{
    parameters.removeParameterListener (ParamIds::quality, this);
    stopTimer();
}

const juce::String VelnProcessor::getName() const
{
    return "VOQ-VELN";
}

QualityMode VelnProcessor::requestedMode() const noexcept
{
    return parambridge::qualityMode (realValues[(size_t) parambridge::index::quality]->load());
}

void VelnProcessor::reportLatency (int samples)
{
    // Reported from the message thread and from a host's restore on its own thread; the
    // framework's latency field is a plain int.
    const juce::ScopedLock lock (latencyLock);

    if (samples != getLatencySamples())
        setLatencySamples (samples);
}

void VelnProcessor::parameterChanged (const juce::String&, float)
{
    // A quality change made on the message thread (editor, host controller, restore) is
    // reported at once, so the host compensates from the block that switches the engine. One
    // made on the audio thread is reported by processBlock or the timer.
    if (juce::MessageManager::existsAndIsCurrentThread())
        reportLatency (engine.frameSizeFor (requestedMode()));
}

void VelnProcessor::prepareToPlay (double sampleRate, int)
{
    const auto channels = juce::jmax (1, getTotalNumOutputChannels());
    engine.prepare (sampleRate, channels, requestedMode());
    bypassLine.prepare (sampleRate, engine.frameSizeFor (QualityMode::Studio));
    reportLatency (engine.frameSize());
}

void VelnProcessor::releaseResources()
{
}

void VelnProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    process (buffer, comparing.load (std::memory_order_relaxed));
}

void VelnProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    process (buffer, true);
}

void VelnProcessor::process (juce::AudioBuffer<float>& buffer, bool bypassed)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();

    for (auto channel = getTotalNumInputChannels(); channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, 0, numSamples);

    const auto numChannels = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());

    if (numChannels < 1 || numSamples < 1)
        return;

    const auto mode = requestedMode();

    if (mode != engine.qualityMode())
    {
        engine.setQualityMode (mode, false);

        // The LV2 wrapper writes the latency port right after this block and its listener only
        // raises a flag, so the new value can go out with the very block that switched. Other
        // wrappers post to the message thread on a change, which the timer does instead.
        if (wrapperType == wrapperType_LV2)
            reportLatency (engine.frameSize());
        else
            latencyChanged.store (true);
    }

    engine.params = parambridge::engineParams ([this] (int i) { return realValues[(size_t) i]->load(); });

    // The engine runs while bypassed too, so it is in step with the input when bypass ends.
    for (int start = 0; start < numSamples; start += BypassLine::maxChunk)
    {
        const auto length = juce::jmin (BypassLine::maxChunk, numSamples - start);
        juce::AudioBuffer<float> chunk (buffer.getArrayOfWritePointers(), numChannels, start, length);
        processChunk (chunk, numChannels, bypassed);
    }
}

void VelnProcessor::processChunk (juce::AudioBuffer<float>& chunk, int numChannels, bool bypassed)
{
    bypassLine.write (chunk, numChannels);
    engine.process (chunk, numChannels);
    bypassLine.mix (chunk, numChannels, engine.frameSize(), bypassed);
}

double VelnProcessor::getTailLengthSeconds() const { return 0.0; }
bool VelnProcessor::acceptsMidi() const { return false; }
bool VelnProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* VelnProcessor::createEditor()
{
    return editorFactory != nullptr ? editorFactory (*this) : nullptr;
}

// Every processor a host gets comes from the plug-in entry point, with the editor's factory.
bool VelnProcessor::hasEditor() const { return true; }

int VelnProcessor::getNumPrograms() { return (int) presets.factoryPresets.size(); }

// The factory preset in force, whatever was changed since (0 while a user preset is): hosts
// compare the program they remember with it, and send one only when it differs.
int VelnProcessor::getCurrentProgram()
{
    if (const auto pending = pendingProgram.load(); pending >= 0)
        return pending;

    for (size_t i = 0; i < presets.factoryPresets.size(); ++i)
        if (presets.factoryPresets[i].name == presets.currentName())
            return (int) i;

    return 0;
}

void VelnProcessor::setCurrentProgram (int index)
{
    if (index < 0 || index >= getNumPrograms())
        return;

    // Hosts re-send the program they remember when they reopen a session, some after the state
    // (some without asking getCurrentProgram first): the restored state's own program then
    // leaves the restored settings as they are.
    if (stateRestoredSinceProgram.exchange (false) && index == getCurrentProgram())
        return;

    // Sent from another thread (hosts call from their own), the preset is applied by the timer on
    // the message thread, where its values reach the host at once: values set on another thread
    // the VST3 wrapper holds back until the next block, and they would then overwrite a state
    // restored meanwhile. A state restored before the timer fires supersedes the program. (A
    // timer, not an asynchronous callback: a timer's callback never overlaps its owner's end.
    // The running timer takes it within its period: starting a timer from another thread would
    // race with the message thread, which reads its period unlocked.)
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating(); mm != nullptr && ! mm->isThisTheMessageThread())
    {
        pendingProgram.store (index);
        return;
    }

    applyProgram (index);
}

void VelnProcessor::applyProgram (int index)
{
    presets.applyFactoryPreset (index);
    reportLatency (engine.frameSizeFor (requestedMode()));
}

const juce::String VelnProcessor::getProgramName (int index)
{
    if (index < 0 || index >= (int) presets.factoryPresets.size())
        return {};

    return presets.factoryPresets[(size_t) index].name;
}

void VelnProcessor::changeProgramName (int, const juce::String&)
{
}

bool VelnProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    const auto output = layouts.getMainOutputChannelSet();

    return input == output
           && (output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo());
}

void VelnProcessor::timerCallback()
{
    if (const auto index = pendingProgram.exchange (-1); index >= 0)
        applyProgram (index);

    if (! latencyChanged.exchange (false))
        return;

    // The requested mode, not the engine's: the message thread may have asked for another since.
    reportLatency (engine.frameSizeFor (requestedMode()));
}
