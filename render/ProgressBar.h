#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>

namespace veln::render
{
/** A one-line progress bar redrawn in place on a terminal; silent when disabled. */
class ProgressBar
{
public:
    ProgressBar (std::FILE* stream, bool enabled);
    ~ProgressBar();

    void update (double fraction);

    /** Erases the bar so that the next line starts clean. */
    void finish();

private:
    std::FILE* stream;
    bool enabled;
    bool drawn = false;
    int lastPermille = -1;
    double lastDrawMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE (ProgressBar)
};
}
