#include "engine/GainLaw.h"
#include "engine/Simd.h"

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
    // three replicated edge values on both sides.
    template <int D>
    inline void smoothBand (const float* __restrict padded, float* __restrict out, int begin, int end, float amount) noexcept
    {
        constexpr float weightSum = (float) ((D + 1) * (D + 1));

        for (int k = begin; k < end; ++k)
        {
            const float* p = padded + k;
            float s = 0.0f;

            for (int d = -D; d <= D; ++d)
                s += (float) (D - (d < 0 ? -d : d) + 1) * p[d];

            s = s / weightSum;
            const float r = p[0];
            out[k] = r + amount * (s - r);
        }
    }

    // Decision-directed a-priori SNR and Wiener gain for bins 0..K-1. The same pass sums the power
    // and the noise over bins [sumBegin, sumEnd) in bin order, so those sums' latency hides behind
    // the divisions.
    void wienerGains (const float* __restrict power, const float* __restrict noise, float* __restrict raw,
                      float* __restrict pg, float* __restrict ps, int K, float u2, float alpha,
                      int sumBegin, int sumEnd, float& powerSum, float& noiseSum) noexcept
    {
        float sp = 0.0f, sn = 0.0f;
        const float oneMinusAlpha = 1.0f - alpha;
        int k = 0;

       #if VELN_SIMD
        using namespace simd;
        const V vu2 = splat (u2), divisorFloor = splat (1.0e-14f), va = splat (alpha), vb = splat (oneMinusAlpha);
        const V one = splat (1.0f), zero = splat (0.0f), xiFloor = splat (0.003f), snrCap = splat (1.0e6f);

        for (; k + 4 <= K; k += 4)
        {
            const V gamma = div (load (power + k), maxOf (mul (vu2, load (noise + k)), divisorFloor));
            const V p = load (pg + k);
            V xi = add (mul (mul (mul (va, p), p), load (ps + k)), mul (vb, maxOf (sub (gamma, one), zero)));
            xi = maxOf (xi, xiFloor);
            const V g = div (xi, add (xi, one));
            store (raw + k, g);
            store (pg + k, g);
            store (ps + k, minOf (gamma, snrCap));

            if (k + 4 > sumBegin && k < sumEnd)
            {
                for (int b = std::max (k, sumBegin); b < std::min (k + 4, sumEnd); ++b)
                {
                    sp += power[b];
                    sn += noise[b];
                }
            }
        }
       #endif

        for (; k < K; ++k)
        {
            const float gamma = power[k] / std::max (u2 * noise[k], 1.0e-14f);
            float xi = alpha * pg[k] * pg[k] * ps[k] + oneMinusAlpha * std::max (gamma - 1.0f, 0.0f);
            xi = std::max (xi, 0.003f);
            const float g = xi / (xi + 1.0f);
            raw[k] = g;
            pg[k] = g;
            ps[k] = std::min (gamma, 1.0e6f);

            if (k >= sumBegin && k < sumEnd)
            {
                sp += power[k];
                sn += noise[k];
            }
        }

        powerSum = sp;
        noiseSum = sn;
    }
}

void GainLaw::allocate (int maxBins)
{
    const auto size = (size_t) maxBins;
    rawGain.assign (size + 6, 1.0f);
    smoothedGain.assign (size, 1.0f);
    prevGain.assign (size, 1.0f);
    prevSnr.assign (size, 1.0f);
    mask.assign (size, 1.0f);
    blended.assign (size, 1.0f);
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
    std::fill_n (prevGain.begin(), count, 1.0f);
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

    if (params.thresholdDb > -79.5f)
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

    // 1. Decision-directed a-priori SNR and Wiener gain per bin. rawGain is stored with three
    //    replicated values at each end so the smoothing kernel needs no index clamping.
    float* raw = rawGain.data() + 3;
    float* pg = prevGain.data();
    float* ps = prevSnr.data();

    float sp = 0.0f, sn = 0.0f;   // for the frame SNR (step 4)
    wienerGains (power, noise, raw, pg, ps, K, u2, alpha, snrBandStart, snrBandEnd, sp, sn);

    for (int d = 1; d <= 3; ++d)
    {
        raw[-d] = raw[0];
        raw[K - 1 + d] = raw[K - 1];
    }

    // 2. Frequency smoothing, wider at high frequencies, then the release limit in time.
    float* blend = blended.data();
    smoothBand<1> (raw, blend, 0, midBandStart, amount);
    smoothBand<2> (raw, blend, midBandStart, highBandStart, amount);
    smoothBand<3> (raw, blend, highBandStart, K, amount);

    float* sg = smoothedGain.data();

    for (int k = 0; k < K; ++k)
        sg[k] = std::max (release * sg[k], blend[k]);

    // 3. Input level from the hop's energy.
    smoothedEnergy = (hopEnergy / (float) hop) * (1.0f - energyCoeff) + energyCoeff * smoothedEnergy;
    frameLevelDb = 10.0f * std::log10 (std::max (smoothedEnergy, 1.0e-12f));

    // 4. Frame SNR over 100..8000 Hz against the unscaled noise estimate (summed in step 1).
    frameSnrDb = 10.0f * std::log10 (std::max (sp, 1.0e-12f) / std::max (sn, 1.0e-12f));

    // 5. and 6. The broadband gate.
    updateGate (params);

    // 7. Mask and the meter sums over 60..16000 Hz.
    float* m = mask.data();
    float sumP = 0.0f, sumN = 0.0f;

    if (isActive (params))
    {
        const float gate = gateGain;
        const float range = 1.0f - floorGain;

        int k = 0;

       #if VELN_SIMD
        const simd::V vGate = simd::splat (gate), vFloor = simd::splat (floorGain), vRange = simd::splat (range), one = simd::splat (1.0f);

        for (; k + 4 <= K; k += 4)
            simd::store (m + k, simd::minOf (vGate, simd::add (vFloor, simd::mul (vRange, simd::minOf (simd::load (sg + k), one)))));
       #endif

        for (; k < K; ++k)
            m[k] = std::min (gate, floorGain + range * std::min (sg[k], 1.0f));

        float sumMP = 0.0f, sumMN = 0.0f;

        for (k = meterBandStart; k < meterBandEnd; ++k)
        {
            const float m2 = m[k] * m[k];
            sumP += power[k];
            sumMP += m2 * power[k];
            sumN += noise[k];
            sumMN += m2 * noise[k];
        }

        sums = { sumP, sumMP, sumN, sumMN };
    }
    else
    {
        std::fill_n (m, K, 1.0f);

        for (int k = meterBandStart; k < meterBandEnd; ++k)
        {
            sumP += power[k];
            sumN += noise[k];
        }

        sums = { sumP, sumP, sumN, sumN };
    }
}
