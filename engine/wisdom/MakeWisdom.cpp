// Configure step: measures the engine's FFTW plans (every frame size) on the build machine and
// writes the wisdom as a C++ string literal for RealFft.cpp. With it the engine gets measured
// plans without measuring at run time (FFTW_MEASURE takes a few hundred milliseconds per
// process, longer than the renderer needs for a minute of audio), and every process plans the
// same way, so the same input gives the same output bits in the renderer and in the plug-in.
//   veln_fftw_wisdom [--once] OUTPUT.inc
//
// --once plans each size a single time, without timing candidates: for the baseline wisdom,
// made under an emulator of a processor without AVX (engine/CMakeLists.txt), whose timings tell
// little about a real one, so repeating them would only take longer.
//
// It runs when the build is configured (engine/CMakeLists.txt), not during the build, where
// every core compiles and the measurements would be disturbed throughout. One FFTW_MEASURE
// planning is still a single noisy sample (it times each candidate algorithm once) and can
// settle on a plan half again as slow as the best one on a shared machine. So each size is
// planned several times afresh, the resulting pairs of plans are timed in turns by their fastest
// of many short rounds, and the fastest pair's wisdom is kept.
#include "engine/FftwPlanning.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace
{
double threadSeconds() noexcept
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

// One round: pairsPerRound forward and inverse transforms, on a fresh frame each time
// (the plans may destroy their input), in seconds per pair.
double timeRound (const fftwplanning::Pair& plans, float* time, const std::vector<float>& frame, int pairsPerRound)
{
    const int n = (int) frame.size();
    const double start = threadSeconds();

    for (int i = 0; i < pairsPerRound; ++i)
    {
        std::memcpy (time, frame.data(), sizeof (float) * (size_t) n);
        fftwf_execute (plans.forward);
        fftwf_execute (plans.inverse);
    }

    return (threadSeconds() - start) / pairsPerRound;
}

struct Candidate
{
    fftwplanning::Pair plans;
    std::string wisdom;
    double seconds = 1.0e9; // the fastest round so far
};

// Plans one size `tries` times afresh, then times the candidates in turns for `rounds`
// rounds, so that a slow spell of the machine falls on all of them alike; each keeps its
// fastest round (a disturbed round only ever looks slower). Returns the fastest
// candidate's wisdom (for that size alone), or an empty string if FFTW failed.
std::string planSize (int n, int tries, double& seconds, int rounds)
{
    float* time = fftwf_alloc_real ((size_t) n);
    float* spectrum = fftwf_alloc_real ((size_t) n + 2);
    std::vector<float> frame ((size_t) n);
    std::vector<Candidate> candidates ((size_t) tries);
    bool planned = time != nullptr && spectrum != nullptr;

    for (int i = 0; i < n; ++i)
        frame[(size_t) i] = (float) ((i * 7919) % 101 - 50) * 0.01f;

    for (auto& c : candidates)
    {
        if (! planned)
            break;

        fftwf_forget_wisdom();
        c.plans = fftwplanning::plan (n, time, spectrum, 0);
        char* wisdom = c.plans.forward != nullptr ? fftwf_export_wisdom_to_string() : nullptr;
        planned = wisdom != nullptr;

        if (wisdom != nullptr)
        {
            c.wisdom = wisdom;
            fftwf_free (wisdom);
        }
    }

    const int pairsPerRound = std::max (8, (1 << 17) / n);
    std::string best;

    if (planned)
    {
        for (int round = 0; round < rounds; ++round)
            for (auto& c : candidates)
                c.seconds = std::min (c.seconds, timeRound (c.plans, time, frame, pairsPerRound));

        const auto fastest = std::min_element (candidates.begin(), candidates.end(),
                                               [] (const Candidate& a, const Candidate& b) { return a.seconds < b.seconds; });
        best = fastest->wisdom;
        seconds = fastest->seconds;
    }

    for (auto& c : candidates)
    {
        if (c.plans.forward != nullptr)
        {
            fftwf_destroy_plan (c.plans.forward);
            fftwf_destroy_plan (c.plans.inverse);
        }
    }

    fftwf_free (time);
    fftwf_free (spectrum);
    return best;
}
}

int main (int argc, char** argv)
{
    const bool once = argc == 3 && std::strcmp (argv[1], "--once") == 0;

    if (argc != 2 && ! once)
    {
        std::fprintf (stderr, "usage: veln_fftw_wisdom [--once] OUTPUT.inc\n");
        return 2;
    }

    const char* const output = argv[argc - 1];

    std::vector<std::string> sizes;

    for (int order = fftwplanning::minOrder; order <= fftwplanning::maxOrder; ++order)
    {
        // 512 and 1024 points are the frames at 44.1 and 48 kHz, the larger ones at 96 and 192.
        const int n = 1 << order, tries = once ? 1 : (order <= 10 ? 6 : 3);
        double seconds = 0.0;
        auto best = planSize (n, tries, seconds, once ? 1 : 25);

        if (best.empty())
        {
            std::fprintf (stderr, "veln_fftw_wisdom: FFTW could not plan %d points\n", n);
            return 1;
        }

        std::printf ("veln_fftw_wisdom: %d points, best of %d plannings: %.0f ns per forward and inverse\n",
                     n, tries, seconds * 1.0e9);
        sizes.push_back (std::move (best));
    }

    fftwf_forget_wisdom();

    for (const auto& size : sizes)
    {
        if (fftwf_import_wisdom_from_string (size.c_str()) == 0)
        {
            std::fprintf (stderr, "veln_fftw_wisdom: FFTW did not take back its own wisdom\n");
            return 1;
        }
    }

    // Written beside the target and renamed over it, so an interrupted run leaves no partial
    // file for the next configuration to take as done.
    char* wisdom = fftwf_export_wisdom_to_string();
    const std::string target = output, part = target + ".part";
    std::FILE* out = std::fopen (part.c_str(), "w");
    bool written = wisdom != nullptr && out != nullptr
                   && std::fprintf (out, "// Generated by veln_fftw_wisdom when the build was configured.\nR\"wisdom(%s)wisdom\"\n", wisdom) > 0;

    if (wisdom != nullptr)
        fftwf_free (wisdom);

    written = out != nullptr && std::fclose (out) == 0 && written && std::rename (part.c_str(), target.c_str()) == 0;

    if (! written)
    {
        std::remove (part.c_str());
        std::fprintf (stderr, "veln_fftw_wisdom: cannot write %s\n", output);
        return 1;
    }

    return 0;
}
