/*
 * Takes the name and version from the plug-in build macros and builds the settings file options on
 * that name, so a renamed build reads a different settings file.
 */
#include "app/AppSettings.h"

namespace veln
{
juce::String applicationName() { return juce::CharPointer_UTF8 (JucePlugin_Name); }
juce::String applicationVersion() { return JucePlugin_VersionString; }

juce::PropertiesFile::Options standaloneSettingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = applicationName();
    options.filenameSuffix = ".settings";
    options.folderName = {}; // empty: the framework names the folder after the application
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    // Changes close together share one delayed write.
    options.millisecondsBeforeSaving = 3000;
    options.ignoreCaseOfKeyNames = false;
    return options;
}
}
