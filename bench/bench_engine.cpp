// Real-time factor of the suppression engine at 48 kHz, against the cost of only the FFTs that the
// engine performs for the same audio, measured in the same run. Every iteration is one 512-sample
// block; the table at the end gives the real-time factors and the engine/FFT ratio per case.
#include "engine/SuppressionEngine.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <cstdio>
#include <map>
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

    void engineBench (benchmark::State& state)
    {
        const auto mode = (QualityMode) state.range (0);
        const int channels = (int) state.range (1);
        const auto which = (Case) state.range (2);

        SuppressionEngine engine;
        engine.prepare (sampleRate, channels, mode);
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
        };

        if (which == learnedPrint)
        {
            engine.learnRequested = true;

            for (int b = 0; b < 2 * 48000 / blockSize + 10; ++b)
                nextBlock();

            engine.params.autoMode = false;
        }

        for (auto _ : state)
        {
            nextBlock();
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate,
                                                         benchmark::Counter::kIsRate);
    }

    // The same number of forward and inverse transforms of the same size as the engine per block.
    void fftBench (benchmark::State& state)
    {
        const auto mode = (QualityMode) state.range (0);
        const int channels = (int) state.range (1);
        const int order = mode == QualityMode::Live ? 9 : 10;
        const int n = 1 << order;
        const int framesPerBlock = blockSize / (n / 4);

        juce::dsp::FFT fft (order);
        std::vector<float> work[2];
        const auto signal = makeSignal (0);

        for (auto& w : work)
        {
            w.assign ((size_t) (2 * n), 0.0f);
            std::copy_n (signal.begin(), n, w.begin());
        }

        for (auto _ : state)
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

        state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate,
                                                         benchmark::Counter::kIsRate);
    }

    std::string label (int mode, int channels)
    {
        return std::string (mode == 0 ? "LIVE" : "STUDIO") + (channels == 1 ? " mono" : " stereo");
    }

    // Collects CPU time per iteration so the ratios can be printed after the run.
    class RatioReporter : public benchmark::ConsoleReporter
    {
    public:
        void ReportRuns (const std::vector<Run>& runs) override
        {
            ConsoleReporter::ReportRuns (runs);

            for (const auto& run : runs)
                if (run.run_type == Run::RT_Iteration && ! run.error_occurred)
                {
                    auto name = run.benchmark_name();
                    name = name.substr (0, name.find ("/min_time"));
                    cpuPerIteration[name] = run.GetAdjustedCPUTime();
                }
        }

        void printRatios() const
        {
            std::printf ("\n%-16s %-14s %12s %12s %10s\n", "case", "estimate", "engine xRT", "FFTs xRT", "engine/FFT");

            for (int mode : { 0, 1 })
                for (int channels : { 1, 2 })
                {
                    const auto fftName = "fft/" + std::to_string (mode) + "/" + std::to_string (channels);
                    const auto fftIt = cpuPerIteration.find (fftName);

                    for (int which : { 0, 1 })
                    {
                        const auto engineName = "engine/" + std::to_string (mode) + "/" + std::to_string (channels) + "/" + std::to_string (which);
                        const auto engineIt = cpuPerIteration.find (engineName);

                        if (engineIt == cpuPerIteration.end() || fftIt == cpuPerIteration.end())
                            continue;

                        // Adjusted CPU time is in the run's time unit (ns); one iteration is one block.
                        const double blockSeconds = blockSize / sampleRate;
                        std::printf ("%-16s %-14s %12.1f %12.1f %10.2f\n", label (mode, channels).c_str(),
                                     which == 0 ? "AUTO on" : "learned print",
                                     blockSeconds / (engineIt->second * 1.0e-9),
                                     blockSeconds / (fftIt->second * 1.0e-9),
                                     engineIt->second / fftIt->second);
                    }
                }
        }

    private:
        std::map<std::string, double> cpuPerIteration;
    };
}

BENCHMARK (engineBench)->Name ("engine")->ArgsProduct ({ { 0, 1 }, { 1, 2 }, { 0, 1 } })->MinTime (1.0);
BENCHMARK (fftBench)->Name ("fft")->ArgsProduct ({ { 0, 1 }, { 1, 2 } })->MinTime (1.0);

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
