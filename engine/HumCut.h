#pragma once

#include <juce_core/juce_core.h>

// One second-order high-pass section of the 75 Hz hum cut,
//     H(z) = b0 (1 - z^-1)^2 / (1 + a1 z^-1 + a2 z^-2),
// as its numerator's differences followed by the recursion on its outputs, in double precision.
// The poles sit close to z = 1, where single precision turns rounding into low-frequency noise
// (about -80 dB of the signal at 48 kHz and worse at higher rates); in double the section is
// exact for every practical purpose. The differences of a constant input are exactly zero, so
// direct current leaves nothing behind.
struct HumCutSection
{
    juce::SpinLock lock;
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f; // b1 = -2 b0, b2 = b0
    double s1 = 0.0, s2 = 0.0;                                   // the last two outputs
    double x1 = 0.0, x2 = 0.0;                                   // the last two inputs
    double earlierS[6] {}, earlierX[6] {};                       // the six outputs and inputs before those, [5] the latest

    // The block form looks four samples ahead: multiplied above and below by
    // A(-z) B(-z^2), with A(z) = 1 + a1 z^-1 + a2 z^-2 and B(z^2) = A(z) A(-z), the
    // denominator becomes 1 + d4 z^-4 + d8 z^-8, so four outputs at once need only whole
    // groups of four earlier outputs and no lane shuffles on the recursion (one multiply and
    // one add deep per group). The poles added are cancelled by zeros made from the same
    // float coefficients; the products below are exact or within one rounding.
    struct LookAhead
    {
        double fromX[4];       // x[n-1..n-4] in v = (1 - z^-1)^2 A(-z) x (x[n] counts once)
        double fromV[3];       // v[n], v[n-2], v[n-4] in u = b0 B(-z^2) v
        double fromY4, fromY8; // y[n] = u[n] + fromY4 y[n-4] + fromY8 y[n-8]
    } ahead {};

    // One sample through the section, unflushed.
    double process (double x) noexcept;

    void clearState() noexcept;
    void deriveLookAhead() noexcept;
};

// Fourth-order Butterworth high-pass at 75 Hz as two sections per channel, in the order
// channel 0 section 1, channel 0 section 2, channel 1 section 1, channel 1 section 2.
//
// Outputs below 1e-8 are flushed to zero, and states below 1e-30 are cleared at the end of
// each block, so silence and direct current end in exact zeros instead of crawling on through
// ever smaller values. The flush is on the output only: the recursion itself stays linear.
struct HumCut
{
    static constexpr int numSections = 4;
    HumCutSection sections[numSections];

    // Designs the coefficients for the sample rate and clears every state.
    void update (double sampleRate) noexcept;
    void clearStates() noexcept;

    // One sample of a channel through both its sections.
    float process (int channel, float x) noexcept;

    // Filters count samples of one channel in place through both its sections, count a
    // multiple of 4, four at a time (see LookAhead); equal to process() sample by sample
    // within double rounding, and the same bits however the samples are split into calls.
    void process (int channel, float* samples, int count) noexcept;

private:
    void clearTinyStates (int channel) noexcept;
};
