#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/SuppressionEngine.h"
#include "processor/BypassLine.h"
#include "processor/ParameterLayout.h"
#include "processor/PresetManager.h"

#include <array>
#include <atomic>
#include <functional>

struct StateWarnings;

/** The plug-in's audio processor: the parameter tree, the preset manager and the engine, the bus
    rules, the per-block engine snapshot, latency reporting and the saved state. */
class VelnProcessor : public juce::AudioProcessor, public juce::Timer, private juce::AudioProcessorValueTreeState::Listener
{
public:
    /** Makes the processor's editor. The processor does not know its editor, which sits in a layer
        above it; the plug-in entry point (app/) hands the factory in. */
    using EditorFactory = std::function<juce::AudioProcessorEditor*(VelnProcessor&)>;

    /** Without an editor factory createEditor makes none (the renderer, the tests). */
    explicit VelnProcessor (EditorFactory makeEditor = {});
    ~VelnProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    /** The host's bypass: the input delayed by the reported latency, crossfaded on a switch. */
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    /** The factory preset in force (0 while a user preset is), or the one about to be applied. */
    int getCurrentProgram() override;
    /** Applies the factory preset: at once on the message thread, from another thread soon after
        on the message thread (unless a state is restored first). The restored state's own
        program sent right after the restore changes nothing. */
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** Restores a saved state: the block getStateInformation makes, or its XML text alone. A state
        that is refused changes nothing; the result is then false and error says why, phrased to
        follow "the state" ("is not well-formed XML ..."). A noise print or a parameter value that
        is refused within a state that is taken keeps what was there, and warnings (when given)
        says so. Hosts cannot be told, so setStateInformation drops the reasons; the renderer and
        the application report them. */
    bool restoreState (const void* data, size_t numBytes, juce::String& error, StateWarnings* warnings = nullptr);

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** Applies a program sent from another thread; re-reports the latency after the audio thread
        switched the engine's frame size. */
    void timerCallback() override;

    BypassLine bypassLine;

    /** The editor's compare switch: while true the output is the bypassed signal, as under the
        host's bypass (the input delayed by the latency, crossfaded). Not saved. */
    std::atomic<bool> comparing { false };

    /** Undo of the parameters' changes (gestures in the editor) and of preset changes. A restored
        state clears it. */
    juce::UndoManager undoManager;

    juce::AudioProcessorValueTreeState parameters;
    PresetManager presets;
    SuppressionEngine engine;

    // Real parameter values in host index order, fetched once so the audio thread never searches
    // the tree.
    std::array<std::atomic<float>*, ParamIds::count> realValues {};

    /** The latency mode the `quality` parameter asks for (engine/ParameterBridge.h); any thread. */
    QualityMode requestedMode() const noexcept;

    /** Raised by the audio thread when the engine's frame size changed; consumed by the timer. */
    std::atomic<bool> latencyChanged { false };

private:
    const EditorFactory editorFactory;

    // A program sent from another thread than the message thread, until it is applied (-1: none).
    std::atomic<int> pendingProgram { -1 };
    // Raised by a restored state, lowered by the next program the host sends.
    std::atomic<bool> stateRestoredSinceProgram { false };

    void applyProgram (int index);

    /** Writes tree as the saved state, with presetName, the noise print (printText, or else the
        engine's) and the version. */
    void writeState (juce::MemoryBlock& destData, juce::ValueTree tree, const juce::String& presetName,
                     const juce::String* printText = nullptr);
    /** The parameters' values in tree (a parameter it lacks at its default), and nothing else. */
    juce::ValueTree ownContentOf (const juce::ValueTree& tree) const;

    juce::CriticalSection latencyLock;
    void reportLatency (int samples);
    void process (juce::AudioBuffer<float>& buffer, bool bypassed);
    void processChunk (juce::AudioBuffer<float>& chunk, int numChannels, bool bypassed);
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelnProcessor)
};
