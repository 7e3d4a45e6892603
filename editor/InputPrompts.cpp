/*
 * Draws two editor overlays and handles their input: a notice that no audio input is available,
 * with a settings button, and a pressable badge for a muted input. The notice keeps its heading,
 * message and hint as strings that setDeviceName replaces together and paint reads. The badge
 * stores no state here: a mouse release and the accessibility action both end in press, which
 * calls onClick.
 */
#include "editor/InputPrompts.h"

#include "voq/FocusRing.h"
#include "voq/LookAndFeel.h"
#include "voq/Theme.h"

NoInputNotice::NoInputNotice()
{
    settingsButton.getProperties().set ("primary", true);
    // Focus from a click would show the ring after the settings window has closed.
    settingsButton.setMouseClickGrabsKeyboardFocus (false);
    voq::pressWithSpace (settingsButton);
    addAndMakeVisible (settingsButton);
    setTitle (heading);
    setDescription (juce::String (message) + " " + hint);
}

NoInputNotice::~NoInputNotice() = default;

juce::String NoInputNotice::messageForDevice (const juce::String& deviceName)
{
    return deviceName.isEmpty() ? juce::String (message)
                                : "\"" + deviceName + "\" is open without an input, so there is no voice to clean.";
}

void NoInputNotice::setDeviceName (const juce::String& deviceName, bool unconnected)
{
    // The unconnected flag wins over the name, which is then not used at all.
    const auto text = unconnected ? juce::String (unconnectedMessage) : messageForDevice (deviceName);

    // Comparing the message alone is enough: the heading and hint depend only on the flag, and no
    // device message equals the unconnected one. Repeated calls with the same state thus cost no
    // repaint.
    if (text == shownMessage)
        return;

    shownHeading = unconnected ? unconnectedHeading : heading;
    shownMessage = text;
    shownHint = unconnected ? unconnectedHint : hint;
    setTitle (shownHeading);
    setDescription (shownMessage + " " + shownHint);
    repaint();
}

void NoInputNotice::resized()
{
    // Centred, with 20 pixels left below (58 - 38); a width of 400 puts the left edge at 105.
    settingsButton.setBounds ((getWidth() - 190) / 2, getHeight() - 58, 190, 38);
}

void NoInputNotice::paint (juce::Graphics& g)
{
    const auto& p = voq::palette();
    // Half a pixel in, so the one pixel outline lies wholly inside the component.
    const auto bounds = getLocalBounds().toFloat().reduced (0.5f);

    g.setColour (p.control);
    g.fillRoundedRectangle (bounds, 12.0f);
    g.setColour (voq::accents().accent.withAlpha ((juce::uint8) 0x80));
    g.drawRoundedRectangle (bounds, 12.0f, 1.0f);

    const auto w = (float) getWidth();
    g.setColour (p.text);
    voq::drawTrackedText (g, shownHeading, { 0.0f, 22.0f, w, 20.0f }, voq::makeFont (13.0f, 2), 3.0f,
                          juce::Justification::centred);

    g.setColour (p.textMuted);
    g.setFont (voq::makeFont (12.0f, 0));
    // A device name can be long, so this line may be squeezed to 80% of its width before it is cut
    // short.
    g.drawFittedText (shownMessage, juce::Rectangle<float> (16.0f, 52.0f, w - 32.0f, 18.0f).toNearestInt(),
                      juce::Justification::centred, 1, 0.8f);
    g.drawText (shownHint, juce::Rectangle<float> (16.0f, 72.0f, w - 32.0f, 18.0f), juce::Justification::centred, true);
}

//==============================================================================
InputMutedBadge::InputMutedBadge()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (true);
    setTitle (text);
    setHelpText ("Click to unmute the input");
}

InputMutedBadge::~InputMutedBadge() = default;

void InputMutedBadge::mouseUp (const juce::MouseEvent& e)
{
    // The release arrives here even after a drag off the badge, so letting go outside cancels the
    // click.
    if (getLocalBounds().contains (e.getPosition()))
        press();
}

// The outline's strength depends on the hover state, which paint reads afresh.
void InputMutedBadge::mouseEnter (const juce::MouseEvent&) { repaint(); }
void InputMutedBadge::mouseExit (const juce::MouseEvent&) { repaint(); }

void InputMutedBadge::press()
{
    // Calling an empty std::function would throw.
    if (onClick)
        onClick();
}

std::unique_ptr<juce::AccessibilityHandler> InputMutedBadge::createAccessibilityHandler()
{
    return voq::makeButtonAccessibility (*this, juce::AccessibilityRole::button, [this] { press(); });
}

void InputMutedBadge::paint (juce::Graphics& g)
{
    const auto& p = voq::palette();
    const auto& a = voq::accents();
    const auto bounds = getLocalBounds().toFloat().reduced (0.5f);
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setColour (p.control);
    g.fillRoundedRectangle (bounds, 10.0f);
    g.setColour (isMouseOver (false) ? a.accent : a.accent.withAlpha ((juce::uint8) 0x99));
    g.drawRoundedRectangle (bounds, 10.0f, 1.0f);

    g.setColour (p.text);
    // The first line's box ends at h / 2 + 2 and the second's starts at h / 2, so they overlap by
    // two pixels at any height.
    voq::drawTrackedText (g, text, { 0.0f, 5.0f, w, h * 0.5f - 3.0f }, voq::makeFont (11.0f, 2), 2.0f,
                          juce::Justification::centred);
    g.setColour (p.textMuted);
    voq::drawTrackedText (g, action, { 0.0f, h * 0.5f, w, h * 0.5f - 6.0f }, voq::makeFont (10.0f, 0), 1.5f,
                          juce::Justification::centred);

    if (showsFocusRing())
        voq::drawFocusRing (g, getLocalBounds().toFloat(), 10.0f);
}
