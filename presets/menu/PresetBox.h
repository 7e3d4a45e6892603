#pragma once

#include "voq/PressableComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

namespace voq
{
/** The header's clickable preset box: "PRESET", the current preset's name and a drop-down arrow.
    It holds only a copy of the name; the owner refreshes it after each preset action.
*/
class PresetBox final : public voq::PressableComponent
{
public:
    PresetBox();
    ~PresetBox() override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void press() override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    /** Sets the displayed name (not the component's own name); repaints only when it changes. */
    void setName (const juce::String& newName) override;

    void paint (juce::Graphics& g) override;

    const juce::String& getDisplayedName() const noexcept { return displayedName; }

    /** Shows or hides the mark after the name that says the settings differ from the preset;
        repaints only when it changes. */
    void setModified (bool differs);
    bool isMarkedModified() const noexcept { return modified; }

    /** The mark drawn after the name of a modified preset. */
    static constexpr const char* modifiedMark = "*";

    /** Called when a mouse button is released over the box. */
    std::function<void()> onClick;

private:
    juce::String displayedName { "Default" };
    bool modified = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBox)
};
} // namespace voq
