#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/ParameterLayout.h"

#include <atomic>
#include <utility>
#include <vector>

/** A built-in preset: its name and the real values it sets, applied in list order. */
struct FactoryPreset
{
    juce::String name;
    std::vector<std::pair<juce::String, float>> values;
};

/** The nine built-in presets, in menu and host program order. */
std::vector<FactoryPreset> makeFactoryPresets();

/** Knows the factory presets, which parameters presets may touch and the name of the preset in
    force. Every change it makes goes through setParameterValue, with gestures and host
    notification. Message thread only. */
class PresetManager
{
public:
    explicit PresetManager (juce::AudioProcessorValueTreeState& parameterTree);

    /** Resets every non-excluded parameter to its default, then sets the preset's values.
        An index outside the table changes nothing. */
    void applyFactoryPreset (int index);

    /** Snaps realValue to the parameter's range and grid and sets it inside a change gesture.
        A value that is not a finite number is ignored. */
    void setParameterValue (juce::RangedAudioParameter& parameter, float realValue);

    /** Applies a user preset file; false (and no change) when it is not a preset file, with
        error saying why, phrased to follow the file's name ("is not well-formed XML ..."). */
    bool loadUserPreset (const juce::File& file, juce::String& error);
    bool loadUserPreset (const juce::File& file);

    /** Saves the current settings as a user preset under the cleaned name. Returns true when the
        file was written (atomically: a failed save leaves an existing file as it was); only then
        does currentName become the cleaned name. Otherwise error says why. */
    bool saveUserPreset (const juce::String& typedName, juce::String& error);
    bool saveUserPreset (const juce::String& typedName);

    /** Reads a user preset file's values (parameter ID, real value) without applying anything:
        the checks of loadUserPreset, and the entries it would skip are left out. */
    bool readUserPreset (const juce::File& file, std::vector<std::pair<juce::String, float>>& values,
                         juce::String& error) const;

    /** Renames a user preset file to the new name (trimmed), keeping its content. A name that
        the file name cleaning would change, one beginning with a full stop (a hidden file, never
        listed), a factory preset's name and an existing preset's name are refused. currentName follows when it named the
        file. On failure nothing changes and error says why, as a sentence. */
    bool renameUserPreset (const juce::File& file, const juce::String& newName, juce::String& error);

    /** Moves a user preset file to the desktop's trash; it is never deleted outright. On failure
        the file stays and error says why, phrased to follow the file's name. When it was the
        preset in force, "Default" is named in force instead, its values compared with. */
    bool deleteUserPreset (const juce::File& file, juce::String& error);

    /** Sets currentName as a restored state names it, together with what the settings are compared
        with from now on: the factory preset of that name, or the user file's values over the restored
        ones. With neither (or an unreadable file) the settings count as that preset's. Call it once the
        restored values are in the parameters; any thread but the audio thread. */
    void restoreName (const juce::String& name);

    /** True when a parameter presets touch is not at the value the preset in force gave it (or the
        value it had when that preset was saved). False after any apply, load, save or restore. */
    bool differsFromPreset() const;

    /** Moves by delta through the factory presets followed by the user preset files, wrapping. */
    void step (int delta);

    /** The position of currentName among the factory presets followed by files, or -1. A file
        named like a factory preset (made before such names were refused) is found when it was
        the one loaded or saved last. */
    int currentIndex (const juce::Array<juce::File>& files) const;

    /** Why a user preset cannot take this name (trimmed and cleaned): a factory preset's name,
        ignoring case, as a sentence; empty when it can. Save and Rename give the same sentence. */
    juce::String factoryNameProblem (const juce::String& name) const;

    /** True after a user preset file was loaded, saved or renamed into force; false after a
        factory preset or a restore of a factory name. */
    std::atomic<bool> userFileInForce { false };

    /** Where preset changes made on the message thread go as one undo step each; null: nowhere. */
    juce::UndoManager* undoManager = nullptr;

    /** Held around every use of undoManager (recording, undo, redo) and around a state restore,
        which clears its history: a host may restore on a thread of its own, and the undo manager
        is not safe across threads. */
    juce::CriticalSection undoLock;

    juce::StringArray excludedIds { ParamIds::listen };
    std::vector<FactoryPreset> factoryPresets;

    /** The name of the preset in force. Any thread: a host may restore a state or change the
        program on its own thread while the editor reads the name. */
    juce::String currentName() const;

    /** Names the settings as they stand, without changing what they are compared with; any
        thread but the audio thread. */
    void setCurrentName (const juce::String& name);

private:
    friend class PresetUndoStep;

    juce::AudioProcessorValueTreeState* parameterTree;

    // What differsFromPreset compares with: normalised values of the parameters presets touch,
    // for the preset named baselineName; and the name of the preset in force. A host may restore
    // a state on another thread, so all three are guarded by baselineLock.
    std::vector<std::pair<juce::RangedAudioParameter*, float>> baseline;
    juce::String baselineName;
    juce::String presetName { "Default" };
    juce::CriticalSection baselineLock;

    /** The current values become the baseline for currentName. */
    void rememberBaseline();
    void setBaseline (std::vector<std::pair<juce::RangedAudioParameter*, float>> values, const juce::String& name);
    std::vector<juce::RangedAudioParameter*> presetParameters() const;

    const juce::Array<juce::AudioProcessorParameter*>& processorParameters() const;

    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};
