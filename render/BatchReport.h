#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace veln::render
{
/** What became of one file of a batch. */
struct BatchRecord
{
    enum class Status
    {
        done,
        skipped, // the output was newer than the input
        failed,
        interrupted, // abandoned by Ctrl-C; no output written
        notStarted   // not begun when Ctrl-C came; no output written
    };

    juce::String input, output;
    Status status = Status::failed;
    juce::String error;

    bool hasAudio = false; // the fields below were measured
    double durationSeconds = 0.0;
    int channels = 0;
    double sampleRate = 0.0;
    double noiseRemovedDb = 0.0;
    double peak = 0.0;              // largest absolute output sample, 1 = full scale
    juce::int64 clippedSamples = 0; // beyond full scale: clipped in an integer output
    juce::int64 repairedSamples = 0;
    double secondsTaken = 0.0;
    juce::String sampleFormat; // of the output: "16-bit", "24-bit", "32-bit float"; measured with the rest
};

const char* statusName (BatchRecord::Status status);

/** The records as JSON Lines (one object per line) or, for a file ending in .csv, as CSV with a
    header row. The same fields in the same order either way; unmeasured ones are null or empty. */
juce::String formatReport (const std::vector<BatchRecord>& records, bool csv);

/** True when the report file should be CSV. */
bool reportIsCsv (const juce::File& file);
}
