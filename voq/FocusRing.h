#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

namespace voq
{
/** Whether a control shows that it holds the keyboard focus. The ring shows for focus that came
    from the keyboard and stays hidden for focus a mouse click gave, as users know it from web pages:
    a click already shows where the user is. Focus handed back when the window is activated again
    keeps what was shown before. The owner forwards its focus and mouse-down callbacks.
*/
class FocusRing final
{
public:
    void gained (juce::Component& owner, juce::Component::FocusChangeType cause);
    void lost (juce::Component& owner);
    void mouseDown (juce::Component& owner);

    /** True while the owner has the focus and it came from the keyboard. */
    bool isShown (const juce::Component& owner) const;

private:
    bool fromKeyboard = false;
};

/** The ring in the kit's style: a 2 px line in the second accent just inside `area`, or in white
    on a control filled with the accent gradient.
*/
void drawFocusRing (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius, bool onAccent = false);

/** The ring around a round control whose face fills `square`. */
void drawFocusCircle (juce::Graphics& g, juce::Rectangle<float> square);

/** Space and Return press a focused button or toggle a switch, without modifiers. */
bool isPressKey (const juce::KeyPress& key);

/** Lets Space press one of the framework's buttons (a dialog's, a toggle box) while it has the
    keyboard focus, as Return does and as Space does on the kit's own controls: the framework's
    buttons take only Return. */
void pressWithSpace (juce::Button& button);

/** The accessibility handler of a kit button or switch: a role, a press action that does what a
    click does, and for switches a checked state (`checked` empty means the control is not checkable).
    The title is the component's own (Component::setTitle).
*/
std::unique_ptr<juce::AccessibilityHandler> makeButtonAccessibility (juce::Component& owner, juce::AccessibilityRole role,
                                                                     std::function<void()> press,
                                                                     std::function<bool()> checked = {});

/** Tells assistive technology that a control's state or value has changed (a no-op without a client). */
void notifyValueChanged (juce::Component& owner);
} // namespace voq
