#pragma once

#include "voq/PressableComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

/** The notice over the spectrum while no input device is open, or one is open with none of its
    inputs on: what is missing and a button to the audio settings.
*/
class NoInputNotice final : public juce::Component
{
public:
    NoInputNotice();
    ~NoInputNotice() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr const char* heading = "NO AUDIO INPUT";
    static constexpr const char* message = "No input device is open, so there is no voice to clean.";
    static constexpr const char* hint = "Choose your microphone in the audio settings.";
    static constexpr const char* unconnectedHeading = "INPUT NOT CONNECTED";
    static constexpr const char* unconnectedMessage = "Nothing is connected to the inputs, so there is no voice to clean.";
    static constexpr const char* unconnectedHint = "Connect your microphone, or choose it in the audio settings.";

    /** The message for a device that is open without an input (a JACK client with no input port). */
    static juce::String messageForDevice (const juce::String& deviceName);

    /** The name of the open device, or empty when none is open, and whether its inputs are
        only unconnected; the heading and message follow them. */
    void setDeviceName (const juce::String& deviceName, bool unconnected = false);

    /** The heading and message shown now. */
    const juce::String& getHeading() const noexcept { return shownHeading; }
    const juce::String& getMessage() const noexcept { return shownMessage; }

    juce::TextButton settingsButton { "AUDIO SETTINGS" };

private:
    juce::String shownHeading { heading };
    juce::String shownMessage { message };
    juce::String shownHint { hint };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoInputNotice)
};

/** Over the meters while the input is silenced against a feedback loop: "INPUT MUTED", and a
    click (or Space, Return) unmutes.
*/
class InputMutedBadge final : public voq::PressableComponent
{
public:
    InputMutedBadge();
    ~InputMutedBadge() override;

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    void press() override;

    static constexpr const char* text = "INPUT MUTED";
    static constexpr const char* action = "CLICK TO UNMUTE";

    std::function<void()> onClick;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InputMutedBadge)
};
