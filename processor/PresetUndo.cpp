/*
 * Records a preset change for undo by comparing the settings at the start and end of a scope.
 * PresetUndoStep takes one snapshot when constructed and another when destroyed, and passes both
 * to a PresetChange if they differ. PresetChange replays a snapshot through setParameterValue and
 * restoreName, neither of which opens a new step.
 */
#include "processor/PresetUndo.h"

#include "processor/PresetManager.h"

#include <cmath>

namespace
{
class PresetChange final : public juce::UndoableAction
{
public:
    PresetChange (PresetManager& p, PresetUndoStep::Snapshot from, PresetUndoStep::Snapshot to)
        : presets (p), before (std::move (from)), after (std::move (to))
    {
    }

    // The change has been made when the step records it.
    bool perform() override
    {
        // UndoManager calls perform as soon as it is given the action, when the values are already
        // in place, so only a redo applies them.
        if (! std::exchange (firstPerform, false))
            apply (after);

        return true;
    }

    bool undo() override
    {
        apply (before);
        return true;
    }

    int getSizeInUnits() override { return 10 + (int) before.values.size(); }

private:
    void apply (const PresetUndoStep::Snapshot& s)
    {
        for (const auto& [parameter, value] : s.values)
            presets.setParameterValue (*parameter, parameter->convertFrom0to1 (value));

        // Comes after the values because, for a user preset, restoreName fills in what its file
        // does not list from the parameters.
        presets.restoreName (s.name);
    }

    PresetManager& presets;
    PresetUndoStep::Snapshot before, after;
    bool firstPerform = true;
};

bool sameSnapshot (const PresetUndoStep::Snapshot& a, const PresetUndoStep::Snapshot& b)
{
    if (a.name != b.name || a.values.size() != b.values.size())
        return false;

    // Values are paired by position, which works because both snapshots follow the order of
    // presetParameters.
    for (size_t i = 0; i < a.values.size(); ++i)
        if (std::abs (a.values[i].second - b.values[i].second) > 1.0e-6f)
            return false;

    return true;
}
} // namespace

PresetUndoStep::PresetUndoStep (PresetManager& p)
    : presets (p),
      recording (p.undoManager != nullptr && juce::MessageManager::existsAndIsCurrentThread())
{
    if (recording)
        before = take();
}

PresetUndoStep::~PresetUndoStep()
{
    if (! recording)
        return;

    auto after = take();

    if (sameSnapshot (before, after))
        return;

    const juce::ScopedLock lock (presets.undoLock);
    auto& undo = *presets.undoManager;
    undo.beginNewTransaction ("Preset " + after.name);
    // The undo manager takes ownership of the action.
    undo.perform (new PresetChange (presets, std::move (before), std::move (after)));
}

PresetUndoStep::Snapshot PresetUndoStep::take() const
{
    Snapshot s { presets.currentName(), {} };

    for (auto* parameter : presets.presetParameters())
        s.values.emplace_back (parameter, parameter->getValue());

    return s;
}
