#pragma once

#include <fftw3.h>

// How the engine plans its real transforms, shared by the engine and by the build step that
// measures the plans into wisdom (engine/wisdom): both must ask FFTW the same questions, on
// arrays of the same alignment, for the wisdom to answer the engine's.
namespace fftwplanning
{
    constexpr unsigned flags = FFTW_MEASURE | FFTW_DESTROY_INPUT;
    constexpr int minOrder = 9, maxOrder = 12;   // 512 to 4096 points: every frame size

    struct Pair
    {
        fftwf_plan forward = nullptr, inverse = nullptr;
    };

    // Out-of-place plans between time (n floats) and spectrum (n + 2 floats), both from
    // fftwf_malloc. Not thread-safe on its own (FFTW's planner).
    inline Pair plan (int n, float* time, float* spectrum, unsigned extraFlags)
    {
        auto* bins = reinterpret_cast<fftwf_complex*> (spectrum);
        Pair p;
        p.forward = fftwf_plan_dft_r2c_1d (n, time, bins, flags | extraFlags);
        p.inverse = fftwf_plan_dft_c2r_1d (n, bins, time, flags | extraFlags);

        if (p.forward == nullptr || p.inverse == nullptr)
        {
            if (p.forward != nullptr)  fftwf_destroy_plan (p.forward);
            if (p.inverse != nullptr)  fftwf_destroy_plan (p.inverse);
            return {};
        }

        return p;
    }
}
