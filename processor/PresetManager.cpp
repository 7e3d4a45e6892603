#include "processor/PresetManager.h"

#include "presets/UserPresetFiles.h"
#include "processor/ParameterLayout.h"

#include <cmath>

std::vector<FactoryPreset> makeFactoryPresets()
{
    struct Row
    {
        const char* name;
        float reduction, threshold, sensitivity, smooth, breath, keepBreaths, quality;
    };

    static constexpr Row rows[] = {
        { "Default",           18.0f, -52.0f, 60.0f, 35.0f, 80.0f, 1.0f, 0.0f },
        { "Home Studio Clean", 15.0f, -55.0f, 50.0f, 40.0f, 85.0f, 1.0f, 0.0f },
        { "Noisy Room",        26.0f, -48.0f, 75.0f, 45.0f, 70.0f, 1.0f, 0.0f },
        { "Fan / AC Hiss",     22.0f, -60.0f, 70.0f, 50.0f, 80.0f, 1.0f, 0.0f },
        { "Podcast Voice",     20.0f, -50.0f, 60.0f, 30.0f, 50.0f, 1.0f, 0.0f },
        { "Rap Tight",         24.0f, -45.0f, 65.0f, 25.0f, 40.0f, 1.0f, 0.0f },
        { "Gentle Touch",       9.0f, -80.0f, 40.0f, 50.0f, 90.0f, 1.0f, 0.0f },
        { "Live Stage",        14.0f, -42.0f, 55.0f, 30.0f, 60.0f, 1.0f, 0.0f },
        { "Studio Polish",     16.0f, -56.0f, 55.0f, 45.0f, 85.0f, 1.0f, 1.0f },
    };

    std::vector<FactoryPreset> presets;
    presets.reserve (std::size (rows));

    for (const auto& row : rows)
        presets.push_back ({ row.name,
                             { { ParamIds::reduction,   row.reduction },
                               { ParamIds::threshold,   row.threshold },
                               { ParamIds::sensitivity, row.sensitivity },
                               { ParamIds::smooth,      row.smooth },
                               { ParamIds::breath,      row.breath },
                               { ParamIds::keepBreaths, row.keepBreaths },
                               { ParamIds::quality,     row.quality } } });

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

    currentName = preset.name;
}

int PresetManager::currentIndex (const juce::Array<juce::File>& files) const
{
    const auto numFactory = (int) factoryPresets.size();

    for (int i = 0; i < numFactory; ++i)
        if (factoryPresets[(size_t) i].name == currentName)
            return i;

    for (int i = 0; i < files.size(); ++i)
        if (files.getReference (i).getFileNameWithoutExtension() == currentName)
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
    const auto x = cur >= 0 ? (juce::int64) cur + delta : (juce::int64) 0;
    const auto n = (int) (((x % total) + total) % total);

    if (n < numFactory)
        applyFactoryPreset (n);
    else
        loadUserPreset (files.getReference (n - numFactory));
}
