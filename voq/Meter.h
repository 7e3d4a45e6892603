#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <utility>

namespace voq
{
/** Vertical segment meter with a caption: kind 0 = level (from the bottom, with a peak marker),
    kind 1 = gain reduction (amber, from the top). It only shows the numbers it is given.
*/
class Meter final : public juce::Component
{
public:
    Meter (int kind, juce::String label);
    ~Meter() override;

    /** Clamps level to 0..1 and peak to -1..1 (<= 0: no marker); a change > 0.004 is taken, and
        repainted only when it lights another segment or moves the peak marker. */
    void setLevels (float newLevel, float newPeak);

    /** Shows nothing lit and no peak marker, whatever the dead band; repaints only if something was shown. */
    void clear();

    /** How many repaints setLevels and clear have asked for since construction. */
    int getRepaints() const noexcept { return repaints; }

    /** Linear gain to a position 0..1 on a decibel scale from floorDb to 0 dB. */
    static float gainToPosition (float gain, float floorDb);

    void paint (juce::Graphics& g) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    float getLevel() const noexcept { return level; }
    float getPeak() const noexcept { return peak; }

private:
    /** What the paint shows for the current numbers: lit segments and the marker's segment (-1: none). */
    std::pair<int, int> shownSegments() const;
    void repaintIfShownChanged();

    int kind = 0;
    juce::String label;
    float level = 0.0f;
    float peak = -1.0f;
    std::pair<int, int> painted { 0, -1 };
    juce::GlyphArrangement captionGlyphs;
    juce::Point<int> captionSize { -1, -1 };
    int repaints = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Meter)
};
} // namespace voq
