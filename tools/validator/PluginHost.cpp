#include "tools/validator/PluginHost.h"

#include "tools/validator/Expected.h"

#include <climits>
#include <cstdlib>

namespace validator
{
namespace
{
/** The path with every symbolic link resolved, as the loader records it in /proc/self/maps. */
juce::File resolved (const juce::File& file)
{
    // realpath fails if the path does not exist; the path is then kept as given and the
    // constructor's directory test reports it.
    char buffer[PATH_MAX];
    return realpath (file.getFullPathName().toRawUTF8(), buffer) != nullptr ? juce::File (juce::CharPointer_UTF8 (buffer)) : file;
}
}

PluginHost::PluginHost (const juce::File& bundleToLoad)
    : bundle (resolved (bundleToLoad))
{
    if (! bundle.isDirectory())
    {
        loadError = "no bundle at " + bundle.getFullPathName();
        return;
    }

    if (bundle.hasFileExtension ("vst3"))
    {
        bundleFormat = Format::vst3;
        pluginFormat = new juce::VST3PluginFormat();
    }
    else if (bundle.hasFileExtension ("lv2"))
    {
        bundleFormat = Format::lv2;
        pluginFormat = new juce::LV2PluginFormat();
    }
    else
    {
        loadError = "not a .vst3 or .lv2 bundle: " + bundle.getFullPathName();
        return;
    }

    formats.addFormat (pluginFormat);

    juce::OwnedArray<juce::PluginDescription> found;
    pluginFormat->findAllTypesForFile (found, bundle.getFullPathName());

    // Its checks are the VOQ-VELN plug-in's (ten parameters, nine programs, an editor): another
    // plug-in, such as the microphone's, would fail every one of them for what it is not.
    juce::StringArray others;

    for (const auto* d : found)
        if (d->name != expectedName)
            others.add (d->name + " (" + d->fileOrIdentifier + ")");

    if (! others.isEmpty())
    {
        notForThisHost = true;
        loadError = "veln-validate is a host for the VOQ-VELN plug-in's VST3 and LV2 bundles only, and checks none of "
                    + others.joinIntoString (", ")
                    + " (the microphone's bundle is checked by the tests in tests/mic: lilv's hosts, jalv and a private PipeWire)";
        return;
    }

    if (found.size() != 1)
    {
        loadError = "expected one plug-in in the bundle, found " + juce::String (found.size());

        // The LV2 host reads its search path first and ignores a second bundle with the same URI.
        if (bundleFormat == Format::lv2 && found.isEmpty())
            loadError << " (is another copy installed on the LV2 search path, e.g. in ~/.lv2?)";
        return;
    }

    desc = *found.getFirst();
}

std::unique_ptr<juce::AudioPluginInstance> PluginHost::create (double sampleRate, int blockSize,
                                                               juce::String& errorMessage)
{
    if (loadError.isNotEmpty())
    {
        errorMessage = loadError;
        return nullptr;
    }

    auto instance = formats.createPluginInstance (desc, sampleRate, blockSize, errorMessage);

    if (instance == nullptr)
    {
        if (errorMessage.isEmpty())
            errorMessage = "the host could not create an instance";
        return nullptr;
    }

    // Checked only now because creating the instance is what maps the binary. On success this also
    // leaves errorMessage empty; on failure the instance is destroyed on return.
    errorMessage = checkBinaryIsFromBundle();

    if (errorMessage.isNotEmpty())
        return nullptr;

    return instance;
}

juce::String PluginHost::checkBinaryIsFromBundle() const
{
    // Every shared object mapped into this process, by path: the plug-in's binary must be there,
    // from inside the bundle, and no other copy of it.
    const auto maps = juce::File ("/proc/self/maps").loadFileAsString();
    const auto bundlePath = bundle.getFullPathName() + "/";
    const auto binaryName = bundleFormat == Format::vst3 ? juce::String ("VOQ-VELN.so")
                                                         : juce::String ("libVOQ-VELN.so");
    bool fromBundle = false;

    for (const auto& line : juce::StringArray::fromLines (maps))
    {
        const auto path = line.fromFirstOccurrenceOf ("/", true, false).trim();

        if (! path.endsWith ("/" + binaryName))
            continue;

        if (! path.startsWith (bundlePath))
            return "the host loaded another copy of the plug-in: " + path;

        fromBundle = true;
    }

    return fromBundle ? juce::String() : "the plug-in's binary " + binaryName + " is not loaded from " + bundlePath;
}
}
