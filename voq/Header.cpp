/*
 * Lays out and paints the band across the top of the editor. The constructor stores the texts and
 * the logo data and adds the controls; resized places them at fixed distances from the right edge,
 * with an owner's optional control at the left. Painting runs from back to front: wash, border,
 * glow, accent line, logo, title, tag line. The logo is decoded during painting and kept in
 * SharedGfx in two versions, so later paints just pick the one for the current theme.
 */
#include "voq/Header.h"

#include "voq/LookAndFeel.h"
#include "voq/Theme.h"

#include <limits>

namespace voq
{
namespace
{
void ensureLogoImages (SharedGfx& gfx, const void* data, size_t size)
{
    // Once a logo is valid, later calls return here at once; after a failed decode the next paint
    // tries again. The size is checked because the image cache takes an int.
    if (gfx.logo.isValid() || data == nullptr || size == 0 || size > (size_t) std::numeric_limits<int>::max())
        return;

    gfx.logo = juce::ImageCache::getFromMemory (data, (int) size);

    if (gfx.logo.isValid())
        gfx.logoOnLight = Header::makeLogoOnLight (gfx.logo);
}

// Turns a line of text into an outline, so that the title can be filled with a gradient and cast a
// shadow. The y position is the baseline, not the top of the text.
juce::Path glyphPath (const juce::String& text, const juce::Font& font, float x, float baseline)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, x, baseline);
    juce::Path path;
    glyphs.createPath (path);
    return path;
}
} // namespace

Header::Header (juce::String titleText, juce::String subtitleText, juce::Component& presetSelector,
                const void* logo, size_t logoSize)
    : presetBox (presetSelector),
      title (std::move (titleText)),
      subtitle (std::move (subtitleText)),
      logoData (logo),
      logoDataSize (logoSize)
{
    // Icons have no text of their own for assistive technology.
    prevButton.setTitle ("Previous preset");
    nextButton.setTitle ("Next preset");
    menuButton.setTitle ("Options");
    themeToggle.setTitle ("Dark theme");

    // A click on the band itself leaves the keyboard focus where it was.
    setMouseClickGrabsKeyboardFocus (false);

    addAndMakeVisible (presetBox);
    addAndMakeVisible (prevButton);
    addAndMakeVisible (nextButton);
    addAndMakeVisible (themeToggle);
    addAndMakeVisible (menuButton);
}

Header::~Header() = default;

void Header::setLeftControl (juce::Component* control)
{
    // The old control is just detached, not deleted, since it belongs to the owner.
    if (leftControl != nullptr)
        removeChildComponent (leftControl);

    leftControl = control;

    if (leftControl != nullptr)
        addAndMakeVisible (leftControl);

    // The header's own size has not changed, so no layout would follow by itself and the new
    // control would have no bounds.
    resized();
}

void Header::resized()
{
    const auto w = getWidth();

    if (leftControl != nullptr)
        leftControl->setBounds (118, 28, 150, 34);

    // Each x is the right edge minus an offset that leaves 8 px between neighbours: the toggle
    // spans w - 126 to w - 64, and the menu button starts at w - 56. Changing one width means
    // moving the controls to its left.
    menuButton.setBounds (w - 56, 28, 34, 34);
    themeToggle.setBounds (w - 126, 28, 62, 34);
    nextButton.setBounds (w - 168, 28, 34, 34);
    prevButton.setBounds (w - 210, 28, 34, 34);
    presetBox.setBounds (w - 418, 28, 200, 34); // wide enough for every factory name
}

juce::Image Header::makeLogoOnLight (const juce::Image& logo)
{
    if (! logo.isValid())
        return {};

    // Images share their pixels and the conversion returns the same image when the format already
    // matches, so without the copy the original logo would be recoloured too.
    auto image = logo.convertedToFormat (juce::Image::ARGB).createCopy();
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);

    for (int y = 0; y < pixels.height; ++y)
    {
        for (int x = 0; x < pixels.width; ++x)
        {
            const auto c = pixels.getPixelColour (x, y);

            if (c.getAlpha() == 0)
                continue;

            float hue, saturation, brightness;
            c.getHSB (hue, saturation, brightness);
            // Saturation 0.8 becomes 1.12 and is capped at 1, and full brightness becomes 0.55. A
            // white pixel has no saturation to raise, so it turns mid grey.
            pixels.setPixelColour (x, y, juce::Colour::fromHSV (hue, juce::jmin (saturation * 1.4f, 1.0f), brightness * 0.55f, c.getFloatAlpha()));
        }
    }

    return image;
}

void Header::paint (juce::Graphics& g)
{
    const auto& p = palette();
    const auto& a = accents();
    const bool light = isLightTheme();

    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    const auto cx = W / 2.0f;

    // Background wash.
    if (light)
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.85f), 0.0f, 0.0f,
                                                 juce::Colours::white.withAlpha (0.35f), 0.0f, H, false));
    else
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.35f), 0.0f, 0.0f,
                                                 juce::Colours::transparentBlack, 0.0f, H, false));
    g.fillRect (getLocalBounds());

    g.setColour (p.border);
    g.fillRect (0.0f, H - 1.0f, W, 1.0f);

    // Centre glow behind the title.
    {
        juce::Path glow;
        glow.startNewSubPath (cx - 220.0f, 0.0f);
        glow.lineTo (cx + 220.0f, 0.0f);
        glow.lineTo (cx + 189.0f, H);
        glow.lineTo (cx - 189.0f, H);
        glow.closeSubPath();

        // Fading to the same colour at alpha 0 keeps the tint constant. The cast picks the 8-bit
        // overload of withAlpha, because a plain 0 would be ambiguous with the float one.
        const juce::Colour top (light ? 0x0a141e46u : 0x09ffffffu);
        g.setGradientFill (juce::ColourGradient (top, 0.0f, 0.0f, top.withAlpha ((juce::uint8) 0), 0.0f, H, false));
        g.fillPath (glow);
    }

    // Accent line along the bottom edge.
    {
        juce::ColourGradient line (a.accent.withAlpha ((juce::uint8) 0), cx - 190.0f, 0.0f,
                                   a.accent2.withAlpha ((juce::uint8) 0), cx + 190.0f, 0.0f, false);
        // The ends are clear and the full colours sit at 30 and 70 percent of the 380 px, which is
        // 76 px either side of the centre.
        line.addColour (0.3, a.accent);
        line.addColour (0.7, a.accent2);
        g.setGradientFill (line);
        g.fillRect (cx - 190.0f, H - 2.0f, 380.0f, 2.0f);
    }

    // Logo.
    if (auto* gfx = SharedGfx::getInstance())
    {
        ensureLogoImages (*gfx, logoData, logoDataSize);
        const auto& logo = light ? gfx->logoOnLight : gfx->logo;

        if (logo.isValid() && logo.getHeight() > 0)
        {
            // Scales to a height of 36 and keeps the proportions: a 200 x 100 image becomes 72
            // wide.
            const auto logoWidth = (float) logo.getWidth() * 36.0f / (float) logo.getHeight();
            g.drawImage (logo, juce::Rectangle<float> (26.0f, 27.0f, logoWidth, 36.0f), juce::RectanglePlacement::centred);
        }
    }

    paintTitle (g, cx);

    // Tag line.
    g.setColour (light ? a.accent.interpolatedWith (juce::Colours::black, 0.35f) : a.accent);
    drawTrackedText (g, subtitle, juce::Rectangle<float> (cx - 217.0f, 62.0f, 440.0f, 16.0f),
                     makeFont (11.5f, 1), 6.0f, juce::Justification::centred);
}

void Header::paintTitle (juce::Graphics& g, float cx) const
{
    const auto& p = palette();
    const auto& a = accents();
    const bool light = isLightTheme();

    // The family prefix is fixed; only the product name after the hyphen comes from the title.
    const juce::String prefix ("VOQ");
    const auto pieceA = prefix.substring (0, 2);
    const auto lastLetter = prefix.substring (2);
    const auto pieceB = lastLetter + "-";
    // "VOQ-Name" gives "Name" here. A title without a hyphen gives an empty piece, so just the
    // prefix and its hyphen are drawn.
    const auto pieceC = title.containsChar ('-') ? title.fromFirstOccurrenceOf ("-", false, false) : juce::String();

    const auto font = makeFont (46.0f, 2);
    // Centres the font's height on y = 34: with an ascent of 40 and a descent of 10 the baseline
    // is 49, and the text spans 9 to 59.
    const auto baseline = 34.0f + (font.getAscent() - font.getDescent()) / 2.0f;

    const auto wa = trackedTextWidth (pieceA, font, 0.0f);
    const auto wx = trackedTextWidth (lastLetter, font, 0.0f);
    const auto wh = trackedTextWidth ("-", font, 0.0f);
    const auto wc = trackedTextWidth (pieceC, font, 0.0f);

    // The pieces are pulled together by 0.5 px at each of the two joints, so the total width is 1
    // px less than the sum. The offsets below must match this, or the title leaves the centre.
    const auto x0 = cx - (wa + wx + wh + wc - 1.0f) / 2.0f;
    const auto pathA = glyphPath (pieceA, font, x0, baseline);
    const auto pathB = glyphPath (pieceB, font, x0 + wa - 0.5f, baseline);
    const auto pathC = glyphPath (pieceC, font, x0 + wa + wx + wh - 1.0f, baseline);

    if (! light)
    {
        const auto down = juce::AffineTransform::translation (0.0f, 2.0f);
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x99));
        g.fillPath (pathA, down);
        g.fillPath (pathC, down);
    }

    g.setColour (light ? p.text : juce::Colour (0xffe6e9f0));
    g.fillPath (pathA);
    g.fillPath (pathC);

    // The glow is drawn before the letters are filled, so that the fill covers its inner part.
    juce::DropShadow (a.accent.withAlpha ((juce::uint8) 0x8c), 14, {}).drawForPath (g, pathB);

    const auto bounds = pathB.getBounds();
    g.setGradientFill (juce::ColourGradient (a.accent, 0.0f, bounds.getY(), a.accent2, 0.0f, bounds.getBottom(), false));
    g.fillPath (pathB);
}
} // namespace voq
