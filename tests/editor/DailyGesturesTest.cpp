// What the window gives for everyday use: the compare switch, Ctrl+Z and Ctrl+Shift+Z, a one-line
// tip on every control and typed values read as the read-outs show them.
#include "EditorTestSupport.h"
#include "editor/OptionsMenu.h"

using namespace editortest;

namespace
{
// Adds nothing to EditorFixture but a suite name. Each test gets a fresh processor and no editor,
// so openEditor() has to run before content(), which dereferences the editor.
class DailyGesturesTest : public EditorFixture
{};

// Reads the value in the parameter's own unit, such as 24.0 for 24 dB, not the normalised 0 to 1.
// The id must exist, because JUCE returns null for an unknown one and the load would dereference
// it.
float rawValue (VelnProcessor& p, const char* id)
{
    return p.parameters.getRawParameterValue (id)->load();
}
} // namespace

TEST_F (DailyGesturesTest, CompareSwitchBypassesUntilTheWindowCloses)
{
    openEditor();
    auto& toggle = content().compareToggle;
    EXPECT_FALSE (toggle.isOn());

    toggle.press();
    EXPECT_TRUE (processor->comparing.load());
    EXPECT_TRUE (toggle.isOn());
    toggle.press();
    EXPECT_FALSE (processor->comparing.load());

    // Left on, so that closing the window has something to clear. The flag lives in the processor,
    // which outlives the editor; the toggle reference dangles after closeEditor().
    toggle.press();
    closeEditor();
    EXPECT_FALSE (processor->comparing.load());
}

TEST_F (DailyGesturesTest, CtrlZUndoesAKnobGestureAndCtrlShiftZRedoesIt)
{
    auto& window = openEditor();
    auto& knob = content().smoothKnob;
    const auto before = rawValue (*processor, "smooth");

    knob.slider.stepBy (0.1);
    const auto after = rawValue (*processor, "smooth");
    // Undo and redo are told apart by these two values, so the step must really move the parameter
    // for the checks below to mean anything.
    ASSERT_NE (after, before);

    const juce::KeyPress ctrlZ ('z', juce::ModifierKeys::ctrlModifier, 0);
    const juce::KeyPress ctrlShiftZ ('Z', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0);

    // Keys the knob leaves reach the editor.
    EXPECT_FALSE (knob.slider.keyPressed (ctrlZ));
    ASSERT_TRUE (window.keyPressed (ctrlZ));
    EXPECT_FLOAT_EQ (rawValue (*processor, "smooth"), before);

    ASSERT_TRUE (window.keyPressed (ctrlShiftZ));
    EXPECT_FLOAT_EQ (rawValue (*processor, "smooth"), after);

    // The menu's entries say whether there is a step.
    const auto entries = entriesOf (buildOptionsMenu (*processor));
    // An id that the menu does not list counts as disabled, so the end iterator is never
    // dereferenced.
    const auto enabled = [&entries] (int id) {
        const auto found = std::find_if (entries.begin(), entries.end(), [id] (const MenuEntry& e) { return e.id == id; });
        return found != entries.end() && found->enabled;
    };
    // One undo followed by one redo leaves the single step on the undo side again, with nothing
    // left to redo.
    EXPECT_TRUE (enabled (OptionsMenuIds::undo));
    EXPECT_FALSE (enabled (OptionsMenuIds::redo));
    handleOptionsMenuResult (*processor, OptionsMenuIds::undo);
    EXPECT_FLOAT_EQ (rawValue (*processor, "smooth"), before);
}

TEST_F (DailyGesturesTest, EveryControlHasAOneLineTip)
{
    openEditor();
    auto& c = content();
    juce::SettableTooltipClient* controls[] = { &c.reductionKnob, &c.reductionKnob.slider, &c.thresholdKnob.slider,
                                                &c.sensitivityKnob.slider, &c.smoothKnob.slider, &c.breathKnob.slider,
                                                &c.keepBreathsToggle, &c.listenToggle, &c.humCutToggle, &c.compareToggle,
                                                &c.autoSwitch, &c.learnButton, &c.presetBox, &c.header.prevButton,
                                                &c.header.nextButton, &c.header.menuButton, &c.header.themeToggle,
                                                &c.qualitySwitch, &c.mutedBadge, &c.inputNotice.settingsButton };
    // Shown on one line: as tall as a tip of one word.
    auto& lf = c.getLookAndFeel();
    const juce::Rectangle<int> screen (0, 0, 1920, 1080);
    // The height grows when the text wraps, so equal heights mean one line. The fixed screen area
    // keeps the result independent of the real display.
    const auto oneLine = lf.getTooltipBounds ("Tip", {}, screen).getHeight();

    for (auto* control : controls)
    {
        const auto tip = control->getTooltip();
        EXPECT_TRUE (tip.isNotEmpty());
        EXPECT_FALSE (tip.containsAnyOf ("\r\n")) << tip;
        EXPECT_LE (tip.length(), 140) << tip;
        EXPECT_EQ (lf.getTooltipBounds (tip, {}, screen).getHeight(), oneLine) << tip;
    }

    // SMOOTH says what it does to the sound.
    EXPECT_TRUE (c.smoothKnob.slider.getTooltip().containsIgnoreCase ("watery"));
}

TEST_F (DailyGesturesTest, TypedValuesAreReadAsTheReadoutsShowThem)
{
    openEditor();
    auto& c = content();
    struct Case
    {
        voq::Knob* knob;
        const char* id;
        const char* typed;
        float expected;
    };
    // The minus sign is U+2212 in UTF-8. Its literal ends before the digits because a hex escape
    // would swallow the 2 and 4. Reduction drops that sign and stores 24, while threshold keeps
    // its own and stores -60.
    const Case cases[] = {
        { &c.reductionKnob, "reduction", "\xe2\x88\x92"
                                         "24.0 dB",
          24.0f },
        { &c.reductionKnob, "reduction", "12", 12.0f },
        { &c.thresholdKnob, "threshold", "-60 dB", -60.0f },
        { &c.thresholdKnob, "threshold", "off", -80.0f },
        { &c.sensitivityKnob, "sensitivity", "45 %", 45.0f },
        { &c.breathKnob, "breath", "KEEP 30 %", 30.0f },
    };

    for (const auto& test : cases)
    {
        test.knob->showValueEditor();
        auto* field = test.knob->getValueEditor();
        ASSERT_NE (field, nullptr);
        field->setText (juce::CharPointer_UTF8 (test.typed));
        // Calls the field's return-key handler directly, which commits the text to the parameter
        // without a real key event.
        field->onReturnKey();
        EXPECT_FLOAT_EQ (rawValue (*processor, test.id), test.expected) << test.typed;
    }
}
