#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

namespace veln
{
/** The device type to offer when none is chosen yet: JACK while a JACK server answers, else
    ALSA; whichever the manager has when it lacks the other. */
juce::String preferredDeviceType (juce::AudioDeviceManager& manager);

/** The application's audio settings, in the kit's look and theme: the input's mute switch (when
    the input could feed back to the output), the device type, devices, channels, rate and buffer
    size; no MIDI (the processor takes none). A device type is always shown: the preferred one
    when none was chosen. A type chosen whose devices were not known when the program started
    (a JACK server started since) is asked for them again, and its first devices (JACK's
    "system" ones) are chosen rather than none. Tab goes through every control, Escape closes. */
class AudioSettingsPanel final : public juce::Component, private juce::ChangeListener, private juce::FocusChangeListener
{
public:
    AudioSettingsPanel (juce::AudioDeviceManager& manager, juce::Value& muteInput, bool inputCanFeedBack, int maxInputs, int maxOutputs);
    ~AudioSettingsPanel() override;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void childBoundsChanged (juce::Component* child) override;

    std::function<void()> onClose;

    /** Gives the keyboard focus back to the control that had it last, else to the first. */
    void restoreFocus();

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void globalFocusChanged (juce::Component* focused) override;
    // The type's first devices ("system" where there is one), after asking the type for its
    // devices again; only where none is chosen unless replacing.
    void chooseFirstDevices (bool replacing);
    void fitHeight();

    juce::AudioDeviceManager& manager;
    juce::String shownType;
    juce::ToggleButton muteButton { "Mute the input" };
    juce::Label muteLabel { {}, "Feedback loop:" };
    juce::AudioDeviceSelectorComponent selector;
    juce::TextButton closeButton { "CLOSE" };
    bool fitting = false;
    juce::Component::SafePointer<juce::Component> lastFocused;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioSettingsPanel)
};

/** Opens the panel in a window of its own titled "Audio Settings", over the others, with the
    keyboard focus on its first control. */
void showAudioSettingsDialog (juce::AudioDeviceManager& manager, juce::Value& muteInput, bool inputCanFeedBack, int maxInputs,
                              int maxOutputs);
} // namespace veln
