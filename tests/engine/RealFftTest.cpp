// The engine's measured FFTW plans against JUCE's FFT, the transform they replace: the same
// results within float rounding, forward and inverse, at every size the engine uses.
#include "engine/RealFft.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace
{
    std::vector<float> randomSignal (int n, juce::int64 seed)
    {
        juce::Random random (seed);
        std::vector<float> x ((size_t) n);

        for (auto& v : x)
            v = 2.0f * random.nextFloat() - 1.0f;

        return x;
    }

    float maxAbs (const float* x, int count)
    {
        float m = 0.0f;

        for (int i = 0; i < count; ++i)
            m = std::max (m, std::abs (x[i]));

        return m;
    }

    class RealFftSizes : public ::testing::TestWithParam<int>
    {};

    TEST_P (RealFftSizes, ForwardAndInverseMatchJuceWithinFloatRounding)
    {
        const int order = GetParam();
        const int n = 1 << order;
        const RealFft fft (order);
        juce::dsp::FFT reference (order);
        ASSERT_EQ (fft.size(), n);

        const auto signal = randomSignal (n, order);

        // Forward: JUCE's in-place layout gives the same interleaved bins 0..n/2.
        std::vector<float> expected ((size_t) (2 * n), 0.0f);
        std::copy (signal.begin(), signal.end(), expected.begin());
        reference.performRealOnlyForwardTransform (expected.data(), true);

        AlignedFloats time ((size_t) n), spectrum ((size_t) n + 2);
        std::copy (signal.begin(), signal.end(), time.data());
        fft.forward (time.data(), spectrum.data());

        const float scale = maxAbs (expected.data(), n + 2);
        const float tolerance = scale * 1.0e-6f * (float) order;

        for (int i = 0; i < n + 2; ++i)
            ASSERT_NEAR (spectrum.data()[i], expected[(size_t) i], tolerance) << "order " << order << ", value " << i;

        // Inverse of a scaled spectrum (as a mask leaves it): JUCE's includes the 1/n, ours not.
        for (int i = 0; i < n + 2; ++i)
            expected[(size_t) i] = spectrum.data()[i] = spectrum.data()[i] * (0.25f + 0.5f * (float) (i % 3));

        reference.performRealOnlyInverseTransform (expected.data());
        fft.inverse (spectrum.data(), time.data());

        const float timeScale = maxAbs (expected.data(), n);

        for (int i = 0; i < n; ++i)
            ASSERT_NEAR (time.data()[i] / (float) n, expected[(size_t) i], timeScale * 1.0e-6f * (float) order)
                << "order " << order << ", sample " << i;
    }

    // The inverse with gains is the engine's mask and its complement applied in the transform's
    // first step: exactly the bits of scaling every bin first, the edge bins 0, n/4 and n/2 too.
    TEST_P (RealFftSizes, InverseWithGainsEqualsScalingTheBinsFirst)
    {
        const int order = GetParam();
        const int n = 1 << order, bins = n / 2 + 1;
        const RealFft fft (order);
        const auto signal = randomSignal (n, 100 + order);
        const auto gains = randomSignal (bins, 200 + order); // any values, negative ones too

        AlignedFloats time ((size_t) n), spectrum ((size_t) n + 2), scaled ((size_t) n + 2), expected ((size_t) n);
        std::copy (signal.begin(), signal.end(), time.data());
        fft.forward (time.data(), spectrum.data());

        for (const bool complement : { false, true })
        {
            for (int k = 0; k < bins; ++k)
            {
                const float g = complement ? 1.0f - gains[(size_t) k] : gains[(size_t) k];
                scaled.data()[2 * k] = spectrum.data()[2 * k] * g;
                scaled.data()[2 * k + 1] = spectrum.data()[2 * k + 1] * g;
            }

            fft.inverse (scaled.data(), expected.data());

            AlignedFloats masked ((size_t) n + 2);
            std::copy_n (spectrum.data(), n + 2, masked.data());
            fft.inverse (masked.data(), time.data(), gains.data(), complement);

            for (int i = 0; i < n; ++i)
                ASSERT_EQ (time.data()[i], expected.data()[i]) << "order " << order << ", complement " << complement << ", sample " << i;
        }
    }

    INSTANTIATE_TEST_SUITE_P (EngineSizes, RealFftSizes, ::testing::Values (9, 10, 11, 12));

    // Plans are made once per size; instances made from several threads at once (hosts prepare
    // instances on their own threads, the editor plans JUCE FFTs meanwhile) all transform alike.
    TEST (RealFft, InstancesFromSeveralThreadsGiveIdenticalResults)
    {
        const auto signal = randomSignal (1024, 3);
        std::vector<std::vector<float>> results (8);
        std::vector<std::thread> threads;

        for (size_t t = 0; t < results.size(); ++t)
        {
            threads.emplace_back ([&, t] {
                if (t % 2 == 1)
                    juce::dsp::FFT juceFft (11 + (int) (t % 3)); // plans on the same FFTW concurrently

                const RealFft fft (10);
                AlignedFloats time (1024), spectrum (1026);
                std::copy (signal.begin(), signal.end(), time.data());
                fft.forward (time.data(), spectrum.data());
                results[t].assign (spectrum.data(), spectrum.data() + 1026);
            });
        }

        for (auto& t : threads)
            t.join();

        for (size_t t = 1; t < results.size(); ++t)
            EXPECT_EQ (results[t], results[0]) << t;
    }

    TEST (AlignedFloats, ZeroedAndAlignedForVectorLoads)
    {
        const AlignedFloats buffer (1030);
        EXPECT_EQ (buffer.size(), 1030u);
        EXPECT_EQ (reinterpret_cast<uintptr_t> (buffer.data()) % 16, 0u);
        EXPECT_EQ (maxAbs (buffer.data(), 1030), 0.0f);
    }
}

namespace
{
    // On the machine that built it, every size comes from the build's wisdom: no process spends
    // time measuring, and all processes transform alike.
    TEST (RealFft, PlansComeFromTheBuildWisdom)
    {
        for (const int order : { 9, 10, 11, 12 })
            EXPECT_TRUE (RealFft (order).plannedFromBuildWisdom()) << order;
    }

    // The baseline wisdom is taken only where the build's does not fit: never on the machine
    // that built it, always on a processor without AVX (the test engine.wisdom_without_avx runs
    // this under qemu as a Nehalem, with VELN_EXPECT_BASELINE_WISDOM=1).
    TEST (RealFft, BaselineWisdomOnlyWhereTheBuildsDoesNotFit)
    {
        const bool expected = juce::SystemStats::getEnvironmentVariable ("VELN_EXPECT_BASELINE_WISDOM", {}) == "1";
        EXPECT_EQ (RealFft::baselineWisdomInUse(), expected);
    }
}
