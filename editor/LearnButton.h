#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class VelnProcessor;

/** The wide "LEARN NOISE" button: a click asks the engine to learn a noise print; while it learns
    the button reads "LEARNING..." with the unlearned part shaded, then "NOISE LEARNED" for 59 ticks,
    or "NO INPUT" when the engine refused a silent stretch and kept the print it had.
*/
class LearnButton final : public juce::Component
{
public:
    explicit LearnButton (VelnProcessor& processor);
    ~LearnButton() override;

    /** Once per editor tick: follows the engine's learning state and progress, then repaints. */
    void refreshState();

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;

    /** The text a paint shows now (it reads the engine's flag afresh). */
    juce::String currentText() const;

    /** The state as the last tick saw it: "LEARN NOISE", "LEARNING...", "NOISE LEARNED" or "NO INPUT". */
    juce::String stateText() const;

    int getLearnedCountdown() const noexcept { return learnedCountdown; }
    float getProgress() const noexcept       { return progress; }

private:
    VelnProcessor& processor;
    bool wasLearning = false;
    int learnedCountdown = 0;
    bool refused = false;   // the learn that ended last was refused as silent
    float progress = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LearnButton)
};
