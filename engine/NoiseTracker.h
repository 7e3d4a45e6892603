#pragma once

#include <vector>

// Minimum-statistics noise tracker: the recursively smoothed power of every bin is tracked for
// its minimum over six sub-windows (about 1.2 s in all) and scaled up by a bias factor.
class NoiseTracker
{
public:
    static constexpr int numSubWindows = 6;

    // Allocates every per-bin vector for maxBins bins and sets it to zero.
    void allocate (int maxBins);

    // Frame timing of the current grid: smoothing factor, rise factor, sub-window length.
    void configure (float hopSeconds, int subWindowLength) noexcept;

    // Start values for the first numBins bins.
    void reset (int numBins) noexcept;

    // Smoothing, running minimum and sub-window rotation (run every frame).
    void trackMinima (const float* power, int numBins) noexcept;

    // The bias-scaled minimum becomes the estimate; rises are limited to 1 dB per second while
    // speech is present (previous frame's SNR above 8 dB) once the window has filled.
    void updateEstimate (int numBins, float bias, float previousFrameSnrDb) noexcept;

    // Starts the tracker from a print, with the rise limit in force from the next frame.
    void seed (const float* print, int numBins, float bias) noexcept;

    // Smallest of the running minimum and the six sub-window minima.
    float minimumOf (int bin) const noexcept;

    std::vector<float> smoothed, runningMin, autoNoise;
    std::vector<float> subMin[numSubWindows];
    std::vector<float> subMinAll;   // smallest of the six sub-window minima, refreshed at each rotation
    int subWindowIndex = 0, framesInSubWindow = 0, framesSinceReset = 0;
    int subWindowFrames = 2;
    float beta = 0.0f, riseFactor = 1.0f;
};
