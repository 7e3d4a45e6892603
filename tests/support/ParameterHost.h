#pragma once

// A processor that does nothing but own a parameter tree, for programs and tests that need
// parameter-bound widgets without the real plug-in (the kit gallery, the kit tests).
#include <juce_audio_processors/juce_audio_processors.h>

class ParameterHost : public juce::AudioProcessor
{
public:
    ParameterHost (const juce::Identifier& treeType, juce::AudioProcessorValueTreeState::ParameterLayout layout)
        : state (*this, nullptr, treeType, std::move (layout))
    {
    }

    const juce::String getName() const override { return state.state.getType().toString(); }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState state;
};
