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
// the planner at once and the same way in every process. It names the build machine's
// codelets: on a processor without them (no AVX) the baseline wisdom, measured for such a
// processor, answers instead; it is taken only then, so a processor the build's wisdom fits
// gets exactly its plans. (FFTW takes a wisdom only on a processor with the same SIMD sets
// as the one it was made on.)
const char* const buildWisdom =
#include "FftwWisdom.inc"
    ;
const char* const baselineWisdom =
#include "FftwBaselineWisdom.inc"
    ;

const int plannerReady = [] {
    fftwf_make_planner_thread_safe();
    fftwf_import_wisdom_from_string (buildWisdom);
    return 1;
}();

// Once per process, before the first plan: the baseline wisdom is added where the build's
// does not answer every size on this processor (asking costs microseconds). Decided for all
// sizes at once, so every process on a machine plans alike whatever size it plans first.
bool chooseWisdom()
{
    if (*baselineWisdom == 0)
        return false;

    const auto maxSize = (size_t) 1 << fftwplanning::maxOrder;
    AlignedFloats time (maxSize), spectrum (maxSize + 2);

    for (int order = fftwplanning::minOrder; order <= fftwplanning::maxOrder; ++order)
    {
        const auto pair = fftwplanning::plan (1 << order, time.data(), spectrum.data(), FFTW_WISDOM_ONLY);

        if (pair.forward == nullptr)
            return fftwf_import_wisdom_from_string (baselineWisdom) != 0;

        fftwf_destroy_plan (pair.forward);
        fftwf_destroy_plan (pair.inverse);
    }

    return false;
}

// Under planCacheLock.
bool baselineChosen()
{
    static const bool chosen = chooseWisdom();
    return chosen;
}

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
        (void) baselineChosen();
        made->pair = fftwplanning::plan (n, time.data(), spectrum.data(), FFTW_WISDOM_ONLY);
        made->fromWisdom = made->pair.forward != nullptr;

        // Where no wisdom answers (a processor with other SIMD sets than the build machine's and
        // the baseline's, such as AVX-512 alone), FFTW's estimate: measuring would cost every
        // process a tenth of a second or more, and an estimate plans alike in every process.
        if (! made->fromWisdom)
            made->pair = fftwplanning::plan (n, time.data(), spectrum.data(), FFTW_ESTIMATE);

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

bool RealFft::baselineWisdomInUse()
{
    (void) plannerReady;
    const std::lock_guard<std::mutex> lock (planCacheLock());
    return baselineChosen();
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
