/*
 * Draws and drives the kit's small clickable controls: a switch, a segmented selector, an icon
 * button and the theme switch. Accessibility actions run press(), and so do mouse releases, except
 * in the selector, which handles its own clicks because there the position matters. For a control
 * bound to a parameter, a press only writes the parameter; the attachment's callback then stores
 * the new state and repaints, so host automation and user input take the same path. Colours are
 * read from the current palette and accents at each paint, so a theme change needs a repaint but
 * no stored colours to update.
 */
#include "voq/Switches.h"
#include "voq/LookAndFeel.h"
#include "voq/Theme.h"
#include <cmath>

namespace voq
{
namespace
{
// Releases count only inside the widget, so dragging off before letting go cancels a click.
bool releasedInside (const juce::Component& c, const juce::MouseEvent& e)
{
    // The position is relative to the widget and can be negative or past its size, since a drag
    // keeps reporting to the component it began on. The right and bottom edges are exclusive: at a
    // width of 34, x = 33 counts and x = 34 does not.
    const auto pos = e.getPosition();
    return pos.x >= 0 && pos.x < c.getWidth() && pos.y >= 0 && pos.y < c.getHeight();
}

// Kit buttons and switches take part in Tab navigation and are pressed with Space or Return.
void makeClickable (juce::Component& c)
{
    c.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    c.setWantsKeyboardFocus (true);
}

juce::ColourGradient accentGradient (float x1, float y1, float x2, float y2)
{
    return juce::ColourGradient (accents().accent, x1, y1, accents().accent2, x2, y2, false);
}
} // namespace

//==============================================================================
Toggle::Toggle (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID, juce::String labelText)
    : label (std::move (labelText))
{
    makeClickable (*this);
    setTitle (label);

    // An ID that matches no parameter leaves attachment null and ownSwitch false, so the switch
    // still draws but press() does nothing.
    if (auto* parameter = state.getParameter (parameterID))
    {
        // This callback is the one place where a bound switch changes its state, whether the
        // change came from a press, the host or a preset.
        attachment = std::make_unique<juce::ParameterAttachment> (*parameter, [this] (float value) {
            on = value > 0.5f;
            repaint();
            notifyValueChanged (*this);
        });
        // Runs the callback once now, so the first paint shows the parameter's real value instead
        // of the default off.
        attachment->sendInitialUpdate();
    }
}

Toggle::Toggle (juce::String labelText)
    : label (std::move (labelText)),
      ownSwitch (true)
{
    makeClickable (*this);
    setTitle (label);
}

Toggle::~Toggle()
{
    // The callback captures this, so it is detached from the parameter before the rest of the
    // object goes.
    attachment.reset();
}

void Toggle::setOn (bool shouldBeOn)
{
    // An unchanged value causes no repaint and no notification.
    if (on == shouldBeOn)
        return;

    on = shouldBeOn;
    repaint();
    notifyValueChanged (*this);
}

void Toggle::mouseUp (const juce::MouseEvent& e)
{
    if (releasedInside (*this, e))
        press();
}

void Toggle::press()
{
    if (attachment != nullptr)
    {
        // The value is on's opposite, but on itself is left alone here; it follows through the
        // attachment's callback. The complete gesture wraps the change in a begin and an end, so
        // the host sees one finished edit.
        attachment->setValueAsCompleteGesture (on ? 0.0f : 1.0f);
        return;
    }

    if (! ownSwitch)
        return;

    // The state is stored before onChange runs, so isOn() already agrees with the value passed to
    // it.
    setOn (! on);

    if (onChange != nullptr)
        onChange (on);
}

std::unique_ptr<juce::AccessibilityHandler> Toggle::createAccessibilityHandler()
{
    return makeButtonAccessibility (
        *this, juce::AccessibilityRole::toggleButton, [this] { press(); }, [this] { return on; });
}

void Toggle::paint (juce::Graphics& g)
{
    const auto& p = palette();
    const auto W = (float) getWidth(), H = (float) getHeight();
    // Centres the 18-high track: in a height of 30 it starts at 6, and the 12-wide thumb at 9. The
    // thumb keeps 3 units from the track's end on either side, from 3 when off and up to 31 of 34
    // when on.
    const auto a = (H - 18.0f) * 0.5f;
    float thumbX;

    if (on)
    {
        g.setGradientFill (accentGradient (0.0f, 0.0f, 34.0f, 0.0f));
        g.fillRoundedRectangle (0.0f, a, 34.0f, 18.0f, 9.0f);
        g.setColour (juce::Colour (0xffffffff));
        thumbX = 19.0f;
    }
    else
    {
        g.setColour (p.trackOff);
        g.fillRoundedRectangle (0.0f, a, 34.0f, 18.0f, 9.0f);
        g.setColour (p.border);
        g.drawRoundedRectangle (0.5f, a + 0.5f, 33.0f, 17.0f, 9.0f, 1.0f);
        g.setColour (p.textDim);
        thumbX = 3.0f;
    }

    g.fillEllipse (thumbX, a + 3.0f, 12.0f, 12.0f);

    g.setColour (p.text);
    const auto captionWidth = drawTrackedText (g, label, { 43.0f, 0.0f, juce::jmax (W - 43.0f, 0.0f), H },
                                               makeFont (10.5f, 2), 2.0f, juce::Justification::centredLeft);

    // Around the switch and its caption, not the empty rest of the row.
    if (showsFocusRing())
        drawFocusRing (g, { 0.0f, 0.0f, juce::jmin (W, 43.0f + captionWidth + 8.0f), H }, H * 0.5f);
}

//==============================================================================
Segmented::Segmented (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID,
                      juce::StringArray optionTexts, bool useToggleMode)
    : options (std::move (optionTexts)),
      toggleMode (useToggleMode),
      parameter (state.getParameter (parameterID))
{
    makeClickable (*this);
    setTitle (options.joinIntoString (" "));

    if (parameter != nullptr)
    {
        attachment = std::make_unique<juce::ParameterAttachment> (*parameter, [this] (float value) {
            // The attachment passes the plain value, not the normalised one, so a choice
            // parameter's third option arrives as 2.0 and becomes index 2.
            index = juce::roundToInt (value);
            repaint();
            notifyValueChanged (*this);
        });
        attachment->sendInitialUpdate();
    }
}

Segmented::~Segmented()
{
    attachment.reset();
}

void Segmented::press()
{
    // With three options and the last one selected, (2 + 1) % 3 gives 0, the first again. In
    // toggle mode any index above 0 goes back to 0.
    if (attachment == nullptr)
        return;

    // From the keyboard a selector steps to the next option, wrapping round.
    if (toggleMode)
        attachment->setValueAsCompleteGesture (index <= 0 ? 1.0f : 0.0f);
    else if (options.size() > 0)
        attachment->setValueAsCompleteGesture ((float) ((juce::jmax (index, 0) + 1) % options.size()));
}

std::unique_ptr<juce::AccessibilityHandler> Segmented::createAccessibilityHandler()
{
    // Without toggle mode there is no on or off to report, so the selector is a plain button with
    // no checked state.
    if (! toggleMode)
        return makeButtonAccessibility (*this, juce::AccessibilityRole::button, [this] { press(); });

    return makeButtonAccessibility (
        *this, juce::AccessibilityRole::toggleButton, [this] { press(); },
        [this] { return index > 0; });
}

void Segmented::mouseUp (const juce::MouseEvent& e)
{
    if (attachment == nullptr || ! releasedInside (*this, e))
        return;

    if (toggleMode)
    {
        attachment->setValueAsCompleteGesture (index <= 0 ? 1.0f : 0.0f);
        return;
    }

    const auto n = options.size();

    if (n <= 0)
        return;

    // Splits the whole width evenly, so a click on a gap or margin still picks an option: at 300
    // wide with three options, x = 150 gives 1.5 and so option 1. The width cannot be zero here,
    // because releasedInside() has already passed.
    const auto k = (int) ((float) e.getPosition().x / (float) getWidth() * (float) n);

    if (k >= 0)
        attachment->setValueAsCompleteGesture ((float) juce::jmin (k, n - 1));
}

void Segmented::paint (juce::Graphics& g)
{
    const auto& p = palette();
    // One less than the size, with the half-unit offset, keeps the one-unit outline wholly inside
    // the bounds.
    const auto w = (float) juce::jmax (getWidth() - 1, 0);
    const auto h = (float) juce::jmax (getHeight() - 1, 0);

    g.setColour (p.control);
    g.fillRoundedRectangle (0.5f, 0.5f, w, h, 10.0f);
    g.setColour (p.border);
    g.drawRoundedRectangle (0.5f, 0.5f, w, h, 10.0f, 1.0f);

    const auto n = options.size();

    if (n <= 0)
        return;

    // Takes off a margin of 3 at each end and a gap of 3 between segments. For w = 306 and three
    // options, (300 - 6) / 3 gives 98 each, starting at 3.5, 104.5 and 205.5.
    const auto sw = (juce::jmax (w - 6.0f, 0.0f) - 3.0f * (float) (n - 1)) / (float) n;
    const auto sh = juce::jmax (h - 6.0f, 0.0f);
    const auto font = makeFont (11.0f, 2);

    for (int i = 0; i < n; ++i)
    {
        const auto x = 3.5f + (float) i * (sw + 3.0f);
        // In toggle mode the segments light up or go dark together, as the value belongs to the
        // whole pill.
        const bool selected = toggleMode ? index > 0 : i == index;

        if (selected)
        {
            // A translucent halo reaching 2 units beyond the segment on each side; it must be
            // drawn before the segment that covers its middle.
            g.setColour (accents().accent.withAlpha ((juce::uint8) 0x4c));
            g.fillRoundedRectangle (x - 2.0f, 1.5f, juce::jmax (sw + 4.0f, 0.0f), juce::jmax (sh + 4.0f, 0.0f), 9.0f);
            g.setGradientFill (accentGradient (x, 3.5f, x + sw, 3.5f + sh));
            g.fillRoundedRectangle (x, 3.5f, sw, sh, 8.0f);
            g.setColour (juce::Colour (0xffffffff));
        }
        else
        {
            g.setColour (p.textMuted);
        }

        drawTrackedText (g, options[i], { x, 3.5f, sw, sh }, font, 2.0f, juce::Justification::centred);
    }

    if (showsFocusRing())
        drawFocusRing (g, getLocalBounds().toFloat(), 10.0f);
}

//==============================================================================
IconButton::IconButton (int iconIndex)
    : icon (iconIndex)
{
    makeClickable (*this);
}

IconButton::~IconButton()
{
    onClick = nullptr;
}

void IconButton::mouseUp (const juce::MouseEvent& e)
{
    if (releasedInside (*this, e))
        press();
}

void IconButton::press()
{
    if (onClick)
        onClick();
}

std::unique_ptr<juce::AccessibilityHandler> IconButton::createAccessibilityHandler()
{
    return makeButtonAccessibility (*this, juce::AccessibilityRole::button, [this] { press(); });
}

void IconButton::mouseEnter (const juce::MouseEvent&)
{
    // Hover is not stored: paint() asks isMouseOver(), so entering and leaving only need a redraw.
    repaint();
}

void IconButton::mouseExit (const juce::MouseEvent&)
{
    repaint();
}

void IconButton::paint (juce::Graphics& g)
{
    const bool light = isLightTheme();
    const auto& p = palette();
    const juce::Rectangle<float> b (0.5f, 0.5f, (float) juce::jmax (getWidth() - 1, 0), (float) juce::jmax (getHeight() - 1, 0));
    const auto cx = (float) getWidth() * 0.5f, cy = (float) getHeight() * 0.5f;

    g.setColour (p.control);
    g.fillRoundedRectangle (b, 9.0f);
    g.setColour (isMouseOver (false) ? accents().accent.withAlpha ((juce::uint8) 0xb2) : p.border);
    g.drawRoundedRectangle (b, 9.0f, 1.0f);

    g.setColour (juce::Colour (light ? 0xff3b4458 : 0xffc9d1df));

    if (icon == 0 || icon == 1)
    {
        // The sign mirrors the chevron: with -2.5 the ends lie right of centre and the tip left,
        // so it points left.
        const auto o = icon == 0 ? -2.5f : 2.5f;
        juce::Path chevron;
        chevron.startNewSubPath (cx - o, cy - 5.0f);
        chevron.lineTo (cx + o, cy);
        chevron.lineTo (cx - o, cy + 5.0f);
        g.strokePath (chevron, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    else if (icon == 2)
    {
        juce::Path gear;
        // Angle 0 points up and grows clockwise, hence the minus on the cosine, as y runs
        // downwards.
        auto point = [cx, cy] (float angle, float radius) {
            return juce::Point<float> (cx + radius * std::sin (angle), cy - radius * std::cos (angle));
        };

        // Sixteen stops 22.5 degrees apart alternate between radius 8 (tooth) and 6.2 (gap),
        // giving eight teeth. Each stop adds two points, 0.17 radians either side of its angle,
        // which makes the tops flat.
        for (int i = 0; i < 16; ++i)
        {
            const auto t = (float) i * juce::MathConstants<float>::twoPi / 16.0f;
            const auto r = i % 2 == 0 ? 8.0f : 6.2f;

            if (i == 0)
                gear.startNewSubPath (point (t - 0.17f, r));
            else
                gear.lineTo (point (t - 0.17f, r));

            gear.lineTo (point (t + 0.17f, r));
        }

        gear.closeSubPath();
        gear.addEllipse (cx - 2.8f, cy - 2.8f, 5.6f, 5.6f);
        // With the even-odd rule the inner ellipse becomes a hole, through which the button's
        // background shows.
        gear.setUsingNonZeroWinding (false);
        g.fillPath (gear);
    }

    if (showsFocusRing())
        drawFocusRing (g, getLocalBounds().toFloat(), 9.0f);
}

//==============================================================================
ThemeToggle::ThemeToggle()
{
    makeClickable (*this);
}

ThemeToggle::~ThemeToggle()
{
    onChange = nullptr;
}

void ThemeToggle::mouseUp (const juce::MouseEvent&)
{
    press();
}

void ThemeToggle::press()
{
    // Flips the flag and writes the theme file first, so onChange already sees the new palette.
    // Look-and-feel colours and repainting are not touched here; they are left to onChange.
    toggleTheme();

    if (onChange)
        onChange();

    notifyValueChanged (*this);
}

// Checked while the dark theme is on; the owner gives it its title.
std::unique_ptr<juce::AccessibilityHandler> ThemeToggle::createAccessibilityHandler()
{
    return makeButtonAccessibility (
        *this, juce::AccessibilityRole::toggleButton, [this] { press(); },
        [] { return ! isLightTheme(); });
}

void ThemeToggle::paint (juce::Graphics& g)
{
    const bool light = isLightTheme();
    const auto& p = palette();
    const auto w = (float) juce::jmax (getWidth() - 1, 0);
    const auto h = (float) juce::jmax (getHeight() - 1, 0);

    g.setColour (p.control);
    g.fillRoundedRectangle (0.5f, 0.5f, w, h, 9.0f);
    g.setColour (p.border);
    g.drawRoundedRectangle (0.5f, 0.5f, w, h, 9.0f, 1.0f);

    const auto inner = juce::jmax (w - 6.0f, 0.0f);
    // For w = 66, inner is 60 and q is 30: the moon half runs from 4.5 to 32.5 and the sun half
    // from 34.5 to 62.5, leaving 2 units between them.
    const auto q = inner * 0.5f;
    const auto m = juce::jmax (h - 6.0f, 0.0f);
    const juce::Rectangle<float> moonHalf (4.5f, 3.5f, juce::jmax (q - 2.0f, 0.0f), m);
    const juce::Rectangle<float> sunHalf (q + 4.5f, 3.5f, juce::jmax (inner - q - 2.0f, 0.0f), m);

    const auto& thumb = light ? sunHalf : moonHalf;
    g.setGradientFill (accentGradient (thumb.getX(), thumb.getY(), thumb.getRight(), thumb.getBottom()));
    g.fillRoundedRectangle (thumb, 7.0f);

    // Moon: a disc with an offset disc cut out of it.
    {
        const auto mx = moonHalf.getCentreX(), my = 3.5f + m * 0.5f;
        juce::Path disc;
        disc.addEllipse (mx - 6.0f, my - 6.0f, 12.0f, 12.0f);
        juce::Path crescent (disc);
        crescent.addEllipse (mx - 2.2f, my - 8.6f, 11.0f, 11.0f);
        crescent.setUsingNonZeroWinding (false);

        // The even-odd fill would also paint the part of the cutting disc that lies outside the
        // moon, so drawing is clipped to the moon's disc. The saved state ends with this block,
        // which keeps the clip off the sun.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (disc);
        g.setColour (juce::Colour (light ? 0xff8a93a6 : 0xffffffff));
        g.fillPath (crescent);
    }

    // Sun: a disc with eight rays.
    {
        const auto sx = sunHalf.getCentreX(), sy = 3.5f + m * 0.5f;
        g.setColour (juce::Colour (light ? 0xffffffff : 0xff6b7487));
        g.fillEllipse (sx - 3.3f, sy - 3.3f, 6.6f, 6.6f);

        for (int k = 0; k < 8; ++k)
        {
            // Rays stand 45 degrees apart, the first pointing up, and run from radius 5.2 to 7.2,
            // clear of the disc's 3.3.
            const auto a = (float) k * juce::MathConstants<float>::twoPi / 8.0f;
            g.drawLine (sx + 5.2f * std::sin (a), sy - 5.2f * std::cos (a),
                        sx + 7.2f * std::sin (a), sy - 7.2f * std::cos (a), 1.5f);
        }
    }

    if (showsFocusRing())
        drawFocusRing (g, getLocalBounds().toFloat(), 9.0f);
}
} // namespace voq
