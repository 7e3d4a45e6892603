/*
 * Shows one parameter as a rotary dial with a label and a read-out, and lets the user type a value
 * instead. Mouse and key input goes to the Dial, a slider tied to the parameter by an attachment;
 * a value change repaints the knob and its text. Return or a Ctrl-click asks for the text field
 * through onEditRequest, and closeValueEditor sends the typed number back through
 * setValueAsGesture, which the key steps use too. With a null parameter there is no attachment and
 * no text field. drawKnob keeps no state and draws a face from a proportion.
 */
#include "voq/Knob.h"
#include "voq/LookAndFeel.h"
#include "voq/Theme.h"
#include <cmath>
#include <limits>
#include <sstream>
#include <utility>

namespace voq
{
namespace
{
constexpr float sweepStart = -2.3561945f; // -135 degrees, clockwise from 12 o'clock
constexpr float sweepEnd = 2.3561945f;
// The whole travel is 270 degrees and must equal sweepEnd minus sweepStart: proportion 0 points to
// -135 degrees, 0.5 to 12 o'clock and 1 to +135.
constexpr float sweep = 4.712389f;

juce::Point<float> onCircle (float cx, float cy, float angle, float radius)
{
    // Sine goes with x and the cosine is subtracted from y because angle 0 points up and y grows
    // downwards: angle 0 gives (cx, cy - radius).
    return { cx + radius * std::sin (angle), cy - radius * std::cos (angle) };
}

juce::Path arc (float cx, float cy, float radius, float from, float to)
{
    juce::Path p;
    p.addCentredArc (cx, cy, radius, radius, 0.0f, from, to, true);
    return p;
}

juce::String plainNumber (double value)
{
    // A stream's default format gives six significant digits and no trailing zeros: 12.3456789
    // reads 12.3457, and 0.50 reads 0.5.
    std::ostringstream out;
    out << value;
    return out.str();
}
} // namespace

Knob::Knob (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID, juce::String labelText,
            int knobSize, std::function<juce::String (float)> toText, juce::String minCaption, juce::String maxCaption)
    : parameter (state.getParameter (parameterID)),
      label (std::move (labelText)),
      valueToText (std::move (toText)),
      minText (std::move (minCaption)),
      maxText (std::move (maxCaption)),
      size (knobSize)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // These are sweepStart and sweepEnd plus one full turn (225 and 495 degrees), so the slider's
    // angles agree with the drawn ones. The last argument stops the drag at the ends.
    slider.setRotaryParameters (3.926991f, 8.63938f, true);
    slider.setMouseDragSensitivity (size < 150 ? 240 : 320);
    slider.setVelocityBasedMode (false);

    // Ctrl opens the text field instead of switching to the framework's velocity drag; Shift
    // is the fine adjustment (Dial::mouseDrag).
    slider.setVelocityModeParameters (1.0, 1, 0.0, false);
    slider.onEditRequest = [this] { showValueEditor(); };
    slider.onValueChange = [this] { repaint(); };
    slider.setWantsKeyboardFocus (true);
    slider.setTitle (label);
    addAndMakeVisible (slider);

    // The attachment also sets the double-click return value to the parameter's default.
    if (parameter != nullptr)
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, parameterID, slider);

    // Assistive technology reads the value as the read-out shows it (the attachment set the parameter's text).
    slider.textFromValueFunction = [this] (double v) {
        if (valueToText)
            return valueToText ((float) v);

        // getText expects the normalised position from 0 to 1, not the slider's own value, hence
        // the conversion.
        if (parameter != nullptr)
            return parameter->getText (parameter->convertTo0to1 ((float) v), 0);

        return plainNumber (v);
    };

    // The knob is at least 96 wide, and the extra height holds the text below the face: size 60
    // gives 96 x 100, or 96 x 112 with end captions.
    setSize (juce::jmax (size, 96), size + (minText.isNotEmpty() ? 52 : 40));
}

Knob::~Knob()
{
    // Deleting a field that holds the focus can report a focus loss, so the callback is cleared
    // first to keep closeValueEditor from running during destruction.
    if (valueEditor != nullptr)
        valueEditor->onFocusLost = nullptr;

    valueEditor.reset();
    // The attachment refers to the slider, so it is released while the slider still exists.
    attachment.reset();
}

double Knob::firstNumberIn (const juce::String& typed)
{
    // A typographic minus sign (U+2212) is turned into a hyphen, as number parsing knows just that
    // one.
    const auto text = typed.replace (juce::CharPointer_UTF8 ("\xe2\x88\x92"), "-");

    for (int i = 0; i < text.length(); ++i)
    {
        const auto c = text[i];
        const bool digit = juce::CharacterFunctions::isDigit (c);

        // A dot starts a number when a digit follows, so ".5" gives 0.5 while a full stop after a
        // word is skipped. At the last character, i + 1 reads the string's terminator.
        if (digit || (c == '.' && juce::CharacterFunctions::isDigit (text[i + 1])))
        {
            // A minus counts when it stands directly before the number: "gain -6.5 dB" gives -6.5,
            // but "- 6" gives 6. Parsing stops at the text after the number.
            const auto start = i > 0 && text[i - 1] == '-' ? i - 1 : i;
            return text.substring (start).getDoubleValue();
        }
    }

    // Zero is a valid entry, so "no number" needs a value of its own; callers test for it with
    // isnan.
    return std::numeric_limits<double>::quiet_NaN();
}

void Knob::showValueEditor()
{
    if (! isEnabled() || parameter == nullptr)
        return;

    // The field is built on first use and then kept, so its callbacks are set once; the font,
    // bounds and text below are refreshed at each opening.
    if (valueEditor == nullptr)
    {
        valueEditor = std::make_unique<juce::TextEditor> ("value");
        valueEditor->setTitle (label + " value");
        valueEditor->setJustification (juce::Justification::centred);
        valueEditor->setSelectAllWhenFocused (true);
        valueEditor->setIndents (2, 0);
        valueEditor->onReturnKey = [this] { closeValueEditor (ValueEditorEnd::returnKey); };
        valueEditor->onEscapeKey = [this] { closeValueEditor (ValueEditorEnd::escapeKey); };
        valueEditor->onFocusLost = [this] { closeValueEditor (ValueEditorEnd::focusLost); };
        addChildComponent (*valueEditor);
    }

    const bool large = size >= 150;
    // Places the field over the read-out that paint draws, with the same vertical centre: for a
    // large knob 18 + 28 / 2 equals 20 + 24 / 2, and for a small one 15 + 20 / 2 equals 17 + 16 /
    // 2. Change both places together.
    const auto y = size + 2 + (minText.isNotEmpty() ? 10 : 0) + (large ? 18 : 15);
    valueEditor->setFont (large ? makeFont (18.0f, 1) : makeFont (12.5f, 0));
    valueEditor->setBounds (juce::Rectangle<int> (0, y, getWidth(), large ? 28 : 20).reduced (large ? 30 : 12, 0));
    valueEditor->setText (getReadoutText(), false);
    valueEditor->setVisible (true);

    // Only a knob on the screen can hand the keyboard to its field (a knob in no window, as in
    // a host that has not shown its editor yet, keeps the field open for the mouse).
    if (isShowing())
        valueEditor->grabKeyboardFocus();
    // Selecting on focus gain does not help when the field got no focus or already had it, so the
    // text is selected here as well.
    valueEditor->selectAll();
    repaint();
}

void Knob::closeValueEditor (ValueEditorEnd end)
{
    // Hiding the field below takes its focus away, which can call this method again through
    // onFocusLost. The field is no longer visible by then, so the second call ends here and the
    // value is not set twice.
    if (valueEditor == nullptr || ! valueEditor->isVisible())
        return;

    const auto text = valueEditor->getText();
    // Read before the field is hidden, because hiding gives the focus away.
    const bool hadFocus = valueEditor->hasKeyboardFocus (true);

    if (end != ValueEditorEnd::escapeKey)
    {
        const auto value = textToValue ? textToValue (text) : firstNumberIn (text);

        // Text without a number: Return keeps the field open to try again; leaving it drops it.
        if (std::isnan (value) && end == ValueEditorEnd::returnKey)
        {
            valueEditor->selectAll();
            return;
        }

        // An entry outside the range goes to the nearest end: 500 on a dial from 0 to 100 sets
        // 100. Without a number the old value stays.
        if (! std::isnan (value))
            slider.setValueAsGesture (juce::jlimit (slider.getMinimum(), slider.getMaximum(), value));
    }

    // Hidden rather than deleted: this runs inside the field's own key and focus callbacks.
    valueEditor->setVisible (false);

    // Return and Escape hand the keyboard back to the dial. After a focus loss the user has moved
    // on, so the dial does not pull the focus back unless the field still held it.
    if ((hadFocus || end != ValueEditorEnd::focusLost) && slider.isShowing())
        slider.grabKeyboardFocus();

    repaint();
}

void Knob::setTooltip (const juce::String& newTooltip)
{
    juce::SettableTooltipClient::setTooltip (newTooltip);
    // The slider covers the face and receives the mouse there, so it needs the text as well as the
    // knob.
    slider.setTooltip (newTooltip);
}

void Knob::resized()
{
    slider.setBounds ((getWidth() - size) / 2, 0, size, size);
}

juce::String Knob::getReadoutText() const
{
    const auto v = (float) slider.getValue();

    if (valueToText)
        return valueToText (v);

    if (parameter != nullptr)
        return parameter->getCurrentValueAsText();

    return plainNumber ((double) v);
}

void Knob::paint (juce::Graphics& g)
{
    const auto& p = palette();
    const bool large = size >= 150;
    const auto W = (float) getWidth();
    auto y = (float) (size + 2);

    // Around the face, outside its ticks; the slider draws nothing there.
    if (slider.showsFocusRing())
        drawFocusCircle (g, slider.getBounds().toFloat());

    if (minText.isNotEmpty())
    {
        g.setColour (p.textMuted);
        g.setFont (makeFont (10.0f, 0));
        // The captions reach 10 px up into the square of the face, where the gap at the bottom of
        // the sweep leaves the corners free; the label then moves down by 10.
        const juce::Rectangle<float> ends (4.0f, y - 12.0f, W - 8.0f, 12.0f);
        g.drawText (minText, ends, juce::Justification::centredLeft, true);
        g.drawText (maxText, ends, juce::Justification::centredRight, true);
        y += 10.0f;
    }

    g.setColour (p.text);
    drawTrackedText (g, label, { 0.0f, y, W, large ? 18.0f : 16.0f }, makeFont (large ? 13.0f : 11.0f, 2),
                     large ? 3.0f : 2.0f, juce::Justification::centred);

    // The open field stands where the read-out would be, so the text is not drawn behind it.
    if (valueEditor != nullptr && valueEditor->isVisible())
        return;

    const auto text = getReadoutText();
    g.setColour (large ? p.text : p.textMuted);
    g.setFont (large ? makeFont (20.0f, 1) : makeFont (12.5f, 0));

    if (large)
        g.drawText (text, juce::Rectangle<float> (0.0f, y + 20.0f, W, 24.0f), juce::Justification::centred, false);
    else
        g.drawText (text, juce::Rectangle<float> (0.0f, y + 17.0f, W, 16.0f), juce::Justification::centred, false);
}

//==============================================================================
bool Knob::Dial::keyPressed (const juce::KeyPress& key)
{
    // Returning false passes the key on, so shortcuts with modifiers still reach the parent
    // components.
    if (key.getModifiers().isAnyModifierKeyDown())
        return false;

    const auto code = key.getKeyCode();

    if (code == juce::KeyPress::returnKey && onEditRequest != nullptr)
        onEditRequest();
    else if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        stepBy (smallStep);
    else if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
        stepBy (-smallStep);
    else if (code == juce::KeyPress::pageUpKey)
        stepBy (largeStep);
    else if (code == juce::KeyPress::pageDownKey)
        stepBy (-largeStep);
    else if (code == juce::KeyPress::homeKey)
        setValueAsGesture (getMinimum());
    else if (code == juce::KeyPress::endKey)
        setValueAsGesture (getMaximum());
    else
        return false;

    return true;
}

void Knob::Dial::stepBy (double share)
{
    const auto from = getValue();
    // The share is a part of the dial's travel, not of its value, so on a skewed range equal steps
    // turn the pointer equally far.
    auto to = proportionOfLengthToValue (juce::jlimit (0.0, 1.0, valueToProportionOfLength (from) + share));

    // The slider snaps to the parameter's interval, which could swallow a step smaller than it.
    if (const auto interval = getInterval(); interval > 0.0 && std::abs (to - from) < interval)
        to = from + (share < 0.0 ? -interval : interval);

    // The interval correction can pass the end of the range. With an interval of 1 on 0 to 10, a
    // small step from 5 goes to 6, and one from 10 aims at 11 and is limited to 10.
    setValueAsGesture (juce::jlimit (getMinimum(), getMaximum(), to));
}

void Knob::Dial::setValueAsGesture (double value)
{
    // The value is set between a drag start and a drag end, so the attachment reports one complete
    // gesture to the host. Synchronous notification delivers the value before the gesture closes.
    const ScopedDragNotification gesture (*this);
    setValue (value, juce::sendNotificationSync);
}

void Knob::Dial::mouseDown (const juce::MouseEvent& e)
{
    focusRing.mouseDown (*this);
    // On macOS a Ctrl-click counts as a popup click and goes to the slider instead. The flag lasts
    // until mouseUp, so the slider sees no part of an edit click.
    editClick = e.mods.isCtrlDown() && ! e.mods.isPopupMenu() && isEnabled();

    if (editClick)
    {
        if (onEditRequest != nullptr)
            onEditRequest();

        return;
    }

    // lastPointer follows the real pointer, while dragPosition is the slowed one the slider sees;
    // both start at the press.
    dragPosition = lastPointer = e.position;
    juce::Slider::mouseDown (e);
}

void Knob::Dial::mouseDrag (const juce::MouseEvent& e)
{
    if (editClick)
        return;

    // The slider measures a drag from where it began; handing it a pointer that moves a tenth
    // as far while Shift is held slows it down without a jump when Shift changes mid-drag.
    const auto moved = e.position - lastPointer;
    lastPointer = e.position;
    // A plain move of 20 px followed by 30 px with Shift puts the slider's pointer at 23 px, not
    // 50.
    dragPosition += e.mods.isShiftDown() ? moved / fineDragFactor : moved;
    juce::Slider::mouseDrag (e.withNewPosition (dragPosition));
}

void Knob::Dial::mouseUp (const juce::MouseEvent& e)
{
    if (std::exchange (editClick, false))
        return;

    // The release uses the slowed position too, so that it agrees with the last drag.
    juce::Slider::mouseUp (e.withNewPosition (dragPosition));
}

void Knob::Dial::focusGained (FocusChangeType cause) { focusRing.gained (*this, cause); }
void Knob::Dial::focusLost (FocusChangeType) { focusRing.lost (*this); }

//==============================================================================
void drawKnob (juce::Graphics& g, juce::Rectangle<float> bounds, float proportion, bool bipolar, bool hot, bool enabled)
{
    const auto s = juce::jmin (bounds.getWidth(), bounds.getHeight());

    if (s < 10.0f)
        return;

    const bool light = isLightTheme();
    const auto& p = palette();
    const auto& acc = accents();

    const auto cx = bounds.getX() + bounds.getWidth() * 0.5f;
    const auto cy = bounds.getY() + bounds.getHeight() * 0.5f;
    // Leaves 3 px free at the edge, where the 2 px focus circle goes.
    const auto R = s * 0.5f - 3.0f;
    // The pointer's angle: proportion 0.75 gives 0.75 * 270 - 135 = 67.5 degrees clockwise from
    // the top.
    const auto A = proportion * sweep - 2.3561945f;
    const auto G = enabled ? 1.0f : 0.45f;
    const bool large = s > 150.0f;
    const int N = large ? 40 : 26;
    const auto tickThickness = large ? 2.6f : 1.8f;

    // 1. Ticks.
    for (int i = 0; i <= N; ++i)
    {
        const auto t = (float) i / (float) N;
        const auto a = t * sweep - 2.3561945f;

        bool lit;

        // The small tolerance keeps the tick at the value itself lit despite rounding. A bipolar
        // dial at 0.75 lights the ticks from 0.5 to 0.75, and at 0.5 just the middle one, which
        // exists because N is even.
        if (! bipolar)
            lit = proportion + 0.0001f >= t;
        else if (proportion >= 0.5f)
            lit = t >= 0.5f && t <= proportion + 0.0001f;
        else
            lit = t <= 0.5f && t >= proportion - 0.0001f;

        const juce::Line<float> line (onCircle (cx, cy, a, R * (i % 5 == 0 ? 0.86f : 0.9f)),
                                      onCircle (cx, cy, a, R * 0.98f));

        if (lit)
        {
            const auto c = acc.accent.interpolatedWith (acc.accent2, juce::jlimit (0.0f, 1.0f, t));
            // A faint line three times as wide goes first and forms a glow around the solid tick.
            g.setColour (c.withAlpha (G * 0.28f));
            g.drawLine (line, 3.0f * tickThickness);
            g.setColour (c.withAlpha (G));
            g.drawLine (line, tickThickness);
        }
        else
        {
            g.setColour (p.tick.withAlpha (G));
            g.drawLine (line, tickThickness);
        }
    }

    // 2. Track.
    const auto Ra = R * 0.78f;
    const auto w = juce::jmax (s * 0.04f, 3.0f);
    const juce::PathStrokeType stroke (w, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    g.setColour (p.arcTrack.withAlpha (G));
    g.strokePath (arc (cx, cy, Ra, sweepStart, sweepEnd), stroke);

    // 3. Value arc, from the start of the sweep or from 12 o'clock when bipolar.
    const auto A0 = bipolar ? 0.0f : sweepStart;

    if (std::abs (A - A0) > 0.005f)
    {
        // On a bipolar dial left of centre A is below A0, so the two are put in order for the arc.
        const auto valueArc = arc (cx, cy, Ra, juce::jmin (A, A0), juce::jmax (A, A0));
        // The gradient spans the full track and not just the value arc, so a point on the arc
        // keeps its colour as the value changes.
        const auto left = cx + Ra * std::sin (sweepStart);
        const auto right = cx + Ra * std::sin (sweepEnd);

        auto from = acc.accent.withMultipliedAlpha (G * 0.3f);
        auto to = acc.accent2.withMultipliedAlpha (G * 0.3f);
        g.setGradientFill (juce::ColourGradient (from, left, cy, to, right, cy, false));
        g.strokePath (valueArc, juce::PathStrokeType (w * 2.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        // Multiplying by 3.3333 undoes the 0.3 used for the glow and brings the alpha back to G.
        from = from.withMultipliedAlpha (3.3333333f);
        to = to.withMultipliedAlpha (3.3333333f);
        g.setGradientFill (juce::ColourGradient (from, left, cy, to, right, cy, false));
        g.strokePath (valueArc, stroke);
    }

    // 4. Body: drop shadow, face and rim.
    const auto D = 2.0f * 0.64f * R;
    const juce::Rectangle<float> body (cx - D * 0.5f, cy - D * 0.5f, D, D);
    const auto o = s * 0.03f;

    // The shadow fades out at 0.8 R, exactly the radius of the ellipse filled below (1.25 * 0.64
    // R), so it shows no hard edge.
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (light ? 0.2f : 0.7f), cx, cy + o,
                                             juce::Colours::transparentBlack, cx, cy + o + 0.8f * R, true));
    g.fillEllipse (juce::Rectangle<float> (1.25f * D, 1.25f * D).withCentre ({ cx, cy + o }));

    {
        const juce::Point<float> centre (body.getX() + 0.38f * D, body.getY() + 0.3f * D);
        const auto c0 = juce::Colour (light ? 0xffffffff : 0xff3a4558).withMultipliedAlpha (G);
        const auto c1 = juce::Colour (light ? 0xfff1f3f8 : 0xff1a2130).withMultipliedAlpha (G);
        const auto c2 = juce::Colour (light ? 0xffcfd5e2 : 0xff05070b).withMultipliedAlpha (G);
        juce::ColourGradient face (c0, centre, c2, centre + juce::Point<float> (1.152f * R, 1.152f * R), true);
        face.addColour (0.5, c1);
        g.setGradientFill (face);
        g.fillEllipse (body);
    }

    g.setColour (acc.accent.withAlpha (juce::jlimit (0.0f, 1.0f, (light ? 0.35f : 0.45f) * (hot ? 1.6f : 1.0f) * G)));
    g.drawEllipse (body, 1.5f);

    // 5. Cap: fill, outline and glint.
    const auto C = 2.0f * 0.52f * R;
    const juce::Rectangle<float> cap (cx - C * 0.5f, cy - C * 0.5f, C, C);

    g.setGradientFill (juce::ColourGradient (juce::Colour (light ? 0xffffffff : 0xff262f42).withMultipliedAlpha (G), cx, cap.getY(),
                                             juce::Colour (light ? 0xffe6eaf2 : 0xff090c13).withMultipliedAlpha (G), cx, cap.getBottom(),
                                             false));
    g.fillEllipse (cap);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (light ? 230 : 18)));
    g.drawEllipse (cap, 1.0f);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (light ? 230 : 15)));
    g.fillEllipse (juce::Rectangle<float> (0.6f * R, 0.16f * R).withCentre ({ cx, cy - 0.33f * R }));

    // 6. Pointer.
    g.setColour (juce::Colour (light ? 0xff1a2133 : 0xffffffff).withAlpha (G));
    // The pointer ends at 0.5 R, inside the cap's radius of 0.52 R.
    g.drawLine (juce::Line<float> (onCircle (cx, cy, A, 0.2f * R), onCircle (cx, cy, A, 0.5f * R)),
                juce::jmax (s * 0.045f, 3.0f));

    // 7. End marker on the arc.
    const auto P = onCircle (cx, cy, A, Ra);
    const auto d = juce::jmax (s * 0.026f, 2.5f);

    // The marker is built from back to front: a faint halo, a white dot of radius d, then its
    // outline.
    g.setColour (acc.accent2.withAlpha (juce::jlimit (0.0f, 1.0f, G * 0.45f)));
    g.fillEllipse (juce::Rectangle<float> (4.2f * d, 4.2f * d).withCentre (P));
    g.setColour (juce::Colours::white.withAlpha (G));
    g.fillEllipse (juce::Rectangle<float> (2.0f * d, 2.0f * d).withCentre (P));
    g.setColour (acc.accent2.withAlpha (G));
    g.drawEllipse (juce::Rectangle<float> (2.0f * d, 2.0f * d).withCentre (P), 1.5f);
}
} // namespace voq
