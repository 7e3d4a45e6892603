#pragma once

#include "voq/PressableComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <functional>
#include <memory>

namespace voq
{
/** On/off switch bound to a boolean parameter, caption to its right; or, made with a caption
    alone, a switch of the owner's that calls onChange after each press. */
class Toggle final : public PressableComponent
{
public:
    Toggle (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID, juce::String label);
    explicit Toggle (juce::String label);
    ~Toggle() override;

    /** Sets a switch without a parameter; onChange is not called. */
    void setOn (bool shouldBeOn);

    /** Called with the new state after a press of a switch without a parameter. */
    std::function<void (bool)> onChange;

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    void press() override;

    bool isOn() const noexcept { return on; }

private:
    juce::String label;
    std::unique_ptr<juce::ParameterAttachment> attachment; // null when the ID matches no parameter
    bool ownSwitch = false;                                // made without a parameter tree
    bool on = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Toggle)
};

/** Pill-shaped selector bound to a choice or boolean parameter, one segment per option.
    In toggle mode (the default) any click flips the value between 0 and 1.
*/
class Segmented final : public PressableComponent
{
public:
    Segmented (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID,
               juce::StringArray options, bool toggleMode = true);
    ~Segmented() override;

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    void press() override;

    int getIndex() const noexcept { return index; }

private:
    juce::StringArray options;
    bool toggleMode = true;
    juce::RangedAudioParameter* parameter = nullptr;
    std::unique_ptr<juce::ParameterAttachment> attachment;
    int index = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Segmented)
};

/** Square button with a built-in icon: 0 chevron left, 1 chevron right, 2 gear. */
class IconButton final : public PressableComponent
{
public:
    explicit IconButton (int icon);
    ~IconButton() override;

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    void press() override;

    std::function<void()> onClick;

private:
    int icon = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconButton)
};

/** The light/dark switch: a click flips the theme, stores it and calls onChange. */
class ThemeToggle final : public PressableComponent
{
public:
    ThemeToggle();
    ~ThemeToggle() override;

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    void press() override;

    std::function<void()> onChange;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThemeToggle)
};
} // namespace voq
