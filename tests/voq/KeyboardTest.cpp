// The kit from the keyboard: Space and Return on buttons and switches, the knob's stepping keys,
// the focus ring (keyboard focus only) and what assistive technology is told.
#include "KitTestSupport.h"

#include "voq/Knob.h"
#include "voq/Switches.h"

namespace
{
// GoogleTest builds a new fixture for each test, so the parameters start from their defaults every
// time: depth 18, sw off, auto on, mode 0. The expected values in the tables below count on that.
// The base class restores theme and accents afterwards, so a test may change both.
class KeyboardTest : public kittest::KitFixture
{
protected:
    kittest::TestProcessor processor;
};

/** A desktop window holding the widgets, so that they can take the keyboard focus. */
struct Window final : public juce::Component
{
    // Stacks the children from the top with 4 px between them, so each needs its height before it
    // is passed in. Heights 22 and 34 put the second child at y 26 and a third at 64. The window
    // only refers to the children and does not own them.
    explicit Window (std::initializer_list<juce::Component*> children)
    {
        int y = 0;

        for (auto* c : children)
        {
            addAndMakeVisible (c);
            c->setTopLeftPosition (0, y);
            y += c->getHeight() + 4;
        }

        // The window takes focus itself so that a test can move the focus off a widget without
        // giving it to another one.
        setWantsKeyboardFocus (true);
        setBounds (0, 0, 300, juce::jmax (y, 10));
        // A component can hold the keyboard focus only while it is showing, which takes a native
        // window and visibility, hence both calls.
        addToDesktop (0);
        setVisible (true);
    }

    ~Window() override { removeFromDesktop(); }
};

struct GestureCounter final : public juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begins; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ends; }
    int begins = 0, ends = 0;
};

const juce::KeyPress space (juce::KeyPress::spaceKey), enter (juce::KeyPress::returnKey);

// Gives a role as text, so that a failed comparison prints a readable name. Roles not listed here
// all become "other" and can't be told apart.
juce::String roleName (juce::AccessibilityRole role)
{
    switch (role)
    {
        case juce::AccessibilityRole::button:
            return "button";
        case juce::AccessibilityRole::toggleButton:
            return "toggleButton";
        case juce::AccessibilityRole::slider:
            return "slider";
        case juce::AccessibilityRole::comboBox:
            return "comboBox";
        default:
            return "other";
    }
}
} // namespace

TEST_F (KeyboardTest, SpaceAndReturnPressButtonsAndSwitchesAndOtherKeysPassThrough)
{
    voq::Toggle toggle (processor.state, "sw", "KEEP");
    voq::Segmented autoSwitch (processor.state, "auto", { "AUTO" });
    voq::Segmented selector (processor.state, "mode", { "A", "B", "C" }, false);
    voq::IconButton icon (2);
    voq::ThemeToggle theme;
    int clicks = 0;
    icon.onClick = [&clicks] { ++clicks; };
    // A known start for the theme case: from light, Space gives dark and Return gives light again.
    voq::setLightTheme (true);

    struct Case
    {
        juce::Component& widget;
        std::function<juce::String()> state;
        const char* afterSpace;
        const char* afterReturn;
    };

    // The two keys are pressed in turn on the same widget, so afterReturn builds on afterSpace. sw
    // starts off and goes 0, 1, 0; auto starts on and goes 1, 0, 1; the three-way selector steps
    // on from 0 to 1 to 2.
    const Case cases[] = {
        { toggle, [&] { return juce::String (processor.raw ("sw")); }, "1", "0" },
        { autoSwitch, [&] { return juce::String (processor.raw ("auto")); }, "0", "1" },
        { selector, [&] { return juce::String (processor.raw ("mode")); }, "1", "2" },
        { icon, [&] { return juce::String (clicks); }, "1", "2" },
        { theme, [&] { return juce::String (voq::isLightTheme() ? "light" : "dark"); }, "dark", "light" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.widget.getTitle());
        const auto before = c.state();

        // A key that is not handled must return false, so that JUCE offers it to the parent
        // components. Space with Ctrl counts as such a key, and neither may change the state.
        EXPECT_FALSE (c.widget.keyPressed (juce::KeyPress ('a')));
        EXPECT_FALSE (c.widget.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey, juce::ModifierKeys::ctrlModifier, 0)));
        EXPECT_EQ (c.state(), before);

        EXPECT_TRUE (c.widget.keyPressed (space));
        EXPECT_EQ (c.state(), c.afterSpace);
        EXPECT_TRUE (c.widget.keyPressed (enter));
        EXPECT_EQ (c.state(), c.afterReturn);
    }
}

TEST_F (KeyboardTest, KnobKeysStepByAHundredthOrATenthOfTheTravelAndGoToTheEnds)
{
    // The travel is 40, so an arrow key moves 0.4 (18 to 18.4) and a page key moves 4 (18 to 22).
    // The last two rows check the limits: up at 40 stays at 40, and page down from 2 stops at 0
    // instead of -2.
    struct Case
    {
        int key;
        double from, expected;
    };

    // "depth": 0 to 40 in steps of 0.1.
    const Case cases[] = {
        { juce::KeyPress::upKey, 18.0, 18.4 },
        { juce::KeyPress::rightKey, 18.0, 18.4 },
        { juce::KeyPress::downKey, 18.0, 17.6 },
        { juce::KeyPress::leftKey, 18.0, 17.6 },
        { juce::KeyPress::pageUpKey, 18.0, 22.0 },
        { juce::KeyPress::pageDownKey, 18.0, 14.0 },
        { juce::KeyPress::homeKey, 18.0, 0.0 },
        { juce::KeyPress::endKey, 18.0, 40.0 },
        { juce::KeyPress::upKey, 40.0, 40.0 },
        { juce::KeyPress::pageDownKey, 2.0, 0.0 },
    };

    voq::Knob knob (processor.state, "depth", "DEPTH", 118, {});
    GestureCounter gestures;
    processor.addListener (&gestures);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::KeyPress (c.key).getTextDescription() + " from " + juce::String (c.from));
        knob.slider.setValue (c.from, juce::sendNotificationSync);
        const auto begins = gestures.begins;

        // The key counts as handled and makes one gesture even where the value cannot move, as
        // with up at 40.
        EXPECT_TRUE (knob.slider.keyPressed (juce::KeyPress (c.key)));
        EXPECT_NEAR (processor.raw ("depth"), c.expected, 1.0e-4);
        EXPECT_EQ (gestures.begins, begins + 1) << "each key is one gesture for the host";
        EXPECT_EQ (gestures.ends, gestures.begins);
    }

    EXPECT_FALSE (knob.slider.keyPressed (juce::KeyPress ('x')));
    EXPECT_FALSE (knob.slider.keyPressed (juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::altModifier, 0)));
    // The processor is a fixture member and outlives the local counter, so the counter has to be
    // unregistered before it goes out of scope.
    processor.removeListener (&gestures);
}

TEST_F (KeyboardTest, AStepSmallerThanTheParameterIntervalStillMovesOneInterval)
{
    // "mode" has three whole steps: a hundredth of its travel would snap back to where it was.
    voq::Knob knob (processor.state, "mode", "MODE", 118, {});
    // Starts in the middle to leave room both ways. The travel is 2, so a hundredth is 0.02 and
    // 1.02 would snap to 1; with whole steps the keys go 1, 2, 1, 0.
    knob.slider.setValue (1.0, juce::sendNotificationSync);

    EXPECT_TRUE (knob.slider.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_EQ (processor.raw ("mode"), 2.0f);
    EXPECT_TRUE (knob.slider.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_TRUE (knob.slider.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_EQ (processor.raw ("mode"), 0.0f);
}

TEST_F (KeyboardTest, TheRingShowsForKeyboardFocusOnlyAndIsDrawnInTheSecondAccent)
{
    useTestAccents();
    // Must follow useTestAccents, which sets both accents to red. With the second one green, a
    // ring drawn in the first accent would not be counted.
    voq::accents().accent2 = juce::Colour (0xff00ff00);
    voq::Toggle toggle (processor.state, "sw", "KEEP");
    toggle.setSize (190, 22);
    voq::IconButton icon (0);
    icon.setSize (34, 34);
    voq::Knob knob (processor.state, "depth", "DEPTH", 118, {});
    Window window { &toggle, &icon, &knob };

    // Counts strongly green pixels. The limit on red keeps white out.
    const auto green = [] (juce::Component& c) {
        const auto image = kittest::render (c);
        int count = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getGreen() > 200 && image.getPixelAt (x, y).getRed() < 60)
                    ++count;

        return count;
    };

    struct Case
    {
        juce::Component& focused; // what takes the focus
        juce::Component& painted; // what draws the ring
        std::function<bool()> shown;
    };

    const Case cases[] = {
        { toggle, toggle, [&] { return toggle.showsFocusRing(); } },
        { icon, icon, [&] { return icon.showsFocusRing(); } },
        { knob.slider, knob, [&] { return knob.slider.showsFocusRing(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.painted.getTitle());
        // A baseline, because a widget may already show the second accent without a ring.
        const auto unfocused = green (c.painted);
        EXPECT_FALSE (c.shown());

        // Focus from the keyboard: Tab lands on it.
        c.focused.focusGained (juce::Component::focusChangedByTabKey);
        // This call reports the focus as gained directly, which leaves the ring as it was, so the
        // Tab cause has to be given by hand first.
        c.focused.grabKeyboardFocus();
        ASSERT_TRUE (c.focused.hasKeyboardFocus (false));
        EXPECT_TRUE (c.shown());
        EXPECT_GT (green (c.painted), unfocused + 40) << "the ring is drawn";

        // A click on it hides the ring but keeps the focus there.
        c.focused.mouseDown (kittest::mouseAt (c.focused, 2.0f, 2.0f));
        c.focused.mouseUp (kittest::mouseAt (c.focused, -5.0f, -5.0f)); // outside: no press, the knob's drag ends
        EXPECT_TRUE (c.focused.hasKeyboardFocus (false));
        EXPECT_FALSE (c.shown());
        EXPECT_EQ (green (c.painted), unfocused);

        // Focus a click gave shows no ring either.
        c.focused.focusGained (juce::Component::focusChangedByMouseClick);
        EXPECT_FALSE (c.shown());

        // Window focus handed back keeps what was shown: from the keyboard again.
        c.focused.focusGained (juce::Component::focusChangedByTabKey);
        c.focused.focusGained (juce::Component::focusChangedDirectly);
        EXPECT_TRUE (c.shown());

        window.grabKeyboardFocus();
        EXPECT_FALSE (c.shown()) << "no ring without the focus";
    }
}

TEST_F (KeyboardTest, WidgetsTellAssistiveTechnologyTheirRoleTitleAndState)
{
    voq::Toggle toggle (processor.state, "sw", "KEEP BREATHS");
    voq::Segmented autoSwitch (processor.state, "auto", { "AUTO" });
    voq::IconButton icon (2);
    icon.setTitle ("Options");
    voq::ThemeToggle theme;
    theme.setTitle ("Dark theme");
    int clicks = 0;
    icon.onClick = [&clicks] { ++clicks; };
    voq::setLightTheme (true);

    struct Case
    {
        juce::Component& widget;
        const char* role;
        const char* title;
        std::function<bool()> expectedChecked; // empty: not checkable
    };

    const Case cases[] = {
        { toggle, "toggleButton", "KEEP BREATHS", [&] { return processor.raw ("sw") > 0.5f; } },
        { autoSwitch, "toggleButton", "AUTO", [&] { return processor.raw ("auto") > 0.5f; } },
        { icon, "button", "Options", {} },
        { theme, "toggleButton", "Dark theme", [] { return ! voq::isLightTheme(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        const auto handler = c.widget.createAccessibilityHandler();
        ASSERT_NE (handler, nullptr);
        EXPECT_EQ (roleName (handler->getRole()), c.role);
        EXPECT_EQ (handler->getTitle(), c.title);
        EXPECT_EQ (handler->getCurrentState().isCheckable(), (bool) c.expectedChecked);

        const auto checkedBefore = handler->getCurrentState().isChecked();

        if (c.expectedChecked)
        {
            EXPECT_EQ (checkedBefore, c.expectedChecked());
        }

        // Pressing through assistive technology does what a click does.
        ASSERT_TRUE (handler->getActions().invoke (juce::AccessibilityActionType::press));

        if (c.expectedChecked)
        {
            // The first check shows that the press flipped the state, the second that the handler
            // reports the real one: sw goes from unchecked to checked, auto the other way.
            EXPECT_NE (handler->getCurrentState().isChecked(), checkedBefore);
            EXPECT_EQ (handler->getCurrentState().isChecked(), c.expectedChecked());
        }
    }

    // The icon has no checked state, so the click count is the evidence that its press arrived.
    EXPECT_EQ (clicks, 1);
}

TEST_F (KeyboardTest, AKnobIsASliderNamedByItsCaptionWithTheReadoutAsItsValue)
{
    // The text function adds a minus sign and a unit, so the reported text can be told from the
    // bare 18. The range stays that of the parameter, 0 to 40.
    voq::Knob knob (processor.state, "depth", "DEPTH", 118,
                    [] (float v) { return "-" + juce::String (v, 1) + " dB"; });
    knob.slider.setValue (18.0, juce::sendNotificationSync);

    const auto handler = knob.slider.createAccessibilityHandler();
    ASSERT_NE (handler, nullptr);
    EXPECT_EQ (roleName (handler->getRole()), "slider");
    EXPECT_EQ (handler->getTitle(), "DEPTH");

    auto* value = handler->getValueInterface();
    ASSERT_NE (value, nullptr);
    EXPECT_EQ (value->getCurrentValueAsString(), knob.getReadoutText());
    EXPECT_EQ (value->getCurrentValueAsString(), "-18.0 dB");
    EXPECT_EQ (value->getRange().getMinimumValue(), 0.0);
    EXPECT_EQ (value->getRange().getMaximumValue(), 40.0);

    // Assistive technology sets the number, not the text: 25 reaches the parameter and the
    // read-out turns it into -25.0 dB.
    value->setValue (25.0);
    EXPECT_NEAR (processor.raw ("depth"), 25.0f, 1.0e-4);
    EXPECT_EQ (knob.getReadoutText(), "-25.0 dB");
}
