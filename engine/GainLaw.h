#pragma once

#include "engine/EngineParams.h"
#include "engine/CacheAlignedFloats.h"

#include <vector>

// Power sums over 60..16000 Hz from which the noise-removal meters are derived.
struct MeterSums
{
    float power = 0.0f, maskedPower = 0.0f, noise = 0.0f, maskedNoise = 0.0f;
};

// Per-frame gain law: decision-directed Wiener gain, frequency smoothing with a release limit,
// a broadband gate with hold and breath handling, and the floor set by the reduction.
class GainLaw
{
public:
    void allocate (int maxBins);
    void reset (int numBins) noexcept;

    // Derives the per-frame constants that depend only on the grid (bin widths, kernel sizes).
    void configure (int numBins, int hopLength, double sampleRate) noexcept;

    // Computes mask[0..numBins-1] from the frame power and the chosen noise estimate.
    // hopEnergy is the sum over the hop of the channel-mean squared input.
    void process (const float* power, const float* noise, float hopEnergy,
                  const EngineParams& params, MeterSums& sums) noexcept;

    // True when the law changes the signal at all (reduction above 0.05 dB).
    static bool isActive (const EngineParams& params) noexcept { return params.reductionDb > 0.05f; }

    // rawGain holds three replicated edge values before bin 0 and after the last bin.
    CacheAlignedFloats rawGain, smoothedGain, prevSnr, mask;
    const float* rawGainBins() const noexcept { return rawGain.data() + 3; }
    float gateGain = 1.0f;
    bool gateOpen = true;
    int holdCounter = 0;
    float smoothedEnergy = 0.0f;
    float frameLevelDb = -120.0f, frameSnrDb = 0.0f;

private:
    // Per-frame constants derived from the parameters, kept until a parameter or the hop changes.
    struct Derived
    {
        bool valid = false;
        float reductionDb = 0.0f, sensitivity = 0.0f, smoothing = 0.0f, breathLevel = 0.0f;
        float floorGain = 1.0f, noiseScaleSquared = 1.0f, alpha = 0.9f, release = 0.0f, amount = 0.35f;
        float gateRelease = 0.0f, breathGain = 1.0f;
    };

    void updateDerived (const EngineParams& params) noexcept;
    void updateGate (const EngineParams& params) noexcept;

    Derived derived;
    CacheAlignedFloats blended;
    int numBins = 0, hop = 1;
    float hopSeconds = 0.0f, binHz = 0.0f;
    int holdLength = 1;
    float energyCoeff = 0.0f;
    int midBandStart = 0, highBandStart = 0;  // first bins at or above 1500 and 5000 Hz
    int snrBandStart = 0, snrBandEnd = 0;     // 100..8000 Hz, end exclusive
    int meterBandStart = 0, meterBandEnd = 0; // 60..16000 Hz, end exclusive
};
