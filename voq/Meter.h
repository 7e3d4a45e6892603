#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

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

    /** Clamps level to 0..1 and peak to -1..1 (<= 0: no marker); repaints only on a change > 0.004. */
    void setLevels (float newLevel, float newPeak);

    /** Shows nothing lit and no peak marker, whatever the dead band; repaints only if something was shown. */
    void clear();

    /** Linear gain to a position 0..1 on a decibel scale from floorDb to 0 dB. */
    static float gainToPosition (float gain, float floorDb);

    void paint (juce::Graphics& g) override;

    float getLevel() const noexcept { return level; }
    float getPeak() const noexcept  { return peak; }

private:
    int kind = 0;
    juce::String label;
    float level = 0.0f;
    float peak = -1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Meter)
};
} // namespace voq
