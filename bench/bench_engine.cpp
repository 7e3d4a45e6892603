// Real-time factor (seconds of audio per CPU second) of the suppression engine at 48 kHz, against
// the cost of only the FFTs that the engine performs for the same audio, measured in the same
// run, three ways:
//   plans  - through the engine's own RealFft (its measured half-length complex plans and the
//            step to the real spectrum, on its aligned buffers);
//   floor  - FFTW's own real transforms of the same sizes with FFTW_MEASURE, the fastest of
//            several plannings made here afresh (without the build's wisdom), executed bare
//            on the arrays they were made for: what FFTW_MEASURE gives for these transforms
//            with this FFTW;
//   JUCE   - juce::dsp::FFT, which the engine used before (FFTW_ESTIMATE, in place, unaligned).
// Cases: LIVE and STUDIO, mono and stereo, default parameters with AUTO on, and AUTO off with a
// learned print. The table at the end gives the real-time factors and engine/floor.
#include "engine/RealFft.h"
#include "engine/SuppressionEngine.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int signalLength = 48000 * 4;

// Room noise with a voice-like tone in every other half second.
std::vector<float> makeSignal (int channel)
{
    juce::Random random (channel + 1);
    std::vector<float> x ((size_t) signalLength);

    for (int i = 0; i < signalLength; ++i)
    {
        const float noise = 0.01f * (2.0f * random.nextFloat() - 1.0f);
        const bool voiced = (i / 24000) % 2 == 1;
        const float voice = voiced ? 0.2f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / sampleRate) : 0.0f;
        x[(size_t) i] = noise + voice;
    }

    return x;
}

enum Case
{
    autoOn = 0,
    learnedPrint = 1
};
constexpr int blocksPerRound = 16;

double threadCpuSeconds() noexcept
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

// The transforms the engine performs for one block: per frame, a forward and an inverse
// real transform per channel, of the mode's frame size.
struct FftOnly
{
    enum Kind
    {
        plans = 0,
        floor = 1,
        juceFft = 2
    };

    FftOnly (QualityMode mode, int numChannels, Kind k)
        : kind (k), order (mode == QualityMode::Live ? 9 : 10), n (1 << order), channels (numChannels),
          fft (order), reference (order)
    {
        framesPerBlock = blockSize / (n / 4);
        const auto signal = makeSignal (0);

        for (int c = 0; c < 2; ++c)
        {
            time[c].allocate ((size_t) n);
            spectrum[c].allocate ((size_t) n + 2);
            work[c].assign ((size_t) (2 * n), 0.0f);
            std::copy_n (signal.begin(), n, time[c].data());
            std::copy_n (signal.begin(), n, work[c].begin());
        }

        if (kind == floor)
            planFloor (signal);
    }

    // One FFTW_MEASURE planning times each candidate algorithm once, and on a shared machine
    // a disturbed timing can make it settle on a plan half again as slow as its best. The
    // floor is the fastest of several plannings, each made afresh and timed in turns by its
    // best round, so that it is what FFTW_MEASURE gives at its best, not by chance.
    void planFloor (const std::vector<float>& signal)
    {
        constexpr int plannings = 4, rounds = 15;
        fftwf_plan forward[plannings] {}, inverse[plannings] {};
        double best[plannings];

        // The engine's plans are made by now (every engine of the run prepares before its
        // references), so forgetting the wisdom leaves them as they are and makes this
        // planner measure for itself.
        for (int p = 0; p < plannings; ++p)
        {
            fftwf_forget_wisdom();
            const unsigned flags = FFTW_MEASURE | FFTW_DESTROY_INPUT;
            forward[p] = fftwf_plan_dft_r2c_1d (n, time[0].data(), reinterpret_cast<fftwf_complex*> (spectrum[0].data()), flags);
            inverse[p] = fftwf_plan_dft_c2r_1d (n, reinterpret_cast<fftwf_complex*> (spectrum[0].data()), time[0].data(), flags);
            best[p] = 1.0e9;
        }

        for (int r = 0; r < rounds; ++r)
        {
            for (int p = 0; p < plannings; ++p)
            {
                const double start = threadCpuSeconds();

                for (int i = 0; i < 64; ++i)
                {
                    std::copy_n (signal.begin(), n, time[0].data());
                    fftwf_execute (forward[p]);
                    fftwf_execute (inverse[p]);
                }

                best[p] = std::min (best[p], threadCpuSeconds() - start);
            }
        }

        const int fastest = (int) (std::min_element (best, best + plannings) - best);

        for (int p = 0; p < plannings; ++p)
        {
            if (p == fastest)
                continue;

            fftwf_destroy_plan (forward[p]);
            fftwf_destroy_plan (inverse[p]);
        }

        bareForward = forward[fastest];
        bareInverse = inverse[fastest];
        std::copy_n (signal.begin(), n, time[0].data());
    }

    ~FftOnly()
    {
        if (bareForward != nullptr)
        {
            fftwf_destroy_plan (bareForward);
            fftwf_destroy_plan (bareInverse);
        }
    }

    void block() noexcept
    {
        const juce::ScopedNoDenormals noDenormals;

        for (int f = 0; f < framesPerBlock; ++f)
        {
            for (int c = 0; c < channels; ++c)
            {
                if (kind == plans)
                    fft.forward (time[c].data(), spectrum[c].data());
                else if (kind == floor)
                    fftwf_execute (bareForward);
                else
                    reference.performRealOnlyForwardTransform (work[c].data(), true);
            }

            for (int c = 0; c < channels; ++c)
            {
                if (kind == plans)
                    fft.inverse (spectrum[c].data(), time[c].data());
                else if (kind == floor)
                    fftwf_execute (bareInverse);
                else
                    reference.performRealOnlyInverseTransform (work[c].data());
            }
        }

        benchmark::DoNotOptimize (time[0].data());
        benchmark::DoNotOptimize (work[0].data());
    }

    Kind kind;
    int order, n, channels, framesPerBlock = 0;
    RealFft fft;
    juce::dsp::FFT reference;
    AlignedFloats time[2], spectrum[2];
    std::vector<float> work[2];
    fftwf_plan bareForward = nullptr, bareInverse = nullptr;
};

// Engine blocks and their FFTs alone alternate in short rounds, so both see the same machine
// conditions; the reported time is the engine's.
void engineBench (benchmark::State& state)
{
    const auto mode = (QualityMode) state.range (0);
    const int channels = (int) state.range (1);
    const auto which = (Case) state.range (2);

    SuppressionEngine engine;
    engine.prepare (sampleRate, channels, mode);
    FftOnly references[] = { { mode, channels, FftOnly::plans }, { mode, channels, FftOnly::floor }, { mode, channels, FftOnly::juceFft } };
    const std::vector<float> signal[2] = { makeSignal (0), makeSignal (1) };
    // A round's input blocks are copied in before the round is timed: the time is the
    // engine's, not the host's copying.
    std::vector<juce::AudioBuffer<float>> blocks ((size_t) blocksPerRound, juce::AudioBuffer<float> (channels, blockSize));
    int position = 0;

    auto fillRound = [&] {
        for (auto& block : blocks)
        {
            for (int c = 0; c < channels; ++c)
                block.copyFrom (c, 0, signal[c].data() + position, blockSize);

            position = (position + blockSize) % (signalLength - blockSize);
        }
    };

    auto processRound = [&] {
        const juce::ScopedNoDenormals noDenormals;

        for (auto& block : blocks)
        {
            engine.process (block, channels);
            benchmark::DoNotOptimize (block.getReadPointer (0));
        }
    };

    if (which == learnedPrint)
    {
        engine.requestLearn();

        for (int r = 0; r < (2 * 48000 / blockSize + 10) / blocksPerRound + 1; ++r)
        {
            fillRound();
            processRound();
        }

        engine.params.autoMode = false;
    }

    double engineSeconds = 0.0, fftSeconds[3] = {};

    for (auto _ : state)
    {
        fillRound();
        const double t0 = threadCpuSeconds();
        processRound();
        const double t1 = threadCpuSeconds();
        engineSeconds += t1 - t0;
        state.SetIterationTime (t1 - t0);

        for (int r = 0; r < 3; ++r)
        {
            const double s0 = threadCpuSeconds();

            for (int b = 0; b < blocksPerRound; ++b)
                references[r].block();

            fftSeconds[r] += threadCpuSeconds() - s0;
        }
    }

    const double audioSeconds = (double) state.iterations() * blocksPerRound * blockSize / sampleRate;
    state.counters["engine_xRT"] = audioSeconds / engineSeconds;
    state.counters["plans_xRT"] = audioSeconds / fftSeconds[FftOnly::plans];
    state.counters["floor_xRT"] = audioSeconds / fftSeconds[FftOnly::floor];
    state.counters["juce_xRT"] = audioSeconds / fftSeconds[FftOnly::juceFft];
    state.counters["engine/floor"] = engineSeconds / fftSeconds[FftOnly::floor];
}

std::string label (int mode, int channels)
{
    return std::string (mode == 0 ? "LIVE" : "STUDIO") + (channels == 1 ? " mono" : " stereo");
}

// Prints the counters of every case as one table after the run.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);

        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && ! run.error_occurred)
                rows.push_back (run);
    }

    void printTable() const
    {
        std::printf ("\n%-16s %-14s %11s %11s %11s %11s %13s\n", "48 kHz", "noise", "engine xRT", "plans xRT",
                     "floor xRT", "JUCE xRT", "engine/floor");

        for (const auto& run : rows)
        {
            const auto name = run.benchmark_name();
            int mode = 0, channels = 0, which = 0;

            if (std::sscanf (name.c_str(), "engine/%d/%d/%d", &mode, &channels, &which) != 3)
                continue;

            std::printf ("%-16s %-14s %11.1f %11.1f %11.1f %11.1f %13.2f\n", label (mode, channels).c_str(),
                         which == autoOn ? "AUTO on" : "learned print",
                         (double) run.counters.at ("engine_xRT"), (double) run.counters.at ("plans_xRT"),
                         (double) run.counters.at ("floor_xRT"), (double) run.counters.at ("juce_xRT"),
                         (double) run.counters.at ("engine/floor"));
        }
    }

private:
    std::vector<Run> rows;
};
}

BENCHMARK (engineBench)->Name ("engine")->ArgsProduct ({ { 0, 1 }, { 1, 2 }, { 0, 1 } })->UseManualTime()->MinTime (2.0);

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    reporter.printTable();
    benchmark::Shutdown();
    return 0;
}
