/*
 * Tests saving, loading, listing and stepping of user presets against real files on disk. A
 * fixture empties the presets folder around each test and supplies a new processor. Tests save
 * through that processor or write file text by hand, then check raw parameter values, the current
 * preset name and the folder's contents. The name is more than a label: stepping finds its
 * starting position from it, so failed operations are also checked for leaving it alone.
 */
#include "tests/support/ProcessorHelpers.h"

#include "presets/files/UserPresetFiles.h"

#include <cmath>

using namespace testing_processor;

namespace
{
// GoogleTest builds a new fixture object for each test, so p is newly constructed every time and
// only the folder on disk could carry something over.
class UserPresets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // presetsFolder() creates the folder when it is missing, so this call clears what an
        // earlier run left and the next one brings back an empty folder.
        presetsFolder().deleteRecursively();
        folder = presetsFolder();
    }

    void TearDown() override
    {
        // Clears read-only flags recursively first, because a write-protected entry could make the
        // deletion fail and leave files for a later test.
        folder.setReadOnly (false, true);
        folder.deleteRecursively();
    }

    // Bypasses saveUserPreset, so a test can load text the saver would not produce. The check is
    // EXPECT because ASSERT macros cannot be used in a function that returns a value.
    juce::File write (const juce::String& fileName, const juce::String& content)
    {
        auto file = folder.getChildFile (fileName);
        EXPECT_TRUE (file.replaceWithText (content));
        return file;
    }

    // The children are pasted in unescaped, so callers pass finished XML elements. Another root
    // changes both the opening and the closing tag, which keeps the text well-formed.
    static juce::String presetText (const juce::String& children, const juce::String& root = "VOQPRESET")
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root + " product=\"VOQ-VELN\">" + children + "</" + root + ">";
    }

    VelnProcessor p;
    juce::File folder;
};

// Keeps the order of the list and the case of the names, so comparing the result also checks the
// order.
juce::StringArray namesOf (const juce::Array<juce::File>& files)
{
    juce::StringArray names;

    for (const auto& f : files)
        names.add (f.getFileName());

    return names;
}
}

TEST_F (UserPresets, FolderIsUnderTheDocumentsFolderAndCreatedOnDemand)
{
    const juce::File home (juce::String (testing_home::sandboxPath()));
    const auto expected = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                              .getChildFile ("KESTRAM")
                              .getChildFile ("VOQ-VELN")
                              .getChildFile ("Presets");
    EXPECT_EQ (folder, expected);
    EXPECT_TRUE (folder.isAChildOf (home)) << folder.getFullPathName();
    EXPECT_TRUE (folder.isDirectory());

    // Two levels up from Presets is the outermost of the three folders expected above, so the next
    // call has to create all three again, not just the last.
    folder.getParentDirectory().getParentDirectory().deleteRecursively();
    EXPECT_FALSE (folder.exists());
    EXPECT_TRUE (presetsFolder().isDirectory());
}

TEST_F (UserPresets, SavedFileHasTheExactFormat)
{
    // Supplies the values not set by hand below, such as threshold -56.0 and breath 85.0.
    p.presets.applyFactoryPreset (8);
    setReal (p, "reduction", 18.0f);
    setReal (p, "humCut", 0.0f);
    // Switched on so that it would show if it were saved; the nine expected ids do not include it.
    setReal (p, "listen", 1.0f);

    ASSERT_TRUE (p.presets.saveUserPreset ("Mine"));
    const auto file = folder.getChildFile ("Mine.voqp");
    ASSERT_TRUE (file.existsAsFile());

    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;
    EXPECT_TRUE (text.contains ("\r\n"));
    // With every CRLF pair taken out, a newline still present would be a bare LF.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));

    const auto xml = juce::XmlDocument::parse (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "VOQPRESET");
    EXPECT_EQ (xml->getStringAttribute ("product"), "VOQ-VELN");

    const char* expectedIds[] = { "reduction", "threshold", "sensitivity", "smooth", "breath",
                                  "keepBreaths", "humCut", "auto", "quality" };
    const char* expectedValues[] = { "18.0", "-56.0", "55.0", "45.0", "85.0", "1.0", "0.0", "1.0", "1.0" };
    // Fatal, because the loop dereferences getChildElement (i), which is null past the last child.
    ASSERT_EQ (xml->getNumChildElements(), 9);

    for (int i = 0; i < 9; ++i)
    {
        auto* child = xml->getChildElement (i);
        EXPECT_EQ (child->getTagName(), "P");
        EXPECT_EQ (child->getStringAttribute ("id"), expectedIds[i]);
        EXPECT_EQ (child->getStringAttribute ("v"), expectedValues[i]) << expectedIds[i];
    }

    EXPECT_EQ (p.presets.currentName(), "Mine");
}

TEST_F (UserPresets, NamesAreTrimmedAndCleaned)
{
    struct Case
    {
        juce::String typed, cleaned;
    };
    // Unwanted characters are dropped, not replaced, and outer whitespace is trimmed. In the
    // second row "\\n" is a backslash followed by the letter n, so the n stays. Names are cut to
    // 128 characters in a way that spares a short extension: 200 y plus ".abc" becomes 124 y plus
    // those 4 characters.
    const Case cases[] = {
        { "  My: #Voice  ", "My Voice" },
        { "a\"b#c@d,e;f:g<h>i*j^k|l?m\\n/o", "abcdefghijklmno" },
        { "\tTabbed\t", "Tabbed" },
        { "~Tilde", "~Tilde" }, // not another user's home folder
        { "~", "~" },
        { "..", ".." },
        { ".hidden", ".hidden" },
        { juce::String::repeatedString ("x", 200), juce::String::repeatedString ("x", 128) },
        { juce::String::repeatedString ("y", 200) + ".abc", juce::String::repeatedString ("y", 124) + ".abc" },
        // Characters no saved state could carry: its reader would refuse the state.
        { juce::String ("Non") + juce::String::charToString (0xffff) + "char" + juce::String::charToString (0xfffe), "Nonchar" },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (p.presets.saveUserPreset (c.typed)) << c.typed;
        EXPECT_EQ (p.presets.currentName(), c.cleaned);
        // Joined as text because getChildFile takes a name starting with "~" as an absolute path
        // and would look outside the folder.
        EXPECT_TRUE (juce::File (folder.getFullPathName() + "/" + c.cleaned + ".voqp").existsAsFile()) << c.cleaned;
    }

    // Every one is listed and loads back under its name.
    const auto files = listUserPresets();
    // The ten cleaned names all differ, so each case leaves its own file. The count also shows
    // that names starting with a dot are listed.
    EXPECT_EQ (files.size(), (int) std::size (cases));

    for (const auto& file : files)
    {
        EXPECT_TRUE (p.presets.loadUserPreset (file)) << file.getFullPathName();
        // Only the last extension is removed to get the name, so "...voqp" gives ".." and the long
        // name keeps its ".abc".
        EXPECT_EQ (p.presets.currentName() + ".voqp", file.getFileName());
    }
}

TEST_F (UserPresets, EmptyNamesSaveNothing)
{
    p.presets.setCurrentName ("Before");

    // Emptiness has to be judged after cleaning: ":#?" loses all its characters, and " / " loses
    // the slash and then the two spaces.
    for (auto* typed : { "", "   ", ":#?", " / " })
    {
        EXPECT_FALSE (p.presets.saveUserPreset (typed)) << typed;
        EXPECT_EQ (p.presets.currentName(), "Before");
    }

    EXPECT_EQ (listUserPresets().size(), 0);
}

TEST_F (UserPresets, SavingUnderAnExistingNameOverwrites)
{
    setReal (p, "reduction", 5.0f);
    ASSERT_TRUE (p.presets.saveUserPreset ("Same"));
    setReal (p, "reduction", 35.0f);
    ASSERT_TRUE (p.presets.saveUserPreset ("Same"));
    EXPECT_EQ (listUserPresets().size(), 1);

    // Moves the parameter away from 35, so the value checked below can only come from the file,
    // and from its second save.
    setReal (p, "reduction", 1.0f);
    ASSERT_TRUE (p.presets.loadUserPreset (folder.getChildFile ("Same.voqp")));
    EXPECT_FLOAT_EQ (raw (p, "reduction"), 35.0f);
}

TEST_F (UserPresets, FailedWriteIsSilentAndKeepsTheName)
{
    // A file where the folder should be: nothing can be written inside it.
    folder.deleteRecursively();
    ASSERT_TRUE (folder.replaceWithText ("in the way"));
    p.presets.setCurrentName ("Before");

    // The name may change only once the file is written; otherwise "Blocked" would be shown for a
    // preset that is not on disk.
    EXPECT_FALSE (p.presets.saveUserPreset ("Blocked"));
    EXPECT_EQ (p.presets.currentName(), "Before");
    folder.deleteFile();
}

TEST_F (UserPresets, SaveAndLoadRoundTripLeavesListenAlone)
{
    p.presets.applyFactoryPreset (3);
    setReal (p, "smooth", 12.3f);
    setReal (p, "auto", 0.0f);
    setReal (p, "listen", 1.0f);
    ASSERT_TRUE (p.presets.saveUserPreset ("Trip"));

    // A second processor, so matching values must have come through the file.
    VelnProcessor q;
    // Listen is on in p and off in q, so a load that carried it over would show at the end of the
    // test.
    setReal (q, "listen", 0.0f);
    ASSERT_TRUE (q.presets.loadUserPreset (folder.getChildFile ("Trip.voqp")));

    for (auto* id : ParamIds::all)
    {
        if (juce::String (id) == "listen")
            continue;

        EXPECT_NEAR (raw (q, id), raw (p, id), 1.0e-4f) << id;
    }

    EXPECT_EQ (raw (q, "listen"), 0.0f);
    EXPECT_EQ (q.presets.currentName(), "Trip");
}

TEST_F (UserPresets, RootTagIsComparedIgnoringCase)
{
    const auto lower = write ("lower.voqp", presetText ("<P id=\"reduction\" v=\"7.0\"/>", "voqpreset"));
    EXPECT_TRUE (p.presets.loadUserPreset (lower));
    EXPECT_FLOAT_EQ (raw (p, "reduction"), 7.0f);
    EXPECT_EQ (p.presets.currentName(), "lower");

    // Well-formed and with a new value, so the refusal rests on the root tag alone and has to come
    // before any parameter is set.
    const auto other = write ("other.voqp", presetText ("<P id=\"reduction\" v=\"9.0\"/>", "PRESET"));
    EXPECT_FALSE (p.presets.loadUserPreset (other));
    EXPECT_FLOAT_EQ (raw (p, "reduction"), 7.0f);
    EXPECT_EQ (p.presets.currentName(), "lower");
}

TEST_F (UserPresets, PartialFilesChangeOnlyWhatTheyList)
{
    p.presets.applyFactoryPreset (5);
    setReal (p, "humCut", 0.0f);
    std::vector<float> before;

    // Filled in the order of ParamIds::all, so the index in the last loop picks the matching old
    // value.
    for (auto* id : ParamIds::all)
        before.push_back (raw (p, id));

    // An unknown id, a missing id and the listen entry do not fail the load; they are passed over
    // and the rest is still applied.
    const auto file = write ("Only Reduction.voqp",
                             presetText ("<P id=\"reduction\" v=\"33.0\"/>"
                                         "<p id=\"threshold\" v=\"-70\"/>"  // lower-case tag counts
                                         "<Other id=\"smooth\" v=\"1.0\"/>" // other tags are skipped
                                         "<P id=\"unknown\" v=\"1.0\"/>"
                                         "<P id=\"listen\" v=\"1.0\"/>"
                                         "<P v=\"3.0\"/>"));
    ASSERT_TRUE (p.presets.loadUserPreset (file));
    EXPECT_EQ (p.presets.currentName(), "Only Reduction");

    for (int i = 0; i < ParamIds::count; ++i)
    {
        const juce::String id (ParamIds::all[i]);
        const auto expected = id == "reduction" ? 33.0f : id == "threshold" ? -70.0f
                                                                            : before[(size_t) i];
        EXPECT_NEAR (raw (p, ParamIds::all[i]), expected, 1.0e-4f) << id;
    }
}

TEST_F (UserPresets, ValuesAreParsedSnappedOrReadAsZero)
{
    // The starting values differ from the expected results, so an entry that was skipped instead
    // of read as zero would fail the test.
    setReal (p, "breath", 50.0f);
    setReal (p, "sensitivity", 50.0f);
    setReal (p, "smooth", 50.0f);
    setReal (p, "reduction", 5.0f);
    const auto file = write ("Values.voqp",
                             presetText ("<P id=\"breath\"/>"                // missing: 0
                                         "<P id=\"sensitivity\" v=\"abc\"/>" // no number: 0
                                         "<P id=\"smooth\" v=\"12.34xyz\"/>" // leading number
                                         "<P id=\"reduction\" v=\"400\"/>"   // clamped
                                         "<P id=\"quality\" v=\"0.8\"/>"));
    ASSERT_TRUE (p.presets.loadUserPreset (file));
    EXPECT_FLOAT_EQ (raw (p, "breath"), 0.0f);
    EXPECT_FLOAT_EQ (raw (p, "sensitivity"), 0.0f);
    // Reading stops at the first character that cannot belong to the number, giving 12.34, which
    // then snaps to 12.3.
    EXPECT_NEAR (raw (p, "smooth"), 12.3f, 1.0e-4f);
    EXPECT_FLOAT_EQ (raw (p, "reduction"), 40.0f);
    EXPECT_FLOAT_EQ (raw (p, "quality"), 1.0f);
}

// Text without a number reads as zero, but nan and infinity leave the parameter as it was.
// Clamping would not do: inf would land at the top of the range.
TEST_F (UserPresets, NonFiniteValuesAreIgnored)
{
    setReal (p, "reduction", 5.0f);
    setReal (p, "threshold", -40.0f);
    setReal (p, "smooth", 20.0f);
    setReal (p, "breath", 30.0f);
    const auto file = write ("Bad Numbers.voqp",
                             presetText ("<P id=\"reduction\" v=\"nan\"/>"
                                         "<P id=\"threshold\" v=\"-inf\"/>"
                                         "<P id=\"smooth\" v=\"inf\"/>"
                                         "<P id=\"breath\" v=\"66\"/>"));
    ASSERT_TRUE (p.presets.loadUserPreset (file));
    EXPECT_FLOAT_EQ (raw (p, "reduction"), 5.0f);
    EXPECT_FLOAT_EQ (raw (p, "threshold"), -40.0f);
    EXPECT_FLOAT_EQ (raw (p, "smooth"), 20.0f);
    // This entry follows the three ignored ones, so a bad value must not end the load.
    EXPECT_FLOAT_EQ (raw (p, "breath"), 66.0f);
}

TEST_F (UserPresets, UnreadableFilesChangeNothing)
{
    // Makes "Noisy Room" the current name, which the loop expects after every failed load.
    p.presets.applyFactoryPreset (2);
    setReal (p, "reduction", 3.0f);

    folder.getChildFile ("Folder.voqp").createDirectory();
    // The truncated file breaks off inside v="30, so a reader that applied what it had would move
    // reduction from 3 to 30. The last entry is a juce::File with no path.
    const juce::File files[] = {
        folder.getChildFile ("Missing.voqp"),
        folder.getChildFile ("Folder.voqp"),
        write ("Empty.voqp", ""),
        write ("Text.voqp", "this is not xml"),
        write ("Truncated.voqp", "<?xml version=\"1.0\"?>\n<VOQPRESET product=\"VOQ-VELN\"><P id=\"reduction\" v=\"30"),
        write ("Binary.voqp", juce::String::repeatedString (juce::String::charToString (0x1f), 64)),
        juce::File(),
    };

    for (const auto& file : files)
    {
        EXPECT_FALSE (p.presets.loadUserPreset (file)) << file.getFullPathName();
        EXPECT_FLOAT_EQ (raw (p, "reduction"), 3.0f);
        EXPECT_EQ (p.presets.currentName(), "Noisy Room");
    }
}

// The extension matches in any case but must come last, so d.voqp.bak is out. Directories are
// skipped even with the right extension, and subfolders are not searched, so inner.voqp does not
// appear.
TEST_F (UserPresets, ListingIsSortedIgnoringCaseAndSkipsOtherEntries)
{
    write ("b.voqp", presetText (""));
    write ("A.VOQP", presetText (""));
    write ("c.Voqp", presetText (""));
    write ("notes.txt", "x");
    write ("d.voqp.bak", "x");
    folder.getChildFile ("Sub.voqp").createDirectory();
    folder.getChildFile ("Sub").createDirectory();
    folder.getChildFile ("Sub").getChildFile ("inner.voqp").replaceWithText (presetText (""));

    EXPECT_EQ (namesOf (listUserPresets()), (juce::StringArray { "A.VOQP", "b.voqp", "c.Voqp" }));
}

TEST_F (UserPresets, CurrentIndexPrefersFactoryNames)
{
    write ("Default.voqp", presetText (""));
    write ("Zed.voqp", presetText (""));
    const auto files = listUserPresets();
    ASSERT_EQ (files.size(), 2);

    struct Case
    {
        juce::String name;
        int index;
    };
    // Factory presets take indices 0 to 8 and the files follow in list order, so Zed, the second
    // file, is 9 + 1 = 10. The user file Default would be 9, but the factory name wins with 0.
    // Matching is case-sensitive, and a name found nowhere gives -1.
    const Case cases[] = { { "Default", 0 }, { "Studio Polish", 8 }, { "Zed", 10 }, { "zed", -1 }, { "default", -1 }, { "", -1 }, { "Nowhere", -1 } };

    for (const auto& c : cases)
    {
        p.presets.setCurrentName (c.name);
        EXPECT_EQ (p.presets.currentIndex (files), c.index) << c.name;
    }
}

TEST_F (UserPresets, SteppingWrapsThroughFactoryAndUserPresets)
{
    // No user files: Studio Polish -> Default -> Studio Polish.
    p.presets.applyFactoryPreset (8);
    p.presets.step (1);
    EXPECT_EQ (p.presets.currentName(), "Default");
    p.presets.step (-1);
    EXPECT_EQ (p.presets.currentName(), "Studio Polish");
    EXPECT_FLOAT_EQ (raw (p, "quality"), 1.0f);

    write ("b.voqp", presetText ("<P id=\"reduction\" v=\"2.0\"/>"));
    write ("A.voqp", presetText ("<P id=\"reduction\" v=\"1.0\"/>"));

    // The new files are already part of the round, in sorted order and not in the order written: A
    // is 9, b is 10, and the next step wraps to Default at 0.
    p.presets.step (1);
    EXPECT_EQ (p.presets.currentName(), "A");
    EXPECT_FLOAT_EQ (raw (p, "reduction"), 1.0f);
    p.presets.step (1);
    EXPECT_EQ (p.presets.currentName(), "b");
    EXPECT_FLOAT_EQ (raw (p, "reduction"), 2.0f);
    p.presets.step (1);
    EXPECT_EQ (p.presets.currentName(), "Default");
    p.presets.step (-1);
    EXPECT_EQ (p.presets.currentName(), "b");
}

TEST_F (UserPresets, SteppingFromAnUnknownNameGoesToDefault)
{
    // An unknown name has index -1. Adding delta would give 0 going forward but -2 going back, so
    // both directions are checked for ending at Default.
    for (int delta : { 1, -1 })
    {
        // Set again on each pass, because the previous step leaves "Default" as the name.
        p.presets.setCurrentName ("Restored From Elsewhere");
        setReal (p, "reduction", 3.0f);
        p.presets.step (delta);
        EXPECT_EQ (p.presets.currentName(), "Default");
        EXPECT_FLOAT_EQ (raw (p, "reduction"), 18.0f);
    }
}

TEST_F (UserPresets, SteppingOntoABrokenFileChangesNothing)
{
    write ("A.voqp", "broken");
    p.presets.applyFactoryPreset (8);
    setReal (p, "reduction", 3.0f);
    // Index 8 steps to 9, the broken file. The failed load keeps the old name, and so the old
    // position; the step does not skip on to Default.
    p.presets.step (1);
    EXPECT_EQ (p.presets.currentName(), "Studio Polish");
    EXPECT_FLOAT_EQ (raw (p, "reduction"), 3.0f);

    // The next step starts from the same place again.
    p.presets.step (1);
    EXPECT_EQ (p.presets.currentName(), "Studio Polish");
}
