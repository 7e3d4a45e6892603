#pragma once

#include "voq/FocusRing.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <functional>
#include <memory>

namespace voq
{
/** On/off switch bound to a boolean parameter, caption to its right. */
class Toggle final : public juce::Component
{
public:
    Toggle (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID, juce::String label);
    ~Toggle() override;

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;

    void mouseDown (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    /** What a click does; Space, Return and assistive technology do the same. */
    void press();

    bool showsFocusRing() const { return focusRing.isShown (*this); }

    bool isOn() const noexcept { return on; }

private:
    FocusRing focusRing;
    juce::String label;
    std::unique_ptr<juce::ParameterAttachment> attachment; // null when the ID matches no parameter
    bool on = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Toggle)
};

/** Pill-shaped selector bound to a choice or boolean parameter, one segment per option.
    In toggle mode (the default) any click flips the value between 0 and 1.
*/
class Segmented final : public juce::Component
{
public:
    Segmented (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID,
               juce::StringArray options, bool toggleMode = true);
    ~Segmented() override;

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;

    void mouseDown (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    /** What a click does; Space, Return and assistive technology do the same. */
    void press();

    bool showsFocusRing() const { return focusRing.isShown (*this); }

    int getIndex() const noexcept { return index; }

private:
    FocusRing focusRing;
    juce::StringArray options;
    bool toggleMode = true;
    juce::RangedAudioParameter* parameter = nullptr;
    std::unique_ptr<juce::ParameterAttachment> attachment;
    int index = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Segmented)
};

/** Square button with a built-in icon: 0 chevron left, 1 chevron right, 2 gear. */
class IconButton final : public juce::Component
{
public:
    explicit IconButton (int icon);
    ~IconButton() override;

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;

    void mouseDown (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    /** What a click does; Space, Return and assistive technology do the same. */
    void press();

    bool showsFocusRing() const { return focusRing.isShown (*this); }

    std::function<void()> onClick;

private:
    FocusRing focusRing;
    int icon = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconButton)
};

/** The light/dark switch: a click flips the theme, stores it and calls onChange. */
class ThemeToggle final : public juce::Component
{
public:
    ThemeToggle();
    ~ThemeToggle() override;

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;

    void mouseDown (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    /** What a click does; Space, Return and assistive technology do the same. */
    void press();

    bool showsFocusRing() const { return focusRing.isShown (*this); }

    std::function<void()> onChange;

private:
    FocusRing focusRing;
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThemeToggle)
};
} // namespace voq
