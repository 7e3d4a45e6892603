#pragma once

#include "render/RenderOptions.h"

#include <atomic>
#include <functional>

namespace veln::render
{
/** What a run did, for the summary line and for tests. */
struct RenderReport
{
    int exitCode = exitOk;
    juce::String error;         // one line when exitCode is not exitOk
    juce::StringArray warnings; // one line each, for standard error

    double sampleRate = 0.0;
    int numChannels = 0;
    juce::int64 lengthInSamples = 0;
    juce::String qualityName; // "LIVE" or "STUDIO"
    int latencySamples = 0;
    bool latencyCompensated = true;
    juce::String printSource; // empty when no print was in use
    bool printLearned = false;
    float meanNoiseRemovedDb = 0.0f;
    juce::int64 nonFiniteSamples = 0; // input samples repaired by the engine (non-finite or absurdly large)
    float outputPeak = 0.0f;          // largest absolute output sample, before the format's clipping
    juce::int64 clippedSamples = 0;   // output samples beyond full scale
    int outputBits = 0;
    bool outputIsFloat = false;
    double secondsTaken = 0.0;
    double speed = 0.0; // seconds of input per second of work
};

/** Fraction of the work done, 0..1, called once per processed block. */
using ProgressCallback = std::function<void (double fraction)>;

/** Runs a VelnProcessor over options.input and writes options.output (and --save-state) through
    temporary files that are renamed only when everything succeeded. Message thread only.
    Returns early with exitInterrupted when cancel becomes true. */
RenderReport renderFile (const RenderOptions& options,
                         const ProgressCallback& progress = {},
                         const std::atomic<bool>* cancel = nullptr);

/** The one-line summary of a successful run. */
juce::String summaryLine (const RenderOptions& options, const RenderReport& report);
}
