#pragma once

#include <fftw3.h>

// How the engine plans the FFTW transforms its real transforms are made of, shared by the engine
// and by the configure step that measures the plans into wisdom (engine/wisdom): both must ask
// FFTW the same questions, on arrays of the same alignment, for the wisdom to answer the engine's.
namespace fftwplanning
{
constexpr unsigned flags = FFTW_MEASURE | FFTW_DESTROY_INPUT;
constexpr int minOrder = 9, maxOrder = 12; // 512 to 4096 points: every frame size

struct Pair
{
    fftwf_plan forward = nullptr, inverse = nullptr;
};

// A real transform of n points is made from a complex one of n/2 (see RealFftSplit): the
// forward plan reads time (n floats, as n/2 complex samples) into spectrum (n + 2 floats,
// of which it writes the first n), the inverse reads spectrum back into time. Both arrays
// come from fftwf_malloc. Not thread-safe on its own (FFTW's planner).
inline Pair plan (int n, float* time, float* spectrum, unsigned extraFlags)
{
    auto* samples = reinterpret_cast<fftwf_complex*> (time);
    auto* bins = reinterpret_cast<fftwf_complex*> (spectrum);
    Pair p;
    p.forward = fftwf_plan_dft_1d (n / 2, samples, bins, FFTW_FORWARD, flags | extraFlags);
    p.inverse = fftwf_plan_dft_1d (n / 2, bins, samples, FFTW_BACKWARD, flags | extraFlags);

    if (p.forward == nullptr || p.inverse == nullptr)
    {
        if (p.forward != nullptr)
            fftwf_destroy_plan (p.forward);
        if (p.inverse != nullptr)
            fftwf_destroy_plan (p.inverse);
        return {};
    }

    return p;
}
}
