// The application's settings in memory and their saving while it runs: the file the store
// writes reads back as it was (by the program's check and by the framework), a change is
// written shortly after it on the writer's thread, and a failed write is reported once.
#include "tests/support/IsolatedHome.h"

#include "app/AppSettings.h"
#include "app/SettingsFileCheck.h"
#include "app/SettingsSaver.h"
#include "app/SettingsStore.h"
#include "processor/VelnProcessor.h"

#include <juce_data_structures/juce_data_structures.h>

#include <chrono>
#include <thread>

namespace
{
struct Scratch
{
    Scratch() { folder.createDirectory(); }
    ~Scratch() { folder.deleteRecursively(); }

    juce::File folder { juce::File::createTempFile ("veln-settings-saver") };
    juce::File file = folder.getChildFile ("VOQ-VELN.settings");
};

/** The settings file's text of a processor state, with the reduction given. */
juce::String stateText (float reduction)
{
    VelnProcessor p;
    auto* parameter = p.parameters.getParameter ("reduction");
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (reduction));
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block.toBase64Encoding();
}

juce::StringPairArray readBack (const juce::File& file, juce::String& damage)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    juce::StringPairArray values;
    damage = veln::findSettingsDamage (bytes, &values);
    return values;
}

/** Polls as the timer would, until done() or about ten seconds have passed. */
template <typename Done>
bool pollUntil (veln::SettingsSaver& saver, Done done)
{
    for (int i = 0; i < 500 && ! done(); ++i)
    {
        saver.poll();
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }

    return done();
}
}

TEST (SettingsSaver, TheFileReadsBackAsTheFrameworkAndTheCheckReadIt)
{
    Scratch scratch;
    veln::SettingsStore store;
    const auto device = juce::parseXML ("<DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"Out &amp; more\"/>");
    store.setValue ("audioSetup", device.get());
    store.setValue ("filterState", stateText (12.0f));
    store.setValue ("lastStateFile", "/home/u/a<b \"c\".state");
    store.setValue ("shouldMuteInput", false);

    juce::String error;
    ASSERT_TRUE (scratch.file.replaceWithText (store.toFileText()));

    juce::String damage;
    const auto values = readBack (scratch.file, damage);
    EXPECT_EQ (damage, "");
    EXPECT_EQ (values, store.getAllProperties());

    // The framework's properties file reads it as one of its own.
    juce::PropertiesFile framework (scratch.file, veln::standaloneSettingsOptions());
    EXPECT_EQ (framework.getAllProperties(), store.getAllProperties());
    EXPECT_TRUE (framework.getXmlValue ("audioSetup")->isEquivalentTo (device.get(), false));
    EXPECT_EQ (framework.getValue ("shouldMuteInput"), "0");

    // And a store restored from it holds the same, with no change to save.
    veln::SettingsStore restored;
    restored.restore (values);
    EXPECT_EQ (restored.getAllProperties(), store.getAllProperties());
    EXPECT_EQ (restored.changeCount(), 0u);
}

TEST (SettingsSaver, AChangeIsWrittenSoonAfterAndAtQuitOnlyWhatIsNotYetWritten)
{
    Scratch scratch;
    veln::SettingsStore store;
    int captures = 0;
    const auto state = stateText (25.0f);
    veln::SettingsSaver saver (store, scratch.file, [&] { ++captures; store.setValue ("filterState", state); }, {});

    // The state is taken at each poll; the change it makes is written by the writer's thread
    // without saveNow.
    ASSERT_TRUE (pollUntil (saver, [&] { return scratch.file.existsAsFile(); }));
    EXPECT_GT (captures, 0);
    juce::String damage;
    EXPECT_EQ (readBack (scratch.file, damage)["filterState"], state);

    // A value changed between polls: written at quit.
    store.setValue ("windowX", 12);
    juce::String error;
    ASSERT_TRUE (saver.saveNow (error)) << error;
    EXPECT_EQ (readBack (scratch.file, damage)["windowX"], "12");
    EXPECT_EQ (damage, "");

    // Nothing new: no write (a file put there meanwhile stays).
    ASSERT_TRUE (scratch.file.replaceWithText ("untouched"));
    ASSERT_TRUE (saver.saveNow (error)) << error;
    EXPECT_EQ (scratch.file.loadFileAsString(), "untouched");

    // No temporary file is left beside it.
    EXPECT_EQ (scratch.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories + juce::File::ignoreHiddenFiles), 1);
    EXPECT_EQ (scratch.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST (SettingsSaver, AFailedWriteIsReportedOnceUntilAWriteSucceeds)
{
    Scratch scratch;

    // The settings folder cannot be made: a file is in its place (as root, permissions would
    // not stop the write).
    const auto blocked = scratch.folder.getChildFile ("blocked");
    ASSERT_TRUE (blocked.replaceWithText ("a file, not a folder"));
    const auto file = blocked.getChildFile ("VOQ-VELN.settings");

    veln::SettingsStore store;
    juce::StringArray reports;
    int value = 0;
    veln::SettingsSaver saver (
        store, file, [&] { store.setValue ("windowX", value); }, [&] (const juce::String& r) { reports.add (r); });

    value = 1;
    ASSERT_TRUE (pollUntil (saver, [&] { return ! reports.isEmpty(); }));

    // Two more changes, each long enough for its write to be tried: no second report.
    for (int change = 2; change <= 3; ++change)
    {
        value = change;

        for (int i = 0; i < 60; ++i)
        {
            saver.poll();
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }
    }

    ASSERT_EQ (reports.size(), 1) << reports.joinIntoString ("\n");
    EXPECT_TRUE (reports[0].startsWith ("The settings cannot be saved: the folder " + blocked.getFullPathName())) << reports[0];

    juce::String error;
    EXPECT_FALSE (saver.saveNow (error));
    EXPECT_TRUE (error.startsWith ("The settings cannot be saved")) << error;

    // Once the folder can be made, the next change is written; a later failure is said again.
    ASSERT_TRUE (blocked.deleteFile());
    value = 10;
    ASSERT_TRUE (pollUntil (saver, [&] { return file.existsAsFile(); }));
    ASSERT_TRUE (saver.saveNow (error)) << error; // waits for the writer, which has told its success
    saver.poll();

    ASSERT_TRUE (file.getParentDirectory().deleteRecursively());
    ASSERT_TRUE (blocked.replaceWithText ("in the way again"));
    value = 11;
    EXPECT_TRUE (pollUntil (saver, [&] { return reports.size() == 2; })) << reports.joinIntoString ("\n");
}
