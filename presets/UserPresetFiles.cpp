// User preset files: the folder, the listing, and PresetManager's load and save of "*.voqp" files.
#include "presets/UserPresetFiles.h"

#include "processor/PresetManager.h"
#include "processor/XmlGuard.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
const char* const presetRootTag = "VOQPRESET";
const char* const presetExtension = ".voqp";

juce::File documentsFolder()
{
    auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);

    // Without a documents folder, keep presets in the home folder rather than a relative path.
    if (documents.getFullPathName().isEmpty())
        documents = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    return documents;
}

struct CaseInsensitivePathOrder
{
    static int compareElements (const juce::File& a, const juce::File& b)
    {
        return a.getFullPathName().compareIgnoreCase (b.getFullPathName());
    }
};
}

juce::File presetsFolder()
{
    const auto product = documentsFolder().getChildFile ("KESTRAM").getChildFile ("VOQ-VELN");
    product.createDirectory();

    const auto folder = product.getChildFile ("Presets");
    folder.createDirectory();
    return folder;
}

juce::Array<juce::File> listUserPresets()
{
    auto files = presetsFolder().findChildFiles (juce::File::findFiles, false, juce::String ("*") + presetExtension);
    CaseInsensitivePathOrder order;
    files.sort (order);
    return files;
}

bool PresetManager::loadUserPreset (const juce::File& file)
{
    // Read as the framework reads text files (UTF-16 with a byte order mark is converted, a
    // UTF-8 mark is dropped); UTF-8 is kept byte for byte, so check it before parsing.
    const auto text = file.loadFileAsString();
    const auto* utf8 = text.toRawUTF8();

    if (! isSafeXmlText (utf8, std::strlen (utf8)))
        return false;

    const auto xml = juce::XmlDocument::parse (text);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (presetRootTag))
        return false;

    for (const auto* element : xml->getChildIterator())
    {
        if (! element->getTagName().equalsIgnoreCase ("P"))
            continue;

        const auto id = element->getStringAttribute ("id");
        auto* parameter = parameterTree->getParameter (id);

        if (parameter == nullptr || excludedIds.contains (id))
            continue;

        // Only a value that is not a number ("nan", "inf") is ignored. A finite one beyond the
        // float range is brought into it first (converting it as it is would be undefined), so the
        // parameter clamps it to its own range like any other out-of-range value.
        const auto v = element->getDoubleAttribute ("v");

        if (! std::isfinite (v))
            continue;

        constexpr auto maxFloat = (double) std::numeric_limits<float>::max();
        setParameterValue (*parameter, (float) juce::jlimit (-maxFloat, maxFloat, v));
    }

    currentName = file.getFileNameWithoutExtension();
    return true;
}

bool PresetManager::saveUserPreset (const juce::String& typedName)
{
    const auto name = juce::File::createLegalFileName (typedName.trim());

    if (name.isEmpty())
        return false;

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

    // Joined by hand: getChildFile would read a leading "~" as another user's home folder and
    // write the file outside the preset folder.
    const juce::File file (presetsFolder().getFullPathName() + juce::File::getSeparatorString() + name + presetExtension);

    if (! xml.writeTo (file))
        return false;

    currentName = name;
    return true;
}
