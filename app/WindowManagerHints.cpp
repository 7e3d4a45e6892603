// The framework's X11 declarations come with its GUI header when this is set: the X library is
// opened at run time, as the framework does, so nothing links it.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/WindowManagerHints.h"

#include <cmath>

namespace veln
{
// Tries each height up to 1000 with the width rounded to suit and keeps the pair with the smallest
// error. If no width falls within 1 to 1000, as for a ratio of 2000, the result stays 1 : 1.
std::pair<int, int> aspectFraction (double ratio)
{
    jassert (ratio > 0.0);
    std::pair<int, int> best { 1, 1 };
    double bestError = std::numeric_limits<double>::max();

    // The smallest terms that come nearest; a window manager compares whole numbers.
    for (int height = 1; height <= 1000; ++height)
    {
        const auto width = (int) std::lround (ratio * height);

        if (width < 1 || width > 1000)
            continue;

        // The margin stops rounding noise from letting a multiple replace smaller terms: for 1100
        // / 700, 11 : 7 is found at height 7, and 22 : 14 at height 14 is no better.
        if (const auto error = std::abs ((double) width / height - ratio); error < bestError - 1.0e-12)
        {
            bestError = error;
            best = { width, height };
        }
    }

    return best;
}

// Sums are made in logical pixels and rounded once after scaling. A 1100 x 740 window around 1100
// x 700 content has 0 x 40 around it; at scale 1.5 the base is 0 x 60, and a content minimum of
// 550 x 350 gives a window minimum of 825 x 585.
SizeHints sizeHintsFor (juce::Rectangle<int> windowBounds, juce::Rectangle<int> contentArea,
                        const juce::ComponentBoundsConstrainer& limits, bool resizable, double scale)
{
    const auto physical = [scale] (int logical) { return (int) std::lround (logical * scale); };
    const auto around = juce::Point<int> (windowBounds.getWidth() - contentArea.getWidth(), windowBounds.getHeight() - contentArea.getHeight());

    SizeHints hints;
    hints.bounds = { physical (windowBounds.getX()), physical (windowBounds.getY()), physical (windowBounds.getWidth()),
                     physical (windowBounds.getHeight()) };
    hints.base = { physical (around.x), physical (around.y) };

    if (! resizable)
    {
        // Taken from the bounds already rounded, so the limits match the window's size exactly;
        // the aspect terms stay 0.
        hints.minimum = hints.maximum = { hints.bounds.getWidth(), hints.bounds.getHeight() };
        return hints;
    }

    hints.minimum = { physical (around.x + limits.getMinimumWidth()), physical (around.y + limits.getMinimumHeight()) };
    hints.maximum = { physical (around.x + limits.getMaximumWidth()), physical (around.y + limits.getMaximumHeight()) };

    if (const auto ratio = limits.getFixedAspectRatio(); ratio > 0.0)
        std::tie (hints.aspectWidth, hints.aspectHeight) = aspectFraction (ratio);

    return hints;
}

void applySizeHints (juce::ComponentPeer& peer, const SizeHints& hints)
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    const auto window = (::Window) (juce::pointer_sized_uint) peer.getNativeHandle();

    if (windowSystem == nullptr || windowSystem->getDisplay() == nullptr || window == 0)
        return;

    auto& x = *juce::X11Symbols::getInstance();
    // Xlib allocates this structure, so it has to go back through xFree below; a null result means
    // there was no memory for it.
    XSizeHints* sizeHints = x.xAllocSizeHints();

    if (sizeHints == nullptr)
        return;

    // Place and size as the framework gives them, so the window manager keeps them.
    sizeHints->flags = USPosition | USSize | PMinSize | PMaxSize | PBaseSize;
    sizeHints->x = hints.bounds.getX();
    sizeHints->y = hints.bounds.getY();
    sizeHints->width = hints.bounds.getWidth();
    sizeHints->height = hints.bounds.getHeight();
    sizeHints->min_width = hints.minimum.x;
    sizeHints->min_height = hints.minimum.y;
    sizeHints->max_width = hints.maximum.x;
    sizeHints->max_height = hints.maximum.y;
    sizeHints->base_width = hints.base.x;
    sizeHints->base_height = hints.base.y;

    if (hints.aspectWidth > 0 && hints.aspectHeight > 0)
    {
        // The flag makes the window manager read the aspect fields, so it is set only with two
        // positive terms. Equal minimum and maximum aspects allow just the one shape.
        sizeHints->flags |= PAspect;
        sizeHints->min_aspect.x = sizeHints->max_aspect.x = hints.aspectWidth;
        sizeHints->min_aspect.y = sizeHints->max_aspect.y = hints.aspectHeight;
    }

    {
        // The lock covers only the call on the shared display connection. The call replaces the
        // window's whole set of normal hints, which is why all of them are filled in each time.
        juce::XWindowSystemUtilities::ScopedXLock lock;
        x.xSetWMNormalHints (windowSystem->getDisplay(), window, sizeHints);
    }

    x.xFree (sizeHints);
}
} // namespace veln
