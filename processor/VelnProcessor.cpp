#include "processor/VelnProcessor.h"
#include "editor/VelnEditor.h"

VelnProcessor::VelnProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "VOQVELN", createParameterLayout()),
      presets (parameters)
{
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
    reportLatency();
    startTimer (100);
}

VelnProcessor::~VelnProcessor()
{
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

void VelnProcessor::reportLatency()
{
    if (engine.frameSize() != getLatencySamples())
        setLatencySamples (engine.frameSize());
}

void VelnProcessor::prepareToPlay (double sampleRate, int)
{
    const auto channels = juce::jmax (1, getTotalNumOutputChannels());
    engine.prepare (sampleRate, channels, requestedMode());
    reportLatency();
}

void VelnProcessor::releaseResources()
{
}

void VelnProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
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

    engine.process (buffer, numChannels);
}

double VelnProcessor::getTailLengthSeconds() const { return 0.0; }
bool VelnProcessor::acceptsMidi() const            { return false; }
bool VelnProcessor::producesMidi() const           { return false; }

juce::AudioProcessorEditor* VelnProcessor::createEditor()
{
    return new VelnEditor (*this);
}

bool VelnProcessor::hasEditor() const { return true; }

int VelnProcessor::getNumPrograms()    { return (int) presets.factoryPresets.size(); }
int VelnProcessor::getCurrentProgram() { return 0; }

void VelnProcessor::setCurrentProgram (int index)
{
    presets.applyFactoryPreset (index);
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

    reportLatency();
}
