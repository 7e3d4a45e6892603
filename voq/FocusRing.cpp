/*
 * Decides when a control shows a focus ring, draws it, and gives buttons shared keyboard and
 * accessibility behaviour. A control forwards its focus and mouse-down callbacks to its FocusRing,
 * which keeps one flag for where the focus came from; the control's painting then asks isShown and
 * calls a draw function. The free functions keep no such state: the Space listener is one object
 * shared by its buttons, and an accessibility handler holds the checked callback it was given.
 */
#include "voq/FocusRing.h"
#include "voq/Theme.h"

namespace voq
{
void FocusRing::gained (juce::Component& owner, juce::Component::FocusChangeType cause)
{
    // A focus change made directly by code or by the window matches neither branch, so the flag
    // keeps its last value.
    if (cause == juce::Component::focusChangedByTabKey)
        fromKeyboard = true;
    else if (cause == juce::Component::focusChangedByMouseClick)
        fromKeyboard = false;

    owner.repaint();
}

void FocusRing::lost (juce::Component& owner)
{
    owner.repaint();
}

void FocusRing::mouseDown (juce::Component& owner)
{
    // Clicking a control that already has the focus brings no focus change, so the flag is cleared
    // here; otherwise a ring shown after Tab would stay on.
    if (fromKeyboard)
    {
        fromKeyboard = false;
        owner.repaint();
    }
}

bool FocusRing::isShown (const juce::Component& owner) const
{
    return fromKeyboard && owner.hasKeyboardFocus (false);
}

void drawFocusRing (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius, bool onAccent)
{
    g.setColour (onAccent ? juce::Colour (0xffffffff) : accents().accent2);
    // The 2 px stroke is centred on its path, so the 1 px inset puts its outer edge on the edge of
    // the area.
    g.drawRoundedRectangle (area.reduced (1.0f), cornerRadius, 2.0f);
}

void drawFocusCircle (juce::Graphics& g, juce::Rectangle<float> square)
{
    g.setColour (accents().accent2);
    g.drawEllipse (square.reduced (1.0f), 2.0f);
}

bool isPressKey (const juce::KeyPress& key)
{
    return ! key.getModifiers().isAnyModifierKeyDown()
           && (key.getKeyCode() == juce::KeyPress::spaceKey || key.getKeyCode() == juce::KeyPress::returnKey);
}

namespace
{
/** One listener for every button given to pressWithSpace; it holds nothing, so it outlives them. */
class SpacePresses final : public juce::KeyListener
{
public:
    bool keyPressed (const juce::KeyPress& key, juce::Component* originator) override
    {
        auto* button = dynamic_cast<juce::Button*> (originator);

        if (button == nullptr || ! button->isEnabled() || key != juce::KeyPress (juce::KeyPress::spaceKey))
            return false;

        // The click is posted as a message, so the button's action runs after this key callback
        // has returned.
        button->triggerClick();
        return true;
    }
};
} // namespace

void pressWithSpace (juce::Button& button)
{
    static SpacePresses listener;
    button.addKeyListener (&listener);
}

namespace
{
class ButtonAccessibility final : public juce::AccessibilityHandler
{
public:
    // The base is initialised before the member, so makeActions still sees isChecked intact before
    // it is moved from.
    ButtonAccessibility (juce::Component& c, juce::AccessibilityRole kind, std::function<void()> press,
                         std::function<bool()> isChecked)
        : juce::AccessibilityHandler (c, kind, makeActions (press, isChecked != nullptr)),
          checked (std::move (isChecked))
    {
    }

    juce::AccessibleState getCurrentState() const override
    {
        auto state = juce::AccessibilityHandler::getCurrentState();

        if (checked)
        {
            state = state.withCheckable();

            if (checked())
                state = state.withChecked();
        }

        return state;
    }

private:
    static juce::AccessibilityActions makeActions (const std::function<void()>& press, bool checkable)
    {
        juce::AccessibilityActions actions;
        actions.addAction (juce::AccessibilityActionType::press, press);

        if (checkable)
            actions.addAction (juce::AccessibilityActionType::toggle, press);

        return actions;
    }

    std::function<bool()> checked;
};
} // namespace

std::unique_ptr<juce::AccessibilityHandler> makeButtonAccessibility (juce::Component& owner, juce::AccessibilityRole role,
                                                                     std::function<void()> press,
                                                                     std::function<bool()> checked)
{
    return std::make_unique<ButtonAccessibility> (owner, role, std::move (press), std::move (checked));
}

void notifyValueChanged (juce::Component& owner)
{
    if (auto* handler = owner.getAccessibilityHandler())
        handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
}
} // namespace voq
