#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace veln
{
/** The application's name as the standalone wrapper shows it (window title, settings file). */
juce::String applicationName();

/** The application's version text, the same as the saved state's "version". */
juce::String applicationVersion();

/** Where and how the standalone wrapper keeps its settings file. */
juce::PropertiesFile::Options standaloneSettingsOptions();
}
