#pragma once

#include "engine/CacheAlignedFloats.h"

#include <vector>

// Minimum-statistics noise tracker: the recursively smoothed power of every bin is tracked for
// its minimum over six sub-windows (about 1.2 s in all) and scaled up by a bias factor.
class NoiseTracker
{
public:
    static constexpr int numSubWindows = 6;

    // The rise limit keeps speech from pulling the estimate up. But when the noise itself steps
    // up (a fan switched on, an input unmuted), every frame looks like speech against the old
    // estimate. Speech is never steady: its smoothed power stays well above its own minimum over
    // the window, while steady noise sits at it. Once the smoothed power has stayed within
    // steadyRatio of the bias-scaled minimum for steadySeconds, the frames are noise, and the
    // estimate follows the minimum freely.
    static constexpr float steadySeconds = 0.5f;
    static constexpr float steadyRatio = 4.0f; // 6 dB

    // Allocates every per-bin vector for maxBins bins and sets it to zero.
    void allocate (int maxBins);

    // Frame timing of the current grid: smoothing factor, rise factor, sub-window length.
    void configure (float hopSeconds, int subWindowLength) noexcept;

    // Start values for the first numBins bins.
    void reset (int numBins) noexcept;

    // Smoothing, running minimum and sub-window rotation (run every frame).
    void trackMinima (const float* power, int numBins) noexcept;

    // The bias-scaled minimum becomes the estimate; rises are limited to 1 dB per second while
    // speech is present (previous frame's SNR above 8 dB) once the window has filled, unless the
    // signal has been steady for steadySeconds (see steadyRatio).
    void updateEstimate (int numBins, float bias, float previousFrameSnrDb) noexcept;

    // Starts the tracker from a print, with the rise limit in force from the next frame.
    void seed (const float* print, int numBins, float bias) noexcept;

    // Smallest of the running minimum and the six sub-window minima.
    float minimumOf (int bin) const noexcept;

private:
    // Whether the smoothed power, summed over the bins, is within steadyRatio of the bias-scaled minimum.
    bool isSteady (int numBins, float bias) const noexcept;

public:
    CacheAlignedFloats smoothed, runningMin, autoNoise;
    CacheAlignedFloats subMin[numSubWindows];
    CacheAlignedFloats subMinAll; // smallest of the six sub-window minima, refreshed at each rotation
    int subWindowIndex = 0, framesInSubWindow = 0, framesSinceReset = 0;
    int subWindowFrames = 2;
    int steadyFrames = 0;   // consecutive frames at the minimum (see steadyRatio)
    bool sumsTaken = false; // trackMinima took the sums isSteady needs, for this frame's state
    float takenSumSmoothed = 0.0f, takenSumMinimum = 0.0f;
    int steadyFramesNeeded = 1;
    float beta = 0.0f, riseFactor = 1.0f;
};
