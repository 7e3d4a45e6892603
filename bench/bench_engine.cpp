// Real-time factor (seconds of audio per CPU second) of the suppression engine at 48 kHz, against
// the cost of only the FFTs that the engine performs for the same audio, measured in the same run.
// Cases: LIVE and STUDIO, mono and stereo, default parameters with AUTO on, and AUTO off with a
// learned print. The table at the end gives both real-time factors and the engine/FFT ratio.
#include "engine/SuppressionEngine.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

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

    enum Case { autoOn = 0, learnedPrint = 1 };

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
        FftOnly (QualityMode mode, int numChannels)
            : order (mode == QualityMode::Live ? 9 : 10), channels (numChannels), fft (order)
        {
            const int n = 1 << order;
            framesPerBlock = blockSize / (n / 4);
            const auto signal = makeSignal (0);

            for (auto& w : work)
            {
                w.assign ((size_t) (2 * n), 0.0f);
                std::copy_n (signal.begin(), n, w.begin());
            }
        }

        void block() noexcept
        {
            const juce::ScopedNoDenormals noDenormals;

            for (int f = 0; f < framesPerBlock; ++f)
            {
                for (int c = 0; c < channels; ++c)
                    fft.performRealOnlyForwardTransform (work[c].data(), true);

                for (int c = 0; c < channels; ++c)
                    fft.performRealOnlyInverseTransform (work[c].data());
            }

            benchmark::DoNotOptimize (work[0].data());
        }

        int order, channels, framesPerBlock = 0;
        juce::dsp::FFT fft;
        std::vector<float> work[2];
    };

    // Engine blocks and their FFTs alone alternate in short rounds, so both see the same machine
    // conditions; the reported time is the engine's.
    void engineBench (benchmark::State& state)
    {
        const auto mode = (QualityMode) state.range (0);
        const int channels = (int) state.range (1);
        const auto which = (Case) state.range (2);
        constexpr int blocksPerRound = 16;

        SuppressionEngine engine;
        engine.prepare (sampleRate, channels, mode);
        FftOnly reference (mode, channels);
        const std::vector<float> signal[2] = { makeSignal (0), makeSignal (1) };
        juce::AudioBuffer<float> buffer (channels, blockSize);
        int position = 0;

        auto nextBlock = [&]
        {
            for (int c = 0; c < channels; ++c)
                buffer.copyFrom (c, 0, signal[c].data() + position, blockSize);

            position = (position + blockSize) % (signalLength - blockSize);
            const juce::ScopedNoDenormals noDenormals;
            engine.process (buffer, channels);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        };

        if (which == learnedPrint)
        {
            engine.learnRequested = true;

            for (int b = 0; b < 2 * 48000 / blockSize + 10; ++b)
                nextBlock();

            engine.params.autoMode = false;
        }

        double engineSeconds = 0.0, fftSeconds = 0.0;

        for (auto _ : state)
        {
            const double t0 = threadCpuSeconds();

            for (int b = 0; b < blocksPerRound; ++b)
                nextBlock();

            const double t1 = threadCpuSeconds();

            for (int b = 0; b < blocksPerRound; ++b)
                reference.block();

            const double t2 = threadCpuSeconds();
            engineSeconds += t1 - t0;
            fftSeconds += t2 - t1;
            state.SetIterationTime (t1 - t0);
        }

        const double audioSeconds = (double) state.iterations() * blocksPerRound * blockSize / sampleRate;
        state.counters["engine_xRT"] = audioSeconds / engineSeconds;
        state.counters["ffts_xRT"] = audioSeconds / fftSeconds;
        state.counters["engine/FFT"] = engineSeconds / fftSeconds;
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
            std::printf ("\n%-16s %-14s %12s %12s %10s\n", "48 kHz", "noise", "engine xRT", "FFTs xRT", "engine/FFT");

            for (const auto& run : rows)
            {
                const auto name = run.benchmark_name();
                int mode = 0, channels = 0, which = 0;

                if (std::sscanf (name.c_str(), "engine/%d/%d/%d", &mode, &channels, &which) != 3)
                    continue;

                std::printf ("%-16s %-14s %12.1f %12.1f %10.2f\n", label (mode, channels).c_str(),
                             which == autoOn ? "AUTO on" : "learned print",
                             (double) run.counters.at ("engine_xRT"), (double) run.counters.at ("ffts_xRT"),
                             (double) run.counters.at ("engine/FFT"));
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
