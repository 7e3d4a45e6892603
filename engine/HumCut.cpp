#include "engine/HumCut.h"

#include <cmath>

void HumCutSection::clearState() noexcept
{
    const juce::SpinLock::ScopedLockType l (lock);
    s1 = 0.0f;
    s2 = 0.0f;
}

void HumCut::update (double sampleRate) noexcept
{
    // Damping factors (1/Q) of the two sections of a fourth-order Butterworth response.
    static constexpr double damping[2] = { 1.8477590655217213, 0.7653668441552379 };

    const double k = std::tan (75.0 * juce::MathConstants<double>::pi / sampleRate);

    for (int s = 0; s < numSections; ++s)
    {
        const double d = damping[s % 2];
        const double norm = 1.0 / (1.0 + d * k + k * k);
        auto& section = sections[s];

        {
            const juce::SpinLock::ScopedLockType l (section.lock);
            section.b0 = (float) norm;
            section.b1 = (float) (-2.0 * norm);
            section.b2 = (float) norm;
            section.a1 = (float) (2.0 * norm * (k * k - 1.0));
            section.a2 = (float) (norm * (1.0 - d * k + k * k));
        }

        section.clearState();
    }
}

void HumCut::clearStates() noexcept
{
    for (auto& section : sections)
        section.clearState();
}
