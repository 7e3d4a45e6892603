/*
 * Applies presets to the parameter tree, steps through them and tells whether the settings still
 * match the one in force. Applying a factory preset sets the parameters through setParameterValue,
 * then stores the name and a baseline of normalised values read back from them. differsFromPreset
 * compares the live parameters with that baseline. restoreName is the other way in: the values are
 * already there, so it only works out the baseline they should be measured against. baselineLock
 * covers the names and the baseline, since other threads may use them.
 */
#include "processor/PresetManager.h"

#include "presets/files/UserPresetFiles.h"
#include "processor/ParameterLayout.h"
#include "processor/PresetUndo.h"

#include <cmath>

std::vector<FactoryPreset> makeFactoryPresets()
{
    struct Row
    {
        const char* name;
        float reduction, threshold, sensitivity, smooth, breath, keepBreaths, quality;
    };

    // Row order is the program index that applyFactoryPreset, step and currentIndex use, so
    // inserting a row shifts those after it.
    static constexpr Row rows[] = {
        { "Default", 18.0f, -52.0f, 60.0f, 35.0f, 80.0f, 1.0f, 0.0f },
        { "Home Studio Clean", 15.0f, -55.0f, 50.0f, 40.0f, 85.0f, 1.0f, 0.0f },
        { "Noisy Room", 26.0f, -48.0f, 75.0f, 45.0f, 70.0f, 1.0f, 0.0f },
        { "Fan / AC Hiss", 22.0f, -60.0f, 70.0f, 50.0f, 80.0f, 1.0f, 0.0f },
        { "Podcast Voice", 20.0f, -50.0f, 60.0f, 30.0f, 50.0f, 1.0f, 0.0f },
        { "Rap Tight", 24.0f, -45.0f, 65.0f, 25.0f, 40.0f, 1.0f, 0.0f },
        { "Gentle Touch", 9.0f, -80.0f, 40.0f, 50.0f, 90.0f, 1.0f, 0.0f },
        { "Live Stage", 14.0f, -42.0f, 55.0f, 30.0f, 60.0f, 1.0f, 0.0f },
        { "Studio Polish", 16.0f, -56.0f, 55.0f, 45.0f, 85.0f, 1.0f, 1.0f },
    };

    std::vector<FactoryPreset> presets;
    presets.reserve (std::size (rows));

    for (const auto& row : rows)
        presets.push_back ({ row.name,
                             { { ParamIds::reduction, row.reduction },
                               { ParamIds::threshold, row.threshold },
                               { ParamIds::sensitivity, row.sensitivity },
                               { ParamIds::smooth, row.smooth },
                               { ParamIds::breath, row.breath },
                               { ParamIds::keepBreaths, row.keepBreaths },
                               { ParamIds::quality, row.quality } } });

    return presets;
}

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& tree)
    : factoryPresets (makeFactoryPresets()),
      parameterTree (&tree)
{
}

const juce::Array<juce::AudioProcessorParameter*>& PresetManager::processorParameters() const
{
    return parameterTree->processor.getParameters();
}

void PresetManager::setParameterValue (juce::RangedAudioParameter& parameter, float realValue)
{
    // A non-finite value would survive the range snap and reach the engine.
    if (! std::isfinite (realValue))
        return;

    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (realValue));
    parameter.endChangeGesture();
}

void PresetManager::applyFactoryPreset (int index)
{
    if (index < 0 || index >= (int) factoryPresets.size())
        return;

    // Must stand before the first change: it notes the old settings here and the new ones when it
    // is destroyed, once the name and baseline are set.
    const PresetUndoStep undoStep (*this);

    for (auto* p : processorParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);

        if (ranged == nullptr || excludedIds.contains (ranged->getParameterID()))
            continue;

        const auto defaultValue = ranged->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, ranged->getDefaultValue()));
        setParameterValue (*ranged, defaultValue);
    }

    const auto& preset = factoryPresets[(size_t) index];

    for (const auto& [id, value] : preset.values)
        if (auto* ranged = parameterTree->getParameter (id))
            setParameterValue (*ranged, value);

    // The name goes first because rememberBaseline stores the baseline under the current name.
    setCurrentName (preset.name);
    userFileInForce = false;
    rememberBaseline();
}

std::vector<juce::RangedAudioParameter*> PresetManager::presetParameters() const
{
    std::vector<juce::RangedAudioParameter*> result;

    for (auto* p : processorParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (! excludedIds.contains (ranged->getParameterID()))
                result.push_back (ranged);

    return result;
}

void PresetManager::setBaseline (std::vector<std::pair<juce::RangedAudioParameter*, float>> values,
                                 const juce::String& name)
{
    // The name changes with its baseline, so a reader never sees the one without the other.
    const juce::ScopedLock lock (baselineLock);
    baseline = std::move (values);
    baselineName = name;
    presetName = name;
}

void PresetManager::rememberBaseline()
{
    std::vector<std::pair<juce::RangedAudioParameter*, float>> values;

    for (auto* p : presetParameters())
        values.emplace_back (p, p->getValue());

    setBaseline (std::move (values), currentName());
}

namespace
{
/** The normalised values applyFactoryPreset leaves, without applying anything. */
std::vector<std::pair<juce::RangedAudioParameter*, float>> factoryValues (const FactoryPreset& preset,
                                                                          const std::vector<juce::RangedAudioParameter*>& parameters)
{
    std::vector<std::pair<juce::RangedAudioParameter*, float>> values;

    for (auto* p : parameters)
    {
        auto real = p->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, p->getDefaultValue()));

        for (const auto& [id, value] : preset.values)
            if (id == p->getParameterID())
                real = value;

        // convertTo0to1 snaps to the grid, so the result equals what the parameter would hold
        // after being set.
        values.emplace_back (p, p->convertTo0to1 (real));
    }

    return values;
}
} // namespace

// Takes the baseline from the preset rather than from the parameters where it can, so edits made
// before the state was saved still show as differences. A state named "Noisy Room" with reduction
// at 20 is compared with 26.
void PresetManager::restoreName (const juce::String& name)
{
    setCurrentName (name);
    userFileInForce = true;

    for (const auto& preset : factoryPresets)
    {
        if (preset.name == name)
        {
            userFileInForce = false;
            setBaseline (factoryValues (preset, presetParameters()), name);
            return;
        }
    }

    // A user preset's file lists only what it sets: the restored values stand for the rest.
    std::vector<std::pair<juce::RangedAudioParameter*, float>> values;

    for (auto* p : presetParameters())
        values.emplace_back (p, p->getValue());

    for (const auto& file : listUserPresets())
    {
        std::vector<std::pair<juce::String, float>> fileValues;
        juce::String error;

        // The name is tested first, so only a matching file is read here. If none can be read, the
        // restored values remain the baseline and the settings count as unchanged.
        if (file.getFileNameWithoutExtension() != name || ! readUserPreset (file, fileValues, error))
            continue;

        for (const auto& [id, real] : fileValues)
            for (auto& [p, v] : values)
                if (p->getParameterID() == id)
                    v = p->convertTo0to1 (real);

        break;
    }

    setBaseline (std::move (values), name);
}

bool PresetManager::differsFromPreset() const
{
    // Snapped values reach the parameters through float conversions: anything closer than this is
    // the same step of the grid.
    constexpr float sameValue = 1.0e-4f;

    // Held for the whole comparison, so a restore on another thread cannot replace the baseline
    // while it is being read.
    const juce::ScopedLock lock (baselineLock);

    // baselineName also starts out empty, so a new manager named "Default" is judged by its
    // factory values until a first baseline is set.
    if (baselineName != presetName)
    {
        // Named some other way (a host program change reaches applyFactoryPreset, so this is a
        // name set directly): a factory name still has its values; anything else is taken as is.
        for (const auto& preset : factoryPresets)
            if (preset.name == presetName)
                for (const auto& [p, v] : factoryValues (preset, presetParameters()))
                    if (std::abs (p->getValue() - v) > sameValue)
                        return true;

        return false;
    }

    // On a grid of 1000 equal steps one step is 0.001 normalised, ten times sameValue, so moving
    // by a single step counts as a change.
    for (const auto& [p, v] : baseline)
        if (std::abs (p->getValue() - v) > sameValue)
            return true;

    return false;
}

juce::String PresetManager::currentName() const
{
    const juce::ScopedLock lock (baselineLock);
    return presetName;
}

// Leaves baselineName alone: a name that no longer matches it is what sends differsFromPreset to
// its comparison by name.
void PresetManager::setCurrentName (const juce::String& name)
{
    const juce::ScopedLock lock (baselineLock);
    presetName = name;
}

// Ignores case although presets are looked up by exact name, so "noisy room" is refused as well.
juce::String PresetManager::factoryNameProblem (const juce::String& name) const
{
    for (const auto& preset : factoryPresets)
        if (preset.name.equalsIgnoreCase (name))
            return "\"" + preset.name + "\" is the name of a factory preset. Choose another name.";

    return {};
}

int PresetManager::currentIndex (const juce::Array<juce::File>& files) const
{
    const auto numFactory = (int) factoryPresets.size();
    const auto name = currentName();

    // Only the flag can tell a user file from a factory preset of the same name, so when it is set
    // the files are searched first.
    if (userFileInForce)
        for (int i = 0; i < files.size(); ++i)
            if (files.getReference (i).getFileNameWithoutExtension() == name)
                return numFactory + i;

    for (int i = 0; i < numFactory; ++i)
        if (factoryPresets[(size_t) i].name == name)
            return i;

    // Finds a user preset whose name was given through setCurrentName alone, which does not touch
    // the flag.
    for (int i = 0; i < files.size(); ++i)
        if (files.getReference (i).getFileNameWithoutExtension() == name)
            return numFactory + i;

    return -1;
}

void PresetManager::step (int delta)
{
    const auto files = listUserPresets();
    const auto numFactory = (int) factoryPresets.size();
    const auto total = numFactory + files.size();

    if (total == 0)
        return;

    const auto cur = currentIndex (files);
    // An unknown current name starts at the first entry whatever delta is. The wide type keeps the
    // sum from overflowing.
    const auto x = cur >= 0 ? (juce::int64) cur + delta : (juce::int64) 0;
    // The remainder of a negative number is negative in C++, so total is added before the second
    // remainder. With nine factory presets and two files, stepping back from 0 gives -1, then 10,
    // which is the second file.
    const auto n = (int) (((x % total) + total) % total);

    if (n < numFactory)
        applyFactoryPreset (n);
    else
        loadUserPreset (files.getReference (n - numFactory));
}
