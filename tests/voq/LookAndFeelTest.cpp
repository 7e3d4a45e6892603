/*
 * Checks fonts, letter-spaced text, buttons, panels, menus and message boxes by drawing into
 * transparent images and probing single pixels or the extent of the ink. Expected text positions
 * come from the same width function the drawing reports, which is itself checked against JUCE's
 * plain glyph layout. The theme, the accents and the SharedGfx singleton are global, so tests
 * whose colours depend on the theme or accents set them before they draw or read a palette.
 * Typeface pointers are compared by identity, because the three faces share one family name.
 */
#include "KitTestSupport.h"
#include "voq/LookAndFeel.h"

using kittest::KitFixture;

namespace
{
class LookAndFeelTest : public KitFixture
{
};

// The reference width without tracking, laid out by JUCE itself, so the tracked width is not
// checked against its own arithmetic.
float plainWidth (const juce::String& text, const juce::Font& font)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    // A count of -1 takes in the glyphs to the end of the line, and true counts whitespace as part
    // of the width.
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}

// Columns holding any non-transparent pixel: the text's ink extent.
juce::Range<int> inkColumns (const juce::Image& image)
{
    int first = -1, last = -1;

    // Columns run from left to right, so the first hit fixes the start and later hits push the
    // end. Alpha of 40 or less is not counted, which keeps faint antialiased edges from widening
    // the extent. One inked pixel settles a column, hence the break.
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt (x, y).getAlpha() > 40)
            {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }

    // Without this return, a blank image would give the range -1 to 0, which has length one and
    // would not pass as empty.
    if (first < 0)
        return {};

    // The end is exclusive: ink in columns 5 to 9 gives 5 to 10, so it can be compared directly
    // with a right edge.
    return { first, last + 1 };
}
} // namespace

TEST_F (LookAndFeelTest, SharedGfxIsOneInstanceWithThreePoppinsFaces)
{
    auto* gfx = voq::SharedGfx::getInstance();
    ASSERT_NE (gfx, nullptr);
    // A second call must hand out the same object, since the fonts made elsewhere are compared
    // with the faces it holds.
    EXPECT_EQ (gfx, voq::SharedGfx::getInstance());

    for (auto* face : { gfx->regular.get(), gfx->medium.get(), gfx->bold.get() })
    {
        ASSERT_NE (face, nullptr);
        EXPECT_EQ (face->getName(), "Poppins");
    }

    EXPECT_NE (gfx->regular, gfx->medium);
    EXPECT_NE (gfx->medium, gfx->bold);
    EXPECT_TRUE (gfx->logo.isNull());
}

TEST_F (LookAndFeelTest, SharedGfxIsRecreatedAfterDeletion)
{
    // Pointers taken from the old instance are dead after this call, so the test fetches the
    // object again before it looks at a face.
    voq::SharedGfx::deleteInstance();
    // getInstance() would create a new object and hide whether the old one had gone.
    EXPECT_EQ (voq::SharedGfx::getInstanceWithoutCreating(), nullptr);
    auto* gfx = voq::SharedGfx::getInstance();
    ASSERT_NE (gfx, nullptr);
    EXPECT_NE (gfx->bold, nullptr);
}

TEST_F (LookAndFeelTest, MakeFontPicksTheWeightAndHeight)
{
    auto* gfx = voq::SharedGfx::getInstance();
    // Weight 7 has no face of its own and falls to Bold, like 2.
    const std::vector<std::pair<int, juce::Typeface*>> cases {
        { 0, gfx->regular.get() },
        { 1, gfx->medium.get() },
        { 2, gfx->bold.get() },
        { 7, gfx->bold.get() }
    };

    for (const auto& [weight, face] : cases)
    {
        const auto font = voq::makeFont (12.5f, weight);
        EXPECT_EQ (font.getTypefacePtr().get(), face) << "weight " << weight;
        EXPECT_FLOAT_EQ (font.getHeight(), 12.5f);
        // The font itself must carry no stretch or kerning. Tracking is added by the text
        // functions, and kerning in the font would come on top of it.
        EXPECT_FLOAT_EQ (font.getHorizontalScale(), 1.0f);
        EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.0f);
    }
}

TEST_F (LookAndFeelTest, TrackedWidthAddsTrackingBetweenCodePoints)
{
    const auto font = voq::makeFont (12.0f, 2);

    // Empty text needs its own answer: tracking times (characters - 1) would give -3 here.
    EXPECT_EQ (voq::trackedTextWidth ({}, font, 3.0f), 0.0f);
    // One letter has no gap, so the tracking of 5 must not show up in the width.
    EXPECT_FLOAT_EQ (voq::trackedTextWidth ("A", font, 5.0f), plainWidth ("A", font));
    // Five letters have four gaps: 4 x 2 = 8.
    EXPECT_FLOAT_EQ (voq::trackedTextWidth ("ABCDE", font, 2.0f), plainWidth ("ABCDE", font) + 8.0f);

    // U+2212 is three bytes in UTF-8 but one character.
    const auto minus = juce::String::fromUTF8 ("\xe2\x88\x92"
                                               "5 dB");
    // Five characters again give four gaps and 8 pixels. Counting the seven bytes would give six
    // gaps and 12 pixels.
    EXPECT_FLOAT_EQ (voq::trackedTextWidth (minus, font, 2.0f), plainWidth (minus, font) + 8.0f);
}

TEST_F (LookAndFeelTest, DrawTrackedTextOfNothingDrawsNothing)
{
    juce::Image image (juce::Image::ARGB, 60, 20, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    // The return value is the width drawn, so a caller that places something after the text moves
    // on by nothing.
    EXPECT_EQ (voq::drawTrackedText (g, {}, { 0.0f, 0.0f, 60.0f, 20.0f }, voq::makeFont (12.0f, 0), 2.0f, 36), 0.0f);
    EXPECT_TRUE (inkColumns (image).isEmpty());
}

TEST_F (LookAndFeelTest, DrawTrackedTextPlacesTheLineByJustification)
{
    const auto font = voq::makeFont (14.0f, 2);
    const juce::String text ("HELLO");
    const auto expectedWidth = voq::trackedTextWidth (text, font, 3.0f);
    const juce::Rectangle<float> area (20.0f, 0.0f, 160.0f, 30.0f);

    struct Case
    {
        int justification;
        float left;
    };
    // The area runs from x 20 to 180. Text on the left starts at 20, text on the right ends at
    // 180, and centred text shares the spare width equally. When the right and centre flags are
    // both set, centring wins, as the last case shows.
    const Case cases[] {
        { juce::Justification::centredLeft, 20.0f },
        { juce::Justification::centred, 20.0f + (160.0f - expectedWidth) / 2.0f },
        { juce::Justification::centredRight, 180.0f - expectedWidth },
        { juce::Justification::centredRight | juce::Justification::horizontallyCentred, 20.0f + (160.0f - expectedWidth) / 2.0f },
    };

    for (const auto& c : cases)
    {
        // Each case gets a blank image, or ink from the case before would widen the measured
        // range.
        juce::Image image (juce::Image::ARGB, 200, 30, true);
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        // The width returned must match trackedTextWidth whatever the justification, so measuring
        // and drawing cannot drift apart.
        EXPECT_FLOAT_EQ (voq::drawTrackedText (g, text, area, font, 3.0f, c.justification), expectedWidth);

        // Ink lies inside the glyph boxes, within a side bearing of their ends.
        const auto ink = inkColumns (image);
        EXPECT_NEAR ((float) ink.getStart(), c.left, 3.0f) << "justification " << c.justification;
        EXPECT_NEAR ((float) ink.getEnd(), c.left + expectedWidth, 3.0f) << "justification " << c.justification;
    }
}

TEST_F (LookAndFeelTest, DrawTrackedTextCentresVertically)
{
    const auto font = voq::makeFont (20.0f, 2);
    juce::Image image (juce::Image::ARGB, 100, 60, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    // A capital H has a flat foot and no descender, so its lowest row of ink ends on the baseline.
    voq::drawTrackedText (g, "H", { 0.0f, 0.0f, 100.0f, 60.0f }, font, 0.0f, 36);

    int top = -1, bottom = -1;
    // Rows are the outer loop here, so the first hit is the top of the letter and the last one its
    // foot. The threshold of 128 leaves out rows that the glyph covers by less than about half.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x)
            if (image.getPixelAt (x, y).getAlpha() > 128)
            {
                if (top < 0)
                    top = y;
                bottom = y;
                break;
            }

    // The baseline sits at 30 + (ascent - descent) / 2, so the capital hangs above it.
    const auto baseline = 30.0f + (font.getAscent() - font.getDescent()) / 2.0f;
    // bottom is a row index, and the lower edge of that row is one further down, hence the + 1.
    EXPECT_NEAR ((float) bottom + 1.0f, baseline, 1.5f);
    EXPECT_LT (top, bottom);
}

TEST_F (LookAndFeelTest, FontsGivenToTheFramework)
{
    voq::LookAndFeel lf;
    auto* gfx = voq::SharedGfx::getInstance();
    juce::TextButton button;

    // The sizes fit 0.32 x height held between 10 and 13: 35 gives 11.2, while 50 would give 16
    // and 20 would give 6.4, so both end at a limit.
    for (const auto& [height, expected] : std::vector<std::pair<int, float>> { { 50, 13.0f }, { 20, 10.0f }, { 35, 11.2f } })
    {
        const auto font = lf.getTextButtonFont (button, height);
        EXPECT_NEAR (font.getHeight(), expected, 1.0e-4f) << "button height " << height;
        EXPECT_EQ (font.getTypefacePtr(), gfx->bold);
    }

    juce::Label label;
    // These fit 0.6 x height held between 10 and 14: 20 gives 12, 10 is raised to 10 and 40 is cut
    // to 14.
    for (const auto& [height, expected] : std::vector<std::pair<int, float>> { { 10, 10.0f }, { 20, 12.0f }, { 40, 14.0f } })
    {
        // The font is derived from the label's own height, so the size must be set before asking.
        label.setSize (100, height);
        const auto font = lf.getLabelFont (label);
        EXPECT_NEAR (font.getHeight(), expected, 1.0e-4f) << "label height " << height;
        EXPECT_EQ (font.getTypefacePtr(), gfx->medium);
    }

    const auto menuFont = lf.getPopupMenuFont();
    EXPECT_FLOAT_EQ (menuFont.getHeight(), 14.0f);
    EXPECT_EQ (menuFont.getTypefacePtr(), gfx->regular);
}

TEST_F (LookAndFeelTest, DefaultTypefaceIsRegularOrBoldNeverMedium)
{
    voq::LookAndFeel lf;
    auto* gfx = voq::SharedGfx::getInstance();
    // A plain JUCE font knows bold or not bold but no middle weight, so Medium is reached through
    // makeFont with weight 1.
    EXPECT_EQ (lf.getTypefaceForFont (juce::Font (juce::FontOptions (12.0f))), gfx->regular);
    EXPECT_EQ (lf.getTypefaceForFont (juce::Font (juce::FontOptions (12.0f, juce::Font::bold))), gfx->bold);
}

namespace
{
// Draws the background alone, without text, on a transparent image of the button's size, so alpha
// can be read as well as colour. Hover and press are passed in and need no mouse. The green handed
// over appears in none of the expected results, so a body that took it would be noticed.
juce::Image drawButton (juce::LookAndFeel& lf, juce::TextButton& button, bool highlighted, bool down)
{
    juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    juce::Graphics g (image);
    lf.drawButtonBackground (g, button, juce::Colours::green, highlighted, down);
    return image;
}
} // namespace

TEST_F (LookAndFeelTest, ButtonStylesFollowPropertiesAndToggleState)
{
    voq::setLightTheme (true);
    voq::accents().accent = juce::Colour (0xffff0000);
    voq::accents().accent2 = juce::Colour (0xff0000ff);
    voq::LookAndFeel lf;

    struct Case
    {
        const char* name;
        std::function<void (juce::TextButton&)> setUp;
        juce::Colour centre;
    };

    // The body runs from one accent to the other, so the middle of the button shows the even mix
    // of red and blue.
    const juce::Colour mid = juce::Colour (0xffff0000).interpolatedWith (juce::Colour (0xff0000ff), 0.5f);
    // The two properties are read differently. "primary" counts by its value, so false leaves a
    // plain button, while "dark" counts by being present, so even false gives the dark body. A
    // toggle that is on looks like a primary button.
    const Case cases[] {
        { "plain", [] (juce::TextButton&) {}, voq::lightPalette().control },
        { "toggle on", [] (juce::TextButton& b) { b.setToggleState (true, juce::dontSendNotification); }, mid },
        { "primary true", [] (juce::TextButton& b) { b.getProperties().set ("primary", true); }, mid },
        { "primary false", [] (juce::TextButton& b) { b.getProperties().set ("primary", false); }, voq::lightPalette().control },
        { "dark false", [] (juce::TextButton& b) { b.getProperties().set ("dark", false); }, juce::Colour (0xff0b1018) },
    };

    for (const auto& c : cases)
    {
        juce::TextButton button;
        // Odd sizes put pixel (50, 20) exactly in the middle, where the mixed colour is expected.
        button.setSize (101, 41);
        c.setUp (button);
        const auto image = drawButton (lf, button, false, false);
        EXPECT_LE (kittest::channelDistance (image.getPixelAt (50, 20), c.centre), 6) << c.name;
    }
}

TEST_F (LookAndFeelTest, ButtonOutlineAndGlowFollowHoverAndPress)
{
    voq::setLightTheme (false);
    // With both accents red the gradient is flat, so the probes below do not depend on where along
    // it they fall.
    voq::accents().accent = juce::Colour (0xffff0000);
    voq::accents().accent2 = juce::Colour (0xffff0000);
    voq::LookAndFeel lf;
    juce::TextButton button;
    button.setSize (100, 40);

    // The outline straddles the body's top edge; row 0 holds only its outer half.
    const auto opaque = [] (juce::Colour c) { return c.withAlpha ((juce::uint8) 255); };
    // Half an outline leaves row 0 partly transparent. Alpha is set to full before comparing, so
    // this checks the hue and not the coverage.
    EXPECT_LE (kittest::channelDistance (opaque (drawButton (lf, button, false, false).getPixelAt (50, 0)), voq::darkPalette().border), 2);
    EXPECT_TRUE (kittest::isRed (drawButton (lf, button, true, false).getPixelAt (50, 0)));

    // Hovered: the body moves 8 % towards the accent; the outline is the accent at alpha 0x99 (half on row 0).
    const auto hovered = drawButton (lf, button, true, false);
    EXPECT_LE (kittest::channelDistance (hovered.getPixelAt (50, 20),
                                         voq::darkPalette().control.interpolatedWith (juce::Colour (0xffff0000), 0.08f)),
               2);
    // 0x99 is 153, and half of it is about 76. The tolerance of 6 allows for the antialiased edge.
    EXPECT_NEAR (hovered.getPixelAt (50, 0).getAlpha(), 0x99 / 2, 6);
    button.getProperties().set ("dark", 1);
    EXPECT_LE (kittest::channelDistance (opaque (drawButton (lf, button, false, false).getPixelAt (50, 0)), juce::Colour (0xff2c3444)), 2);
    // The property has to be removed, not set to false, because its presence alone makes the
    // button dark.
    button.getProperties().remove ("dark");

    // Primary: a pressed body is darker; the glow outside the body is stronger when hovered.
    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (drawButton (lf, button, false, false).getPixelAt (50, 20).getRed(), 255);
    // Pressing takes the red from 255 to 212, about a sixth darker.
    EXPECT_EQ (drawButton (lf, button, false, true).getPixelAt (50, 20).getRed(), 212);
    // Row 0 lies above the body, so only the glow covers it: alpha 0.45 (115) hovered, else 0.3 (76).
    EXPECT_EQ (drawButton (lf, button, true, false).getPixelAt (50, 0).getAlpha(), 115);
    EXPECT_EQ (drawButton (lf, button, false, false).getPixelAt (50, 0).getAlpha(), 76);
}

namespace
{
// The colour of the most opaque pixel: the text colour, whatever the glyph coverage.
juce::Colour inkColour (const juce::Image& image)
{
    // A default colour is fully transparent, so the first pixel with any alpha replaces it. If
    // nothing was drawn it is returned as it is, and the caller's alpha check then fails.
    juce::Colour best;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > best.getAlpha())
                best = image.getPixelAt (x, y);

    return best;
}
} // namespace

TEST_F (LookAndFeelTest, ButtonTextIsWhiteOnPrimaryAndDarkButtonsElseTheTextColour)
{
    voq::LookAndFeel lf;

    struct Case
    {
        const char* name;
        bool light;
        std::function<void (juce::TextButton&)> setUp;
        juce::Colour colour;
    };

    // "dark" is again set to false and still gives white text, so text and background follow the
    // same rule of presence.
    const Case cases[] {
        { "plain light", true, [] (juce::TextButton&) {}, juce::Colour (0xff121826) },
        { "plain dark", false, [] (juce::TextButton&) {}, juce::Colour (0xffe9eef8) },
        { "primary", true, [] (juce::TextButton& b) { b.getProperties().set ("primary", true); }, juce::Colours::white },
        { "toggle on", true, [] (juce::TextButton& b) { b.setToggleState (true, juce::dontSendNotification); }, juce::Colours::white },
        { "dark", true, [] (juce::TextButton& b) { b.getProperties().set ("dark", false); }, juce::Colours::white },
    };

    for (const auto& c : cases)
    {
        voq::setLightTheme (c.light);
        juce::TextButton button ("SAVE");
        button.setSize (160, 44);
        c.setUp (button);

        juce::Image image (juce::Image::ARGB, 160, 44, true);
        {
            // The graphics context ends with this block, so drawing is finished before the pixels
            // are read.
            juce::Graphics g (image);
            lf.drawButtonText (g, button, false, false);
        }

        const auto ink = inkColour (image);
        // The colour can be trusted only where a glyph covers nearly a whole pixel. This check
        // comes first so that a faint edge is not taken for the text colour.
        EXPECT_GT (ink.getAlpha(), 200) << c.name;
        EXPECT_LE (kittest::channelDistance (ink.withAlpha ((juce::uint8) 255), c.colour), 3) << c.name;

        // Centred with 2.2 px tracking in the button's font (Bold 13 at 44 px).
        const auto width = voq::trackedTextWidth ("SAVE", voq::makeFont (13.0f, 2), 2.2f);
        const auto columns = inkColumns (image);
        // The ink must span (160 - width) / 2 to (160 + width) / 2, with 2 pixels spare for the
        // side bearings.
        EXPECT_NEAR ((float) columns.getStart(), (160.0f - width) / 2.0f, 2.0f) << c.name;
        EXPECT_NEAR ((float) columns.getEnd(), (160.0f + width) / 2.0f, 2.0f) << c.name;
    }
}

TEST_F (LookAndFeelTest, PanelDrawsShadowGradientOutlineAndHighlight)
{
    for (const bool light : { true, false })
    {
        voq::setLightTheme (light);
        // palette() follows the current theme, so it is read after the theme is set.
        const auto& p = voq::palette();
        juce::Image image (juce::Image::ARGB, 200, 140, true);
        {
            juce::Graphics g (image);
            voq::drawPanel (g, { 20.0f, 10.0f, 160.0f, 100.0f }, 14.0f);
        }

        // The card covers rows 10 to 109. Probing 3 pixels inside its top and bottom keeps clear
        // of the outline and the highlight, yet close enough to the ends of the gradient to match
        // its two colours.
        EXPECT_LE (kittest::channelDistance (image.getPixelAt (100, 3 + 10), p.panelTop), 3);
        EXPECT_LE (kittest::channelDistance (image.getPixelAt (100, 10 + 100 - 3), p.panelBottom), 3);
        EXPECT_LE (kittest::channelDistance (image.getPixelAt (20, 60), p.border), 3);

        // Below the card only the shadow remains: black, alpha 15 (light) or 71 (dark).
        const auto shadow = image.getPixelAt (100, 112);
        EXPECT_EQ (shadow.getRed(), 0);
        // The same alpha is expected at rows 112 and 117, so the shadow is flat and does not fade.
        // The card ends at 110 and the shadow 8 pixels later, which makes 117 its last row. Row 8,
        // above the card, stays clear.
        EXPECT_NEAR (shadow.getAlpha(), light ? 15 : 71, 1);
        EXPECT_EQ (image.getPixelAt (100, 8).getAlpha(), 0);
        EXPECT_NEAR (image.getPixelAt (100, 117).getAlpha(), light ? 15 : 71, 1); // shadow ends 8 px below
        EXPECT_EQ (image.getPixelAt (100, 118).getAlpha(), 0);

        // The top highlight on y + 1, between the corners: faint white over the dark body.
        if (! light)
        {
            EXPECT_GE (image.getPixelAt (100, 11).getGreen(), image.getPixelAt (100, 12).getGreen() + 3);
        }
    }
}

TEST_F (LookAndFeelTest, PopupMenuBackgroundHasAnAccentFrame)
{
    voq::setLightTheme (false);
    voq::accents().accent = juce::Colour (0xffff0000);
    voq::LookAndFeel lf;
    // The look-and-feel takes its colours from the theme and accents at this call, so both are set
    // before it.
    voq::applyThemeColours (lf);

    juce::Image image (juce::Image::ARGB, 80, 50, true);
    {
        juce::Graphics g (image);
        lf.drawPopupMenuBackground (g, 80, 50);
    }

    EXPECT_EQ (image.getPixelAt (40, 25), juce::Colour (0xff0b1018));
    // The frame is the accent at half alpha over the menu's own background: red climbs from 11 to
    // about 133 and does not reach 255.
    EXPECT_LE (kittest::channelDistance (image.getPixelAt (0, 25), juce::Colour (0xff0b1018).overlaidWith (juce::Colour (0x80ff0000))), 2);
}

TEST_F (LookAndFeelTest, MessageBoxesCarryNoIconWhateverTheyAskFor)
{
    voq::LookAndFeel lf;

    for (const auto icon : { juce::MessageBoxIconType::QuestionIcon, juce::MessageBoxIconType::WarningIcon,
                             juce::MessageBoxIconType::InfoIcon, juce::MessageBoxIconType::NoIcon })
    {
        // The caller owns the window that createAlertWindow returns, so it is held in a
        // unique_ptr. The third button text is empty and the count of 2 leaves it out.
        std::unique_ptr<juce::AlertWindow> box (lf.createAlertWindow ("Reset", "Reset everything?", "RESET", "CANCEL", {}, icon, 2, nullptr));
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->getAlertType(), juce::MessageBoxIconType::NoIcon);
        EXPECT_EQ (box->getNumButtons(), 2);
    }
}
