// User preset files and names. The first byte chooses: even, the rest is the content of a
// preset file that is then loaded; odd, the rest is a typed preset name that a preset is renamed
// to and then saved under.
#include "FuzzHarness.h"

#include "presets/files/UserPresetFiles.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::useSandboxHome();
    fuzz::harness();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;

    auto& h = fuzz::harness();
    auto& presets = h.processor.presets;
    h.restoreDefaults();

    auto* listen = h.processor.parameters.getParameter (ParamIds::listen);
    presets.setParameterValue (*listen, (data[0] & 2) != 0 ? 1.0f : 0.0f);
    const auto listenBefore = listen->getValue();
    const auto folder = presetsFolder();

    if ((data[0] & 1) == 0)
    {
        const auto file = folder.getChildFile ("Fuzz.voqp");
        fuzz::require (file.replaceWithData (data + 1, size - 1));
        const auto nameBefore = presets.currentName();

        if (presets.loadUserPreset (file))
            fuzz::require (presets.currentName() == "Fuzz");
        else
            fuzz::require (presets.currentName() == nameBefore);

        file.deleteFile();
    }
    else
    {
        // A typed name is always a well-formed string: what is not UTF-8 is read as Windows-1252.
        const auto typed = juce::String::createStringFromData (data + 1, (int) size - 1);
        // Renaming a preset to the typed name: the content moves intact within the folder, or
        // nothing moves at all.
        fuzz::require (presets.saveUserPreset ("Fuzz base"));
        const auto base = folder.getChildFile ("Fuzz base.voqp");
        const auto baseBytes = base.loadFileAsString();
        juce::String error;

        if (presets.renameUserPreset (base, typed, error))
        {
            const juce::File renamed (folder.getFullPathName() + "/" + presets.currentName() + ".voqp");
            fuzz::require (! base.exists() && renamed.getParentDirectory() == folder);
            fuzz::require (renamed.loadFileAsString() == baseBytes);
            fuzz::require (presets.currentName() == typed.trim());
            renamed.deleteFile();
        }
        else
        {
            fuzz::require (error.isNotEmpty() && base.loadFileAsString() == baseBytes);
            fuzz::require (presets.currentName() == "Fuzz base");
            base.deleteFile();
        }

        const auto nameBefore = presets.currentName();

        if (presets.saveUserPreset (typed))
        {
            // The file lies directly in the preset folder and carries the name.
            const juce::File file (folder.getFullPathName() + "/" + presets.currentName() + ".voqp");
            fuzz::require (file.existsAsFile() && file.getParentDirectory() == folder);
            fuzz::require (file.getFileNameWithoutExtension() == presets.currentName());
            fuzz::require (presets.loadUserPreset (file));
        }
        else
        {
            fuzz::require (presets.currentName() == nameBefore);
        }

        // Whatever happened, nothing is left outside the folder and the folder is emptied again.
        for (const auto& f : folder.getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, false))
            fuzz::require (f == folder);

        folder.deleteRecursively();
    }

    fuzz::require (listen->getValue() == listenBefore);
    h.checkUsable();
    return 0;
}
