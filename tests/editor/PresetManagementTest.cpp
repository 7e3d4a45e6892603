// Managing presets from the editor: the mark for settings that differ from the preset in force,
// the name shown after a state restore, the overwrite question, renaming and deleting.
#include "EditorTestSupport.h"
#include "presets/menu/PresetBox.h"
#include "presets/menu/PresetMenu.h"
#include "voq/LookAndFeel.h"

using namespace editortest;

namespace
{
// Drives preset actions through the processor's preset manager and the dialog functions, then
// checks that the files on disk, the current name and the box agree. The dialog tests follow one
// order: open a dialog, fill its name field, end it with closeDialog, then look at what is on top,
// because an answer can open a further question or message. A change made directly on the
// processor reaches the box through updateDisplays or the editor's own tick, so a test has to call
// the one or wait for the other. The sandbox's trash is emptied after each test, so one test's
// deleted file cannot be mistaken for another's.
class PresetManagementTest : public EditorFixture
{
protected:
    void TearDown() override
    {
        // The delete test expects .local/share/Trash/files/Mine.voqp to be absent until its
        // question is confirmed; a trash kept from an earlier run would break that check.
        juce::File (juce::String (testing_home::sandboxPath())).getChildFile (".local").deleteRecursively();
        EditorFixture::TearDown();
    }

    // Takes the value in the parameter's own units, so 26.0 for "reduction" means 26 and not a
    // 0..1 position. The ID must name an existing parameter, as the pointer is used straight away.
    void setReal (const char* id, float value)
    {
        auto* p = processor->parameters.getParameter (id);
        // setValueNotifyingHost expects a normalised value, hence the conversion through the
        // parameter's own range.
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    /** The open dialog, checked for its title; null (and a failure) when there is none. */
    static juce::AlertWindow* dialogTitled (const juce::String& title)
    {
        auto* dialog = dynamic_cast<juce::AlertWindow*> (topModal());
        // EXPECT and not ASSERT, because an ASSERT cannot be used in a function that returns a
        // value. Callers stop on null themselves, or pass the result to closeDialog, which does. A
        // dialog with the wrong title is still returned, so that it can be closed.
        EXPECT_NE (dialog, nullptr) << "no dialog open, expected \"" << title << "\"";

        if (dialog != nullptr)
        {
            EXPECT_EQ (dialog->getTitle(), title);
        }

        return dialog;
    }
};

// Ends the dialog with the given result, as its buttons would: 1 confirms and 0 cancels or
// dismisses. On return the follow-up has run, so a second dialog opened by the answer is already
// the top modal one.
void closeDialog (juce::AlertWindow* dialog, int result)
{
    ASSERT_NE (dialog, nullptr);
    // The safe pointer turns null when the dialog is deleted, which happens later from the message
    // loop; a plain pointer could not show that.
    juce::Component::SafePointer<juce::AlertWindow> safe (dialog);
    dialog->exitModalState (result);
    ASSERT_TRUE (runUntil ([&safe] { return safe == nullptr; }));
    settle(); // the answer's action runs once the dialog is gone
}

// Renders at twice the size, so a box 150 units wide gives 300 pixel columns and an edge can be
// placed to half a unit. differingColumns divides by the same factor; the two must change
// together.
juce::Image snapshotOf (voq::PresetBox& box)
{
    return box.createComponentSnapshot (box.getLocalBounds(), true, 2.0f);
}

/** The leftmost and rightmost columns (in box units) where two pictures differ; {-1, -1} when equal. */
juce::Range<float> differingColumns (const juce::Image& a, const juce::Image& b)
{
    int first = -1, last = -1;

    for (int x = 0; x < a.getWidth(); ++x)
        for (int y = 0; y < a.getHeight(); ++y)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
            {
                // The first differing column is kept once found, while the last moves on with each
                // later one. One differing pixel settles a column, so the rest of its rows are
                // skipped.
                first = first < 0 ? x : first;
                last = x;
                break;
            }

    // Halving turns pixels into box units, and the + 1 makes the end exclusive: pixel columns 140
    // to 147 give 70.0 to 74.0. When nothing differs both values are still -1, which gives -0.5 to
    // 0.0, so a negative start means equal pictures.
    return { (float) first / 2.0f, (float) (last + 1) / 2.0f };
}
} // namespace

TEST_F (PresetManagementTest, TheMarkFollowsHandEditsAndClearsWhenTheyMatchOrAfterASave)
{
    auto& content = openEditor().getContent();
    auto& box = content.presetBox;
    processor->presets.applyFactoryPreset (2);
    content.updateDisplays();
    EXPECT_EQ (box.getDisplayedName(), "Noisy Room");
    EXPECT_FALSE (box.isMarkedModified());

    struct Step
    {
        const char* id;
        float value;
        bool marked;
    };

    // The steps build on each other without a reset. Preset 2 holds a reduction of 26, so 12 sets
    // the mark and 26 clears it again, which shows that values are compared and not just the fact
    // of an edit. The last step leaves the mark set, so that the save below has something to
    // clear.
    const Step steps[] = {
        { "reduction", 12.0f, true },
        { "reduction", 26.0f, false }, // back to the preset's value
        { "listen", 1.0f, false },     // not part of a preset
        { "breath", 20.0f, true },
    };

    for (const auto& s : steps)
    {
        setReal (s.id, s.value);
        content.updateDisplays();
        EXPECT_EQ (box.isMarkedModified(), s.marked) << s.id << " " << s.value;
    }

    // Saving makes the settings the new preset's; nothing left to mark.
    handleSavePresetResult (1, "Mine", processor->presets, &box, {});
    // The save was given an empty callback, so the box has to be refreshed by hand before its name
    // and mark are read.
    content.updateDisplays();
    EXPECT_EQ (box.getDisplayedName(), "Mine");
    EXPECT_FALSE (box.isMarkedModified());

    // ... until the next edit.
    setReal ("smooth", 5.0f);
    content.updateDisplays();
    EXPECT_TRUE (box.isMarkedModified());
}

TEST_F (PresetManagementTest, TheMarkIsDrawnRightAfterTheNameAndKeepsItsRoomForLongNames)
{
    voq::PresetBox box;
    box.setBounds (0, 0, 150, 34);

    // One name with room to spare and one that fills the box: the mark must stay clear of the
    // arrow in both cases.
    for (const auto* name : { "Mine", "Home Studio Clean" })
    {
        box.setName (name);
        box.setModified (false);
        const auto plain = snapshotOf (box);
        box.setModified (true);
        const auto marked = snapshotOf (box);

        const auto columns = differingColumns (plain, marked);
        // A negative start is differingColumns' answer for equal pictures, so this catches a mark
        // that was not drawn before the position checks use the range.
        ASSERT_GE (columns.getStart(), 0.0f) << name << ": the mark is not drawn";

        // Nothing left of the name's start changes, and the mark stays before the arrow's area.
        EXPECT_GT (columns.getStart(), 66.0f) << name;
        // The arrow's area is the last 24 units, so in a box of 150 the mark has to end before
        // 126.
        EXPECT_LT (columns.getEnd(), 150.0f - 24.0f) << name;

        // A short name is drawn as it was; the mark follows it closely.
        if (juce::String (name) == "Mine")
        {
            // The name is drawn from 66.5 in the 12 unit font, so its end is that start plus the
            // measured width. The mark may begin there at the earliest and less than 6 units
            // later.
            const auto nameEnd = 66.5f + juce::GlyphArrangement::getStringWidth (voq::makeFont (12.0f, 0), name);
            EXPECT_GE (columns.getStart(), nameEnd) << name;
            EXPECT_LT (columns.getStart(), nameEnd + 6.0f) << name;
        }
    }
}

TEST_F (PresetManagementTest, AStateRestoredWhileTheEditorIsOpenShowsItsPresetAndMark)
{
    auto& box = openEditor().getContent().presetBox;
    EXPECT_EQ (box.getDisplayedName(), "Default");

    struct Case
    {
        int preset;
        const char* moved;
        const char* name;
        bool marked;
    };

    // The first case restores untouched settings, the second a preset whose threshold was moved to
    // -30 before saving. The name alone would not tell them apart from a freshly applied preset,
    // so the mark must come back with the state too.
    for (const auto& c : { Case { 6, nullptr, "Gentle Touch", false }, Case { 2, "threshold", "Noisy Room", true } })
    {
        // A second processor produces the state, so the one behind the open editor learns of the
        // preset from the restored data alone.
        VelnProcessor other;
        other.presets.applyFactoryPreset (c.preset);

        if (c.moved != nullptr)
        {
            auto* p = other.parameters.getParameter (c.moved);
            p->setValueNotifyingHost (p->convertTo0to1 (-30.0f));
        }

        juce::MemoryBlock state;
        other.getStateInformation (state);

        // As the standalone's "Load a saved state..." does; the editor's own tick shows it.
        processor->setStateInformation (state.getData(), (int) state.getSize());
        // No updateDisplays here: the wait gives the editor's own tick up to three seconds to pick
        // up the restored name, and then the mark.
        ASSERT_TRUE (runUntil ([&] { return box.getDisplayedName() == c.name; }, 3000)) << box.getDisplayedName();
        ASSERT_TRUE (runUntil ([&] { return box.isMarkedModified() == c.marked; }, 3000)) << c.name;
    }
}

TEST_F (PresetManagementTest, SavingUnderAnExistingNameAsksAndCancelKeepsTheFile)
{
    FocusedWindow focus;
    auto& box = openEditor().getContent().presetBox;
    const auto existing = writePresetFile ("Mine");
    const auto before = existing.loadFileAsString();
    int changed = 0;

    // Preset 5 is "Rap Tight", with a reduction of 24. Its settings differ from those in the file,
    // so a replaced file can be told from an untouched one.
    processor->presets.applyFactoryPreset (5);
    auto* dialog = showSavePresetDialog (processor->presets, &box, [&changed] { ++changed; });
    // The spaces around the name are trimmed before the lookup: the question below speaks of
    // "Mine" and is asked because that file exists.
    dialog->getTextEditor ("name")->setText ("  Mine ");
    closeDialog (dialog, 1);

    auto* question = dialogTitled ("Replace preset");
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getDescription(), "A preset named \"Mine\" already exists. Replace it?");
    EXPECT_EQ (question->getButton (0)->getButtonText(), "REPLACE");
    EXPECT_EQ (question->getButton (1)->getButtonText(), "CANCEL");
    closeDialog (question, 0);

    // Cancelling leaves all three as they were: the file's text, the preset in force and the
    // callback count.
    EXPECT_EQ (existing.loadFileAsString(), before);
    EXPECT_EQ (processor->presets.currentName(), "Rap Tight");
    EXPECT_EQ (changed, 0);

    dialog = showSavePresetDialog (processor->presets, &box, [&changed] { ++changed; });
    dialog->getTextEditor ("name")->setText ("Mine");
    closeDialog (dialog, 1);
    closeDialog (dialogTitled ("Replace preset"), 1);

    // Confirming writes the current settings over the old file, makes "Mine" the preset in force
    // and runs the callback once.
    EXPECT_NE (existing.loadFileAsString(), before);
    EXPECT_TRUE (existing.loadFileAsString().contains ("<P id=\"reduction\" v=\"24.0\"/>"));
    EXPECT_EQ (processor->presets.currentName(), "Mine");
    EXPECT_EQ (changed, 1);

    // A new name is saved without a question.
    dialog = showSavePresetDialog (processor->presets, &box, [&changed] { ++changed; });
    dialog->getTextEditor ("name")->setText ("Fresh");
    closeDialog (dialog, 1);
    EXPECT_EQ (topModal(), nullptr);
    EXPECT_TRUE (presetsFolder().getChildFile ("Fresh.voqp").existsAsFile());
    EXPECT_EQ (changed, 2);
}

TEST_F (PresetManagementTest, RenameFromTheMenuRefusesATakenNameThenRenames)
{
    FocusedWindow focus;
    auto& content = openEditor().getContent();
    auto& box = content.presetBox;
    const auto mine = writePresetFile ("Mine");
    writePresetFile ("Taken");
    const auto content0 = mine.loadFileAsString();
    // Rename works on the preset in force, so the file has to be loaded first; without that the
    // menu result would open no dialog.
    ASSERT_TRUE (processor->presets.loadUserPreset (mine));
    int changed = 0;
    const auto onChanged = [&] { ++changed; box.setName (processor->presets.currentName()); };

    // The same list serves both attempts, since the refused one leaves the folder as it was. The
    // last call below takes a new list because the file has been renamed by then.
    const auto files = listUserPresets();
    handlePresetMenuResult (PresetMenuIds::rename, processor->presets, files, &box, onChanged);
    auto* dialog = dialogTitled ("Rename preset");
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getTextEditorContents ("name"), "Mine");
    EXPECT_EQ (dialog->getButton (0)->getButtonText(), "RENAME");
    dialog->getTextEditor ("name")->setText ("Taken");
    closeDialog (dialog, 1);

    auto* refusal = dialogTitled ("Preset not renamed");
    ASSERT_NE (refusal, nullptr);
    EXPECT_EQ (refusal->getDescription(), "A preset named \"Taken\" already exists.");
    closeDialog (refusal, 0);
    EXPECT_TRUE (mine.existsAsFile());
    EXPECT_EQ (changed, 0);

    handlePresetMenuResult (PresetMenuIds::rename, processor->presets, files, &box, onChanged);
    dialog = dialogTitled ("Rename preset");
    ASSERT_NE (dialog, nullptr);
    dialog->getTextEditor ("name")->setText ("Lead vocal");
    closeDialog (dialog, 1);

    EXPECT_EQ (topModal(), nullptr);
    EXPECT_FALSE (mine.exists());
    // Renaming must carry the file's text over unchanged, not write the current settings under the
    // new name.
    EXPECT_EQ (presetsFolder().getChildFile ("Lead vocal.voqp").loadFileAsString(), content0);
    EXPECT_EQ (processor->presets.currentName(), "Lead vocal");
    EXPECT_EQ (box.getDisplayedName(), "Lead vocal");
    EXPECT_EQ (changed, 1);

    // A factory preset in force: the menu's item does nothing.
    processor->presets.applyFactoryPreset (0);
    handlePresetMenuResult (PresetMenuIds::rename, processor->presets, listUserPresets(), &box, onChanged);
    EXPECT_EQ (topModal(), nullptr);
}

TEST_F (PresetManagementTest, DeleteFromTheMenuAsksThenMovesTheFileToTheTrash)
{
    FocusedWindow focus;
    auto& box = openEditor().getContent().presetBox;
    const auto mine = writePresetFile ("Mine");
    const auto bytes = mine.loadFileAsString();
    ASSERT_TRUE (processor->presets.loadUserPreset (mine));
    int changed = 0;
    const auto files = listUserPresets();
    // The desktop trash is looked for inside the sandbox, which is the folder TearDown clears.
    const auto trashed = juce::File (juce::String (testing_home::sandboxPath())).getChildFile (".local/share/Trash/files/Mine.voqp");

    handlePresetMenuResult (PresetMenuIds::remove, processor->presets, files, &box, [&] { ++changed; });
    auto* question = dialogTitled ("Delete preset");
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getDescription(), "Move the preset \"Mine\" to the trash?");
    EXPECT_EQ (question->getButton (0)->getButtonText(), "DELETE");
    // Result 0 cancels: the preset stays in its folder and nothing reaches the trash.
    closeDialog (question, 0);
    EXPECT_TRUE (mine.existsAsFile());
    EXPECT_FALSE (trashed.exists());

    handlePresetMenuResult (PresetMenuIds::remove, processor->presets, files, &box, [&] { ++changed; });
    closeDialog (dialogTitled ("Delete preset"), 1);

    EXPECT_EQ (topModal(), nullptr);
    EXPECT_FALSE (mine.exists());
    EXPECT_EQ (trashed.loadFileAsString(), bytes);
    EXPECT_EQ (changed, 1);
    EXPECT_TRUE (listUserPresets().isEmpty());

    // The file gone by the time the question is answered: said so, nothing else happens.
    const auto again = writePresetFile ("Mine");
    ASSERT_TRUE (processor->presets.loadUserPreset (again));
    handlePresetMenuResult (PresetMenuIds::remove, processor->presets, listUserPresets(), &box, [&] { ++changed; });
    // Deleting the file while the question is open forces the failure path. The handler has to
    // report it without running the callback, so the count stays at 1.
    again.deleteFile();
    closeDialog (dialogTitled ("Delete preset"), 1);
    auto* message = dialogTitled ("Preset not deleted");
    ASSERT_NE (message, nullptr);
    EXPECT_EQ (message->getDescription(), "\"Mine\" was not deleted: its file does not exist.");
    closeDialog (message, 0);
    EXPECT_EQ (changed, 1);
}

TEST_F (PresetManagementTest, SaveRefusesWhatRenameRefusesWithTheSameSentence)
{
    auto& box = openEditor().getContent().presetBox;
    const auto mine = writePresetFile ("Mine");

    // The first two names hold characters that presets may not use; the other two belong to
    // factory presets, "noisy room" differing just in letter case.
    for (const juce::String typed : { "Fan / AC Hiss", "Take: 1", "Rap Tight", "noisy room" })
    {
        juce::String renameError;
        // The refused rename supplies the expected sentence, so the test fixes the agreement of
        // the two paths and not the wording itself.
        ASSERT_FALSE (processor->presets.renameUserPreset (mine, typed, renameError)) << typed;

        handleSavePresetResult (1, typed, processor->presets, &box, {});
        auto* message = dialogTitled ("Preset not saved");
        ASSERT_NE (message, nullptr) << typed;
        EXPECT_EQ (message->getDescription(), renameError) << typed;
        closeDialog (message, 0);
    }

    EXPECT_EQ (listUserPresets().size(), 1);
    EXPECT_EQ (processor->presets.currentName(), "Default");
}

TEST_F (PresetManagementTest, SaveProposesTheUsersOwnNameForAFactoryPreset)
{
    openEditor();
    processor->presets.applyFactoryPreset (3); // "Fan / AC Hiss"
    const auto proposed = proposedPresetName (processor->presets);
    // The slash in "Fan / AC Hiss" would be refused if it were proposed as it stands, so the
    // proposal is cleaned and must then pass both name checks.
    EXPECT_EQ (proposed, cleanPresetName ("My " + processor->presets.currentName()));
    EXPECT_TRUE (presetNameProblem (proposed).isEmpty());
    EXPECT_TRUE (processor->presets.factoryNameProblem (proposed).isEmpty());

    // "Default" is the exception: it gives "My preset", not "My Default".
    processor->presets.setCurrentName ("Default");
    EXPECT_EQ (proposedPresetName (processor->presets), "My preset");
}

TEST_F (PresetManagementTest, TheMenuTicksOnlyTheOldFileOfAFactoryNameWhenItIsInForce)
{
    openEditor();
    // A user file may carry a factory preset's name. Once it is loaded, the tick has to go to the
    // file's item and not to the factory item of the same name.
    const auto old = writePresetFile ("Rap Tight");
    ASSERT_TRUE (processor->presets.loadUserPreset (old));

    const auto files = listUserPresets();
    const auto entries = entriesOf (buildPresetMenu (processor->presets, files));
    int ticked = 0;

    for (const auto& e : entries)
    {
        if (e.ticked)
        {
            ++ticked;
            // The folder holds a single file, so its item has the first user ID.
            EXPECT_EQ (e.id, PresetMenuIds::firstUser);
        }

        if (e.id == PresetMenuIds::rename || e.id == PresetMenuIds::remove)
        {
            EXPECT_TRUE (e.enabled) << e.text;
        }
    }

    EXPECT_EQ (ticked, 1);
}

TEST_F (PresetManagementTest, TheBoxFollowsADeleteOfThePresetInForce)
{
    auto& content = openEditor().getContent();
    const auto file = writePresetFile ("Short Lived");
    ASSERT_TRUE (processor->presets.loadUserPreset (file));
    content.updateDisplays();
    ASSERT_EQ (content.presetBox.getDisplayedName(), "Short Lived");

    // The callback is empty, so the preset manager itself has to let go of the deleted preset;
    // updateDisplays then shows what it holds.
    showDeletePresetDialog (processor->presets, file, &content.presetBox, {});
    closeDialog (dialogTitled ("Delete preset"), 1);
    content.updateDisplays();
    EXPECT_FALSE (file.existsAsFile());
    EXPECT_EQ (content.presetBox.getDisplayedName(), "Default");
    // The name falls back to "Default", and the mark shows that the settings in use are not that
    // preset's.
    EXPECT_TRUE (content.presetBox.isMarkedModified());
}
