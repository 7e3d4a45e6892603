#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>

namespace veln::render
{
/** The one progress line of a batch run, redrawn in place on a terminal; silent when disabled. */
class BatchProgress
{
public:
    struct Figures
    {
        int filesDone = 0, filesTotal = 0;
        double audioSecondsDone = 0.0; // of finished files
        double fractionDone = 0.0;     // of the work, by input bytes, files in flight included
        double elapsedSeconds = 0.0;
    };

    BatchProgress (std::FILE* stream, bool enabled);
    ~BatchProgress();

    void update (const Figures& figures);

    /** Erases the line so that a message or the summary starts clean. */
    void clear();

    /** The line itself, e.g. "[#####-----] 12/120 files, 1:31:12 of audio, 85x real time, 0:03:20 left". */
    static juce::String describe (const Figures& figures);

    /** Hours, minutes and seconds: "1:02:03". */
    static juce::String clockText (double seconds);

private:
    std::FILE* stream;
    bool enabled;
    int drawnWidth = 0;

    JUCE_DECLARE_NON_COPYABLE (BatchProgress)
};
}
