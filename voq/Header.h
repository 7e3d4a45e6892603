#pragma once

#include "voq/Switches.h"

#include <cstddef>

namespace voq
{
/** The band across the top of the editor: logo, title with its accented family prefix, tag line,
    centre glow and accent line, and the preset, theme and options controls at the top right.
    The owner wires the controls' callbacks. The product hands in what is its own: the title, the
    tag line, its preset box (owned by the caller, who must keep it alive as long as the header)
    and its logo as encoded image data that lives as long as the process (embedded data).
*/
class Header final : public juce::Component
{
public:
    Header (juce::String title, juce::String subtitle, juce::Component& presetBox,
            const void* logoData, size_t logoDataSize);
    ~Header() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Shows an owner's control at the header's left, between the logo and the title, 150 x 34
        (the product's latency switch); it stays the owner's. Null removes it. */
    void setLeftControl (juce::Component* control);

    juce::Component& presetBox;
    IconButton prevButton { 0 };
    IconButton nextButton { 1 };
    IconButton menuButton { 2 };
    ThemeToggle themeToggle;

    /** The logo recoloured for light backgrounds: darker and more saturated, alpha kept. */
    static juce::Image makeLogoOnLight (const juce::Image& logo);

private:
    juce::Component* leftControl = nullptr;

    void paintTitle (juce::Graphics& g, float cx) const;

    juce::String title;
    juce::String subtitle;
    const void* logoData;
    size_t logoDataSize;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Header)
};
} // namespace voq
