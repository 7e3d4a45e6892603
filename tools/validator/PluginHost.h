#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace validator
{
/** Finds the plug-in in one VST3 or LV2 bundle and makes instances of it. */
class PluginHost
{
public:
    enum class Format
    {
        vst3,
        lv2
    };

    /** Loads the bundle's description; check error() afterwards. */
    explicit PluginHost (const juce::File& bundle);

    const juce::String& error() const noexcept { return loadError; }
    /** True when the bundle holds other plug-ins than VOQ-VELN (the microphone's bundle): error()
        then says so, and that this host checks none of them. */
    bool isNotForThisHost() const noexcept { return notForThisHost; }
    Format format() const noexcept { return bundleFormat; }
    const juce::PluginDescription& description() const { return desc; }

    /** A new instance, or nullptr with the reason in errorMessage. The instance is checked to
        run the bundle's own binary: an equal plug-in installed on the host's search path
        would otherwise be loaded instead. */
    std::unique_ptr<juce::AudioPluginInstance> create (double sampleRate, int blockSize,
                                                       juce::String& errorMessage);

private:
    juce::String checkBinaryIsFromBundle() const;

    juce::File bundle;
    Format bundleFormat = Format::vst3;
    juce::AudioPluginFormatManager formats;
    juce::AudioPluginFormat* pluginFormat = nullptr;
    juce::PluginDescription desc;
    juce::String loadError;
    bool notForThisHost = false;
};
}
