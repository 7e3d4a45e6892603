// The save dialog as a user meets it in a real window: keystrokes sent through the X server
// (xdotool) go into the name field straight away, replacing the proposed name, and Return saves;
// an existing name is only replaced after the question that follows is answered.
#include "XdotoolSupport.h"
#include "presets/menu/PresetMenu.h"
#include "voq/DefaultTypeface.h"

using namespace editortest;

namespace
{
class SaveDialogTypingTest : public EditorFixture
{};

TEST_F (SaveDialogTypingTest, TypedTextGoesIntoTheNameFieldAndReturnSaves)
{
    ASSERT_TRUE (xdotoolAvailable()) << "xdotool is needed (scripts/install-packages.sh installs it)";

    auto& e = openEditor();
    e.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    e.setVisible (true);
    e.toFront (true);
    runFor (200);

    processor->presets.applyFactoryPreset (2); // "Noisy Room" is proposed
    auto* dialog = showSavePresetDialog (processor->presets, &e.getContent().header.presetBox, {});
    juce::Component::SafePointer<juce::AlertWindow> safe (dialog);
    auto* field = dialog->getTextEditor ("name");

    // Nothing in the test moves the focus: the dialog must have put it into the field.
    ASSERT_TRUE (runUntil ([field] { return field->hasKeyboardFocus (false); }, 3000))
        << "the name field does not have the keyboard focus";
    ASSERT_TRUE (runUntil ([dialog] { return dialog->getPeer() != nullptr; }, 3000));

    // Other suites open windows on the same display at the same time: the keys are sent to the
    // dialog's window itself rather than to whichever window the X server focuses.
    const auto windowId = juce::String ((juce::pointer_sized_int) dialog->getPeer()->getNativeHandle());
    ASSERT_TRUE (xdotool ({ "type", "--window", windowId, "--delay", "30", "Take two" }));
    ASSERT_TRUE (runUntil ([field] { return field->getText() == "Take two"; }, 10000)) << field->getText();

    ASSERT_TRUE (xdotool ({ "key", "--window", windowId, "Return" }));
    ASSERT_TRUE (runUntil ([&safe] { return safe == nullptr; }, 10000));
    settle(); // the save runs once the dialog is gone

    EXPECT_TRUE (presetsFolder().getChildFile ("Take two.voqp").existsAsFile());
    EXPECT_EQ (processor->presets.currentName(), "Take two");
}

TEST_F (SaveDialogTypingTest, AnExistingNameIsReplacedOnlyAfterTheQuestionIsAnswered)
{
    ASSERT_TRUE (xdotoolAvailable()) << "xdotool is needed (scripts/install-packages.sh installs it)";

    auto& e = openEditor();
    e.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    e.setVisible (true);
    e.toFront (true);
    runFor (200);

    const auto existing = writePresetFile ("Take two");
    const auto before = existing.loadFileAsString();
    processor->presets.applyFactoryPreset (2);

    for (const auto* answer : { "CANCEL", "REPLACE" })
    {
        auto* dialog = showSavePresetDialog (processor->presets, &e.getContent().header.presetBox, {});
        auto* field = dialog->getTextEditor ("name");
        ASSERT_TRUE (runUntil ([field] { return field->hasKeyboardFocus (false); }, 3000));
        const auto dialogWindow = windowIdOf (*dialog);
        ASSERT_TRUE (dialogWindow.isNotEmpty());

        ASSERT_TRUE (xdotool ({ "type", "--window", dialogWindow, "--delay", "30", "Take two" }));
        ASSERT_TRUE (runUntil ([field] { return field->getText() == "Take two"; }, 10000)) << field->getText();
        ASSERT_TRUE (xdotool ({ "key", "--window", dialogWindow, "Return" }));

        juce::Component::SafePointer<juce::AlertWindow> question;
        ASSERT_TRUE (runUntil ([&question] {
            question = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
            return question != nullptr && question->getTitle() == "Replace preset";
        },
                               10000))
            << "no question before replacing the file";

        EXPECT_EQ (existing.loadFileAsString(), before);

        // The button is clicked from here: in the Debug build, X input to a dialog opened right after
        // another one closed is not always delivered under Xvfb.
        ASSERT_TRUE (runUntil ([&question] { return question == nullptr || question->isShowing(); }, 5000));
        ASSERT_NE (question, nullptr);
        auto* button = question->getButton (juce::String (answer) == "CANCEL" ? 1 : 0);
        ASSERT_EQ (button->getButtonText(), answer);
        button->triggerClick();
        ASSERT_TRUE (runUntil ([&question] { return question == nullptr; }, 10000)) << "the question stayed open after " << answer;
        settle(); // the save runs once the question is gone

        if (juce::String (answer) == "CANCEL")
        {
            EXPECT_EQ (existing.loadFileAsString(), before);
            EXPECT_EQ (processor->presets.currentName(), "Noisy Room");
        }
        else
        {
            EXPECT_TRUE (existing.loadFileAsString().contains ("<P id=\"reduction\" v=\"26.0\"/>"));
            EXPECT_EQ (processor->presets.currentName(), "Take two");
        }
    }
}

TEST_F (SaveDialogTypingTest, DialogTextIsDrawnInTheKitTypefaceWhileAnEditorIsOpen)
{
    const auto typefaceOf = [] (const juce::Font& f) { return f.getTypefacePtr()->getName(); };
    const auto plain = [] { return juce::Font (juce::FontOptions (15.0f)); };

    {
        juce::SharedResourcePointer<voq::DefaultTypeface> kit;
        auto& lf = juce::LookAndFeel::getDefaultLookAndFeel();
        EXPECT_EQ (typefaceOf (plain()), "Poppins");
        EXPECT_EQ (typefaceOf (lf.getAlertWindowTitleFont()), "Poppins");
        EXPECT_EQ (typefaceOf (lf.getAlertWindowMessageFont()), "Poppins");
        EXPECT_TRUE (lf.getAlertWindowTitleFont().getTypefacePtr()->getStyle().containsIgnoreCase ("bold"));
    }

    // Without an editor the framework's own choice is back.
    EXPECT_NE (typefaceOf (plain()), "Poppins");

    auto& e = openEditor();
    auto* dialog = showSavePresetDialog (processor->presets, &e.getContent().header.presetBox, {});
    EXPECT_EQ (typefaceOf (dialog->getTextEditor ("name")->getFont()), "Poppins");
    dialog->exitModalState (0);
    runFor (50);
}
} // namespace
