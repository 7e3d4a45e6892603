#include "engine/GainLaw.h"
#include "engine/Decibels.h"
#include "engine/VectorKernels.h"

#include <algorithm>
#include <cmath>

namespace
{
// Decibels to a linear factor, with anything at or below -100 dB treated as silence.
inline float dbToGain (float db) noexcept
{
    return db > -100.0f ? std::pow (10.0f, db / 20.0f) : 0.0f;
}

// First bin whose frequency k * binHz is at or above hz (single precision, as per bin).
int firstBinAtOrAbove (float hz, float binHz, int numBins) noexcept
{
    int k = 0;

    while (k < numBins && (float) k * binHz < hz)
        ++k;

    return k;
}

// One past the last bin whose frequency is at most hz.
int endOfBinsUpTo (float hz, float binHz, int numBins) noexcept
{
    int k = 0;

    while (k < numBins && (float) k * binHz <= hz)
        ++k;

    return k;
}

// Triangular smoothing of half-width D over bins [begin, end) of a gain array padded by
// three replicated edge values on both sides. Whole groups of eight bins, so that no band
// ends in a scalar tail: the last group may run up to seven bins past end, into the next
// band (which is smoothed after this one and overwrites them) or into the padding past the
// last bin (see GainLaw::allocate).
template <int D>
inline void smoothBand (const float* __restrict padded, float* __restrict out, int begin, int end, float amount) noexcept
{
    using vk::f8;
    using vk::load8;
    constexpr float weightSum = (float) ((D + 1) * (D + 1));

    for (int k = begin; k < end; k += 8)
    {
        // The kernel is symmetric: each pair of bins at distance d shares its weight D + 1 - d.
        const float* p = padded + k;
        const f8 r = load8 (p);
        f8 s = (float) (D + 1) * r;

        for (int d = 1; d <= D; ++d)
            s += (float) (D + 1 - d) * (load8 (p - d) + load8 (p + d));

        s = s * (1.0f / weightSum);
        vk::store8 (out + k, r + amount * (s - r));
    }
}

// Frequency smoothing, wider at high frequencies, then the release limit in time:
// sg[k] = max (release * sg[k], smoothed raw gain).
VELN_VECTOR_KERNEL
void smoothAndRelease (const float* __restrict padded, float* __restrict blend, float* __restrict sg,
                       int midBandStart, int highBandStart, int K, float amount, float release) noexcept
{
    smoothBand<1> (padded, blend, 0, midBandStart, amount);
    smoothBand<2> (padded, blend, midBandStart, highBandStart, amount);
    smoothBand<3> (padded, blend, highBandStart, K, amount);

    for (int k = 0; k < K; ++k)
        sg[k] = vk::maxOf (release * sg[k], blend[k]);
}

// Decision-directed a-priori SNR and Wiener gain for bins 0..K-1. g holds the previous
// frame's gains and receives this frame's; ps likewise the a-posteriori SNRs.
VELN_VECTOR_KERNEL
void wienerGains (const float* __restrict power, const float* __restrict noise, float* __restrict g,
                  float* __restrict ps, int K, float u2, float alpha) noexcept
{
    const float oneMinusAlpha = 1.0f - alpha;

    for (int k = 0; k < K; ++k)
    {
        const float gamma = power[k] / vk::maxOf (u2 * noise[k], 1.0e-14f);
        float xi = alpha * g[k] * g[k] * ps[k] + oneMinusAlpha * vk::maxOf (gamma - 1.0f, 0.0f);
        xi = vk::maxOf (xi, 0.003f);
        g[k] = xi / (xi + 1.0f);
        ps[k] = vk::minOf (gamma, 1.0e6f);
    }
}

// mask[k] = min (gate, floor + range * min (sg[k], 1)).
VELN_VECTOR_KERNEL
void gateMask (const float* __restrict sg, float* __restrict m, int K, float gate, float floorGain, float range) noexcept
{
    for (int k = 0; k < K; ++k)
        m[k] = vk::minOf (gate, floorGain + range * vk::minOf (sg[k], 1.0f));
}

// Sums of the power and of the noise over bins [begin, end), in partial sums.
VELN_VECTOR_KERNEL
void bandSums (const float* __restrict power, const float* __restrict noise, int begin, int end,
               float& powerSum, float& noiseSum) noexcept
{
    using vk::f8;
    using vk::load8;
    f8 p = {}, n = {};
    int k = begin;

    for (; k + 8 <= end; k += 8)
    {
        p += load8 (power + k);
        n += load8 (noise + k);
    }

    powerSum = vk::total8 (p);
    noiseSum = vk::total8 (n);

    for (; k < end; ++k)
    {
        powerSum += power[k];
        noiseSum += noise[k];
    }
}

// The meter sums over bins [begin, end): power and noise, unmasked and masked by m squared,
// in partial sums (the meters are for display only).
VELN_VECTOR_KERNEL
void meterSums (const float* __restrict power, const float* __restrict noise, const float* __restrict m,
                int begin, int end, MeterSums& sums) noexcept
{
    using vk::f8;
    using vk::load8;
    f8 p = {}, mp = {}, n = {}, mn = {};
    int k = begin;

    for (; k + 8 <= end; k += 8)
    {
        const f8 P = load8 (power + k), N = load8 (noise + k), M = load8 (m + k);
        const f8 m2 = M * M;
        p += P;
        mp += m2 * P;
        n += N;
        mn += m2 * N;
    }

    sums = { vk::total8 (p), vk::total8 (mp), vk::total8 (n), vk::total8 (mn) };

    for (; k < end; ++k)
    {
        const float m2 = m[k] * m[k];
        sums.power += power[k];
        sums.maskedPower += m2 * power[k];
        sums.noise += noise[k];
        sums.maskedNoise += m2 * noise[k];
    }
}
}

void GainLaw::allocate (int maxBins)
{
    // The smoothing works in whole groups of eight bins and may run seven past the last bin,
    // reading three more of the raw gains beyond it.
    const auto size = (size_t) maxBins;
    rawGain.assign (size + 6 + 8, 1.0f);
    smoothedGain.assign (size, 1.0f);
    prevSnr.assign (size, 1.0f);
    mask.assign (size, 1.0f);
    blended.assign (size + 8, 1.0f);
}

void GainLaw::configure (int bins, int hopLength, double sampleRate) noexcept
{
    numBins = bins;
    hop = hopLength;
    hopSeconds = (float) hopLength / (float) sampleRate;
    binHz = (float) sampleRate / (float) ((bins - 1) * 2);
    holdLength = 1 + (int) (0.06f / hopSeconds);
    energyCoeff = std::exp (-hopSeconds / 0.012f);
    derived.valid = false;
    midBandStart = firstBinAtOrAbove (1500.0f, binHz, bins);
    highBandStart = firstBinAtOrAbove (5000.0f, binHz, bins);
    snrBandStart = firstBinAtOrAbove (100.0f, binHz, bins);
    snrBandEnd = endOfBinsUpTo (8000.0f, binHz, bins);
    meterBandStart = firstBinAtOrAbove (60.0f, binHz, bins);
    meterBandEnd = endOfBinsUpTo (16000.0f, binHz, bins);
}

void GainLaw::reset (int bins) noexcept
{
    const auto count = (size_t) bins;
    std::fill (rawGain.begin(), rawGain.end(), 1.0f);
    std::fill_n (smoothedGain.begin(), count, 1.0f);
    std::fill_n (prevSnr.begin(), count, 1.0f);
    std::fill_n (mask.begin(), count, 1.0f);
    gateGain = 1.0f;
    gateOpen = true;
    holdCounter = 0;
    smoothedEnergy = 0.0f;
}

void GainLaw::updateDerived (const EngineParams& params) noexcept
{
    // The exponentials depend only on the parameters and the hop, so they are recomputed only
    // when one of those changed.
    auto& d = derived;

    if (d.valid && d.reductionDb == params.reductionDb && d.sensitivity == params.sensitivity
        && d.smoothing == params.smoothing && d.breathLevel == params.breathLevel)
        return;

    const float s = params.smoothing;
    d.floorGain = dbToGain (-std::clamp (params.reductionDb, 0.0f, 60.0f));
    const float noiseScale = dbToGain (9.0f * params.sensitivity - 3.0f);
    d.noiseScaleSquared = noiseScale * noiseScale;
    d.alpha = 0.9f + 0.08f * s;
    d.release = std::exp (-hopSeconds / (0.008f + 0.045f * s));
    d.amount = 0.35f + 0.5f * s;
    d.gateRelease = std::exp (-hopSeconds / (0.05f + 0.2f * s));
    d.breathGain = dbToGain (-(1.0f - params.breathLevel) * params.reductionDb);

    d.reductionDb = params.reductionDb;
    d.sensitivity = params.sensitivity;
    d.smoothing = params.smoothing;
    d.breathLevel = params.breathLevel;
    d.valid = true;
}

// Broadband gate with 3 dB hysteresis and a hold time, off at the bottom of the threshold range:
// moves gateGain towards the floor (or the breath level) while the input level is below the threshold.
void GainLaw::updateGate (const EngineParams& params) noexcept
{
    float target = 1.0f;

    if (params.thresholdDb > gateOffThresholdDb)
    {
        if (gateOpen)
        {
            if (frameLevelDb < params.thresholdDb - 3.0f)
            {
                if (--holdCounter <= 0)
                    gateOpen = false;
            }
            else
            {
                holdCounter = holdLength;
            }
        }

        if (! gateOpen && frameLevelDb > params.thresholdDb)
        {
            gateOpen = true;
            holdCounter = holdLength;
        }

        if (! gateOpen)
        {
            if (params.keepBreaths && frameSnrDb > 6.0f)
                target = derived.breathGain;
            else
                target = derived.floorGain;
        }
    }

    // The gate opens at once and releases with its own time constant.
    if (target > gateGain)
        gateGain = target;
    else
        gateGain = target + derived.gateRelease * (gateGain - target);
}

void GainLaw::process (const float* power, const float* noise, float hopEnergy,
                       const EngineParams& params, MeterSums& sums) noexcept
{
    const int K = numBins;
    updateDerived (params);
    const float floorGain = derived.floorGain;
    const float u2 = derived.noiseScaleSquared;
    const float alpha = derived.alpha;
    const float release = derived.release;
    const float amount = derived.amount;

    // 1. Decision-directed a-priori SNR and Wiener gain per bin, over the last frame's gains.
    //    rawGain is stored with three replicated values at each end so the smoothing kernel
    //    needs no index clamping (the replicas are rewritten every frame; the bins themselves
    //    are the next frame's previous gains).
    float* raw = rawGain.data() + 3;
    float* ps = prevSnr.data();

    wienerGains (power, noise, raw, ps, K, u2, alpha);

    for (int d = 1; d <= 3; ++d)
    {
        raw[-d] = raw[0];
        raw[K - 1 + d] = raw[K - 1];
    }

    // 2. Frequency smoothing, wider at high frequencies, then the release limit in time.
    smoothAndRelease (raw, blended.data(), smoothedGain.data(), midBandStart, highBandStart, K, amount, release);

    // 3. Input level from the hop's energy.
    smoothedEnergy = (hopEnergy / (float) hop) * (1.0f - energyCoeff) + energyCoeff * smoothedEnergy;
    frameLevelDb = powerToDb (std::max (smoothedEnergy, 1.0e-12f));

    // 4. Frame SNR over 100..8000 Hz against the unscaled noise estimate.
    float sp = 0.0f, sn = 0.0f;
    bandSums (power, noise, snrBandStart, snrBandEnd, sp, sn);
    frameSnrDb = powerToDb (std::max (sp, 1.0e-12f) / std::max (sn, 1.0e-12f));

    // 5. and 6. The broadband gate.
    updateGate (params);

    // 7. Mask and the meter sums over 60..16000 Hz.
    float* m = mask.data();

    if (isActive (params))
    {
        gateMask (smoothedGain.data(), m, K, gateGain, floorGain, 1.0f - floorGain);
    }
    else
    {
        std::fill_n (m, K, 1.0f);
    }

    meterSums (power, noise, m, meterBandStart, meterBandEnd, sums);
}
