#pragma once

#include <juce_core/juce_core.h>

/** The audio input of the program the editor runs in, as far as the editor shows it: whether a
    device with an input is open, whether the program silences that input, and the two things the
    editor can ask for. The standalone application provides it; in a plug-in host there is none
    (the host owns the devices), and the editor shows nothing of this.
*/
class AudioInputStatus
{
public:
    virtual ~AudioInputStatus() = default;

    /** An audio device is open and at least one of its inputs is active. */
    virtual bool hasInputDevice() const = 0;

    /** The name of the open audio device, or empty when none is open. */
    virtual juce::String openDeviceName() const { return {}; }

    /** A device is open whose inputs are there but fed by nothing (no active input then). */
    virtual bool inputIsUnconnected() const { return false; }

    /** Whether an open device with no active input has inputs that are only unconnected: a
        JACK device's inputs are the program's own ports, which count as active only while
        something is connected to them (elsewhere no active input means none was chosen). */
    static bool inputsAreUnconnected (const juce::String& deviceType, int inputChannels) noexcept;

    /** The program replaces the input with silence (its guard against a feedback loop). */
    virtual bool isInputMuted() const = 0;

    virtual void unmuteInput() = 0;
    virtual void showAudioSettings() = 0;

    /** The program's own actions, which the editor's options menu offers too, so that the
        keyboard reaches them (the wrapper's title bar button is not in the Tab ring). */
    enum class ProgramAction
    {
        audioSettings,
        saveState,
        loadState,
        reset
    };
    virtual void runProgramAction (ProgramAction action)
    {
        if (action == ProgramAction::audioSettings)
            showAudioSettings();
    }

    /** The program's own, or null in a plug-in. The application sets it before it makes its
        window and clears it after the window has gone; the editor reads it on every tick,
        since the wrapper makes a new editor whenever it resets the processor.
    */
    static AudioInputStatus* current() noexcept;
    static void setCurrent (AudioInputStatus* status) noexcept;
};
