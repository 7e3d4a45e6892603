// The options menu's state files: a saved state loads back; a file that is refused, whatever is
// wrong with it, leaves every setting as it was and says why.
#include "tests/support/ProcessorHelpers.h"

#include "app/StateFiles.h"

using namespace testing_processor;

namespace
{
// Makes a folder of its own for each test and deletes it at the end of the scope, also when an
// ASSERT returns early. The random name keeps tests running at the same time out of each other's
// files.
struct ScratchFolder
{
    juce::File folder { juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("veln-state-files-" + juce::Uuid().toString()) };
    ScratchFolder() { folder.createDirectory(); }
    ~ScratchFolder() { folder.deleteRecursively(); }
};

TEST (StateFiles, SavedStateLoadsBackIntoAnotherProcessor)
{
    ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile ("take.state");
    VelnProcessor source;
    setReal (source, "reduction", 31.0f);
    juce::String error;
    ASSERT_TRUE (veln::saveStateFile (file, source, error)) << error;

    VelnProcessor target;
    ASSERT_TRUE (veln::loadStateFile (file, target, error)) << error;
    // Compared with a tolerance, as the value is converted between its real range and the
    // parameter's 0 to 1 range on the way.
    EXPECT_NEAR (raw (target, "reduction"), 31.0f, 1.0e-4f);
    // Just the saved file may remain; a writer that goes through a temporary file has to rename or
    // remove it.
    EXPECT_EQ (scratch.folder.getNumberOfChildFiles (juce::File::findFiles), 1) << "a temporary file was left";
}

// Loading succeeds here although parts are unusable: each bad part is left out with a warning and
// the rest is applied. Refusal of the whole file is tested separately below.
TEST (StateFiles, ADamagedPrintOrValueIsReportedAndKeepsWhatWasThere)
{
    ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile ("voice.state");
    // The print claims 512 bytes, which are 4096 bits and need 683 characters of 6 bits, but "ABC"
    // has three. The first value is a word, and the second is good, to show that loading goes on
    // after a bad one.
    ASSERT_TRUE (file.replaceWithText ("<VOQVELN preset=\"Loaded\" noiseprint=\"512.ABC\">"
                                       "<PARAM id=\"reduction\" value=\"loud\"/><PARAM id=\"smooth\" value=\"40\"/></VOQVELN>"));

    VelnProcessor target;
    // 128 floats of 4 bytes are 512 bytes, the size the damaged print claims, so its size gives no
    // reason to refuse it; its missing characters do.
    const auto own = std::vector<float> (128, 3.0e-6f);
    givePrint (target, own);
    // Set before loading, so the check below can tell a kept value from one the file changed.
    setReal (target, "reduction", 17.0f);

    juce::String error;
    juce::StringArray warnings;
    ASSERT_TRUE (veln::loadStateFile (file, target, error, &warnings)) << error;
    // The exact texts and their order are fixed here: the print first, then the parameter, each
    // beginning with the file's name. The sound "smooth" value adds no warning.
    EXPECT_EQ (warnings.joinIntoString ("|"),
               "voice.state: its noise print is cut short (3 of its 683 characters): the print in use is kept|"
               "voice.state: its value of \"reduction\" is \"loud\", which is not a number: the current value is kept");
    // Compared exactly, since a print that is kept must not be decoded, scaled or partly
    // overwritten.
    EXPECT_EQ (publishedPrint (target), own);
    EXPECT_FLOAT_EQ (raw (target, "reduction"), 17.0f);
    EXPECT_NEAR (raw (target, "smooth"), 40.0f, 1.0e-4f);
    EXPECT_EQ (target.presets.currentName(), "Loaded");
}

// One file that must be refused. make() gets the test's scratch folder and returns the path to
// load, which may be missing or lie elsewhere. The name becomes part of the test's name, so it
// must be unique and made of letters, digits or underscores.
struct RefusedCase
{
    const char* name;
    std::function<juce::File (const juce::File& folder)> make;
    const char* expected;
};

class StateFilesRefused : public ::testing::TestWithParam<RefusedCase>
{};

// Runs once per case. The reduction is set before the load and compared after it, so a loader that
// applied something before finding the fault would be caught.
TEST_P (StateFilesRefused, ChangeNothingAndSayWhy)
{
    ScratchFolder scratch;
    const auto file = GetParam().make (scratch.folder);
    VelnProcessor p;
    setReal (p, "reduction", 7.0f);

    juce::String error;
    EXPECT_FALSE (veln::loadStateFile (file, p, error));
    EXPECT_TRUE (error.contains (GetParam().expected)) << error;
    EXPECT_NEAR (raw (p, "reduction"), 7.0f, 1.0e-4f);
}

// Uses EXPECT because an ASSERT can't be used in a function that returns a value; a failed write
// is still reported and the case goes on.
juce::File withBytes (const juce::File& folder, const char* name, const juce::MemoryBlock& bytes)
{
    const auto file = folder.getChildFile (name);
    EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    return file;
}

// The cases differ in how early they must be refused. A missing path, a folder and a device are
// told by their kind: /dev/zero has no end, so a loader that read it all first would not return.
// The 3 MB of zero bytes must be refused for their size, not as bad XML. The note of 11 bytes is
// small enough to be parsed and fails there.
INSTANTIATE_TEST_SUITE_P (Cases, StateFilesRefused, ::testing::Values (RefusedCase { "Missing", [] (const juce::File& f) { return f.getChildFile ("gone.state"); }, "gone.state does not exist" }, RefusedCase { "Folder", [] (const juce::File& f) { return f; }, "is a folder" }, RefusedCase { "Device", [] (const juce::File&) { return juce::File ("/dev/zero"); }, "zero is a device, not a file" }, RefusedCase { "Huge", [] (const juce::File& f) { return withBytes (f, "video.mkv", juce::MemoryBlock (3u << 20, true)); }, "video.mkv is not a saved VOQ-VELN state: it is larger than" }, RefusedCase { "NotAState", [] (const juce::File& f) { return withBytes (f, "notes.txt", juce::MemoryBlock ("hello there", 11)); }, "notes.txt is not a saved VOQ-VELN state: it is not well-formed XML" }, RefusedCase { "Empty", [] (const juce::File& f) {
                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                  const auto file = f.getChildFile ("empty.state");
                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                  // Creates a file of zero bytes, which has to be
                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                  // reported as empty and not as malformed XML.
                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                  EXPECT_TRUE (file.create());
                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                  return file;
                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                              },
                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                               "empty.state is not a saved VOQ-VELN state: it is empty" }),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

TEST (StateFiles, SaveIntoAMissingFolderSaysSoAndWritesNothing)
{
    ScratchFolder scratch;
    // Neither "no" nor "such" exists, so the save has no folder to write into and must fail with a
    // message naming the file.
    const auto file = scratch.folder.getChildFile ("no/such/take.state");
    VelnProcessor p;
    juce::String error;
    EXPECT_FALSE (veln::saveStateFile (file, p, error));
    EXPECT_TRUE (error.startsWith ("take.state cannot be written")) << error;
    // Checked because a failed save must not leave a partial file that could later be loaded.
    EXPECT_FALSE (file.exists());
}
}

TEST (StateFiles, TheStateRestoredAtTheStartSaysWhatItLeftOut)
{
    VelnProcessor p;
    const auto damaged = juce::String ("<VOQVELN preset=\"P\" noiseprint=\"512.AB\"><PARAM id=\"smooth\" value=\"12dB\"/>"
                                       "<PARAM id=\"reduction\" value=\"30\"/></VOQVELN>");
    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (damaged), state);
    // This call returns nothing, so it can't tell its caller what was left out. The warnings are
    // therefore found afterwards from the same bytes. The cast is there because the framework
    // takes the size as an int.
    p.setStateInformation (state.getData(), (int) state.getSize()); // as the wrapper restores it

    // "AB" gives 2 of the 683 characters that 512 bytes need. "12dB" begins with digits, yet it
    // counts as no number: the whole text has to be one, and 12 is not taken from it.
    EXPECT_EQ (veln::findRestoreWarnings (state, p).joinIntoString ("|"),
               "The state saved at the last run was restored without its noise print, which is cut short (2 of its 683 characters).|"
               "In the state saved at the last run, its value of \"smooth\" is \"12dB\", which is not a number: the current value is kept.");
    // The good value next to the two bad parts is still applied.
    EXPECT_NEAR (raw (p, "reduction"), 30.0f, 1.0e-4f);

    // A sound state: nothing to say.
    juce::MemoryBlock sound;
    // The processor writes this state itself after the damaged restore, so what was left out
    // earlier must not lead to a warning at the next start.
    p.getStateInformation (sound);
    EXPECT_TRUE (veln::findRestoreWarnings (sound, p).isEmpty());
}
