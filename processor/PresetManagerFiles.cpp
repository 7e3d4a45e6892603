// PresetManager's load, save, rename and delete of the user preset files (presets/files/).
#include "processor/PresetManager.h"

#include "base/SafeFiles.h"
#include "presets/files/FileMoves.h"
#include "presets/files/UserPresetFiles.h"
#include "processor/PresetUndo.h"
#include "processor/UntrustedXml.h"

#include <cmath>
#include <limits>

namespace
{
const char* const presetRootTag = "VOQPRESET";

// A preset file is well under a kilobyte; anything much larger is not one.
constexpr size_t maxPresetFileBytes = 1u << 20;
}

bool PresetManager::loadUserPreset (const juce::File& file)
{
    juce::String error;
    return loadUserPreset (file, error);
}

bool PresetManager::readUserPreset (const juce::File& file, std::vector<std::pair<juce::String, float>>& values,
                                    juce::String& error) const
{
    values.clear();
    juce::MemoryBlock bytes;

    if (! readFileBounded (file, maxPresetFileBytes, bytes, error))
        return false;

    // Read as the framework reads text files (UTF-16 with a byte order mark is converted, other
    // text that is not UTF-8 is taken as Windows-1252), as preset files always were.
    const auto xml = parseUntrustedXmlFile (bytes, error);

    if (xml != nullptr && ! xml->getTagName().equalsIgnoreCase (presetRootTag))
        error = "has the root element <" + xml->getTagName().substring (0, 40) + ">, not <" + presetRootTag + ">";

    if (xml == nullptr || error.isNotEmpty())
    {
        error = "is not a VOQ-VELN preset file: it " + error;
        return false;
    }

    for (const auto* element : xml->getChildIterator())
    {
        if (! element->getTagName().equalsIgnoreCase ("P"))
            continue;

        const auto id = element->getStringAttribute ("id");

        if (parameterTree->getParameter (id) == nullptr || excludedIds.contains (id))
            continue;

        // Only a value that is not a number ("nan", "inf") is ignored. A finite one beyond the
        // float range is brought into it first (converting it as it is would be undefined), so the
        // parameter clamps it to its own range like any other out-of-range value.
        const auto v = element->getDoubleAttribute ("v");

        if (! std::isfinite (v))
            continue;

        constexpr auto maxFloat = (double) std::numeric_limits<float>::max();
        values.emplace_back (id, (float) juce::jlimit (-maxFloat, maxFloat, v));
    }

    return true;
}

bool PresetManager::loadUserPreset (const juce::File& file, juce::String& error)
{
    std::vector<std::pair<juce::String, float>> values;

    if (! readUserPreset (file, values, error))
        return false;

    const PresetUndoStep undoStep (*this);

    for (const auto& [id, v] : values)
        if (auto* parameter = parameterTree->getParameter (id))
            setParameterValue (*parameter, v);

    setCurrentName (file.getFileNameWithoutExtension());
    userFileInForce = true;
    rememberBaseline();
    return true;
}

bool PresetManager::saveUserPreset (const juce::String& typedName)
{
    juce::String error;
    return saveUserPreset (typedName, error);
}

bool PresetManager::saveUserPreset (const juce::String& typedName, juce::String& error)
{
    const auto name = cleanPresetName (typedName);

    if (name.isEmpty())
    {
        error = "the name is empty";
        return false;
    }

    if (factoryNameProblem (name).isNotEmpty())
    {
        error = "it is the name of a factory preset";
        return false;
    }

    juce::XmlElement xml (presetRootTag);
    xml.setAttribute ("product", "VOQ-VELN");

    for (auto* p : processorParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);

        if (ranged == nullptr || excludedIds.contains (ranged->getParameterID()))
            continue;

        auto* child = xml.createNewChildElement ("P");
        child->setAttribute ("id", ranged->getParameterID());
        child->setAttribute ("v", (double) ranged->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, ranged->getValue())));
    }

    const auto file = userPresetFile (name);

    if (! writeTextFileAtomically (file, xml.toString(), error))
    {
        error = file.getFullPathName() + " " + error;
        return false;
    }

    setCurrentName (name);
    userFileInForce = true;
    rememberBaseline();
    return true;
}

bool PresetManager::renameUserPreset (const juce::File& file, const juce::String& typedName, juce::String& error)
{
    const auto newName = typedName.trim();
    error = presetNameProblem (newName);

    if (error.isEmpty())
        error = factoryNameProblem (newName);

    if (error.isNotEmpty())
        return false;

    const auto oldName = file.getFileNameWithoutExtension();
    const auto target = userPresetFile (newName);

    if (! file.existsAsFile())
    {
        error = "The preset \"" + oldName + "\" does not exist any more.";
        return false;
    }

    juce::String reason;

    if (! moveFileNoReplace (file, target, reason))
    {
        error = reason == "already exists" ? "A preset named \"" + newName + "\" already exists."
                                           : "The new file " + target.getFileName() + " " + reason + ".";
        return false;
    }

    const juce::ScopedLock lock (baselineLock);

    if (presetName == oldName)
    {
        const auto followsBaseline = baselineName == presetName;
        presetName = newName;
        userFileInForce = true;

        if (followsBaseline)
            baselineName = newName;
    }

    return true;
}

bool PresetManager::deleteUserPreset (const juce::File& file, juce::String& error)
{
    const bool inForce = userFileInForce && currentName() == file.getFileNameWithoutExtension();

    if (! moveToDesktopTrash (file, error))
        return false;

    // The box must not go on naming a preset that is gone; the settings stay as they are.
    if (inForce)
        restoreName ("Default");

    return true;
}
