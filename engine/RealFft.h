#pragma once

#include <cstddef>
#include <memory>

// Real-only FFT of 2^order points: an FFTW complex transform of half the length (single
// precision, the statically linked library) and the step between its spectrum and the real one
// (RealFftSplit), faster together than FFTW's own measured real transforms. The plans are
// measured (FFTW_MEASURE, from wisdom measured when the build was configured), made once per
// size and process and shared by every instance.
// JUCE's own FFT plans with FFTW_ESTIMATE on unaligned in-place buffers, about three times
// slower here and with FFTW copying through its own buffers; these plans are out of place on
// aligned buffers (see AlignedFloats), so FFTW transforms the engine's buffers directly.
//
// Construction plans (message thread, never the audio thread); forward and inverse only run the
// plans and the step, and are real-time safe.
class RealFft
{
public:
    explicit RealFft (int order);

    int size() const noexcept { return n; }

    // time[0..n-1] -> spectrum[0..n+1]: interleaved re, im of bins 0..n/2; time is destroyed.
    void forward (float* time, float* spectrum) const noexcept;

    // spectrum[0..n+1] -> time[0..n-1], unscaled (n times the signal); spectrum is destroyed.
    // With gains, bin k is first scaled by gains[k], or by 1 - gains[k] for the complement.
    void inverse (float* spectrum, float* time, const float* gains = nullptr, bool complement = false) const noexcept;

    // True when the plans came from the build's wisdom, or on a processor it does not fit from
    // the baseline wisdom made for processors without AVX (false where neither answers).
    bool plannedFromBuildWisdom() const noexcept;

    // True when this processor takes the baseline wisdom, because the build's does not answer
    // every frame size on it (never on the machine that built it).
    static bool baselineWisdomInUse();

    struct Plans;

private:
    int n;
    const Plans* plans;
};

// A float array with the alignment FFTW's plans were made for (FFTW's own allocator).
class AlignedFloats
{
public:
    AlignedFloats() = default;
    explicit AlignedFloats (size_t count) { allocate (count); }

    void allocate (size_t count); // zeroed
    float* data() noexcept { return values.get(); }
    const float* data() const noexcept { return values.get(); }
    size_t size() const noexcept { return count_; }

private:
    struct Free
    {
        void operator() (float*) const noexcept;
    };
    std::unique_ptr<float, Free> values;
    size_t count_ = 0;
};
