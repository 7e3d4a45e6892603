/*
 * Draws a 40-cell bar on one line by returning to its start with a carriage return, and wipes it
 * in finish, which the destructor also calls.
 */
#include "render/ProgressBar.h"

#include <cmath>

namespace veln::render
{
ProgressBar::ProgressBar (std::FILE* s, bool e) : stream (s), enabled (e)
{
}

ProgressBar::~ProgressBar()
{
    finish();
}

void ProgressBar::update (double fraction)
{
    if (! enabled)
        return;

    // The clamp keeps the bar within its cells: 0.5 gives 500 and 20 filled cells, 1.2 gives 1000
    // and 40.
    const int permille = juce::jlimit (0, 1000, (int) std::floor (fraction * 1000.0));
    const auto now = juce::Time::getMillisecondCounterHiRes();

    // Redrawing is throttled: at most every 100 ms, and only when the figure changed.
    if (permille == lastPermille || (drawn && permille < 1000 && now - lastDrawMs < 100.0))
        return;

    constexpr int width = 40;
    const int filled = permille * width / 1000;
    char bar[width + 1];

    for (int i = 0; i < width; ++i)
        bar[i] = i < filled ? '#' : '-';

    bar[width] = '\0';
    std::fprintf (stream, "\r[%s] %5.1f %%", bar, permille * 0.1);
    std::fflush (stream);

    drawn = true;
    lastPermille = permille;
    lastDrawMs = now;
}

void ProgressBar::finish()
{
    if (! drawn)
        return;

    // The drawn line is 50 characters long, so 60 blanks cover it.
    std::fprintf (stream, "\r%60s\r", "");
    std::fflush (stream);
    drawn = false;
}
}
