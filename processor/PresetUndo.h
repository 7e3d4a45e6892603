#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <utility>
#include <vector>

class PresetManager;

/** Makes one preset change one undo step: made at the top of a preset change, it notes the name
    and values, and at its end records an action that sets either side again (values, then the
    name with its comparison baseline). Recorded only when the preset manager has an undo manager,
    on the message thread, and when something changed. The parameter tree's own undo entries for
    the same values may land in this step or the next; undone or redone in any order with it, the
    action's values are set last on undo and first on redo, so both end where they should. */
class PresetUndoStep
{
public:
    explicit PresetUndoStep (PresetManager& presets);
    ~PresetUndoStep();

    struct Snapshot
    {
        juce::String name;
        std::vector<std::pair<juce::RangedAudioParameter*, float>> values; // normalised
    };

private:
    Snapshot take() const;

    PresetManager& presets;
    bool recording = false;
    Snapshot before;

    JUCE_DECLARE_NON_COPYABLE (PresetUndoStep)
};
