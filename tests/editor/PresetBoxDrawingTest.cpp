// The preset box's drawing: caption, name and arrow in their areas, and the outline colours.
#include "tests/support/IsolatedHome.h"

#include "presets/menu/PresetBox.h"
#include "processor/PresetManager.h"
#include "voq/LookAndFeel.h"
#include "voq/Theme.h"

#include <gtest/gtest.h>
#include <algorithm>

namespace
{
juce::Image paintBox (voq::PresetBox& box)
{
    juce::Image image (juce::Image::ARGB, box.getWidth(), box.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    box.paint (g);
    return image;
}

int distance (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs ((int) a.getRed() - (int) b.getRed()), std::abs ((int) a.getGreen() - (int) b.getGreen()),
                       std::abs ((int) a.getBlue() - (int) b.getBlue()) });
}

/** True when some pixel of the columns [x0, x1) on the rows clear of the corners differs from the fill. */
bool inkBetween (const juce::Image& image, int x0, int x1, juce::Colour fill)
{
    for (int y = 10; y < image.getHeight() - 10; ++y)
        for (int x = x0; x < x1; ++x)
            if (distance (image.getPixelAt (x, y), fill) > 8)
                return true;

    return false;
}

TEST (PresetBoxDrawing, NameStopsSixteenPixelsShortOfTheArrowAreaAndTheOutlineIsTheBorder)
{
    ASSERT_TRUE (testing_home::sandboxReady);

    for (const bool light : { false, true })
    {
        voq::setLightTheme (light);
        const auto& p = voq::palette();
        voq::PresetBox box;
        box.setSize (150, 34);

        box.setName ("Home Studio Clean Extra Long");
        const auto image = paintBox (box);

        // The name lives in x 66.5 .. 121.5; between it and the arrow only the fill shows.
        EXPECT_TRUE (inkBetween (image, 67, 121, p.control)) << light;
        EXPECT_FALSE (inkBetween (image, 123, 128, p.control)) << light;
        EXPECT_TRUE (inkBetween (image, 128, 138, p.control)) << light; // the arrow, right-aligned at 137.5
        EXPECT_FALSE (inkBetween (image, 139, 148, p.control)) << light;

        // "PRESET" starts at 12.5.
        EXPECT_FALSE (inkBetween (image, 2, 12, p.control)) << light;
        EXPECT_TRUE (inkBetween (image, 12, 20, p.control)) << light;

        // Not hovered: the outline is the border colour (top edge, away from the corners).
        EXPECT_LE (distance (image.getPixelAt (75, 0), p.border), 2) << light;
        EXPECT_LE (distance (image.getPixelAt (75, 17), p.control), 1) << light;
    }

    voq::setLightTheme (false);
}
} // namespace

TEST (PresetBoxDrawing, EveryFactoryNameFitsTheHeadersBox)
{
    // The header's box is 200 wide: the name's room is 200 - 24 - 54 - 16 units, in the box's font.
    voq::PresetBox box;
    box.setSize (200, 34);
    const auto room = 200.0f - 24.0f + 12.5f - 66.5f - 16.0f;
    const auto font = voq::makeFont (12.0f, 0);

    for (const auto& preset : makeFactoryPresets())
        EXPECT_LE (juce::GlyphArrangement::getStringWidth (font, preset.name), room) << preset.name;
}
