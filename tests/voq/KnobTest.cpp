/*
 * Checks the knob at two levels. The drawing function is called straight into an image and pixels
 * are read back at positions worked out from angle and radius; whole knobs are tied to a test
 * processor and checked for size, value flow in both directions, text and repaints. The fixture
 * sets the dark theme and makes both accents pure red, so a lit tick or arc is a red pixel and
 * other colours can be compared with the dark palette. The geometry is repeated here in numbers,
 * so a change to the knob's proportions has to be made here as well.
 */
#include "KitTestSupport.h"
#include "voq/Knob.h"
#include "voq/LookAndFeel.h"
#include <cmath>

using kittest::KitFixture;

namespace
{
class KnobTest : public KitFixture
{
protected:
    void SetUp() override
    {
        // The base class saves theme and accents, so it has to run before they are changed here;
        // otherwise its TearDown would bring back the test values.
        KitFixture::SetUp();
        voq::setLightTheme (false);
        useTestAccents();
    }

    static juce::Image face (int size, float proportion, bool bipolar, bool hot = false, bool enabled = true,
                             bool opaque = true)
    {
        // The image starts fully transparent. With opaque set, black lies below the face and
        // colours can be read as they appear; without it, a pixel's alpha shows how strongly the
        // face was drawn.
        juce::Image image (juce::Image::ARGB, size, size, true);
        juce::Graphics g (image);

        if (opaque)
            g.fillAll (juce::Colours::black);

        voq::drawKnob (g, { 0.0f, 0.0f, (float) size, (float) size }, proportion, bipolar, hot, enabled);
        return image;
    }

    static juce::Colour at (const juce::Image& image, float angle, float radius)
    {
        // Angles are in radians, clockwise from twelve o'clock, hence sine for x and minus cosine
        // for y. In a 200 px image angle 0 at radius 91.18 gives pixel (100, 8).
        const auto c = (float) image.getWidth() * 0.5f;
        return image.getPixelAt ((int) std::floor (c + radius * std::sin (angle)), (int) std::floor (c - radius * std::cos (angle)));
    }

    // Lit ticks, sampled between the tick ring's inner and outer radius.
    static std::vector<int> litTicks (const juce::Image& image)
    {
        const auto s = (float) image.getWidth();
        // The outer radius leaves 3 px free: 97 at size 200 and 56 at 118.
        const auto R = s * 0.5f - 3.0f;
        // n counts the gaps, so there are 41 ticks above size 150 and 27 otherwise.
        const int n = s > 150.0f ? 40 : 26;
        std::vector<int> lit;

        // The ticks spread over 4.712389 radians (270 degrees) from -135 degrees, so tick 20 of 40
        // points straight up. isRed needs more than 150 red, which leaves out the faint glow
        // beside a lit tick.
        for (int i = 0; i <= n; ++i)
            if (kittest::isRed (at (image, (float) i / (float) n * 4.712389f - 2.3561945f, R * 0.94f)))
                lit.push_back (i);

        return lit;
    }

    static std::vector<int> range (int first, int last)
    {
        std::vector<int> v;
        for (int i = first; i <= last; ++i)
            v.push_back (i);
        return v;
    }

    static bool arcLitAt (const juce::Image& image, float angle)
    {
        // 0.78 R is the middle of the arc's track, 75.66 px from the centre at size 200.
        const auto R = (float) image.getWidth() * 0.5f - 3.0f;
        return kittest::isRed (at (image, angle, R * 0.78f));
    }
};
} // namespace

TEST_F (KnobTest, AtZeroOnlyTheFirstTickIsLitAndNoArcIsDrawn)
{
    for (const int size : { 200, 118 })
    {
        const auto image = face (size, 0.0f, false);
        EXPECT_EQ (litTicks (image), std::vector<int> { 0 }) << "size " << size;

        for (const float angle : { -1.5f, 0.0f, 1.5f })
            EXPECT_FALSE (arcLitAt (image, angle)) << "size " << size << " angle " << angle;

        // The end marker sits at -135 degrees on the arc: its white dot.
        const auto R = (float) size * 0.5f - 3.0f;
        EXPECT_GT (at (image, -2.3561945f, R * 0.78f).getBrightness(), 0.9f) << "size " << size;
    }
}

TEST_F (KnobTest, AtOneEveryTickIsLitAndTheArcCoversTheTrack)
{
    const std::pair<int, int> sizes[] { { 200, 40 }, { 118, 26 } };

    for (const auto& [size, n] : sizes)
    {
        const auto image = face (size, 1.0f, false);
        EXPECT_EQ (litTicks (image), range (0, n)) << "size " << size;

        // The last angle stops at 2.0 because the white end marker covers the arc at its end,
        // 2.356.
        for (const float angle : { -2.2f, -1.0f, 0.0f, 1.0f, 2.0f })
            EXPECT_TRUE (arcLitAt (image, angle)) << "size " << size << " angle " << angle;
    }
}

TEST_F (KnobTest, HalfwayLightsTicksUpToTheValue)
{
    // Half the sweep ends straight up at tick 20, which is lit as well, so that makes 21 ticks.
    const auto image = face (200, 0.5f, false);
    EXPECT_EQ (litTicks (image), range (0, 20));
    EXPECT_TRUE (arcLitAt (image, -1.0f));
    EXPECT_FALSE (arcLitAt (image, 1.0f));
}

TEST_F (KnobTest, BipolarGrowsFromTwelveOClock)
{
    const auto centre = face (200, 0.5f, true);
    EXPECT_EQ (litTicks (centre), std::vector<int> { 20 });
    EXPECT_FALSE (arcLitAt (centre, -0.3f));
    EXPECT_FALSE (arcLitAt (centre, 0.3f));

    // 0.25 points to -67.5 degrees (-1.178 radians), which is tick 10. -0.6 lies between that and
    // the top and is lit, while -1.8 lies beyond the value and stays dark.
    const auto left = face (200, 0.25f, true);
    EXPECT_EQ (litTicks (left), range (10, 20));
    EXPECT_TRUE (arcLitAt (left, -0.6f));
    EXPECT_FALSE (arcLitAt (left, 0.6f));
    EXPECT_FALSE (arcLitAt (left, -1.8f));

    const auto right = face (200, 0.75f, true);
    EXPECT_EQ (litTicks (right), range (20, 30));
    EXPECT_TRUE (arcLitAt (right, 0.6f));
    EXPECT_FALSE (arcLitAt (right, -0.6f));
}

TEST_F (KnobTest, DisabledDrawsAtFortyFivePercentOpacity)
{
    // The unlit tick at twelve o'clock fully covers this pixel.
    const auto enabled = face (200, 0.0f, false, false, true, false);
    // The transparent background makes the opacity measurable: 0.45 * 255 = 114.75, so 115.
    const auto disabled = face (200, 0.0f, false, false, false, false);
    EXPECT_EQ (enabled.getPixelAt (100, 8).getAlpha(), 255);
    EXPECT_NEAR (disabled.getPixelAt (100, 8).getAlpha(), 115, 1);
    // The alpha is set back to full to compare the colour alone. The tolerance is there because
    // ARGB images store colours multiplied by their alpha, which loses precision at low alpha.
    EXPECT_LE (kittest::channelDistance (disabled.getPixelAt (100, 8).withAlpha ((juce::uint8) 255), voq::darkPalette().tick), 3);
}

TEST_F (KnobTest, RimGlowsStrongerWhenHot)
{
    const auto R = 97.0f;
    // The rim lies at 0.64 R: 100 - 62.08 = 37.92, so row 37 is read.
    const auto rimY = (int) std::floor (100.0f - 0.64f * R);
    const auto cold = face (200, 0.0f, false, false).getPixelAt (100, rimY);
    const auto hot = face (200, 0.0f, false, true).getPixelAt (100, rimY);
    EXPECT_GT (hot.getRed(), cold.getRed() + 20);
}

TEST_F (KnobTest, TooSmallDrawsNothing)
{
    // At size 9 the radius would be 4.5 - 3 = 1.5. The value 1 would light every tick and the
    // whole arc, so a single drawn pixel would show on the transparent image.
    const auto image = face (9, 1.0f, false, false, true, false);

    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0);
}

TEST_F (KnobTest, ComponentSizeFollowsTheKnobSize)
{
    kittest::TestProcessor processor;
    struct Case
    {
        int size;
        const char* minText;
        int width, height, sliderX;
    };
    // The height is the size plus 40 for the text, and 12 more with end captions. A 60 px face
    // still gets a width of 96 and is centred in it, at x (96 - 60) / 2 = 18.
    const Case cases[] {
        { 96, "", 96, 136, 0 },
        { 200, "", 200, 240, 0 },
        { 118, "", 118, 158, 0 },
        { 60, "", 96, 100, 18 },
        { 118, "MIN", 118, 170, 0 },
    };

    for (const auto& c : cases)
    {
        voq::Knob knob (processor.state, "depth", "DEPTH", c.size, nullptr, c.minText, c.minText);
        EXPECT_EQ (knob.getWidth(), c.width) << "size " << c.size;
        EXPECT_EQ (knob.getHeight(), c.height) << "size " << c.size;
        EXPECT_EQ (knob.slider.getBounds(), juce::Rectangle<int> (c.sliderX, 0, c.size, c.size)) << "size " << c.size;
    }
}

TEST_F (KnobTest, BoundKnobFollowsItsParameter)
{
    kittest::TestProcessor processor;
    voq::Knob knob (processor.state, "depth", "DEPTH", 118, nullptr);
    auto* parameter = processor.state.getParameter ("depth");

    EXPECT_EQ (knob.slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (knob.slider.getTextBoxPosition(), juce::Slider::NoTextBox);
    // These are the face's -135 and 135 degrees plus a full turn: 225 and 495 degrees.
    EXPECT_NEAR (knob.slider.getRotaryParameters().startAngleRadians, 3.926991f, 1.0e-6f);
    EXPECT_NEAR (knob.slider.getRotaryParameters().endAngleRadians, 8.63938f, 1.0e-6f);
    EXPECT_TRUE (knob.slider.getRotaryParameters().stopAtEnd);
    EXPECT_EQ (knob.slider.getMouseDragSensitivity(), 240);
    EXPECT_FALSE (knob.slider.getVelocityBasedMode());
    EXPECT_EQ (voq::Knob (processor.state, "depth", "DEPTH", 150, nullptr).slider.getMouseDragSensitivity(), 320);
    EXPECT_DOUBLE_EQ (knob.slider.getMinimum(), 0.0);
    EXPECT_DOUBLE_EQ (knob.slider.getMaximum(), 40.0);
    EXPECT_NEAR (knob.slider.getValue(), 18.0, 1.0e-4);
    EXPECT_NEAR (knob.slider.getDoubleClickReturnValue(), 18.0, 1.0e-4);
    EXPECT_EQ (knob.getReadoutText(), parameter->getCurrentValueAsText());

    // From the parameter to the slider. The host's value runs from 0 to 1, so 30 of 40 is passed
    // as 0.75.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (30.0f));
    EXPECT_NEAR (knob.slider.getValue(), 30.0, 1.0e-4);

    knob.slider.setValue (5.0, juce::sendNotificationSync);
    EXPECT_NEAR (processor.raw ("depth"), 5.0f, 1.0e-4f);
}

TEST_F (KnobTest, ReadoutUsesTheValueTextFunctionFirst)
{
    kittest::TestProcessor processor;
    voq::Knob knob (processor.state, "depth", "DEPTH", 200, [] (float v) { return "V" + juce::String (v, 1); });
    EXPECT_EQ (knob.getReadoutText(), "V18.0");
}

TEST_F (KnobTest, UnboundKnobKeepsTheDefaultRangeAndShowsThePlainValue)
{
    kittest::TestProcessor processor;
    // An id without a parameter must still give a working knob: it keeps the slider's own range of
    // 0 to 10 and has no default to return to on a double click.
    voq::Knob knob (processor.state, "noSuchParameter", "X", 118, nullptr);
    EXPECT_DOUBLE_EQ (knob.slider.getMinimum(), 0.0);
    EXPECT_DOUBLE_EQ (knob.slider.getMaximum(), 10.0);
    EXPECT_FALSE (knob.slider.isDoubleClickReturnEnabled());

    // Whole numbers come without a decimal point and a third is cut to six decimals.
    const std::pair<double, const char*> cases[] { { 0.0, "0" }, { 2.5, "2.5" }, { 10.0, "10" }, { 1.0 / 3.0, "0.333333" } };

    for (const auto& [value, text] : cases)
    {
        knob.slider.setValue (value);
        EXPECT_EQ (knob.getReadoutText(), juce::String (text));
    }
}

TEST_F (KnobTest, LookAndFeelRoutesTheBipolarPropertyToTheFace)
{
    kittest::TestProcessor processor;
    voq::LookAndFeel lf;
    voq::Knob knob (processor.state, "depth", "DEPTH", 200, nullptr);
    // Set on the knob and inherited by the slider, its child. It is taken off again at the end, so
    // that no component still refers to it when it is destroyed.
    knob.setLookAndFeel (&lf);
    knob.slider.setValue (20.0); // proportion 0.5

    const auto arcAt = [&knob] (float angle) {
        juce::Image image (juce::Image::ARGB, 200, 200, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        knob.slider.paintEntireComponent (g, false);
        const auto Ra = 97.0f * 0.78f;
        return kittest::isRed (image.getPixelAt ((int) (100.0f + Ra * std::sin (angle)), (int) (100.0f - Ra * std::cos (angle))));
    };

    // At 0.5 a plain arc runs from -2.356 to 0 and covers -0.8; a bipolar one has no length there.
    // The same angle therefore tells the two apart.
    EXPECT_TRUE (arcAt (-0.8f));
    knob.slider.getProperties().set ("bipolar", false); // presence counts, not the value
    EXPECT_FALSE (arcAt (-0.8f));

    // A disabled knob reaches the face as disabled: the unlit tick at twelve o'clock at alpha 0.45.
    knob.slider.getProperties().remove ("bipolar");
    knob.slider.setValue (0.0);
    // Disabling the knob disables the slider too, since a JUCE component counts as disabled when
    // its parent is.
    knob.setEnabled (false);
    juce::Image image (juce::Image::ARGB, 200, 200, true);
    {
        juce::Graphics g (image);
        knob.slider.paintEntireComponent (g, false);
    }
    EXPECT_NEAR (image.getPixelAt (100, 8).getAlpha(), 115, 1);
    knob.setLookAndFeel (nullptr);
}

TEST_F (KnobTest, AValueChangeRepaintsTheWholeKnob)
{
    kittest::TestProcessor processor;
    std::vector<juce::String> log;
    voq::Knob knob (processor.state, "depth", "DEPTH", 118, nullptr);
    // An invisible component drops its repaint requests, and components start out invisible, so
    // without this line nothing would be recorded.
    knob.setVisible (true);
    auto& repaints = kittest::RepaintRecorder::attach (knob, log);

    processor.state.getParameter ("depth")->setValueNotifyingHost (0.9f); // as automation or a preset would
    EXPECT_GE (repaints.wholeCount, 1);                                   // the read-out under the face follows
}

TEST_F (KnobTest, EndCaptionsSitBesideTheFaceAndPushTheTextDown)
{
    kittest::TestProcessor processor;
    voq::LookAndFeel lf;
    const auto& p = voq::darkPalette();
    voq::Knob knob (
        processor.state, "depth", "DEPTH", 118, [] (float) { return juce::String ("88.8 dB"); }, "MIN", "MAX");
    knob.setLookAndFeel (&lf);
    juce::Image image (juce::Image::ARGB, knob.getWidth(), knob.getHeight(), true);
    {
        juce::Graphics g (image);
        knob.paintEntireComponent (g, false);
    }
    knob.setLookAndFeel (nullptr);

    // Finds the most opaque pixel, which is inside a stroke rather than on its blended edge, so
    // its colour is close to the text colour. An empty area returns alpha 0.
    const auto inkIn = [&image] (juce::Rectangle<int> area) {
        juce::Colour best;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > best.getAlpha())
                    best = image.getPixelAt (x, y);
        return best;
    };

    // "MIN" left and "MAX" right in rows 108 to 120, muted.
    for (const auto& area : { juce::Rectangle<int> (4, 108, 30, 12), juce::Rectangle<int> (84, 108, 30, 12) })
    {
        const auto ink = inkIn (area);
        EXPECT_GT (ink.getAlpha(), 150) << area.toString();
        EXPECT_LE (kittest::channelDistance (ink.withAlpha ((juce::uint8) 255), p.textMuted), 3) << area.toString();
    }

    // Caption from y 130 (rows 130 to 146), read-out from y 147 (rows 147 to 163).
    EXPECT_EQ (inkIn ({ 0, 121, 118, 9 }).getAlpha(), 0);
    // Both text rows lie 10 px lower than on the same knob without end captions, where the caption
    // starts at 120 and the read-out at 137.
    EXPECT_GT (inkIn ({ 0, 130, 118, 16 }).getAlpha(), 150);
    EXPECT_GT (inkIn ({ 0, 147, 118, 16 }).getAlpha(), 150);
    EXPECT_EQ (inkIn ({ 0, 163, 118, 7 }).getAlpha(), 0);
}

namespace
{
// The colour of the most opaque pixel in rows [top, bottom): the text colour, whatever the coverage.
juce::Colour inkInRows (const juce::Image& image, int top, int bottom)
{
    juce::Colour best;

    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > best.getAlpha())
                best = image.getPixelAt (x, y);

    return best;
}
} // namespace

TEST_F (KnobTest, CaptionAndReadoutColoursFollowTheSizeClass)
{
    kittest::TestProcessor processor;
    voq::LookAndFeel lf;
    const auto& p = voq::darkPalette();

    // size, caption rows, read-out rows, read-out colour
    struct Case
    {
        int size, captionTop, captionBottom, readoutTop, readoutBottom;
        juce::Colour readout;
    };
    const Case cases[] {
        { 200, 202, 220, 222, 246, p.text },
        { 118, 120, 136, 137, 153, p.textMuted },
    };

    for (const auto& c : cases)
    {
        voq::Knob knob (processor.state, "depth", "DEPTH", c.size, [] (float) { return juce::String ("88.8 dB"); });
        knob.setLookAndFeel (&lf);
        juce::Image image (juce::Image::ARGB, knob.getWidth(), knob.getHeight(), true);
        {
            juce::Graphics g (image);
            knob.paintEntireComponent (g, false);
        }
        knob.setLookAndFeel (nullptr);

        const auto caption = inkInRows (image, c.captionTop, c.captionBottom);
        const auto readout = inkInRows (image, c.readoutTop, c.readoutBottom);
        EXPECT_GT (caption.getAlpha(), 150) << "size " << c.size;
        EXPECT_GT (readout.getAlpha(), 150) << "size " << c.size;
        EXPECT_LE (kittest::channelDistance (caption.withAlpha ((juce::uint8) 255), p.text), 3) << "size " << c.size;
        EXPECT_LE (kittest::channelDistance (readout.withAlpha ((juce::uint8) 255), c.readout), 3) << "size " << c.size;

        // The caption is centred and tracked: 3 px between letters on a large knob, 2 on a small one.
        const auto large = c.size >= 150;
        const auto width = voq::trackedTextWidth ("DEPTH", voq::makeFont (large ? 13.0f : 11.0f, 2), large ? 3.0f : 2.0f);
        // The outer loop goes by column, and one inked pixel settles a column. last is one past
        // the final inked column, so ink in columns 30 to 39 gives 30 and 40, a width of 10. Alpha
        // up to 40 is passed over as a blended edge.
        int first = -1, last = -1;
        for (int x = 0; x < image.getWidth(); ++x)
            for (int y = c.captionTop; y < c.captionBottom; ++y)
                if (image.getPixelAt (x, y).getAlpha() > 40)
                {
                    if (first < 0)
                        first = x;
                    last = x + 1;
                    break;
                }
        EXPECT_NEAR ((float) first, ((float) knob.getWidth() - width) / 2.0f, 2.0f) << "size " << c.size;
        EXPECT_NEAR ((float) last, ((float) knob.getWidth() + width) / 2.0f, 2.0f) << "size " << c.size;

        // The read-out's width is that of its font: Medium 20 (large) or Regular 12.5 (small).
        const auto readoutWidth = voq::trackedTextWidth ("88.8 dB", large ? voq::makeFont (20.0f, 1) : voq::makeFont (12.5f, 0), 0.0f);
        first = last = -1;
        for (int x = 0; x < image.getWidth(); ++x)
            for (int y = c.readoutTop; y < c.readoutBottom; ++y)
                if (image.getPixelAt (x, y).getAlpha() > 40)
                {
                    if (first < 0)
                        first = x;
                    last = x + 1;
                    break;
                }
        EXPECT_NEAR ((float) (last - first), readoutWidth, 2.5f) << "size " << c.size;

        // Nothing between the caption band and the read-out band, nothing below the read-out.
        EXPECT_EQ (inkInRows (image, c.captionBottom, c.readoutTop).getAlpha(), 0) << "size " << c.size;
        EXPECT_EQ (inkInRows (image, c.readoutBottom, image.getHeight()).getAlpha(), 0) << "size " << c.size;
    }
}

TEST_F (KnobTest, RadialProfileAtTwelveOClockAndAtTheStartMarker)
{
    // Size 200: R = 97, centre (100, 100). Pixel row y on column 100 spans radii 99 - y to 100 - y.
    const auto& p = voq::darkPalette();
    const auto black = juce::Colours::black;
    const auto near = [] (juce::Colour a, juce::Colour b) { return kittest::channelDistance (a, b) <= 3; };

    const auto zero = face (200, 0.0f, false);
    // 0.86 R is 83.42, which is row 16.6: row 15 is still tick, row 18 is already background.
    EXPECT_TRUE (near (zero.getPixelAt (100, 10), p.tick)); // long tick (i = 20) from 0.86 R ...
    EXPECT_TRUE (near (zero.getPixelAt (100, 15), p.tick));
    EXPECT_TRUE (near (zero.getPixelAt (100, 18), black)); // ... not reaching the gap above the track
    EXPECT_TRUE (near (zero.getPixelAt (100, 19), black));
    // The track spans radii 71.66 to 79.66, so rows 21 and 27 lie inside it and row 29 outside.
    EXPECT_TRUE (near (zero.getPixelAt (100, 21), p.arcTrack)); // track: 0.78 R +- 4 (s * 0.04 / 2)
    EXPECT_TRUE (near (zero.getPixelAt (100, 27), p.arcTrack));
    EXPECT_TRUE (near (zero.getPixelAt (100, 29), black));
    EXPECT_TRUE (near (zero.getPixelAt (100, 52), juce::Colour (0xff262f42))); // top of the cap (0.52 R)

    // End marker at -135 degrees, P = (46.5, 153.5): 8.5 px inwards only the halo (radius 2.1 d = 10.9)
    // covers the black: accent2 at alpha 0.45 gives red 115.
    const auto halo = zero.getPixelAt (52, 147);
    EXPECT_NEAR (halo.getRed(), 115, 8);
    EXPECT_LT (halo.getGreen(), 10);

    // At 0.5 the pointer points up from 0.2 R to 0.5 R.
    const auto half = face (200, 0.5f, false);
    // The pointer's radii are 19.4 to 48.5, so rows 51.5 to 80.6: 55 and 78 are inside, 49 and 82
    // just outside.
    EXPECT_TRUE (near (half.getPixelAt (100, 55), juce::Colours::white));
    EXPECT_TRUE (near (half.getPixelAt (100, 78), juce::Colours::white));
    EXPECT_LT (half.getPixelAt (100, 49).getBrightness(), 0.5f);
    EXPECT_LT (half.getPixelAt (100, 82).getBrightness(), 0.5f);

    // At 1 the lit tick has a glow three ticks wide (alpha 0.28: red 71) and the arc a glow 2.6
    // track widths wide (alpha 0.3 of 255 = 76) that reaches past the track.
    const auto full = face (200, 1.0f, false);
    // Three columns left of the centre the tick itself has ended and its glow remains: 0.28 * 255
    // = 71.
    EXPECT_NEAR (full.getPixelAt (97, 10).getRed(), 71, 6);
    EXPECT_LT (full.getPixelAt (97, 10).getGreen(), 10);
    // Row 17 is radius 82 to 83, past the track's edge at 79.66 but within the glow, which reaches
    // 75.66 + 10.4 = 86.06.
    EXPECT_NEAR (full.getPixelAt (100, 17).getRed(), 76, 6);
    EXPECT_LT (full.getPixelAt (100, 17).getGreen(), 10);
}
