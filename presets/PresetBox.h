#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

namespace voq
{
/** The header's clickable preset box: "PRESET", the current preset's name and a drop-down arrow.
    It holds only a copy of the name; the owner refreshes it after each preset action.
*/
class PresetBox final : public juce::Component
{
public:
    PresetBox();
    ~PresetBox() override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    /** Sets the displayed name (not the component's own name); repaints only when it changes. */
    void setName (const juce::String& newName) override;

    void paint (juce::Graphics& g) override;

    const juce::String& getDisplayedName() const noexcept { return displayedName; }

    /** Called when a mouse button is released over the box. */
    std::function<void()> onClick;

private:
    juce::String displayedName { "Default" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBox)
};
} // namespace voq
