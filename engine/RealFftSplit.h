#pragma once

#include <vector>

// The real transform of n points from a complex transform of n/2 points, and back.
//
// The n real samples, read as n/2 complex ones z[m] = x[2m] + i x[2m+1], transform to Z; the
// real spectrum is then X[k] = E[k] + W^k O[k] with W = exp(-2 pi i / n), E and O the even
// and odd samples' spectra, which Z[k] and conj(Z[n/2 - k]) give. FFTW does this step for its
// real transforms in a radix-2 codelet of four-float vectors that gathers the mirrored bins
// half a vector at a time; here (eight lanes, the mirrored bins loaded whole and reversed in
// the register) its half-length complex transform and this step take two thirds of the time
// of FFTW's measured real transforms for 512 points, and three fifths for 1024.
struct RealFftSplit
{
    // n a power of two, at least 16 (the kernels take four bins at a time from each end).
    explicit RealFftSplit (int n);

    // spectrum[0..n-1] holds Z, bins 0..n/2-1 interleaved; leaves X, bins 0..n/2 (n + 2 floats).
    void toRealSpectrum (float* spectrum) const noexcept;

    // The reverse, in place: X (n + 2 floats) to the Z whose inverse complex transform is the
    // unscaled real inverse (n times the signal). The imaginary parts of bins 0 and n/2 are
    // ignored, as a real inverse transform ignores them. With gains, bin k is first scaled by
    // gains[k] (or by 1 - gains[k], the complement).
    void fromRealSpectrum (float* spectrum, const float* gains = nullptr, bool complement = false) const noexcept;

    int n;
    // Per bin k < n/4, as two lanes each (the layout the kernels multiply by):
    // forward V = -i W^k / 2 as (re, re) and (-im, im); inverse U = i conj (W^k) likewise.
    std::vector<float> forwardRe, forwardIm, inverseRe, inverseIm;
};
