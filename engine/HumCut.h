#pragma once

#include <juce_core/juce_core.h>

// One sample through a second-order section in transposed direct form II. Tiny outputs are
// flushed to zero so a silent input never leaves the recursion crawling through denormal or
// near-denormal values.
inline float humCutTick (float x, float b0, float b1, float b2, float a1, float a2, float& s1, float& s2) noexcept
{
    float y = b0 * x + s1;

    if (! (y < -1.0e-8f || y > 1.0e-8f))
        y = 0.0f;

    s1 = b1 * x - a1 * y + s2;
    s2 = b2 * x - a2 * y;
    return y;
}

// One second-order high-pass section of the 75 Hz hum cut.
struct HumCutSection
{
    juce::SpinLock lock;
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;

    inline float process (float x) noexcept   { return humCutTick (x, b0, b1, b2, a1, a2, s1, s2); }

    void clearState() noexcept;
};

// Fourth-order Butterworth high-pass at 75 Hz as two sections per channel, in the order
// channel 0 section 1, channel 0 section 2, channel 1 section 1, channel 1 section 2.
struct HumCut
{
    static constexpr int numSections = 4;
    HumCutSection sections[numSections];

    // Designs the coefficients for the sample rate and clears every state.
    void update (double sampleRate) noexcept;
    void clearStates() noexcept;
};
