#include "engine/RealFft.h"
#include "engine/FftwPlanning.h"
#include "engine/RealFftSplit.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

struct RealFft::Plans
{
    explicit Plans (int n) : split (n) {}

    fftwplanning::Pair pair;
    RealFftSplit split;
    bool fromWisdom = false;
};

namespace
{
    // FFTW's planner is not thread-safe, and JUCE's FFT (the editor's spectrum) plans on this
    // same FFTW copy under a lock of its own. Making the planner thread-safe at load time
    // serialises every planner call on this copy, JUCE's included. The library is linked
    // statically into each program and plug-in, so this guards exactly the copy we plan on.
    //
    // The plans were measured when the program was built (engine/wisdom); the wisdom answers
    // the planner at once and the same way in every process. On a processor other than the
    // build machine's, where it may not apply, the planner measures afresh.
    const char* const buildWisdom =
       #include "FftwWisdom.inc"
        ;

    const int plannerReady = []
    {
        fftwf_make_planner_thread_safe();
        fftwf_import_wisdom_from_string (buildWisdom);
        return 1;
    }();

    // Plans are made once per size and process and kept for its life: every engine of that
    // size, in any instance, executes the same plans (FFTW allows executing one plan from
    // several threads at once with the new-array interface).
    std::mutex& planCacheLock()
    {
        static std::mutex lock;
        return lock;
    }

    std::map<int, std::unique_ptr<RealFft::Plans>>& planCache()
    {
        static std::map<int, std::unique_ptr<RealFft::Plans>> cache;
        return cache;
    }
}

RealFft::RealFft (int order)
    : n (1 << order)
{
    (void) plannerReady;
    const std::lock_guard<std::mutex> lock (planCacheLock());
    auto& slot = planCache()[order];

    if (slot == nullptr)
    {
        // Planned on scratch arrays with the allocator's alignment, so any AlignedFloats
        // buffers can be transformed with these plans.
        AlignedFloats time ((size_t) n), spectrum ((size_t) n + 2);
        auto made = std::make_unique<Plans> (n);
        made->pair = fftwplanning::plan (n, time.data(), spectrum.data(), FFTW_WISDOM_ONLY);
        made->fromWisdom = made->pair.forward != nullptr;

        if (! made->fromWisdom)
            made->pair = fftwplanning::plan (n, time.data(), spectrum.data(), 0);

        slot = std::move (made);
    }

    plans = slot.get();
}

void RealFft::forward (float* time, float* spectrum) const noexcept
{
    fftwf_execute_dft (plans->pair.forward, reinterpret_cast<fftwf_complex*> (time), reinterpret_cast<fftwf_complex*> (spectrum));
    plans->split.toRealSpectrum (spectrum);
}

void RealFft::inverse (float* spectrum, float* time, const float* gains, bool complement) const noexcept
{
    plans->split.fromRealSpectrum (spectrum, gains, complement);
    fftwf_execute_dft (plans->pair.inverse, reinterpret_cast<fftwf_complex*> (spectrum), reinterpret_cast<fftwf_complex*> (time));
}

bool RealFft::plannedFromBuildWisdom() const noexcept
{
    return plans->fromWisdom;
}

void AlignedFloats::allocate (size_t count)
{
    values.reset (count > 0 ? fftwf_alloc_real (count) : nullptr);
    count_ = count;

    if (count > 0)
        std::fill_n (values.get(), count, 0.0f);
}

void AlignedFloats::Free::operator() (float* p) const noexcept
{
    fftwf_free (p);
}
