/*
 * Checks a level meter by feeding it a level and a peak, rendering it and probing one pixel in
 * each segment. setLevels limits both numbers and drops tiny changes, and a repaint is requested
 * only if the picture would differ; painting then turns the stored values into lit segments and a
 * marker. Kind 0 fills upwards in the accent colours and shows the peak, while kind 1 fills
 * downwards in amber and shows none. The fixture fixes the theme and accents, since the meter
 * reads these globals when it paints.
 */
#include "KitTestSupport.h"
#include "voq/LookAndFeel.h"
#include "voq/Meter.h"

using kittest::KitFixture;

namespace
{
class MeterTest : public KitFixture
{
protected:
    // Two clearly different accents, green and blue, make the colour of a segment tell how far
    // along the gradient it lies.
    void SetUp() override
    {
        KitFixture::SetUp();
        voq::setLightTheme (false);
        voq::accents().accent = juce::Colour (0xff00ff00);
        voq::accents().accent2 = juce::Colour (0xff0000ff);
    }

    // 40 x 148: bar height 126, 25 segments at x 12..28.
    static constexpr int segments = 25;

    // Segment 0 is at the bottom, and each further one lies 5 pixels higher: segment 24 is probed
    // at row 3. x 20 is the middle of the bar.
    static juce::Colour levelSegment (const juce::Image& image, int i) { return image.getPixelAt (20, 123 - 5 * i); }
    // Counts from the top instead, so segment 0 is probed at row 2 and segment 24 at row 122.
    static juce::Colour reductionSegment (const juce::Image& image, int i) { return image.getPixelAt (20, 5 * i + 2); }

    // The meter keeps its values between calls, so a second draw on the same meter is a change
    // from the first. A peak of -1 means no marker.
    static juce::Image draw (voq::Meter& meter, float level, float peak)
    {
        meter.setLevels (level, peak);
        return kittest::render (meter);
    }
};

const juce::Colour unlitDark (0xff161d29);
const juce::Colour red (0xffff4d6d);
const juce::Colour amber (0xffffb547);

bool near (juce::Colour a, juce::Colour b)
{
    return kittest::channelDistance (a, b) <= 3;
}
} // namespace

TEST_F (MeterTest, AtTheThresholdNothingIsLit)
{
    voq::Meter meter (0, "IN");
    meter.setSize (40, 148);
    // Segment 0 would light at level 0 by position alone (0 / 24), so a separate threshold has to
    // keep the bar dark at silence.
    const auto image = draw (meter, 0.001f, -1.0f);

    for (int i = 0; i < segments; ++i)
        EXPECT_TRUE (near (levelSegment (image, i), unlitDark)) << i;

    // Just above it, the bottom segment lights in the accent colour.
    const auto above = draw (meter, 0.006f, -1.0f);
    EXPECT_TRUE (near (levelSegment (above, 0), juce::Colour (0xff00ff00)));
    // Segment 1 needs 1 / 24, about 0.042, so 0.006 lights just the first.
    EXPECT_TRUE (near (levelSegment (above, 1), unlitDark));
}

TEST_F (MeterTest, FullLevelLightsAllWithTheTopTwelvePercentRed)
{
    voq::Meter meter (0, "IN");
    meter.setSize (40, 148);
    const auto image = draw (meter, 1.0f, -1.0f);

    for (int i = 0; i < segments; ++i)
    {
        const auto d = (float) i / (float) (segments - 1);
        const auto expected = d > 0.88f ? red : juce::Colour (0xff00ff00).interpolatedWith (juce::Colour (0xff0000ff), d);
        EXPECT_TRUE (near (levelSegment (image, i), expected)) << i;
    }

    // 21 / 24 is 0.875 and still takes the gradient, while 22 / 24 is about 0.917 and turns red.
    // The top three segments are therefore red.
    EXPECT_TRUE (near (levelSegment (image, 21), juce::Colour (0xff00ff00).interpolatedWith (juce::Colour (0xff0000ff), 21.0f / 24.0f)));
    EXPECT_TRUE (near (levelSegment (image, 22), red));
}

TEST_F (MeterTest, PeakMarkerSitsOverItsSegment)
{
    voq::Meter meter (0, "OUT");
    meter.setSize (40, 148);
    const auto image = draw (meter, 0.0f, 0.5f); // k = 12

    // An unlit segment has a brightness of about 0.16, so 0.85 can come only from the marker. The
    // level is 0, so no lit segment can be mistaken for it.
    EXPECT_GT (levelSegment (image, 12).getBrightness(), 0.85f);
    EXPECT_TRUE (near (levelSegment (image, 11), unlitDark));
    EXPECT_TRUE (near (levelSegment (image, 13), unlitDark));

    voq::setLightTheme (true);
    // The levels are untouched, so the new colours show that the theme is read when painting and
    // not stored in the meter.
    const auto light = kittest::render (meter);
    EXPECT_TRUE (near (levelSegment (light, 12), juce::Colour (0xffdfe4ed).overlaidWith (juce::Colour (0xcc121826))));
    EXPECT_TRUE (near (levelSegment (light, 11), juce::Colour (0xffdfe4ed)));

    // k = (n - 1) * peak rounded to the nearest: 24 * 0.7 = 16.8 marks segment 17.
    voq::setLightTheme (false);
    const auto rounded = draw (meter, 0.0f, 0.7f);
    EXPECT_GT (levelSegment (rounded, 17).getBrightness(), 0.85f);
    EXPECT_TRUE (near (levelSegment (rounded, 16), unlitDark));
}

TEST_F (MeterTest, SegmentsAreSixteenByThreePointTwoOnAFivePixelPitch)
{
    voq::Meter meter (0, "IN");
    meter.setSize (40, 148);
    const auto image = draw (meter, 0.0f, -1.0f);

    // Segment 0 covers rows 122 to 125.2 and columns 12 to 28; segment 1 rows 117 to 120.2.
    EXPECT_TRUE (near (image.getPixelAt (12, 123), unlitDark));
    EXPECT_TRUE (near (image.getPixelAt (27, 123), unlitDark));
    // Black is what the rendered image holds where the meter draws nothing. Columns 12 to 27 are
    // covered, and 28 is the first one outside.
    EXPECT_EQ (image.getPixelAt (11, 123), juce::Colours::black);
    EXPECT_EQ (image.getPixelAt (28, 123), juce::Colours::black);
    EXPECT_TRUE (near (image.getPixelAt (20, 118), unlitDark));
    EXPECT_EQ (image.getPixelAt (20, 121), juce::Colours::black); // the gap
}

TEST_F (MeterTest, ReductionMeterGrowsDownInAmberAndIgnoresThePeak)
{
    voq::Meter meter (1, "GR");
    meter.setSize (40, 148);
    const auto image = draw (meter, 0.5f, 0.9f);

    // Level 0.5 lights the segments with i / 24 up to 0.5, which are 0 to 12. The peak of 0.9
    // would mark segment 22, but that one must look unlit.
    for (int i = 0; i < segments; ++i)
        EXPECT_TRUE (near (reductionSegment (image, i), i <= 12 ? amber : unlitDark)) << i;
}

TEST_F (MeterTest, ShortMeterShowsOnlyItsCaption)
{
    voq::Meter meter (0, "IN");
    // The caption takes 22 pixels, which leaves a bar of 4 here, less than one pitch of 5. At
    // height 27 exactly one segment fits.
    meter.setSize (40, 26);
    const auto image = draw (meter, 1.0f, 1.0f);
    EXPECT_EQ (image.getPixelAt (20, 2), juce::Colours::black);

    meter.setSize (40, 27); // one segment
    const auto one = draw (meter, 1.0f, -1.0f);
    // With a single segment, i / (n - 1) would be 0 / 0, yet it must still light in the first
    // accent.
    EXPECT_TRUE (near (one.getPixelAt (20, 2), juce::Colour (0xff00ff00)));
}

TEST_F (MeterTest, SetLevelsClampsAndIgnoresTinyChanges)
{
    std::vector<juce::String> log;
    voq::Meter meter (0, "IN");
    meter.setSize (40, 148);
    meter.setVisible (true);
    // Attached after the size and visibility are set, so repaints caused by those are not in the
    // count.
    auto& repaints = kittest::RepaintRecorder::attach (meter, log);

    // A change of 0.002 is dropped and the stored level stays at 0. A change of 0.005 is taken,
    // and the peak has a dead band too: -0.997 is just 0.003 away from -1.
    meter.setLevels (0.002f, -1.0f);
    EXPECT_EQ (meter.getLevel(), 0.0f);
    EXPECT_EQ (repaints.count, 0);
    meter.setLevels (0.005f, -1.0f);
    EXPECT_EQ (meter.getLevel(), 0.005f);
    EXPECT_EQ (repaints.count, 1);
    meter.setLevels (0.005f, -0.997f);
    EXPECT_EQ (meter.getPeak(), -1.0f);
    EXPECT_EQ (repaints.count, 1);
    meter.setLevels (0.005f, 0.5f);
    EXPECT_EQ (meter.getPeak(), 0.5f);
    EXPECT_EQ (repaints.count, 2);

    meter.setLevels (3.0f, 7.0f);
    EXPECT_EQ (meter.getLevel(), 1.0f);
    EXPECT_EQ (meter.getPeak(), 1.0f);
    // The lower limits differ: a level stops at 0, but a peak goes down to -1, which stands for no
    // marker.
    meter.setLevels (-3.0f, -7.0f);
    EXPECT_EQ (meter.getLevel(), 0.0f);
    EXPECT_EQ (meter.getPeak(), -1.0f);
}

TEST (MeterGain, GainToPositionIsLinearInDecibels)
{
    struct Case
    {
        float gain, expected;
    };
    // Position is 1 + dB / 60 with a floor of -60 dB, limited to 0 to 1. A gain of 0.1 is -20 dB
    // and gives 2 / 3; 0.0316 is -30 dB and gives one half. Zero and negative gains have no
    // logarithm and must give 0.
    for (const auto& c : { Case { 1.0f, 1.0f }, Case { 2.0f, 1.0f }, Case { 0.001f, 0.0f }, Case { 0.0001f, 0.0f },
                           Case { 0.0f, 0.0f }, Case { -0.5f, 0.0f }, Case { 0.0316f, 0.5f }, Case { 0.1f, 2.0f / 3.0f } })
        EXPECT_NEAR (voq::Meter::gainToPosition (c.gain, -60.0f), c.expected, 1.0e-3f) << "gain " << c.gain;

    // The same -20 dB is halfway when the floor is -40 dB.
    EXPECT_NEAR (voq::Meter::gainToPosition (0.1f, -40.0f), 0.5f, 1.0e-5f);
}

TEST (MeterGain, MeterIgnoresTheMouse)
{
    voq::Meter meter (0, "IN");
    // Both start as true, so a false afterwards must have been written by the meter.
    bool self = true, children = true;
    meter.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
}

TEST_F (MeterTest, CaptionIsMutedUnderTheBar)
{
    voq::Meter meter (0, "IN");
    meter.setSize (40, 148); // bar height 126: caption in rows 132 to 146
    juce::Image image (juce::Image::ARGB, 40, 148, true);
    {
        juce::Graphics g (image);
        // Painted straight onto a transparent image, because the alpha of the letters is needed to
        // find the caption's colour and extent.
        meter.paintEntireComponent (g, false);
    }

    juce::Colour ink;
    // The search starts at row 127, below the bar, so no segment can be taken for the caption.
    for (int y = 127; y < 148; ++y)
        for (int x = 0; x < 40; ++x)
            if (image.getPixelAt (x, y).getAlpha() > ink.getAlpha())
                ink = image.getPixelAt (x, y);

    EXPECT_GT (ink.getAlpha(), 150);
    EXPECT_TRUE (near (ink.withAlpha ((juce::uint8) 255), voq::darkPalette().textMuted)) << ink.toString();

    // Centred, 1.5 px between letters.
    const auto width = voq::trackedTextWidth ("IN", voq::makeFont (10.0f, 2), 1.5f);
    int first = -1, last = -1;
    for (int x = 0; x < 40; ++x)
        for (int y = 127; y < 148; ++y)
            if (image.getPixelAt (x, y).getAlpha() > 40)
            {
                if (first < 0)
                    first = x;
                last = x + 1;
                break;
            }
    EXPECT_NEAR ((float) first, (40.0f - width) / 2.0f, 1.5f);
    EXPECT_NEAR ((float) last, (40.0f + width) / 2.0f, 1.5f);

    for (int x = 0; x < 40; ++x)
    {
        // Rows 131 and 147 lie just outside the caption's box and must stay empty, so the text is
        // not cut off by its neighbours or the meter's edge.
        EXPECT_EQ (image.getPixelAt (x, 131).getAlpha(), 0) << x;
        EXPECT_EQ (image.getPixelAt (x, 147).getAlpha(), 0) << x;
    }
}

// A meter asks for a repaint only when the picture changes, and the numbers it takes without one
// draw the picture it already shows.
TEST_F (MeterTest, RepaintsOnlyWhenASegmentOrThePeakMarkerMoves)
{
    // 25 segments: segment i lights at level i / 24; the marker sits on round (24 * peak).
    struct Step
    {
        float level, peak;
        bool repaints;
    };

    // The order matters, since each step is judged against what the earlier ones left. 24 x 0.52
    // is 12.48, so segment 13 stays dark; 24 x 0.55 is 13.2 and lights it. For the marker, 24 x
    // 0.51 rounds to 12 and 24 x 0.53 to 13.
    const Step steps[] = {
        { 0.50f, 0.50f, true },   // from nothing: 13 lit, marker on 12
        { 0.51f, 0.50f, false },  // past the dead band, still 13 lit
        { 0.52f, 0.51f, false },  // marker still on 12
        { 0.55f, 0.51f, true },   // 14 lit
        { 0.55f, 0.53f, true },   // marker on 13
        { 0.0005f, -1.0f, true }, // below the threshold: nothing lit, no marker
        { 0.0009f, -1.0f, false },
    };

    for (const int kind : { 0, 1 })
    {
        voq::Meter meter (kind, "IN");
        meter.setSize (40, 148);

        for (const auto& s : steps)
        {
            // The counter keeps running over the steps, so the difference is what belongs to this
            // one.
            const auto before = meter.getRepaints();
            const auto picture = draw (meter, s.level, s.peak);
            const bool markerOnly = kind == 1 && s.level == 0.55f && s.peak == 0.53f; // a reduction meter has none
            EXPECT_EQ (meter.getRepaints() - before, s.repaints && ! markerOnly ? 1 : 0) << kind << " " << s.level << " " << s.peak;

            // A new meter given the same numbers in one go shows what the picture should be. Any
            // pixel that differs would mean a skipped repaint had left something stale on screen.
            voq::Meter fresh (kind, "IN");
            fresh.setSize (40, 148);
            const auto expected = draw (fresh, s.level, s.peak);
            int most = 0;

            for (int y = 0; y < picture.getHeight(); ++y)
                for (int x = 0; x < picture.getWidth(); ++x)
                    most = std::max (most, kittest::channelDistance (picture.getPixelAt (x, y), expected.getPixelAt (x, y)));

            EXPECT_EQ (most, 0) << kind << " " << s.level;
        }

        const auto before = meter.getRepaints();
        // The last step left nothing lit and no marker, so clearing changes no pixel and must ask
        // for no repaint.
        meter.clear();
        EXPECT_EQ (meter.getRepaints() - before, 0) << kind; // nothing was shown
    }
}
