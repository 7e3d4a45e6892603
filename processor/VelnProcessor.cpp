#include "processor/VelnProcessor.h"

VelnProcessor::VelnProcessor (EditorFactory makeEditor)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, &undoManager, "VOQVELN", createParameterLayout()),
      presets (parameters),
      editorFactory (std::move (makeEditor))
{
    presets.undoManager = &undoManager;

    reductionValue   = parameters.getRawParameterValue (ParamIds::reduction);
    thresholdValue   = parameters.getRawParameterValue (ParamIds::threshold);
    sensitivityValue = parameters.getRawParameterValue (ParamIds::sensitivity);
    smoothValue      = parameters.getRawParameterValue (ParamIds::smooth);
    breathValue      = parameters.getRawParameterValue (ParamIds::breath);
    keepBreathsValue = parameters.getRawParameterValue (ParamIds::keepBreaths);
    listenValue      = parameters.getRawParameterValue (ParamIds::listen);
    humCutValue      = parameters.getRawParameterValue (ParamIds::humCut);
    autoValue        = parameters.getRawParameterValue (ParamIds::autoMode);
    qualityValue     = parameters.getRawParameterValue (ParamIds::quality);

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
    return qualityValue->load() > 0.5f ? QualityMode::Studio : QualityMode::Live;
}

void VelnProcessor::reportLatency (int samples)
{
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

    auto& p = engine.params;
    p.reductionDb = reductionValue->load();
    p.thresholdDb = thresholdValue->load();
    p.sensitivity = sensitivityValue->load() * 0.01f;
    p.smoothing   = smoothValue->load() * 0.01f;
    p.breathLevel = breathValue->load() * 0.01f;
    p.keepBreaths = keepBreathsValue->load() > 0.5f;
    p.listen      = listenValue->load() > 0.5f;
    p.humCut      = humCutValue->load() > 0.5f;
    p.autoMode    = autoValue->load() > 0.5f;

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
bool VelnProcessor::acceptsMidi() const            { return false; }
bool VelnProcessor::producesMidi() const           { return false; }

juce::AudioProcessorEditor* VelnProcessor::createEditor()
{
    return editorFactory != nullptr ? editorFactory (*this) : nullptr;
}

// Every processor a host gets comes from the plug-in entry point, with the editor's factory.
bool VelnProcessor::hasEditor() const { return true; }

int VelnProcessor::getNumPrograms()    { return (int) presets.factoryPresets.size(); }
int VelnProcessor::getCurrentProgram() { return 0; }

void VelnProcessor::setCurrentProgram (int index)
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
    if (! latencyChanged.exchange (false))
        return;

    // The requested mode, not the engine's: the message thread may have asked for another since.
    reportLatency (engine.frameSizeFor (requestedMode()));
}
