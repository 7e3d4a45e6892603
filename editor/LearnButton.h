#pragma once

#include "engine/NoisePrint.h"
#include "engine/VoiceCheck.h"
#include "voq/PressableComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VelnProcessor;

/** The wide "LEARN NOISE" button: a click asks the engine to learn a noise print; while it learns
    the button reads "LEARNING..." with the unlearned part shaded, then "NOISE LEARNED" for 59 ticks,
    or "NO INPUT" when the engine refused a silent stretch and kept the print it had. A request made
    while no audio runs is withdrawn after three ticks and the button reads "NO AUDIO" for 59 ticks,
    so a learn never starts later by surprise; a press while the application mutes its input asks
    for nothing and reads "INPUT MUTED". A learn whose input held speech (voicecheck) keeps its
    print but reads "VOICE HEARD" for five seconds. Every learned print is one undo step of the
    processor's history: undone, the print from before comes back (or none, when there was none).
*/
class LearnButton final : public voq::PressableComponent
{
public:
    explicit LearnButton (VelnProcessor& processor);
    ~LearnButton() override;

    /** Once per editor tick: follows the engine's learning state and progress, and repaints
        when what the button shows has changed.
    */
    void refreshState();

    /** Whether the audio device delivers blocks; the owner sets it before each refreshState. */
    void setAudioRunning (bool running) noexcept { audioRunning = running; }

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    /** What a click does: asks the engine to learn, unless it is learning already. */
    void press() override;

    /** The text a paint shows now (it reads the engine's flag afresh). */
    juce::String currentText() const;

    /** The state as the last tick saw it: "LEARN NOISE", "LEARNING...", "NOISE LEARNED", "VOICE HEARD",
        "NO INPUT", "NO AUDIO" or "INPUT MUTED". */
    juce::String stateText() const;

    /** The engine's display input, handed on by the owner each tick (before refreshState): what
        arrives while a learn runs is what the voice check hears. */
    void takeInput (const float* samples, int count);

    /** The voice check of the learn that ended last. */
    const voicecheck::Result& lastVoiceCheck() const noexcept { return voiceCheck; }

    /** Ticks "VOICE HEARD" stays up. */
    static constexpr int voiceHeardTicks = 150;

    int getLearnedCountdown() const noexcept { return learnedCountdown; }
    int getNoAudioCountdown() const noexcept { return noAudioCountdown; }
    float getProgress() const noexcept { return progress; }

    /** How many repaints the ticks have asked for since construction. */
    int getTickRepaints() const noexcept { return tickRepaints; }

private:
    VelnProcessor& processor;
    bool wasLearning = false;
    int learnedCountdown = 0;
    bool refused = false; // the learn that ended last was refused as silent
    int mutedCountdown = 0;

    // The print before the learn in progress, for its undo step, and what the learn hears.
    noiseprint::Points printBefore {};
    bool hadPrintBefore = false;
    voicecheck::Recorder heard;
    voicecheck::Result voiceCheck;

    void learnEnded();
    float progress = 0.0f;

    bool audioRunning = true;
    int noAudioCountdown = 0;
    int pendingTicks = 0; // ticks the engine has left the request untaken

    // What the last repaint showed, so a tick repaints only on a change.
    juce::String shownText;
    float shownProgress = -1.0f;
    int tickRepaints = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LearnButton)
};
