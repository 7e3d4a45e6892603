// The size hints the application's window hands the window manager, from its editor's limits.
#include "app/WindowManagerHints.h"

#include <gtest/gtest.h>

namespace
{
TEST (WindowManagerHints, AspectRatiosAsTheSmallestWholeFraction)
{
    const struct
    {
        double ratio;
        std::pair<int, int> fraction;
    } cases[] = {
        { 1100.0 / 700.0, { 11, 7 } },
        { 16.0 / 9.0, { 16, 9 } },
        { 1.0, { 1, 1 } },
        { 0.5, { 1, 2 } },
        { 3.14159265, { 355, 113 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (veln::aspectFraction (c.ratio), c.fraction) << c.ratio;
}

TEST (WindowManagerHints, TheWindowsLimitsAreTheEditorsPlusWhatTheWindowHoldsAroundIt)
{
    juce::ComponentBoundsConstrainer limits;
    limits.setSizeLimits (990, 630, 1643, 1046);
    limits.setFixedAspectRatio (1100.0 / 700.0);
    // A window of 1108 x 734 at (400, 170) holding a 1100 x 700 editor at (4, 30).
    const juce::Rectangle<int> window (400, 170, 1108, 734), editor (4, 30, 1100, 700);

    const auto hints = veln::sizeHintsFor (window, editor, limits, true, 1.0);
    EXPECT_EQ (hints.bounds, window);
    EXPECT_EQ (hints.base, juce::Point<int> (8, 34));
    EXPECT_EQ (hints.minimum, juce::Point<int> (998, 664));
    EXPECT_EQ (hints.maximum, juce::Point<int> (1651, 1080));
    EXPECT_EQ (hints.aspectWidth, 11);
    EXPECT_EQ (hints.aspectHeight, 7);

    // On a screen of twice the pixel density every size doubles, the proportions stay.
    const auto doubled = veln::sizeHintsFor (window, editor, limits, true, 2.0);
    EXPECT_EQ (doubled.bounds, window * 2);
    EXPECT_EQ (doubled.minimum, juce::Point<int> (1996, 1328));
    EXPECT_EQ (doubled.base, juce::Point<int> (16, 68));
    EXPECT_EQ (doubled.aspectWidth, 11);

    // A window that cannot be resized is held at its size, without an aspect to keep.
    const auto fixed = veln::sizeHintsFor (window, editor, limits, false, 1.0);
    EXPECT_EQ (fixed.minimum, juce::Point<int> (1108, 734));
    EXPECT_EQ (fixed.maximum, juce::Point<int> (1108, 734));
    EXPECT_EQ (fixed.aspectWidth, 0);

    // Without a fixed ratio there is no aspect hint.
    limits.setFixedAspectRatio (0.0);
    EXPECT_EQ (veln::sizeHintsFor (window, editor, limits, true, 1.0).aspectWidth, 0);
}
} // namespace
