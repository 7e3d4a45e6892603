#pragma once

#include <juce_core/juce_core.h>

namespace veln
{
/** Why the application cannot show its window, as a sentence for the terminal: the X11 library
    that the framework loads at run time is missing, or no X display could be opened. Empty when
    a display is there (displayCount > 0). */
juce::String describeMissingWindowSystem (int displayCount);
} // namespace veln
