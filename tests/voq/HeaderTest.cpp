// The header's title: centred on the header's middle, with or without a product name.
#include "KitTestSupport.h"
#include "voq/Header.h"

namespace
{
/** The horizontal extent of the title's bright pixels (dark theme), within the title band. */
juce::Range<int> titleExtent (const juce::String& title)
{
    voq::setLightTheme (false);
    juce::Component presetBox;
    voq::Header header (title, "VOCAL NOISE SUPPRESSOR", presetBox, nullptr, 0);
    header.setSize (1100, 92);

    juce::Image image (juce::Image::ARGB, 1100, 92, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        header.paint (g);
    }

    int left = 1100, right = -1;

    for (int y = 8; y < 58; ++y)
        for (int x = 300; x < 800; ++x)
            if (image.getPixelAt (x, y).getPerceivedBrightness() > 0.6f)
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
            }

    return { left, right + 1 };
}

TEST (Header, TitleIsCentredOnTheHeadersMiddle)
{
    const auto full = titleExtent ("VOQ-VELN");
    ASSERT_FALSE (full.isEmpty());
    EXPECT_NEAR ((float) (full.getStart() + full.getEnd()) / 2.0f, 550.0f, 3.0f);
    EXPECT_GT (full.getLength(), 150);
}

TEST (Header, TitleWithoutAHyphenDrawsOnlyThePrefix)
{
    const auto full = titleExtent ("VOQ-VELN");
    const auto prefixOnly = titleExtent ("VOQVELN");
    ASSERT_FALSE (prefixOnly.isEmpty());

    // Only "VO" and "Q-" remain, narrower than the whole title and still centred.
    EXPECT_LT (prefixOnly.getLength(), full.getLength() * 2 / 3);
    EXPECT_NEAR ((float) (prefixOnly.getStart() + prefixOnly.getEnd()) / 2.0f, 550.0f, 3.0f);
}
} // namespace
