/*
 * Tests the clickable widgets by sending them mouse releases and rendering them to images. Those
 * bound to a parameter are checked from both sides: a click has to reach the processor's state,
 * and the state has to show in the widget. Drawing is judged by single pixels whose positions
 * follow from the widget's size, so a change of layout means working those coordinates out again.
 * The theme and the accents are shared global state, which the fixture sets before each test and
 * some tests then switch. Two helpers near the end pick the strongest ink from an area, so that
 * text colour can be tested despite antialiased edges.
 */
#include "KitTestSupport.h"
#include "voq/Switches.h"

using kittest::KitFixture;
using kittest::mouseAt;

namespace
{
class SwitchesTest : public KitFixture
{
protected:
    void SetUp() override
    {
        // The override replaces the base version, so that one has to be called explicitly. The
        // theme and accents come after it because the pixel checks expect the dark palette, with
        // red for whatever is selected.
        KitFixture::SetUp();
        voq::setLightTheme (false);
        useTestAccents();
    }

    kittest::TestProcessor processor;
};

// Blending and rounding can shift a channel slightly, so a distance of up to 3 still counts as
// equal.
bool sameColour (juce::Colour a, juce::Colour b)
{
    return kittest::channelDistance (a, b) <= 3;
}
} // namespace

TEST_F (SwitchesTest, ToggleFlipsOnReleaseInsideOnly)
{
    voq::Toggle toggle (processor.state, "sw", "KEEP BREATHS");
    toggle.setSize (190, 22);
    EXPECT_FALSE (toggle.isOn());

    // Only the release is sent, without a press before it, so the position of the release alone
    // decides whether the toggle flips.
    toggle.mouseUp (mouseAt (toggle, 10.0f, 10.0f));
    EXPECT_TRUE (toggle.isOn());
    EXPECT_EQ (processor.raw ("sw"), 1.0f);

    // Released after dragging off: right of, below, left of and above the bounds.
    for (const auto& p : { juce::Point<float> (190.0f, 10.0f), { 10.0f, 22.0f }, { -1.0f, 10.0f }, { 10.0f, -1.0f } })
    {
        toggle.mouseUp (mouseAt (toggle, p.x, p.y));
        EXPECT_TRUE (toggle.isOn()) << p.toString();
    }

    toggle.mouseUp (mouseAt (toggle, 189.0f, 21.0f));
    EXPECT_FALSE (toggle.isOn());
    EXPECT_EQ (processor.raw ("sw"), 0.0f);
}

TEST_F (SwitchesTest, ToggleMirrorsParameterChangesFromElsewhere)
{
    auto* parameter = processor.state.getParameter ("sw");
    // Set before the widget exists, so the toggle has to fetch the current value itself; no change
    // notification will arrive for it.
    parameter->setValueNotifyingHost (1.0f);
    voq::Toggle toggle (processor.state, "sw", "X");
    EXPECT_TRUE (toggle.isOn()); // initial update before the first paint
    // The message loop is not run before the check, so the widget has to take over the new value
    // within this call.
    parameter->setValueNotifyingHost (0.0f);
    EXPECT_FALSE (toggle.isOn());
}

TEST_F (SwitchesTest, TogglePaintsTrackAndThumbByState)
{
    const auto& p = voq::darkPalette();
    voq::Toggle toggle (processor.state, "sw", "KEEP BREATHS");
    toggle.setSize (190, 22); // track top 2, thumb 12 px at x 3 (off) or 19 (on)

    auto image = kittest::render (toggle);
    // Row 11 runs through the middle of the track. When off, the thumb covers x 3 to 15 with its
    // centre at 9, and x 26 shows bare track.
    EXPECT_TRUE (sameColour (image.getPixelAt (26, 11), p.trackOff));
    EXPECT_TRUE (sameColour (image.getPixelAt (9, 11), p.textDim));

    toggle.mouseUp (mouseAt (toggle, 5.0f, 5.0f));
    image = kittest::render (toggle);
    // With the thumb moved to x 19, both pixels left of it show the track in the accent colour.
    EXPECT_TRUE (kittest::isRed (image.getPixelAt (9, 11)));
    EXPECT_TRUE (kittest::isRed (image.getPixelAt (18, 11)));
    EXPECT_TRUE (sameColour (image.getPixelAt (20, 11), juce::Colours::white)); // thumb 19 to 31
    EXPECT_TRUE (sameColour (image.getPixelAt (25, 11), juce::Colours::white));
    EXPECT_TRUE (sameColour (image.getPixelAt (29, 11), juce::Colours::white));

    // The caption starts at x 43, in the text colour.
    bool captionInk = false;
    for (int x = 43; x < 60; ++x)
        for (int y = 0; y < 22; ++y)
            captionInk = captionInk || image.getPixelAt (x, y).getBrightness() > 0.5f;
    EXPECT_TRUE (captionInk);
    // Column 38 lies between the track and the caption, where the toggle must leave the background
    // of the render untouched.
    for (int y = 0; y < 22; ++y)
        EXPECT_EQ (image.getPixelAt (38, y), juce::Colours::black) << y;

    // The caption's ink starts at x 43 (plus the first letter's side bearing).
    int firstInk = -1;
    for (int x = 35; x < 60 && firstInk < 0; ++x)
        for (int y = 0; y < 22; ++y)
            if (image.getPixelAt (x, y).getBrightness() > 0.3f)
            {
                firstInk = x;
                break;
            }
    EXPECT_GE (firstInk, 43);
    EXPECT_LE (firstInk, 45);

    // Off, in the light theme: the track's 1 px outline (row 2) in border over trackOff.
    voq::setLightTheme (true);
    // The toggle is still on from the earlier click, so this release turns it off. The same widget
    // then has to paint in the light palette without being rebuilt.
    toggle.mouseUp (mouseAt (toggle, 5.0f, 5.0f));
    ASSERT_FALSE (toggle.isOn());
    image = kittest::render (toggle);
    EXPECT_LE (kittest::channelDistance (image.getPixelAt (17, 2), voq::lightPalette().border), 2);
    EXPECT_LE (kittest::channelDistance (image.getPixelAt (17, 10), voq::lightPalette().trackOff), 2);
}

TEST_F (SwitchesTest, WidgetsWithAnUnknownParameterIgnoreClicks)
{
    voq::Toggle toggle (processor.state, "missing", "X");
    voq::Segmented segmented (processor.state, "missing", { "A", "B" }, false);
    toggle.setSize (100, 22);
    segmented.setSize (100, 30);
    toggle.mouseUp (mouseAt (toggle, 5.0f, 5.0f));
    // x = 80 of 100 lies over the second segment, so with a working parameter this click would
    // select index 1.
    segmented.mouseUp (mouseAt (segmented, 80.0f, 5.0f));
    EXPECT_FALSE (toggle.isOn());
    EXPECT_EQ (segmented.getIndex(), 0);
}

TEST_F (SwitchesTest, SegmentedToggleModeFlipsOnEveryClickAndDrawsSelectedWhenOn)
{
    // With the last argument left out, the widget acts as an on/off switch with a single label,
    // where index 1 means on. It starts on, from the parameter's initial value.
    voq::Segmented autoSwitch (processor.state, "auto", { "AUTO" });
    autoSwitch.setSize (86, 44);
    EXPECT_EQ (autoSwitch.getIndex(), 1);
    EXPECT_TRUE (kittest::isRed (kittest::render (autoSwitch).getPixelAt (10, 10)));

    // Clicks near opposite corners both flip the switch, so the position inside the bounds does
    // not matter in this mode.
    autoSwitch.mouseUp (mouseAt (autoSwitch, 80.0f, 40.0f));
    EXPECT_EQ (processor.raw ("auto"), 0.0f);
    EXPECT_EQ (autoSwitch.getIndex(), 0);
    EXPECT_TRUE (sameColour (kittest::render (autoSwitch).getPixelAt (10, 10), voq::darkPalette().control));

    autoSwitch.mouseUp (mouseAt (autoSwitch, 1.0f, 1.0f));
    EXPECT_EQ (processor.raw ("auto"), 1.0f);

    // The width is 86, so x = 86 is the first position outside and the parameter keeps its value.
    autoSwitch.mouseUp (mouseAt (autoSwitch, 86.0f, 1.0f)); // outside
    EXPECT_EQ (processor.raw ("auto"), 1.0f);
}

TEST_F (SwitchesTest, SegmentedSelectorPicksTheSegmentUnderTheRelease)
{
    voq::Segmented selector (processor.state, "mode", { "A", "B", "C" }, false);
    selector.setSize (150, 30);

    struct Case
    {
        float x;
        int index;
    };
    // The whole width is divided evenly, 50 px per segment, so 148.5 / 50 = 2.97 picks 2 and 49 /
    // 50 = 0.98 picks 0. The padding at the ends counts too: x = 0 lies left of the first drawn
    // segment, which starts at 3.5. Each case differs from the index before it, so a click that
    // did nothing would be noticed.
    for (const auto& c : { Case { 148.5f, 2 }, Case { 0.0f, 0 }, Case { 75.0f, 1 }, Case { 149.0f, 2 }, Case { 49.0f, 0 } })
    {
        selector.mouseUp (mouseAt (selector, c.x, 10.0f));
        EXPECT_EQ (selector.getIndex(), c.index) << "x " << c.x;
        EXPECT_EQ (juce::roundToInt (processor.raw ("mode")), c.index) << "x " << c.x;
    }

    // Dividing by 50 would give index 3, which does not exist, so a release on this edge must be
    // rejected.
    selector.mouseUp (mouseAt (selector, 150.0f, 10.0f)); // outside: unchanged
    EXPECT_EQ (selector.getIndex(), 0);
}

TEST_F (SwitchesTest, SegmentedDrawsOnlyTheSelectedSegmentFilled)
{
    voq::Segmented selector (processor.state, "mode", { "A", "B", "C" }, false);
    selector.setSize (150, 30);
    // The width of one drawn segment: 150 less 3.5 px of padding at each end leaves 143, and two
    // gaps of 3 px take off 6, so each segment gets 137 / 3 = 45.67.
    const auto sw = (143.0f - 6.0f) / 3.0f;

    for (int selected = 0; selected < 3; ++selected)
    {
        // The clicks land at x 1, 51 and 101, each just inside its own 50 px click area.
        selector.mouseUp (mouseAt (selector, (float) selected * 50.0f + 1.0f, 10.0f));
        const auto image = kittest::render (selector);

        for (int i = 0; i < 3; ++i)
        {
            // Samples 6 px into each drawn segment, at x 9, 58 and 106 after truncation.
            const auto x = (int) (3.5f + (float) i * (sw + 3.0f) + 6.0f);
            EXPECT_EQ (kittest::isRed (image.getPixelAt (x, 9)), i == selected) << "selected " << selected << " segment " << i;
        }

        // Segment 1 starts 3 px after segment 0 ends, at x 52.2.
        EXPECT_EQ (kittest::isRed (image.getPixelAt (53, 15)), selected == 1) << "selected " << selected;
    }

    // Segment 2 (from x 100.8) selected: its glow (alpha 0x4c) reaches 2 px beyond it, into the gap.
    const auto& p = voq::darkPalette();
    // The last pass of the loop left segment 2 selected, which the glow check depends on.
    const auto image = kittest::render (selector);
    EXPECT_TRUE (sameColour (image.getPixelAt (99, 15), p.control.overlaidWith (juce::Colour (0x4cff0000))));
    EXPECT_TRUE (sameColour (image.getPixelAt (50, 15), p.control)); // gap between 0 and 1: no glow

    // The pill's 1 px outline on row 0.
    EXPECT_TRUE (sameColour (image.getPixelAt (75, 0), p.border));
}

TEST_F (SwitchesTest, IconButtonCallsBackOnReleaseInside)
{
    voq::IconButton button (1);
    button.setSize (34, 34);
    // The release is inside the button, but onClick is still empty; calling an empty std::function
    // would throw, so the button has to test it first.
    button.mouseUp (mouseAt (button, 5.0f, 5.0f)); // no callback set: ignored

    int clicks = 0;
    button.onClick = [&clicks] { ++clicks; };
    button.mouseUp (mouseAt (button, 5.0f, 5.0f));
    button.mouseUp (mouseAt (button, 34.0f, 5.0f));
    // One of three releases counts: the first came before the callback was set, and the last was
    // at x = 34, just outside.
    EXPECT_EQ (clicks, 1);
}

TEST_F (SwitchesTest, IconButtonIconsPointTheRightWay)
{
    const auto ink = [] (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getBrightness() > 0.4f; };

    voq::IconButton left (0), right (1), gear (2);
    for (auto* b : { &left, &right, &gear })
        b->setSize (34, 34);

    const auto l = kittest::render (left);
    // Pixels 14 and 19 mirror each other about the centre line at x = 17, so the left and right
    // icons must give opposite results at this pair.
    EXPECT_TRUE (ink (l, 14, 17));
    EXPECT_FALSE (ink (l, 19, 17));

    const auto r = kittest::render (right);
    EXPECT_TRUE (ink (r, 19, 17));
    EXPECT_FALSE (ink (r, 14, 17));

    const auto g = kittest::render (gear);
    EXPECT_FALSE (ink (g, 17, 17)); // the hole
    EXPECT_TRUE (ink (g, 17, 12));  // the body between hole and teeth
    EXPECT_TRUE (ink (g, 17, 9));   // tooth at twelve o'clock
    EXPECT_TRUE (sameColour (g.getPixelAt (17, 12), juce::Colour (0xffc9d1df)));
}

TEST_F (SwitchesTest, ThemeToggleFlipsStoresAndNotifies)
{
    voq::setLightTheme (true);
    voq::ThemeToggle toggle;
    toggle.setSize (62, 34);
    int changes = 0;
    // Filled inside the callback, so it records what the file held at that moment. Reading the
    // file only afterwards could not tell whether it was written before or after the notification.
    juce::String storedWhenNotified;
    toggle.onChange = [&changes, &storedWhenNotified] {
        ++changes;
        storedWhenNotified = voq::themeFile().loadFileAsString(); // flipped and stored before the callback
    };

    // Light: the thumb lies under the sun (right half).
    auto image = kittest::render (toggle);
    EXPECT_TRUE (kittest::isRed (image.getPixelAt (34, 17)));
    EXPECT_TRUE (sameColour (image.getPixelAt (7, 17), voq::lightPalette().control));

    // The point lies far outside the 62 by 34 bounds; unlike the other widgets, this one does not
    // check where the release happens.
    toggle.mouseUp (mouseAt (toggle, 500.0f, 500.0f)); // anywhere counts
    EXPECT_FALSE (voq::isLightTheme());
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (voq::themeFile().loadFileAsString(), "dark");
    EXPECT_EQ (storedWhenNotified, "dark");

    image = kittest::render (toggle);
    // Same two sample points as before the click with the results exchanged, which shows that the
    // thumb moved to the other half.
    EXPECT_TRUE (kittest::isRed (image.getPixelAt (7, 17)));
    EXPECT_TRUE (sameColour (image.getPixelAt (34, 17), voq::darkPalette().control));
}

TEST_F (SwitchesTest, ClickableWidgetsShowTheHandCursorAndTakeTheKeyboardFocus)
{
    voq::Toggle toggle (processor.state, "sw", "X");
    voq::Segmented segmented (processor.state, "auto", { "AUTO" });
    voq::IconButton icon (2);
    voq::ThemeToggle theme;

    // The casts give the list one element type; with four different pointer types the loop could
    // not deduce it.
    for (juce::Component* c : { (juce::Component*) &toggle, (juce::Component*) &segmented, (juce::Component*) &icon, (juce::Component*) &theme })
    {
        EXPECT_EQ (c->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
        EXPECT_TRUE (c->getWantsKeyboardFocus());
    }
}

namespace
{
// The colour of the most opaque pixel in an area of a component painted on a transparent image.
juce::Colour inkIn (juce::Component& c, juce::Rectangle<int> area)
{
    // On a transparent image a pixel's alpha shows how fully the ink covers it. The inner scope
    // ends the Graphics object before the pixels are read.
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    {
        juce::Graphics g (image);
        c.paintEntireComponent (g, false);
    }

    // Starts fully transparent and is replaced only by a pixel with more alpha, so the first of
    // several equals wins. An area without ink yields opaque black, which does not match the text
    // colour.
    juce::Colour best;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > best.getAlpha())
                best = image.getPixelAt (x, y);

    return best.withAlpha ((juce::uint8) 255);
}

// The pixel in an area farthest from a background colour: fully covered text or icon ink.
juce::Colour farthestFrom (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
{
    // Starts at distance zero, so an area holding nothing but background returns the background
    // itself and the caller's comparison with the text colour fails.
    juce::Colour best = background;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (kittest::channelDistance (image.getPixelAt (x, y), background) > kittest::channelDistance (best, background))
                best = image.getPixelAt (x, y);

    return best;
}
} // namespace

TEST_F (SwitchesTest, CaptionsAreInTheTextColour)
{
    voq::Toggle toggle (processor.state, "sw", "KEEP BREATHS");
    toggle.setSize (190, 22);
    // The area begins at x 43 to leave out the track and thumb, whose opaque pixels would
    // otherwise be picked before the caption.
    EXPECT_TRUE (sameColour (inkIn (toggle, { 43, 0, 147, 22 }), voq::darkPalette().text));
}

TEST_F (SwitchesTest, SegmentTextIsWhiteWhenSelectedElseMuted)
{
    const auto& p = voq::darkPalette();
    // The same letter in each segment keeps the shapes equal, so the segments differ only in
    // colour.
    voq::Segmented selector (processor.state, "mode", { "M", "M", "M" }, false);
    selector.setSize (150, 30); // segments 45.7 wide from x 3.5, 52.2 and 100.8
    ASSERT_EQ (selector.getIndex(), 0);
    const auto image = kittest::render (selector);

    const auto selected = farthestFrom (image, { 8, 6, 36, 18 }, juce::Colour (0xffff0000));
    EXPECT_TRUE (sameColour (selected, juce::Colours::white)) << selected.toString();

    // Each sampled area is 36 px wide and stays inside its segment: 56 to 92 within 52.2 to 97.8,
    // and 105 to 141 within 100.8 to 146.5.
    for (const int x : { 56, 105 })
    {
        const auto unselected = farthestFrom (image, { x, 6, 36, 18 }, p.control);
        EXPECT_TRUE (sameColour (unselected, p.textMuted)) << "x " << x << " " << unselected.toString();
    }
}

TEST_F (SwitchesTest, ThemeToggleMoonAndSunColoursFollowTheTheme)
{
    voq::ThemeToggle toggle;
    toggle.setSize (62, 34); // moon centred at (17.25, 17), sun at (44.75, 17)

    struct Case
    {
        bool light;
        juce::Colour moon, sun;
    };
    for (const auto& c : { Case { true, juce::Colour (0xff8a93a6), juce::Colours::white },
                           Case { false, juce::Colours::white, juce::Colour (0xff6b7487) } })
    {
        // The flag is changed directly instead of by a click, so the same widget has to pick up
        // the theme when it paints.
        voq::setLightTheme (c.light);
        const auto image = kittest::render (toggle);
        EXPECT_TRUE (sameColour (image.getPixelAt (14, 19), c.moon)) << "light " << c.light; // inside the crescent
        EXPECT_TRUE (sameColour (image.getPixelAt (44, 16), c.sun)) << "light " << c.light;  // the sun's disc
        EXPECT_TRUE (sameColour (image.getPixelAt (44, 10), c.sun)) << "light " << c.light;  // the upward ray

        // The cut-out of the crescent shows what lies under the moon: the thumb (dark) or the control (light).
        const auto cutOut = image.getPixelAt (20, 14);
        EXPECT_TRUE (c.light ? sameColour (cutOut, voq::lightPalette().control) : kittest::isRed (cutOut)) << "light " << c.light;
    }
}
