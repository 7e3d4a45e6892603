// Renaming and deleting user presets on disk, and whether the settings still match the preset
// in force (after edits, applying, loading, saving and restoring a state).
#include "tests/support/ProcessorHelpers.h"

#include "presets/files/FileMoves.h"
#include "presets/files/UserPresetFiles.h"

#include <sys/stat.h>

using namespace testing_processor;

namespace
{
// The CRLF line ends and the XML declaration are there so that comparing a file with this text
// later shows a change to its bytes, not only to its values. It sets reduction to 31 and smooth to
// 12, which later tests rely on.
const char* const presetContent = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<VOQPRESET product=\"VOQ-VELN\">"
                                  "<P id=\"reduction\" v=\"31.0\"/><P id=\"smooth\" v=\"12.0\"/></VOQPRESET>\r\n";

/** Points XDG_DATA_HOME somewhere for the scope of one test (unset when empty), and back. */
struct DataHome
{
    // An empty path removes the variable instead of setting it to an empty string. The environment
    // belongs to the whole process, so the object has to stay in scope for as long as the calls
    // that look up the trash run.
    explicit DataHome (const juce::String& path)
    {
        if (path.isEmpty())
            unsetenv ("XDG_DATA_HOME");
        else
            setenv ("XDG_DATA_HOME", path.toRawUTF8(), 1);
    }

    ~DataHome() { unsetenv ("XDG_DATA_HOME"); }
};

// googletest builds a new fixture for each test, so every test has its own processor, already
// constructed when SetUp empties the folders. Files on disk would outlive it, hence the clearing
// both before and after.
class PresetEdits : public ::testing::Test
{
protected:
    void SetUp() override
    {
        presetsFolder().deleteRecursively();
        home().getChildFile (".local").deleteRecursively();
        // "data" serves as a data folder in one test and as a plain file in another;
        // deleteRecursively removes either.
        home().getChildFile ("data").deleteRecursively();
        folder = presetsFolder();
    }

    void TearDown() override
    {
        folder.deleteRecursively();
        home().getChildFile (".local").deleteRecursively();
        home().getChildFile ("data").deleteRecursively();
    }

    static juce::File home() { return juce::File (juce::String (testing_home::sandboxPath())); }

    juce::File write (const juce::String& name, const juce::String& content = presetContent)
    {
        auto file = folder.getChildFile (name + ".voqp");
        // The null line ending makes JUCE write the text as given; its default would turn the bare
        // \n in some test contents into \r\n. EXPECT is used because an ASSERT cannot return from
        // a function that has a result.
        EXPECT_TRUE (file.replaceWithText (content, false, false, nullptr));
        return file;
    }

    VelnProcessor p;
    juce::File folder;
};

// Lists plain files only, without going into subfolders. Directory order is not fixed, so the
// names are sorted, case-sensitively, to compare with a literal list: "Old take.2.voqp" comes
// before "Old take.voqp" because '2' sorts before 'v'. A folder that does not exist gives an empty
// list.
juce::StringArray namesIn (const juce::File& dir)
{
    juce::StringArray names;

    for (const auto& f : dir.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
        names.add (f.getFileName());

    names.sort (false);
    return names;
}
} // namespace

//==============================================================================
TEST_F (PresetEdits, RenameKeepsTheContentAndTheCurrentNameFollows)
{
    // These bytes are not a preset, so the rename passes only if it moves the file without parsing
    // or rewriting it.
    const auto mine = write ("Mine", "any bytes at all\n\x01");
    ASSERT_TRUE (p.presets.loadUserPreset (write ("Other")));
    // Mine's content is no preset to load, so its name is put in force by hand after a proper file
    // was loaded.
    p.presets.setCurrentName ("Mine");

    juce::String error;
    // The spaces around the typed name must not reach the file name or the current name: both end
    // up as "Vocal take".
    ASSERT_TRUE (p.presets.renameUserPreset (mine, "  Vocal take  ", error)) << error;

    EXPECT_FALSE (mine.exists());
    EXPECT_EQ (folder.getChildFile ("Vocal take.voqp").loadFileAsString(), "any bytes at all\n\x01");
    EXPECT_EQ (p.presets.currentName(), "Vocal take");

    // Renaming a preset that is not the current one leaves the current name alone.
    ASSERT_TRUE (p.presets.renameUserPreset (folder.getChildFile ("Other.voqp"), "Third", error)) << error;
    EXPECT_EQ (p.presets.currentName(), "Vocal take");
    EXPECT_EQ (namesIn (folder), (juce::StringArray { "Third.voqp", "Vocal take.voqp" }));
}

TEST_F (PresetEdits, RenameRefusesExistingAndInvalidNamesAndChangesNothing)
{
    const auto mine = write ("Mine");
    write ("Taken", "the other preset");
    p.presets.setCurrentName ("Mine");

    struct Case
    {
        const char* name;
        const char* reason;
    };

    // The expected reason also fixes the order of the checks: "../../escape" starts with a full
    // stop and contains slashes, and must be refused for the slashes. Three spaces count as no
    // name at all.
    const Case cases[] = {
        { "Taken", "already exists" },
        { "   ", "needs a name" },
        { "a/b", "cannot contain" },
        { "Take: 1", "cannot contain" },
        { "what?", "cannot contain" },
        { ".hidden", "full stop" },
        { "../../escape", "cannot contain" },
    };

    for (const auto& c : cases)
    {
        juce::String error;
        EXPECT_FALSE (p.presets.renameUserPreset (mine, c.name, error)) << c.name;
        EXPECT_TRUE (error.contains (c.reason)) << c.name << ": " << error;
    }

    juce::String error;
    // 129 characters is one more than the longest name allowed, and the message has to state the
    // limit of 128.
    EXPECT_FALSE (p.presets.renameUserPreset (mine, juce::String::repeatedString ("x", 129), error));
    EXPECT_TRUE (error.contains ("128")) << error;

    // The whole listing is compared, so a stray file left by any of the refused renames would show
    // up too.
    EXPECT_EQ (namesIn (folder), (juce::StringArray { "Mine.voqp", "Taken.voqp" }));
    EXPECT_EQ (folder.getChildFile ("Taken.voqp").loadFileAsString(), "the other preset");
    EXPECT_EQ (folder.getChildFile ("Mine.voqp").loadFileAsString(), presetContent);
    EXPECT_EQ (p.presets.currentName(), "Mine");

    // A file gone in the meantime is reported too.
    mine.deleteFile();
    EXPECT_FALSE (p.presets.renameUserPreset (mine, "New", error));
    EXPECT_TRUE (error.contains ("does not exist")) << error;
    EXPECT_FALSE (folder.getChildFile ("New.voqp").exists());
}

TEST_F (PresetEdits, MoveWithoutReplacingNeverOverwrites)
{
    const auto a = write ("a", "A");
    const auto b = write ("b", "B");

    juce::String error;
    EXPECT_FALSE (moveFileNoReplace (a, b, error));
    EXPECT_EQ (error, "already exists");
    // Both files are read back, since a refused move has to leave the source in place as well as
    // the target.
    EXPECT_EQ (a.loadFileAsString(), "A");
    EXPECT_EQ (b.loadFileAsString(), "B");

    EXPECT_TRUE (moveFileNoReplace (a, folder.getChildFile ("c.voqp"), error)) << error;
    EXPECT_EQ (folder.getChildFile ("c.voqp").loadFileAsString(), "A");
}

//==============================================================================
TEST_F (PresetEdits, DeleteMovesTheFileToTheDesktopTrashWithItsEntry)
{
    struct Case
    {
        const char* dataHome;
        const char* trash;
    };

    // The home folder's trash by default; XDG_DATA_HOME's when set (a relative one is ignored).
    for (const auto& c : { Case { "", ".local/share/Trash" }, Case { "data", "data/Trash" }, Case { "relative/x", ".local/share/Trash" } })
    {
        const auto dataHome = juce::String (c.dataHome);
        // The empty and the relative value go into the variable as they are, while "data" becomes
        // an absolute path inside the sandbox, which makes the trash home()/data/Trash.
        DataHome env (dataHome.isEmpty() || dataHome.startsWith ("relative") ? dataHome : home().getChildFile (dataHome).getFullPathName());
        const auto trash = home().getChildFile (c.trash);
        EXPECT_EQ (desktopTrashFolder(), trash);

        // Twice the same name: the second one gets a name of its own, the first is kept.
        for (int round = 0; round < 2; ++round)
        {
            const auto file = write ("Old take", "round " + juce::String (round));
            juce::String error;
            ASSERT_TRUE (p.presets.deleteUserPreset (file, error)) << error;
            EXPECT_FALSE (file.exists());
        }

        // Round 0 takes the plain name; round 1 finds it in use and gets a 2 in front of the
        // extension, so the file manager still sees a .voqp file.
        EXPECT_EQ (namesIn (trash.getChildFile ("files")), (juce::StringArray { "Old take.2.voqp", "Old take.voqp" }));
        EXPECT_EQ (trash.getChildFile ("files/Old take.voqp").loadFileAsString(), "round 0");
        EXPECT_EQ (trash.getChildFile ("files/Old take.2.voqp").loadFileAsString(), "round 1");

        const auto entry = trash.getChildFile ("info/Old take.voqp.trashinfo").loadFileAsString();
        // Only spaces are encoded here, so the expected path is right as long as the sandbox path
        // holds no other character that needs escaping.
        const auto expectedPath = folder.getChildFile ("Old take.voqp").getFullPathName().replace (" ", "%20");
        EXPECT_TRUE (entry.startsWith ("[Trash Info]\nPath=" + expectedPath + "\nDeletionDate=")) << entry;
        EXPECT_TRUE (trash.getChildFile ("info/Old take.2.voqp.trashinfo").existsAsFile());

        // DeletionDate is the local time, YYYY-MM-DDThh:mm:ss.
        const auto date = entry.fromFirstOccurrenceOf ("DeletionDate=", false, false).trim();
        // Ten characters of date, the T at index 10 and eight of time make 19.
        EXPECT_EQ (date.length(), 19) << date;
        EXPECT_EQ (date.substring (10, 11), "T") << date;

        // The first and third cases share .local/share/Trash. Without this the third would find
        // both names in use and the listing above would not match.
        trash.deleteRecursively();
    }
}

TEST_F (PresetEdits, ADeleteThatCannotReachTheTrashKeepsTheFile)
{
    const auto file = write ("Keep me");

    // Where the trash would be there is a plain file, so no trash folder can be made.
    const auto blocker = home().getChildFile ("data");
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));
    // The path is absolute, so it is not ignored as a relative one would be, and the plain file
    // really stands in the way.
    DataHome env (blocker.getFullPathName());

    juce::String error;
    EXPECT_FALSE (p.presets.deleteUserPreset (file, error));
    EXPECT_TRUE (error.startsWith ("cannot be moved to the trash")) << error;
    EXPECT_EQ (file.loadFileAsString(), presetContent);

    // A file gone already is reported as such.
    EXPECT_FALSE (p.presets.deleteUserPreset (folder.getChildFile ("Nothing.voqp"), error));
    // The trash is still blocked here, so this message shows that the missing file is noticed
    // before the trash is tried.
    EXPECT_EQ (error, "does not exist");
}

TEST_F (PresetEdits, ADeleteAcrossDrivesIsRefusedAndLeavesNothingInTheTrash)
{
    // /dev/shm is a memory file system of its own on Linux; skip where it is not another drive.
    struct stat shm
    {
    }, presets {};

    // Both stat calls must succeed before the device numbers mean anything. Equal numbers are one
    // file system, where a rename would simply work and the refusal could not be seen.
    if (::stat ("/dev/shm", &shm) != 0 || ::stat (folder.getFullPathName().toRawUTF8(), &presets) != 0
        || shm.st_dev == presets.st_dev || ! juce::File ("/dev/shm").hasWriteAccess())
        GTEST_SKIP() << "no second file system to try";

    const auto dataHome = juce::File ("/dev/shm").getNonexistentChildFile ("veln-trash-test", "");
    DataHome env (dataHome.getFullPathName());
    const auto file = write ("Far away");

    juce::String error;
    EXPECT_FALSE (p.presets.deleteUserPreset (file, error));
    EXPECT_TRUE (error.contains ("another drive")) << error;
    EXPECT_EQ (file.loadFileAsString(), presetContent);
    // The info folder is checked as well, because an entry left behind would describe a file that
    // never arrived.
    EXPECT_TRUE (namesIn (dataHome.getChildFile ("Trash/info")).isEmpty());
    EXPECT_TRUE (namesIn (dataHome.getChildFile ("Trash/files")).isEmpty());
    // This folder lies outside the sandbox, so TearDown does not remove it. The checks above are
    // EXPECTs, which let the test go on to this line after a failure.
    dataHome.deleteRecursively();
}

//==============================================================================
TEST_F (PresetEdits, TheSettingsDifferFromThePresetOnlyWhileAPresetParameterIsMoved)
{
    EXPECT_FALSE (p.presets.differsFromPreset()); // "Default" at the defaults

    p.presets.applyFactoryPreset (2); // "Noisy Room"
    EXPECT_FALSE (p.presets.differsFromPreset());

    struct Case
    {
        const char* id;
        float value;
        bool differs;
    };

    // Each is set, checked and set back to the preset's value.
    const Case cases[] = {
        { "reduction", 25.0f, true },
        { "threshold", -40.0f, true },
        { "keepBreaths", 0.0f, true },
        { "humCut", 0.0f, true },
        { "auto", 0.0f, true },
        { "quality", 1.0f, true },
        { "listen", 1.0f, false }, // not part of any preset
    };

    for (const auto& c : cases)
    {
        // The old value is read from the processor, so the table needs no preset values. Each row
        // marked true must hold a value other than Noisy Room's own, or nothing would differ.
        const auto before = raw (p, c.id);
        setReal (p, c.id, c.value);
        EXPECT_EQ (p.presets.differsFromPreset(), c.differs) << c.id;
        setReal (p, c.id, before);
        EXPECT_FALSE (p.presets.differsFromPreset()) << c.id << " back";
    }

    // Loading and saving make the current settings the preset's.
    setReal (p, "reduction", 20.0f);
    ASSERT_TRUE (p.presets.saveUserPreset ("Saved"));
    EXPECT_FALSE (p.presets.differsFromPreset());
    setReal (p, "smooth", 10.0f);
    EXPECT_TRUE (p.presets.differsFromPreset());

    ASSERT_TRUE (p.presets.loadUserPreset (write ("Mine")));
    EXPECT_FALSE (p.presets.differsFromPreset());
    setReal (p, "reduction", 30.0f);
    EXPECT_TRUE (p.presets.differsFromPreset());
    // Moving reduction from 31 to 30 and back clears the difference, so values are compared; a
    // flag set by any edit would stay on.
    setReal (p, "reduction", 31.0f);
    EXPECT_FALSE (p.presets.differsFromPreset());

    // A failed load keeps the preset and its comparison.
    setReal (p, "reduction", 30.0f);
    EXPECT_FALSE (p.presets.loadUserPreset (folder.getChildFile ("Gone.voqp")));
    EXPECT_EQ (p.presets.currentName(), "Mine");
    // Reduction is 30 against the preset's 31. Had the failed load taken the current settings as
    // the new comparison, this would be false.
    EXPECT_TRUE (p.presets.differsFromPreset());

    // Renaming the preset in force keeps its comparison.
    juce::String error;
    ASSERT_TRUE (p.presets.renameUserPreset (folder.getChildFile ("Mine.voqp"), "Renamed", error)) << error;
    // Still 30 against 31 after the rename; going back to 31 below then shows that the old values,
    // not the current ones, were kept.
    EXPECT_TRUE (p.presets.differsFromPreset());
    setReal (p, "reduction", 31.0f);
    EXPECT_FALSE (p.presets.differsFromPreset());
}

TEST_F (PresetEdits, ARestoredStateNamesItsPresetAndComparesWithIt)
{
    write ("Mine"); // reduction 31, smooth 12

    struct Case
    {
        const char* preset; // what the saved processor had in force
        bool loadFile;
        const char* moved; // a parameter moved before saving the state, or none
        float value;
        bool differs;
    };

    const Case cases[] = {
        { "Noisy Room", false, nullptr, 0.0f, false },
        { "Noisy Room", false, "reduction", 10.0f, true },
        { "Mine", true, nullptr, 0.0f, false },
        { "Mine", true, "smooth", 50.0f, true },
        { "Mine", true, "listen", 1.0f, false },
    };

    for (const auto& c : cases)
    {
        // A new processor for each row keeps one row's moved parameter out of the next row's
        // state.
        VelnProcessor saved;

        if (c.loadFile)
            ASSERT_TRUE (saved.presets.loadUserPreset (folder.getChildFile (juce::String (c.preset) + ".voqp")));
        else
            saved.presets.applyFactoryPreset (2);

        if (c.moved != nullptr)
            setReal (saved, c.moved, c.value);

        const auto block = stateOf (saved);

        // Restored into a processor that had something else in force and moved.
        p.presets.applyFactoryPreset (5);
        // p is shared by all rows, so it is given another preset and an edit first; a matching
        // name and comparison can then only come from the restored state.
        setReal (p, "breath", 10.0f);
        p.setStateInformation (block.getData(), (int) block.getSize());

        EXPECT_EQ (p.presets.currentName(), c.preset);
        EXPECT_EQ (p.presets.differsFromPreset(), c.differs) << c.preset << " " << (c.moved ? c.moved : "-");
    }

    // A state naming a preset that exists nowhere counts as that preset's settings.
    VelnProcessor saved;
    saved.presets.applyFactoryPreset (3);
    setReal (saved, "reduction", 5.0f);
    // No file or factory preset has this name, so there are no values to look up. The restored
    // settings, with reduction at 5, become the comparison themselves and nothing differs.
    saved.presets.setCurrentName ("Lost");
    const auto block = stateOf (saved);
    p.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (p.presets.currentName(), "Lost");
    EXPECT_FALSE (p.presets.differsFromPreset());
}
