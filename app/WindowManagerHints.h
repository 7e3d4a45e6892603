#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace veln
{
/** What a window tells the window manager about its size (X11's WM_NORMAL_HINTS), in the
    window's physical pixels. The framework's X11 window sets only its place and size for a window
    that draws its own title bar (and each move writes over what was there), so a window manager
    would let the user drag such a window to any size and shape. */
struct SizeHints
{
    juce::Rectangle<int> bounds;
    juce::Point<int> minimum, maximum;
    // The size of what the window holds around its content, left out when the window manager
    // checks the aspect ratio.
    juce::Point<int> base;
    // The content's width : height; both 0 for none.
    int aspectWidth = 0, aspectHeight = 0;

    bool operator== (const SizeHints& other) const
    {
        return bounds == other.bounds && minimum == other.minimum && maximum == other.maximum && base == other.base
               && aspectWidth == other.aspectWidth && aspectHeight == other.aspectHeight;
    }

    bool operator!= (const SizeHints& other) const { return ! operator== (other); }
};

/** The fraction nearest to ratio (> 0) whose terms are at most 1000 (the hints hold whole numbers):
    11 : 7 for 1100 / 700. */
std::pair<int, int> aspectFraction (double ratio);

/** The hints for a window at windowBounds (its screen area) holding content at contentArea (in
    the window's coordinates) that the limits constrain (sizes, fixed aspect ratio): the window's
    limits are the content's plus what the window holds around it. A window that cannot be resized
    is held at its size. scale: physical pixels per logical one. */
SizeHints sizeHintsFor (juce::Rectangle<int> windowBounds, juce::Rectangle<int> contentArea,
                        const juce::ComponentBoundsConstrainer& limits, bool resizable, double scale);

/** Writes the hints to the peer's X window; does nothing without an X window. */
void applySizeHints (juce::ComponentPeer& peer, const SizeHints& hints);
} // namespace veln
