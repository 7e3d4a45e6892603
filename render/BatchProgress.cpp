/*
 * Formats batch figures as one line of text and redraws it in place with carriage returns.
 * update() and clear() share drawnWidth, the length of the line now on screen: update() pads
 * against it, clear() blanks that many columns and sets it back to 0.
 */
#include "render/BatchProgress.h"

#include <cmath>

namespace veln::render
{
juce::String BatchProgress::clockText (double seconds)
{
    // Negative input counts as 0. 3725.6 rounds to 3726 and gives "1:02:06".
    const auto total = (juce::int64) std::llround (std::max (0.0, seconds));
    const auto two = [] (juce::int64 v) { return juce::String (v).paddedLeft ('0', 2); };
    return juce::String (total / 3600) + ":" + two ((total / 60) % 60) + ":" + two (total % 60);
}

BatchProgress::BatchProgress (std::FILE* s, bool e) : stream (s), enabled (e)
{
}

BatchProgress::~BatchProgress()
{
    clear();
}

juce::String BatchProgress::describe (const Figures& f)
{
    constexpr int width = 24;
    const auto fraction = juce::jlimit (0.0, 1.0, f.fractionDone);
    // Rounded down, so the last cell waits for a fraction of 1: 0.99 * 24 = 23.76 fills 23.
    const int filled = (int) std::floor (fraction * width);
    juce::String line ("[");

    for (int i = 0; i < width; ++i)
        line << (i < filled ? "#" : "-");

    line << "] " << f.filesDone << "/" << f.filesTotal << " files, "
         << clockText (f.audioSecondsDone) << " of audio";

    if (f.elapsedSeconds > 0.5 && f.audioSecondsDone > 0.0)
        line << ", " << juce::roundToInt (f.audioSecondsDone / f.elapsedSeconds) << "x real time";

    // The time left from the rate so far over the input bytes still to do.
    if (fraction > 0.001 && fraction < 1.0 && f.elapsedSeconds > 1.0)
        line << ", " << clockText (f.elapsedSeconds * (1.0 - fraction) / fraction) << " left";

    return line;
}

void BatchProgress::update (const Figures& figures)
{
    if (! enabled)
        return;

    const auto line = describe (figures);
    // Spaces cover the tail of a longer earlier line: 64 characters drawn over 70 get 6 spaces.
    const int padding = std::max (0, drawnWidth - line.length());
    std::fprintf (stream, "\r%s%*s", line.toRawUTF8(), padding, "");
    std::fflush (stream);
    drawnWidth = line.length();
}

void BatchProgress::clear()
{
    if (! enabled || drawnWidth == 0)
        return;

    std::fprintf (stream, "\r%*s\r", drawnWidth, "");
    std::fflush (stream);
    drawnWidth = 0;
}
}
