// User preset files: the folder, the listing and the names of "*.voqp" files.
#include "presets/files/UserPresetFiles.h"

namespace
{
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

juce::File userPresetFile (const juce::String& name)
{
    // Joined by hand: getChildFile would read a leading "~" as another user's home folder and
    // put the file outside the preset folder.
    return juce::File (presetsFolder().getFullPathName() + juce::File::getSeparatorString() + name + presetExtension);
}

juce::String cleanPresetName (const juce::String& typedName)
{
    // The saved state carries the name in XML, which cannot hold these even as references.
    // (getAndAdvance, which stops at the end of a cut multi-byte sequence, where a range-for
    // would step past it.)
    juce::String kept;

    for (auto t = typedName.getCharPointer(); auto c = t.getAndAdvance();)
        if (c != 0xfffe && c != 0xffff && (c < 0xd800 || c > 0xdfff))
            kept += c;

    return juce::File::createLegalFileName (kept.trim());
}

juce::String presetNameProblem (const juce::String& name)
{
    if (name.isEmpty())
        return "A preset needs a name.";

    if (name.length() > 128)
        return "A preset name can have at most 128 characters.";

    if (cleanPresetName (name) != name)
        return "A preset name cannot contain any of \" # @ , ; : < > * ^ | ? \\ /.";

    if (name.startsWithChar ('.'))
        return "A preset name cannot begin with a full stop.";

    return {};
}
