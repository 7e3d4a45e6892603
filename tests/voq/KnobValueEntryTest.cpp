// The knob's daily gestures: a typed value (Return on the knob or a click with Ctrl opens the
// field), Shift for a fine drag, Alt and double-click back to the default.
#include "KitTestSupport.h"
#include "voq/Knob.h"

#include <cmath>

using kittest::KitFixture;

namespace
{
// The knob is built with the fixture object, so it exists before SetUp runs. The processor is
// declared first because the knob is constructed from its state and must be destroyed before it.
class KnobValueEntryTest : public KitFixture
{
protected:
    kittest::TestProcessor processor;
    voq::Knob knob { processor.state, "depth", "DEPTH", 118, [] (float v) { return juce::String (v, 1) + " dB"; } };

    void SetUp() override
    {
        KitFixture::SetUp();
        knob.setBounds (0, 0, knob.getWidth(), knob.getHeight());
        // The knob is given the size it already has, and JUCE calls resized() only when the size
        // changes, so the layout is run by hand.
        knob.resized();
    }

    // Reads in dB, while setValueNotifyingHost takes 0 to 1. The range is 0 to 40 dB, so 0.25 is
    // 10 dB and 0.75 is 30 dB.
    float depth() { return processor.raw ("depth"); }

    // Builds an event by hand, so no window or real pointer is needed. The press position is
    // passed separately because a drag is measured from it.
    static juce::MouseEvent event (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods,
                                   juce::Point<float> downAt, int clicks = 1)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY, &c, &c, now, downAt, now, clicks, false);
    }

    /** Drags the dial straight up by the given steps of pixels, Shift held on the steps marked so. */
    void dragUp (const std::vector<std::pair<float, bool>>& steps)
    {
        const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        const juce::Point<float> start (59.0f, 59.0f);
        auto& dial = knob.slider;
        dial.mouseDown (event (dial, start, left, start));
        auto at = start;

        for (const auto& [pixels, shift] : steps)
        {
            // Steps add up, and y shrinks upwards: two steps of 30 end 60 pixels above the press.
            // The modifiers are chosen anew for each step, so Shift can change in mid-drag.
            at.y -= pixels;
            const auto mods = shift ? left.withFlags (juce::ModifierKeys::shiftModifier) : left;
            dial.mouseDrag (event (dial, at, mods, start));
        }

        dial.mouseUp (event (dial, at, {}, start));
    }
};
} // namespace

TEST_F (KnobValueEntryTest, FirstNumberInTheTextIsTheValue)
{
    // The real minus sign U+2212 counts as a sign like the hyphen. Its literal is split because a
    // hex escape takes in following hex digits, and the 1 of 18.0 would join it.
    const std::pair<const char*, double> cases[] = {
        { "12.5", 12.5 },
        { "  7 dB", 7.0 },
        { "-3", -3.0 },
        { "\xe2\x88\x92"
          "18.0 dB",
          -18.0 },
        { "KEEP 80 %", 80.0 },
        { ".5", 0.5 },
        { "gain -6", -6.0 },
    };

    for (const auto& [text, expected] : cases)
        EXPECT_DOUBLE_EQ (voq::Knob::firstNumberIn (juce::CharPointer_UTF8 (text)), expected) << text;

    // NaN means "no number", since 0 is a valid value. A lone sign or point has no digit and so
    // gives NaN too.
    for (const auto* text : { "", "OFF", "dB", "-", "." })
        EXPECT_TRUE (std::isnan (voq::Knob::firstNumberIn (text))) << text;
}

TEST_F (KnobValueEntryTest, ReturnOpensTheFieldWithTheReadoutAndReturnSetsTheTypedValue)
{
    ASSERT_TRUE (knob.slider.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    // The pointer is fetched once and used through the loop below, so reopening must show the same
    // editor and not build another.
    auto* field = knob.getValueEditor();
    ASSERT_NE (field, nullptr);
    EXPECT_TRUE (field->isVisible());
    EXPECT_EQ (field->getText(), "18.0 dB");

    // Each typed value is one gesture, snapped and limited to the range.
    const std::pair<const char*, float> cases[] = { { "12.5", 12.5f }, { "7.04 dB", 7.0f }, { "99", 40.0f }, { "-3", 0.0f } };

    for (const auto& [text, expected] : cases)
    {
        // Return hides the field after a successful entry, so each case has to open it again.
        knob.showValueEditor();
        field->setText (text);
        field->onReturnKey();
        EXPECT_FALSE (field->isVisible()) << text;
        EXPECT_NEAR (depth(), expected, 1.0e-4f) << text;
    }
}

TEST_F (KnobValueEntryTest, TextWithoutANumberKeepsTheFieldOpenAndEscapeKeepsTheValue)
{
    knob.showValueEditor();
    auto* field = knob.getValueEditor();
    field->setText ("loud");
    // "loud" gives no number, so Return neither closes the field nor touches the value. The next
    // entry is typed into the field while it is still open.
    field->onReturnKey();
    EXPECT_TRUE (field->isVisible());
    EXPECT_FLOAT_EQ (depth(), 18.0f);

    field->setText ("30");
    field->onEscapeKey();
    EXPECT_FALSE (field->isVisible());
    EXPECT_FLOAT_EQ (depth(), 18.0f);

    // Leaving the field sets a number, and drops text without one.
    knob.showValueEditor();
    field->setText ("25");
    field->onFocusLost();
    EXPECT_FLOAT_EQ (depth(), 25.0f);
    knob.showValueEditor();
    field->setText ("loud");
    // The same text that keeps the field open on Return must not do so here: the field closes and
    // 25 stays.
    field->onFocusLost();
    EXPECT_FALSE (field->isVisible());
    EXPECT_FLOAT_EQ (depth(), 25.0f);
}

TEST_F (KnobValueEntryTest, TheOwnersTextToValueReadsTheText)
{
    // "top" holds no digits, so the knob's own number search would give NaN. Reaching 40 shows
    // that the owner's function was asked instead.
    knob.textToValue = [] (const juce::String& text) { return text == "top" ? 40.0 : std::nan (""); };
    knob.showValueEditor();
    knob.getValueEditor()->setText ("top");
    knob.getValueEditor()->onReturnKey();
    EXPECT_FLOAT_EQ (depth(), 40.0f);
}

TEST_F (KnobValueEntryTest, CtrlClickOpensTheFieldAndAltClickReturnsTheDefault)
{
    // Starts at 30 dB, away from the default of 18, so that a return to the default can be told
    // from no change.
    processor.state.getParameter ("depth")->setValueNotifyingHost (0.75f);
    const juce::Point<float> at (59.0f, 59.0f);
    auto& dial = knob.slider;

    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    dial.mouseDown (event (dial, at, ctrl, at));
    // As an ordinary drag, 50 pixels would add about 8.3 dB (50 / 240 x 40). The value must stay
    // at 30, because the press with Ctrl claims the whole gesture.
    dial.mouseDrag (event (dial, at - juce::Point<float> (0.0f, 50.0f), ctrl, at));
    dial.mouseUp (event (dial, at - juce::Point<float> (0.0f, 50.0f), {}, at));
    ASSERT_NE (knob.getValueEditor(), nullptr);
    EXPECT_TRUE (knob.getValueEditor()->isVisible());
    EXPECT_FLOAT_EQ (depth(), 30.0f); // the click did not drag
    // Closes the field so that the last check of this test speaks for the Alt click alone.
    knob.getValueEditor()->onEscapeKey();

    const auto alt = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
    dial.mouseDown (event (dial, at, alt, at));
    dial.mouseUp (event (dial, at, {}, at));
    EXPECT_FLOAT_EQ (depth(), 18.0f);
    EXPECT_FALSE (knob.getValueEditor()->isVisible());
}

TEST_F (KnobValueEntryTest, ShiftDragMovesATenthAsFarWithoutAJump)
{
    // 240 pixels are the whole 40 dB travel: 60 pixels move 10 dB, with Shift 1 dB.
    processor.state.getParameter ("depth")->setValueNotifyingHost (0.25f);
    dragUp ({ { 30.0f, false }, { 30.0f, false } });
    EXPECT_NEAR (depth(), 20.0f, 0.11f);

    processor.state.getParameter ("depth")->setValueNotifyingHost (0.25f);
    // From 10 dB, 60 pixels with Shift add 10 / 10 = 1 dB, which gives 11.
    dragUp ({ { 30.0f, true }, { 30.0f, true } });
    EXPECT_NEAR (depth(), 11.0f, 0.11f);

    // Shift pressed halfway: the first half moves at full speed, the second at a tenth.
    processor.state.getParameter ("depth")->setValueNotifyingHost (0.25f);
    // 10 + 5 for the first 30 pixels, then 0.5 for the second 30, makes 15.5.
    dragUp ({ { 30.0f, false }, { 30.0f, true } });
    EXPECT_NEAR (depth(), 15.5f, 0.11f);

    // And let go halfway: no jump back to where the pointer is.
    processor.state.getParameter ("depth")->setValueNotifyingHost (0.25f);
    // 10 + 0.5 + 5 is again 15.5. A value worked out from the whole distance to the press point
    // would leap to 20 once Shift is released.
    dragUp ({ { 30.0f, true }, { 30.0f, false } });
    EXPECT_NEAR (depth(), 15.5f, 0.11f);
}
