#pragma once

// The application's settings file is read by the framework's properties file, whose parser can
// crash or hang on a damaged file, and whose wrapper decodes the saved state in it without any
// limit. It is checked first with the program's own readers; a damaged file is moved aside so
// the application starts with defaults instead of not starting at all.

#include <juce_core/juce_core.h>

namespace veln
{
/** Why the settings file's bytes are not a settings file the framework can safely read, or an
    empty string when they are. Every value that the framework would parse as XML must pass the
    hardened reader; the saved processor state ("filterState") must be well-formed text
    encoding of a block that the processor accepts (up to the largest state it reads). When the
    file is sound and values is given, it gets the file's values as the framework reads them. */
juce::String findSettingsDamage (const juce::MemoryBlock& bytes, juce::StringPairArray* values = nullptr);

/** What happened to a damaged settings file. */
struct SettingsRepair
{
    juce::String damage;          // empty: the file was fine or did not exist
    juce::File movedTo;           // where the damaged file now is; empty when it could not be moved
    juce::StringPairArray values; // the values of a sound file
};

/** How many damaged settings files are kept: "<name>.bad" (the latest), "<name>.bad.1", ... */
inline constexpr int maxDamagedSettingsKept = 5;

/** Checks the settings file (if there is one); a damaged one is moved aside as "<name>.bad",
    the ones moved aside before it becoming "<name>.bad.1", "<name>.bad.2" and so on, the
    oldest dropped past maxDamagedSettingsKept, so the application starts without it. A sound
    file's values come back in the result. */
SettingsRepair setAsideDamagedSettings (const juce::File& settingsFile);

/** The one message telling the user about a repair. */
juce::String describeRepair (const juce::File& settingsFile, const SettingsRepair& repair);
}
