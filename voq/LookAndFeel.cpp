/*
 * Draws the kit's shared look: fonts over the embedded typefaces, tracked text, card panels, and
 * the buttons, menus, labels, tooltips and rotary sliders that JUCE hands to its look-and-feel.
 * Text fonts come from makeFont, which takes its typeface from the SharedGfx singleton. Tracked
 * text is measured, placed and drawn by one chain of functions, so a width asked for beforehand
 * agrees with what is painted. Theme colours are fetched while painting rather than stored, and
 * the variants of a button or slider arrive as properties on the component.
 */
#include "voq/LookAndFeel.h"
#include "voq/FocusRing.h"
#include "voq/Knob.h"
#include "voq/Theme.h"
#include <VoqResources.h>

namespace voq
{
JUCE_IMPLEMENT_SINGLETON (SharedGfx)

SharedGfx::SharedGfx()
    : regular (juce::Typeface::createSystemTypefaceFor (voq::res::poppinsRegular, (size_t) voq::res::poppinsRegularSize)),
      medium (juce::Typeface::createSystemTypefaceFor (voq::res::poppinsMedium, (size_t) voq::res::poppinsMediumSize)),
      bold (juce::Typeface::createSystemTypefaceFor (voq::res::poppinsBold, (size_t) voq::res::poppinsBoldSize))
{
}

SharedGfx::~SharedGfx()
{
    // Without this the singleton pointer would still name the deleted object, and a later
    // getInstance() could hand it out.
    clearSingletonInstance();
}

juce::Font makeFont (float height, int weight)
{
    juce::Typeface::Ptr typeface;

    if (auto* gfx = SharedGfx::getInstance())
        typeface = weight <= 0 ? gfx->regular : (weight == 1 ? gfx->medium : gfx->bold);

    // Reached when there is no shared instance or its typeface is null: the text still gets the
    // requested height, but in the default typeface and without the weight.
    if (typeface == nullptr)
        return juce::Font (juce::FontOptions().withHeight (height));

    return juce::Font (juce::FontOptions (typeface).withHeight (height));
}

float trackedTextWidth (const juce::String& text, const juce::Font& font, float tracking)
{
    if (text.isEmpty())
        return 0.0f;

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    // The last argument counts whitespace, so spaces at the ends widen the result too.
    auto width = glyphs.getBoundingBox (0, glyphs.getNumGlyphs(), true).getWidth();

    const auto characters = text.length();

    // Gaps lie between characters, not after the last one: three characters at 1.5 add 3 pixels.
    // Counting a trailing gap would push centred text to the left.
    if (characters > 1)
        width += tracking * (float) (characters - 1);

    return width;
}

namespace
{
// The glyphs and, in width, their tracked width.
juce::GlyphArrangement layOutTrackedText (const juce::String& text, juce::Rectangle<float> area,
                                          const juce::Font& font, float tracking, int justification, float& width)
{
    juce::GlyphArrangement glyphs;

    // Leaves width untouched, so a caller has to start it at 0.
    if (text.isEmpty())
        return glyphs;

    width = trackedTextWidth (text, font, tracking);

    auto x = area.getX();

    // The centre bit wins if both bits are set, and with neither the text starts at the left edge.
    // Nothing is shortened here: centred text wider than the area overhangs both sides equally.
    if ((justification & juce::Justification::horizontallyCentred) != 0)
        x = area.getX() + (area.getWidth() - width) * 0.5f;
    else if ((justification & juce::Justification::right) != 0)
        x = area.getX() + area.getWidth() - width;

    // Centres the span from ascent to descent on the area's middle. With a height of 20, an ascent
    // of 10 and a descent of 4, the baseline lies 10 + 3 = 13 below the top and the text spans 3
    // to 17.
    const auto baseline = area.getY() + area.getHeight() * 0.5f + (font.getAscent() - font.getDescent()) * 0.5f;

    glyphs.addLineOfText (font, text, x, baseline);

    // Each glyph moves from its untracked place by all the gaps before it: at 1.5, glyphs 1, 2 and
    // 3 move by 1.5, 3 and 4.5. Glyph 0 stays at x.
    if (tracking != 0.0f)
        for (int k = 1; k < glyphs.getNumGlyphs(); ++k)
            glyphs.moveRangeOfGlyphs (k, 1, (float) k * tracking, 0.0f);

    return glyphs;
}
} // namespace

float drawTrackedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                       const juce::Font& font, float tracking, int justification)
{
    if (text.isEmpty())
        return 0.0f;

    float width = 0.0f;
    layOutTrackedText (text, area, font, tracking, justification, width).draw (g);
    return width;
}

juce::GlyphArrangement layOutTrackedText (const juce::String& text, juce::Rectangle<float> area,
                                          const juce::Font& font, float tracking, int justification)
{
    float width = 0.0f;
    return layOutTrackedText (text, area, font, tracking, justification, width);
}

void drawPanel (juce::Graphics& g, juce::Rectangle<float> area, float r)
{
    const bool light = isLightTheme();
    const auto& p = palette();
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    g.setColour (juce::Colours::black.withAlpha (light ? 0.06f : 0.28f));
    // The shadow reaches 2 pixels past each side and 8 below the area (4 of offset, 4 of extra
    // height), so a caller must keep that margin inside its clip for it to show. It is drawn first
    // because the body covers its middle.
    g.fillRoundedRectangle (x - 2.0f, y + 4.0f, juce::jmax (w + 4.0f, 0.0f), juce::jmax (h + 4.0f, 0.0f), r + 2.0f);

    g.setGradientFill (juce::ColourGradient (p.panelTop, 0.0f, y, p.panelBottom, 0.0f, y + h, false));
    g.fillRoundedRectangle (x, y, w, h, r);

    g.setColour (p.border);
    // The half-pixel inset puts the one-pixel stroke on whole pixels when the area has whole
    // coordinates, and the clamps keep a tiny area from giving a negative size.
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), r, 1.0f);

    g.setColour (light ? juce::Colour (0xffffffff) : juce::Colour (0x0affffff));
    // Starts and ends one radius in, so the highlight stays off the rounded corners.
    g.drawLine (x + r, y + 1.0f, x + w - r, y + 1.0f, 1.0f);
}

//==============================================================================
juce::Typeface::Ptr LookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // Only fonts that ask for the default sans-serif are redirected; a font naming another family
    // goes to the base class, as does a default one whose embedded typeface is null. Medium is not
    // chosen here, only through makeFont.
    if (font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName())
        if (auto* gfx = SharedGfx::getInstance())
            if (auto typeface = font.isBold() ? gfx->bold : gfx->regular)
                return typeface;

    return LookAndFeel_V4::getTypefaceForFont (font);
}

namespace
{
bool isPrimary (const juce::Button& button)
{
    // A missing property converts to false, and a button that is toggled on looks primary whatever
    // the property says.
    return static_cast<bool> (button.getProperties()["primary"]) || button.getToggleState();
}

// Dialog buttons show the keyboard focus; a button being clicked shows its press instead.
bool showsFocus (const juce::Button& button)
{
    return button.hasKeyboardFocus (false) && ! button.isMouseButtonDown();
}

bool isDark (const juce::Button& button)
{
    // Presence alone counts: a "dark" property set to false still makes the button dark.
    return button.getProperties().contains ("dark");
}
} // namespace

void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                        bool highlighted, bool down)
{
    const auto& acc = accents();
    const auto w = (float) juce::jmax (button.getWidth() - 2, 0);
    const auto h = (float) juce::jmax (button.getHeight() - 2, 0);
    const juce::Rectangle<float> body (1.0f, 1.0f, w, h);

    if (isPrimary (button))
    {
        // The glow lies behind the body and runs past the button: at a width of 100 the body
        // covers 1 to 99 and the glow -2 to 102, so a clip at the button's bounds leaves only a
        // thin rim of it.
        g.setColour (acc.accent.withAlpha (highlighted ? 0.45f : 0.3f));
        g.fillRoundedRectangle (-2.0f, -2.0f, w + 6.0f, h + 6.0f, 12.0f);

        auto from = acc.accent, to = acc.accent2;

        if (down)
        {
            from = from.darker (0.2f);
            to = to.darker (0.2f);
        }

        g.setGradientFill (juce::ColourGradient (from, 1.0f, 1.0f, to, w + 1.0f, h + 1.0f, false));
        g.fillRoundedRectangle (body, 10.0f);

        // The ring goes inside the filled body here; on the other buttons it goes outside, where
        // expanding by 1 takes it exactly to the button's bounds.
        if (showsFocus (button))
            drawFocusRing (g, body.reduced (1.0f), 8.0f, true);

        return;
    }

    const bool dark = isDark (button);
    auto base = dark ? juce::Colour (0xff0b1018) : palette().control;

    if (highlighted)
        base = base.interpolatedWith (acc.accent, 0.08f);

    g.setColour (base);
    g.fillRoundedRectangle (body, 10.0f);

    // Hovering outranks the dark outline, which outranks the theme's border.
    if (highlighted)
        g.setColour (acc.accent.withAlpha ((juce::uint8) 0x99));
    else if (dark)
        g.setColour (juce::Colour (0xff2c3444));
    else
        g.setColour (palette().border);

    g.drawRoundedRectangle (body, 10.0f, 1.0f);

    if (showsFocus (button))
        drawFocusRing (g, body.expanded (1.0f), 10.0f);
}

juce::Font LookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // A height of 36 gives 11.52; heights up to 31 stay at 10 and those from 41 at 13.
    return makeFont (juce::jlimit (10.0f, 13.0f, (float) buttonHeight * 0.32f), 2);
}

void LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // Primary and dark bodies keep their own colours in both themes, so their text cannot follow
    // the theme's text colour.
    const bool white = isPrimary (button) || isDark (button);
    g.setColour (white ? juce::Colour (0xffffffff) : palette().text);
    drawTrackedText (g, button.getButtonText(), button.getLocalBounds().toFloat(),
                     getTextButtonFont (button, button.getHeight()), 2.2f, juce::Justification::centred);
}

void LookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
    g.setColour (accents().accent.withAlpha ((juce::uint8) 0x80));
    g.drawRect (0, 0, width, height, 1);
}

juce::Font LookAndFeel::getPopupMenuFont()
{
    return makeFont (14.0f, 0);
}

juce::AlertWindow* LookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message,
                                                   const juce::String& button1, const juce::String& button2,
                                                   const juce::String& button3, juce::MessageBoxIconType iconType,
                                                   int numButtons, juce::Component* associatedComponent)
{
    auto* window = juce::LookAndFeel_V4::createAlertWindow (title, message, button1, button2, button3, iconType,
                                                            numButtons, associatedComponent);

    // The base class creates the buttons, so they can be given the key only after its call. The
    // null test stands in the loop condition, ahead of the first use of window.
    for (int i = 0; window != nullptr && i < window->getNumButtons(); ++i)
        pressWithSpace (*window->getButton (i));

    return window;
}

juce::Font LookAndFeel::getLabelFont (juce::Label& label)
{
    // The label's height decides, not the font set on the label: 20 gives 12, and 24 or more gives
    // 14.
    return makeFont (juce::jlimit (10.0f, 14.0f, (float) label.getHeight() * 0.6f), 1);
}

namespace
{
// Both the bounds and the drawing use this layout, so text wraps in the painted tip just as it did
// when the tip was measured.
juce::TextLayout tooltipLayout (const juce::String& text, juce::Colour colour)
{
    // Wide enough for every tip of the editor on one line; longer text wraps.
    constexpr float maxWidth = 640.0f;
    juce::AttributedString s;
    s.setJustification (juce::Justification::centredLeft);
    s.append (text, makeFont (13.0f, 0), colour);
    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (s, maxWidth);
    return layout;
}
} // namespace

juce::Rectangle<int> LookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                    juce::Rectangle<int> parentArea)
{
    const auto layout = tooltipLayout (tipText, juce::Colours::black);
    // The 20 and 12 are twice the 10 and 6 that drawTooltip takes off each side; change them
    // together. Rounding up keeps the text from losing a fraction of a pixel.
    const auto w = (int) std::ceil (layout.getWidth() + 20.0f);
    const auto h = (int) std::ceil (layout.getHeight() + 12.0f);

    // The tip opens towards the middle of the parent area. With an area 1000 wide, the pointer at
    // 900 and a tip of 200, x is 900 - 212 = 688, which ends 12 pixels left of the pointer.
    return juce::Rectangle<int> (screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24,
                                 screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6,
                                 w, h)
        .constrainedWithin (parentArea);
}

void LookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const juce::Rectangle<float> body (0.0f, 0.0f, (float) width, (float) height);
    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (body, 6.0f);
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    g.drawRoundedRectangle (body.reduced (0.5f), 6.0f, 1.0f);

    tooltipLayout (text, findColour (juce::TooltipWindow::textColourId)).draw (g, body.reduced (10.0f, 6.0f));
}

void LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float proportion,
                                    float, float, juce::Slider& slider)
{
    // The slider's start and end angles are ignored, so drawKnob alone sets the sweep. The knob
    // stays hot during a drag even when the pointer has left it.
    drawKnob (g, juce::Rectangle<int> (x, y, width, height).toFloat(), proportion,
              slider.getProperties().contains ("bipolar"), slider.isMouseOverOrDragging (true), slider.isEnabled());
}
} // namespace voq
