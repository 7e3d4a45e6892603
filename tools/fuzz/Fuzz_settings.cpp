// The application's settings file. Whatever the check lets through must be read as the
// application reads it, without a crash or a hang: its values in the settings store, the device
// setup and window values the wrapper parses, the saved state handed to the processor, and the
// file the store writes back (which parses every value that looks like XML again), which the
// check must pass in turn. What the check refuses is moved aside and never read.
#include "FuzzHarness.h"

#include "app/AppSettings.h"
#include "app/SettingsFileCheck.h"
#include "app/SettingsStore.h"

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
    juce::StringPairArray values;

    if (veln::findSettingsDamage (bytes, &values).isNotEmpty())
        return 0;

    auto& h = fuzz::harness();
    h.restoreDefaults();

    veln::SettingsStore settings;
    settings.restore (values);

    // What the standalone wrapper reads.
    const auto deviceSetup = settings.getXmlValue ("audioSetup");
    juce::ignoreUnused (deviceSetup, settings.getIntValue ("windowX"), settings.getBoolValue ("shouldMuteInput"));

    juce::MemoryBlock state;

    if (state.fromBase64Encoding (settings.getValue ("filterState")) && state.getSize() > 0)
        h.processor.setStateInformation (state.getData(), (int) state.getSize());

    settings.setValue ("fuzzed", 1);

    // What the store writes is sound again.
    const auto written = settings.toFileText();
    fuzz::require (veln::findSettingsDamage (juce::MemoryBlock (written.toRawUTF8(), written.getNumBytesAsUTF8())).isEmpty());

    h.checkUsable();
    return 0;
}
