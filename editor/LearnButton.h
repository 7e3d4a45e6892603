#pragma once

#include "voq/PressableComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VelnProcessor;

/** The wide "LEARN NOISE" button: a click asks the engine to learn a noise print; while it learns
    the button reads "LEARNING..." with the unlearned part shaded, then "NOISE LEARNED" for 59 ticks,
    or "NO INPUT" when the engine refused a silent stretch and kept the print it had. A request made
    while no audio runs is withdrawn after three ticks and the button reads "NO AUDIO" for 59 ticks,
    so a learn never starts later by surprise.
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

    /** The state as the last tick saw it: "LEARN NOISE", "LEARNING...", "NOISE LEARNED", "NO INPUT" or "NO AUDIO". */
    juce::String stateText() const;

    int getLearnedCountdown() const noexcept { return learnedCountdown; }
    int getNoAudioCountdown() const noexcept { return noAudioCountdown; }
    float getProgress() const noexcept       { return progress; }

    /** How many repaints the ticks have asked for since construction. */
    int getTickRepaints() const noexcept     { return tickRepaints; }

private:
    VelnProcessor& processor;
    bool wasLearning = false;
    int learnedCountdown = 0;
    bool refused = false;   // the learn that ended last was refused as silent
    float progress = 0.0f;

    bool audioRunning = true;
    int noAudioCountdown = 0;
    int pendingTicks = 0;   // ticks the engine has left the request untaken

    // What the last repaint showed, so a tick repaints only on a change.
    juce::String shownText;
    float shownProgress = -1.0f;
    int tickRepaints = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LearnButton)
};
