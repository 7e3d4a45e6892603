/*
 * Shows a level, and for kind 0 a peak, as a column of small segments above a caption. New numbers
 * enter through setLevels or clear, shownSegments reduces them to a lit count and a marker index,
 * and a repaint is requested only when that pair differs from the one remembered in painted. The
 * paint works out the lighting again from the same level and peak, so its rule and the one in
 * shownSegments must change together. Screen readers get the level through a separate read-only
 * value.
 */
#include "voq/Meter.h"
#include "voq/LookAndFeel.h"
#include "voq/Theme.h"
#include <cmath>

namespace voq
{
Meter::Meter (int meterKind, juce::String caption)
    : kind (meterKind),
      label (std::move (caption))
{
    // Clicks pass through the meter to whatever lies behind it.
    setInterceptsMouseClicks (false, false);
    setTitle (label + " meter");
}

Meter::~Meter() = default;

namespace
{
/** What a screen reader reads of a meter: the lit part of its scale, 0 to 100, read only. */
class MeterValue final : public juce::AccessibilityRangedNumericValueInterface
{
public:
    explicit MeterValue (const Meter& m) : meter (m) {}

    bool isReadOnly() const override { return true; }
    double getCurrentValue() const override { return std::round (100.0 * meter.getLevel()); }
    void setValue (double) override {}
    AccessibleValueRange getRange() const override { return { { 0.0, 100.0 }, 1.0 }; }

private:
    const Meter& meter;
};
}

std::unique_ptr<juce::AccessibilityHandler> Meter::createAccessibilityHandler()
{
    // The value object keeps a reference to this meter, which holds because the component owns its
    // handler.
    return std::make_unique<juce::AccessibilityHandler> (
        *this, juce::AccessibilityRole::progressBar, juce::AccessibilityActions(),
        juce::AccessibilityHandler::Interfaces { std::make_unique<MeterValue> (*this) });
}

void Meter::setLevels (float newLevel, float newPeak)
{
    newLevel = juce::jlimit (0.0f, 1.0f, newLevel);
    newPeak = juce::jlimit (-1.0f, 1.0f, newPeak);

    // The dead band keeps a steady signal from repainting 30 times a second.
    if (std::abs (newLevel - level) <= 0.004f && std::abs (newPeak - peak) <= 0.004f)
        return;

    level = newLevel;
    peak = newPeak;
    repaintIfShownChanged();
}

void Meter::clear()
{
    // A level of 0.003 still lights the first segment, and setLevels would drop a step from there
    // to 0 as too small; clearing has no such threshold.
    if (level == 0.0f && peak <= 0.0f)
        return;

    level = 0.0f;
    peak = -1.0f;
    repaintIfShownChanged();
}

std::pair<int, int> Meter::shownSegments() const
{
    // Counted as paint() lights them: segment i is lit when level >= i / (n - 1).
    const auto A = getHeight() - 22;
    // Segments repeat every 5 pixels above a 22-pixel caption strip: a height of 122 leaves 100,
    // so 20 segments. A component too short for one gets none.
    const auto n = A > 0 ? A / 5 : 0;
    int lit = 0;

    // The first segment's threshold is 0, so without this test silence would light it. With 20
    // segments a level of 0.5 lights indexes 0 to 9, a count of 10.
    if (level > 0.001f)
        for (int i = 0; i < n; ++i)
            if (level >= (n > 1 ? (float) i / (float) (n - 1) : 0.0f))
                lit = i + 1;

    // With 20 segments a peak of 0.8 gives 19 * 0.8 = 15.2, so the marker sits on index 15.
    const auto marker = kind == 0 && peak > 0.0f && n > 0 ? juce::roundToInt ((float) (n - 1) * peak) : -1;
    return { lit, marker };
}

void Meter::repaintIfShownChanged()
{
    // A level moving within a segment changes no pixel.
    const auto now = shownSegments();

    if (now == painted)
        return;

    // Stored at the request, so further calls before the paint do not ask again for the same
    // picture.
    painted = now;
    ++repaints;
    repaint();
}

float Meter::gainToPosition (float gain, float floorDb)
{
    // A floor of 0 dB or above leaves no scale and would divide by zero at 0, so the result is
    // just off or full.
    if (floorDb >= 0.0f)
        return gain >= 1.0f ? 1.0f : 0.0f;

    // Zero or negative gain has no logarithm and takes the floor. With a floor of -60, a gain of
    // 0.5 is about -6 dB and gives 54 / 60 = 0.9.
    const auto db = gain > 0.0f ? juce::jmax (20.0f * std::log10 (gain), floorDb) : floorDb;
    return juce::jlimit (0.0f, 1.0f, (db - floorDb) / -floorDb);
}

void Meter::paint (juce::Graphics& g)
{
    // A resize changes the segment count without passing through setLevels, so the record is
    // brought up to date here.
    painted = shownSegments();
    const bool light = isLightTheme();
    const auto W = getWidth();
    const auto A = getHeight() - 22;
    const auto n = A > 0 ? A / 5 : 0;
    const auto x = (float) (W - 16) * 0.5f;
    const auto unlit = juce::Colour (light ? 0xffdfe4ed : 0xff161d29);

    for (int i = 0; i < n; ++i)
    {
        // With 20 segments the place on the scale passes 0.88 from index 17 (17 / 19 = 0.895), so
        // the last three take the top colour in kind 0.
        const auto d = n > 1 ? (float) i / (float) (n - 1) : 0.0f;
        const bool lit = level >= d && level > 0.001f;
        // Kind 0 counts up from the bottom, other kinds down from the top.
        const auto y = kind == 0 ? (float) (A - 5 * (i + 1) + 1) : (float) (5 * i + 1);

        if (! lit)
            g.setColour (unlit);
        else if (kind != 0)
            g.setColour (juce::Colour (0xffffb547));
        else if (d > 0.88f)
            g.setColour (juce::Colour (0xffff4d6d));
        else
            g.setColour (accents().accent.interpolatedWith (accents().accent2, juce::jlimit (0.0f, 1.0f, d)));

        g.fillRoundedRectangle (x, y, 16.0f, 3.2f, 1.0f);
    }

    if (kind == 0 && peak > 0.0f && n > 0)
    {
        const auto k = juce::roundToInt ((float) (n - 1) * peak);
        g.setColour (light ? juce::Colour (0xcc121826) : juce::Colours::white.withAlpha ((juce::uint8) 0xe6));
        g.fillRect (x, (float) (A - 5 * (k + 1) + 1), 16.0f, 3.0f);
    }

    // The caption is laid out again only when the size moves it.
    if (captionSize != getLocalBounds().getBottomRight())
    {
        captionSize = getLocalBounds().getBottomRight();
        captionGlyphs = layOutTrackedText (label, { 0.0f, (float) (A + 6), (float) W, 14.0f }, makeFont (10.0f, 2), 1.5f,
                                           juce::Justification::centred);
    }

    // The kept glyphs carry no colour, so a theme change needs no new layout.
    g.setColour (palette().textMuted);
    captionGlyphs.draw (g);
}
} // namespace voq
