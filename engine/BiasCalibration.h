#pragma once

#include "engine/RealFft.h"

// Runs the noise tracker over six seconds of seeded white noise on one frame size and returns
// the inverse of the mean tracked minimum relative to the true power (limited to 1..6): the
// factor that turns the tracker's minimum into an unbiased noise estimate. Deterministic.
float calibrateBias (const RealFft& fft, int frameLength, int hopLength, double sampleRate);

// calibrateBias for a frame length of a power of two, computed once per frame, hop and rate in
// the process: prepare runs it twice, and hosts and tests prepare many engines.
float calibratedBias (int frameLength, int hopLength, double sampleRate);

// Sub-window length in frames for a hop: six of them span about 1.2 s.
int subWindowFramesFor (int hopLength, double sampleRate) noexcept;
