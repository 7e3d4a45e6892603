#pragma once

#include "presets/PresetBox.h"
#include "voq/Switches.h"

namespace voq
{
/** The band across the top of the editor: logo, title with its accented family prefix, tag line,
    centre glow and accent line, and the preset, theme and options controls at the top right.
    The owner wires the controls' callbacks.
*/
class Header final : public juce::Component
{
public:
    Header (juce::String title, juce::String subtitle);
    ~Header() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    PresetBox presetBox;
    IconButton prevButton { 0 };
    IconButton nextButton { 1 };
    IconButton menuButton { 2 };
    ThemeToggle themeToggle;

    /** The logo recoloured for light backgrounds: darker and more saturated, alpha kept. */
    static juce::Image makeLogoOnLight (const juce::Image& logo);

private:
    void paintTitle (juce::Graphics& g, float cx) const;

    juce::String title;
    juce::String subtitle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Header)
};
} // namespace voq
