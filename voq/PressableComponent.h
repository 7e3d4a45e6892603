#pragma once

#include "voq/FocusRing.h"

namespace voq
{
/** A control that a click presses: Space and Return press it too when it has the keyboard focus,
    and it keeps the focus ring that shows where that focus is (see FocusRing). Derived controls
    say what a press does and draw the ring when showsFocusRing() is true.
*/
class PressableComponent : public juce::Component, public juce::SettableTooltipClient
{
public:
    /** What a click does; Space, Return and assistive technology do the same. */
    virtual void press() = 0;

    bool showsFocusRing() const { return focusRing.isShown (*this); }

    void mouseDown (const juce::MouseEvent&) override { focusRing.mouseDown (*this); }
    void focusGained (FocusChangeType cause) override { focusRing.gained (*this, cause); }
    void focusLost (FocusChangeType) override { focusRing.lost (*this); }

    bool keyPressed (const juce::KeyPress& key) override
    {
        if (! isPressKey (key))
            return false;

        press();
        return true;
    }

private:
    FocusRing focusRing;
};
} // namespace voq
