// The preset menu's structure and results, the save dialog, and stepping from the header buttons.
#include "EditorTestSupport.h"
#include "presets/menu/PresetBox.h"
#include "presets/menu/PresetMenu.h"

using namespace editortest;

namespace
{
// Flattens the built menu into a list of entries that is checked by position, then hands item IDs
// straight to the result handler. The IDs link the two: 1 to 9 are factory presets, 1000 onwards
// are user files by their index in the list, and 5000 to 5003 are commands. The builder and the
// handler must therefore be given the same list. Other tests click and press keys on an open
// editor to cover the way from the box or header buttons to the preset manager and back, and the
// last ones use a box on its own to count repaints and clicks.
class PresetMenuTest : public EditorFixture
{};

/** Dismisses the dialog with a result and runs the loop until its callback has run and it is gone. */
void closeDialog (juce::AlertWindow* dialog, int result)
{
    juce::Component::SafePointer<juce::AlertWindow> safe (dialog);
    dialog->exitModalState (result);
    // A failed ASSERT here returns from this helper and not from the test that called it, so the
    // test carries on with its own checks.
    ASSERT_TRUE (runUntil ([&safe] { return safe == nullptr; }));
    settle(); // the answer's action runs once the dialog is gone
}

// The order is part of the contract: entry i is what applyFactoryPreset (i) applies and what the
// menu lists under ID i + 1, so "Noisy Room" is index 2 and ID 3.
const char* const factoryNames[] = { "Default", "Home Studio Clean", "Noisy Room", "Fan / AC Hiss", "Podcast Voice",
                                     "Rap Tight", "Gentle Touch", "Live Stage", "Studio Polish" };

TEST_F (PresetMenuTest, WithoutUserFilesTheMenuListsFactoryPresetsAndTheTwoActions)
{
    processor->presets.applyFactoryPreset (2);
    // This value is normalised, unlike the real units used in a preset file. The edit checks that
    // the tick follows the preset's name and not its settings.
    processor->parameters.getParameter ("reduction")->setValueNotifyingHost (0.9f); // moved by hand

    const auto entries = entriesOf (buildPresetMenu (processor->presets, listUserPresets()));
    // One header, nine factory presets, a separator and two commands make 13. The checks below
    // index into the list, so a wrong count has to stop the test here.
    ASSERT_EQ (entries.size(), 13u);

    EXPECT_TRUE (entries[0].header);
    EXPECT_EQ (entries[0].text, "FACTORY");

    for (int i = 0; i < 9; ++i)
    {
        const auto& e = entries[(size_t) i + 1];
        EXPECT_EQ (e.id, i + 1);
        EXPECT_EQ (e.text, factoryNames[i]);
        EXPECT_TRUE (e.enabled);
        EXPECT_EQ (e.ticked, i == 2) << e.text; // still "Noisy Room"
    }

    EXPECT_TRUE (entries[10].separator);
    EXPECT_EQ (entries[11].id, 5000);
    EXPECT_EQ (entries[11].text, "Save preset...");
    EXPECT_FALSE (entries[11].ticked);
    EXPECT_EQ (entries[12].id, 5001);
    EXPECT_EQ (entries[12].text, "Open presets folder");
    EXPECT_TRUE (entries[12].enabled);
}

TEST_F (PresetMenuTest, UserFilesAppearUnderMyPresetsAndTickLikeFactoryOnes)
{
    writePresetFile ("b");
    writePresetFile ("A");
    writePresetFile ("Default");

    const auto files = listUserPresets();
    auto entries = entriesOf (buildPresetMenu (processor->presets, files));
    // The 13 entries from before, plus the "MY PRESETS" header, three files and the Rename and
    // Delete commands, make 19.
    ASSERT_EQ (entries.size(), 19u);

    EXPECT_TRUE (entries[10].header);
    EXPECT_EQ (entries[10].text, "MY PRESETS");

    // The order ignores letter case: a plain character sort would put "b" after "Default".
    const char* const userNames[] = { "A", "b", "Default" };

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (entries[(size_t) i + 11].id, 1000 + i);
        EXPECT_EQ (entries[(size_t) i + 11].text, userNames[i]);
    }

    // Only the factory "Default" is ticked while it is current, not the file of that name.
    EXPECT_TRUE (entries[1].ticked);
    EXPECT_FALSE (entries[13].ticked);
    EXPECT_FALSE (entries[11].ticked);
    EXPECT_FALSE (entries[12].ticked);

    // files[1] is "b", whose entry is 12: ten entries for the factory part, one header, then "A"
    // at 11. The menu is rebuilt because ticks are set when it is built.
    processor->presets.loadUserPreset (files[1]);
    entries = entriesOf (buildPresetMenu (processor->presets, files));
    EXPECT_FALSE (entries[1].ticked);
    EXPECT_TRUE (entries[12].ticked);
    EXPECT_TRUE (entries[14].separator);
    EXPECT_EQ (entries[15].id, 5000);
    EXPECT_EQ (entries[18].id, 5001);
}

TEST_F (PresetMenuTest, RenameAndDeleteOfferedOnlyForTheUserPresetInForce)
{
    writePresetFile ("A");
    writePresetFile ("Default");
    const auto files = listUserPresets();

    struct Case
    {
        const char* current;
        bool enabled;
    };

    // "Default" is the factory preset even with a user file of that name; "Gone" is in neither list.
    for (const auto& c : { Case { "Default", false }, Case { "Gone", false }, Case { "A", true } })
    {
        processor->presets.setCurrentName (c.current);
        const auto entries = entriesOf (buildPresetMenu (processor->presets, files));
        // With two files the list has 18 entries: the user items are 11 and 12, the separator 13,
        // Save 14, Rename 15, Delete 16 and the folder command 17.
        ASSERT_EQ (entries.size(), 18u) << c.current;
        EXPECT_EQ (entries[15].id, 5002);
        EXPECT_EQ (entries[15].text, "Rename...");
        EXPECT_EQ (entries[16].id, 5003);
        EXPECT_EQ (entries[16].text, "Delete...");
        EXPECT_EQ (entries[15].enabled, c.enabled) << c.current;
        EXPECT_EQ (entries[16].enabled, c.enabled) << c.current;
        // "A" sorts first, so its index is 0. The value -1 means that no user file is in force,
        // and goes together with the two commands being disabled.
        EXPECT_EQ (currentUserFileIndex (processor->presets, files), c.enabled ? 0 : -1) << c.current;
    }
}

TEST_F (PresetMenuTest, ResultsApplyPresetsAndRefreshThroughOnChanged)
{
    const auto files = juce::Array<juce::File> { writePresetFile ("Mine") };
    int changed = 0;
    const auto onChanged = [&changed] { ++changed; };

    // Result 0 is what a dismissed menu gives: no preset is applied and the callback does not run.
    handlePresetMenuResult (0, processor->presets, files, nullptr, onChanged);
    EXPECT_EQ (changed, 0);
    EXPECT_EQ (processor->presets.currentName(), "Default");

    // ID 9 is factory index 8, the last one in the list.
    handlePresetMenuResult (9, processor->presets, files, nullptr, onChanged);
    EXPECT_EQ (changed, 1);
    EXPECT_EQ (processor->presets.currentName(), "Studio Polish");
    EXPECT_GT (processor->parameters.getRawParameterValue ("quality")->load(), 0.5f);

    handlePresetMenuResult (1000, processor->presets, files, nullptr, onChanged);
    EXPECT_EQ (changed, 2);
    EXPECT_EQ (processor->presets.currentName(), "Mine");
    // 31 is the reduction stored in the file, which shows that its settings were applied and not
    // just its name.
    EXPECT_FLOAT_EQ (processor->parameters.getRawParameterValue ("reduction")->load(), 31.0f);

    // A file deleted since the menu opened, and an index past the list: nothing changes, the box is
    // refreshed, and a message says so.
    files[0].deleteFile();
    // Puts a known preset in force after the file is gone, so the full state can be compared
    // before and after the failed loads.
    processor->presets.applyFactoryPreset (1);
    const auto stateBefore = processor->parameters.copyState().toXmlString();

    // With one file in the list, 1000 is a valid index whose file is missing, while 1001 gives
    // index 1, past the end. Each has its own message.
    for (const auto& [id, says] : { std::pair { 1000, "\"Mine\" could not be loaded: its file does not exist." },
                                    std::pair { 1001, "no longer in the list" } })
    {
        handlePresetMenuResult (id, processor->presets, files, nullptr, onChanged);
        auto* message = dynamic_cast<juce::AlertWindow*> (topModal());
        ASSERT_NE (message, nullptr) << id;
        EXPECT_EQ (message->getTitle(), "Preset not loaded");
        EXPECT_TRUE (message->getDescription().contains (says)) << message->getDescription();
        closeDialog (message, 0);
    }

    // Two successful loads and two failed ones: the callback runs for failures as well, so that
    // the box is refreshed.
    EXPECT_EQ (changed, 4);
    EXPECT_EQ (processor->presets.currentName(), "Home Studio Clean");
    EXPECT_EQ (processor->parameters.copyState().toXmlString(), stateBefore);
}

TEST_F (PresetMenuTest, SaveDialogProposesANameAndSavesOnlyOnSave)
{
    FocusedWindow focus;
    auto& box = openEditor().getContent().presetBox;
    int changed = 0;

    auto* dialog = showSavePresetDialog (processor->presets, &box, [&changed] { ++changed; });
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getTitle(), "Save preset");
    EXPECT_EQ (&dialog->getLookAndFeel(), &editor->getLookAndFeel()); // the kit's, as the editor's menus
    EXPECT_EQ (dialog->getNumButtons(), 2);
    EXPECT_EQ (dialog->getButton (0)->getButtonText(), "SAVE");
    EXPECT_EQ (dialog->getButton (1)->getButtonText(), "CANCEL");
    EXPECT_EQ (dialog->getTextEditorContents ("name"), "My preset");
    EXPECT_EQ (topModal(), dialog);

    dialog->getTextEditor ("name")->setText ("  Take: #1  ");
    // Cancelling comes before the name is checked: even a name that Save would refuse closes the
    // dialog without a message.
    closeDialog (dialog, 0); // CANCEL
    EXPECT_EQ (changed, 0);
    EXPECT_TRUE (listUserPresets().isEmpty());

    // A name with characters a file name cannot hold is refused as Rename refuses it, not changed.
    dialog = showSavePresetDialog (processor->presets, &box, [&changed] { ++changed; });
    dialog->getTextEditor ("name")->setText ("  Take: #1  ");
    closeDialog (dialog, 1); // SAVE
    auto* refusal = dynamic_cast<juce::AlertWindow*> (topModal());
    ASSERT_NE (refusal, nullptr);
    EXPECT_EQ (refusal->getTitle(), "Preset not saved");
    // The expected text is built from the trimmed name, so the spaces around the input are dropped
    // before it is judged.
    EXPECT_EQ (refusal->getDescription(), presetNameProblem ("Take: #1"));
    closeDialog (refusal, 0);
    EXPECT_EQ (changed, 0);
    EXPECT_TRUE (listUserPresets().isEmpty());

    dialog = showSavePresetDialog (processor->presets, &box, [&changed] { ++changed; });
    dialog->getTextEditor ("name")->setText ("  Take 1  ");
    closeDialog (dialog, 1); // SAVE

    EXPECT_EQ (changed, 1);
    EXPECT_EQ (processor->presets.currentName(), "Take 1");
    EXPECT_TRUE (presetsFolder().getChildFile ("Take 1.voqp").existsAsFile());

    // Any name other than a factory preset's (ignoring case) is proposed as it stands.
    processor->presets.setCurrentName ("default");
    dialog = showSavePresetDialog (processor->presets, &box, {});
    EXPECT_EQ (dialog->getTextEditorContents ("name"), "My default");
    closeDialog (dialog, 0);
    // A user's own name comes back unchanged, so saving again under it takes no typing.
    processor->presets.setCurrentName ("Take 1");
    dialog = showSavePresetDialog (processor->presets, &box, {});
    EXPECT_EQ (dialog->getTextEditorContents ("name"), "Take 1");
    closeDialog (dialog, 0);
}

TEST_F (PresetMenuTest, ClickingTheBoxOpensTheMenuAndChoosingAnItemUpdatesTheBox)
{
    FocusedWindow focus;
    auto& e = openEditor();
    e.addToDesktop (0);
    e.setVisible (true);
    auto& box = e.getContent().presetBox;
    // Starting from preset 4 makes the outcome clear: "Home Studio Clean" can then come from the
    // menu choice alone.
    processor->presets.applyFactoryPreset (4);
    EXPECT_EQ (box.getDisplayedName(), "Default"); // refreshed only by the editor's own actions

    // The menu opens synchronously; the keys go to it before the message loop runs again, so
    // nothing on the display (focus moving to another program) can close it in between.
    clickCentre (box);
    auto* menu = topModal();
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (&menu->getLookAndFeel(), &e.getLookAndFeel()); // the kit's fonts and theme colours

    // Down twice from the top: "Default", then "Home Studio Clean"; Return chooses it.
    menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));

    // The choice is delivered through the message loop, so the test waits for the box to change
    // before it looks at the preset manager.
    ASSERT_TRUE (runUntil ([&] { return box.getDisplayedName() == "Home Studio Clean"; }, 3000));
    EXPECT_EQ (processor->presets.currentName(), "Home Studio Clean");
}

TEST_F (PresetMenuTest, DismissingTheMenuChangesNothing)
{
    FocusedWindow focus;
    auto& e = openEditor();
    e.addToDesktop (0);
    e.setVisible (true);
    auto& box = e.getContent().presetBox;

    clickCentre (box);
    ASSERT_NE (topModal(), nullptr);
    // Escape closes the menu without a choice; the wait lets the closing run its course before the
    // name and the box are checked.
    topModal()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (runUntil ([] { return topModal() == nullptr; }, 3000));

    EXPECT_EQ (processor->presets.currentName(), "Default");
    EXPECT_EQ (box.getDisplayedName(), "Default");
}

//==============================================================================
struct StepCase
{
    const char* from;
    // Its sign picks the button: above zero clicks next, otherwise previous.
    int delta;
    bool withFiles;
    const char* expected;
};

class StepTest : public EditorFixture, public ::testing::WithParamInterface<StepCase>
{};

TEST_P (StepTest, HeaderButtonsStepThroughTheCombinedListAndUpdateTheBoxAtOnce)
{
    const auto& c = GetParam();

    if (c.withFiles)
    {
        writePresetFile ("b");
        writePresetFile ("A");
    }

    auto& content = openEditor().getContent();

    // The two user presets are loaded from their files. The other names are just set, which also
    // allows "Nowhere", a name with no preset behind it.
    if (juce::String (c.from) == "A" || juce::String (c.from) == "b")
        processor->presets.loadUserPreset (presetsFolder().getChildFile (juce::String (c.from) + ".voqp"));
    else
        processor->presets.setCurrentName (c.from); // as a state restore would set it

    clickCentre (c.delta > 0 ? content.header.nextButton : content.header.prevButton);

    // Read straight after the click, with no message loop or updateDisplays in between, so the
    // button's own handler must have refreshed the box.
    EXPECT_EQ (processor->presets.currentName(), c.expected);
    EXPECT_EQ (content.presetBox.getDisplayedName(), c.expected);
}

// The list is the nine factory presets followed by the user files, and it wraps at both ends: with
// files, "Studio Polish" steps on to "A", "b" on to "Default", and "Default" back to "b". A name
// outside the list goes to "Default" in both directions.
INSTANTIATE_TEST_SUITE_P (Cases, StepTest, ::testing::Values (StepCase { "Studio Polish", +1, false, "Default" }, StepCase { "Default", -1, false, "Studio Polish" }, StepCase { "Noisy Room", +1, false, "Fan / AC Hiss" }, StepCase { "Studio Polish", +1, true, "A" }, StepCase { "A", +1, true, "b" }, StepCase { "b", +1, true, "Default" }, StepCase { "Default", -1, true, "b" }, StepCase { "Nowhere", +1, true, "Default" }, StepCase { "Nowhere", -1, false, "Default" }));

//==============================================================================
TEST (PresetBox, SetNameChangesOnlyTheDisplayedName)
{
    voq::PresetBox box;
    EXPECT_EQ (box.getDisplayedName(), "Default");

    box.setName ("Rap Tight");
    EXPECT_EQ (box.getDisplayedName(), "Rap Tight");
    EXPECT_EQ (box.getComponentID(), juce::String());
    // The qualified call reads the base class's own name, which must stay empty: the box keeps its
    // displayed text apart from it.
    EXPECT_EQ (box.juce::Component::getName(), juce::String());
}

/** Stands in for the box's image cache to count its repaint requests. */
struct RepaintCounter final : public juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    // A repaint request reaches the cache through this method or through invalidate, depending on
    // its kind, so both count. Returning true lets the repaint carry on as usual.
    bool invalidateAll() override
    {
        ++requests;
        return true;
    }
    bool invalidate (const juce::Rectangle<int>&) override
    {
        ++requests;
        return true;
    }
    void releaseResources() override {}

    int requests = 0;
};

TEST (PresetBox, TheSameNameDoesNotRepaintAndADifferentOneRepaintsOnce)
{
    voq::PresetBox box;
    // JUCE drops repaints of a component that is hidden or has no area, so without these two lines
    // the count would stay at 0 whatever setName did.
    box.setBounds (0, 0, 150, 34);
    box.setVisible (true);
    auto* counter = new RepaintCounter();
    // The box takes ownership of the counter, so it is not deleted here; the pointer stays valid
    // until the cache is replaced at the end of the test.
    box.setCachedComponentImage (counter);
    counter->requests = 0; // installing it repaints once

    box.setName ("Default");
    EXPECT_EQ (counter->requests, 0);

    box.setName ("Noisy Room");
    EXPECT_EQ (counter->requests, 1);

    // The repeated name adds nothing and the change of case adds one, so the total goes from 1 to
    // 2.
    box.setName ("Noisy Room");
    box.setName ("noisy room"); // differs only in letter case: still a different text
    EXPECT_EQ (counter->requests, 2);
    box.setCachedComponentImage (nullptr);
}

TEST (PresetBox, AnyButtonReleaseCallsOnClick)
{
    voq::PresetBox box;
    box.setSize (150, 34);
    box.mouseUp (mouseAt (box, 10.0f, 10.0f)); // no callback set: nothing happens

    int clicks = 0;
    box.onClick = [&clicks] { ++clicks; };
    box.mouseUp (mouseAt (box, 10.0f, 10.0f, juce::ModifierKeys::leftButtonModifier));
    // This release is both outside the 150 unit wide box and from the right button, and it still
    // counts as a click.
    box.mouseUp (mouseAt (box, 200.0f, 10.0f, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (clicks, 2);
}
} // namespace
