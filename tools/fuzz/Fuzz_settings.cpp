// The application's settings file. Whatever the check lets through must be read by the framework
// as the application reads it, without a crash or a hang: the properties file, the device setup
// and window values, the saved state handed to the processor, and a save (which parses every
// value again). What the check refuses is moved aside and never reaches the framework.
#include "FuzzHarness.h"

#include "app/AppSettings.h"
#include "app/SettingsFileCheck.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::useSandboxHome();
    fuzz::harness();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;

    const juce::MemoryBlock bytes (data, size);

    if (veln::findSettingsDamage (bytes).isNotEmpty())
        return 0;

    auto& h = fuzz::harness();
    h.restoreDefaults();

    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("fuzz.settings");
    fuzz::require (file.replaceWithData (data, size));

    {
        auto options = veln::standaloneSettingsOptions();
        options.millisecondsBeforeSaving = -1;
        juce::PropertiesFile settings (file, options);

        // What the standalone wrapper reads.
        const auto deviceSetup = settings.getXmlValue ("audioSetup");
        juce::ignoreUnused (deviceSetup, settings.getIntValue ("windowX"), settings.getBoolValue ("shouldMuteInput"));

        juce::MemoryBlock state;

        if (state.fromBase64Encoding (settings.getValue ("filterState")) && state.getSize() > 0)
            h.processor.setStateInformation (state.getData(), (int) state.getSize());

        settings.setValue ("fuzzed", 1);
        fuzz::require (settings.save());
    }

    // What the framework writes is sound again.
    juce::MemoryBlock written;
    fuzz::require (file.loadFileAsData (written));
    fuzz::require (veln::findSettingsDamage (written).isEmpty());
    file.deleteFile();

    h.checkUsable();
    return 0;
}
