// The spectrum's analysis on its own, over an engine and no window: where a tone's column lands,
// how the noise spectrum becomes the noise curve, and when an update reports a change.
#include "editor/SpectrumAnalyser.h"
#include "editor/VelnSpectrum.h"
#include "engine/EngineProbe.h"
#include "engine/SuppressionEngine.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr int viewWidth = 698;

struct Fed
{
    Fed()
    {
        engine.prepare (48000.0, 2, QualityMode::Live);
    }

    void pushTone (float hz, float amplitude, int count)
    {
        std::vector<float> in ((size_t) count), out ((size_t) count);

        for (int i = 0; i < count; ++i, ++t)
            in[(size_t) i] = out[(size_t) i] = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * (double) t / 48000.0);

        EngineProbe (engine).pushDisplaySamples (in.data(), out.data(), count);
    }

    SuppressionEngine engine;
    std::atomic<float> autoOn { 1.0f };
    SpectrumAnalyser analyser { engine, &autoOn };
    long t = 0;
};

int loudestColumn (const std::vector<float>& columns)
{
    return (int) (std::max_element (columns.begin(), columns.end()) - columns.begin());
}

TEST (SpectrumAnalyserTest, AToneLandsInTheColumnOfItsFrequency)
{
    for (const float hz : { 60.0f, 440.0f, 1000.0f, 3150.0f, 12000.0f })
    {
        Fed fed;

        for (int tick = 0; tick < 12; ++tick)
        {
            fed.pushTone (hz, 0.5f, 1600);
            fed.analyser.update (viewWidth);
        }

        const auto& voice = fed.analyser.getVoiceColumns();
        ASSERT_EQ (voice.size(), (size_t) (1 + viewWidth / 2)) << hz;
        // Columns are two units wide; the tone's column within three columns of its x (at
        // 60 Hz a column is a fifth of a bin wide).
        const auto expected = VelnSpectrum::xForFrequency (hz, (float) viewWidth) / 2.0f;
        const auto loudest = loudestColumn (voice);
        EXPECT_NEAR ((float) loudest, expected, 3.0f) << hz << " Hz";
        // Far from the tone the curve sits at the floor, well below it.
        const auto far = expected > 170.0f ? 20 : 320;
        EXPECT_LT (voice[(size_t) far], -80.0f) << hz << " Hz";
        EXPECT_GT (voice[(size_t) loudest], voice[(size_t) far] + 30.0f) << hz << " Hz";
    }
}

TEST (SpectrumAnalyserTest, TheNoiseSpectrumBecomesTheNoiseCurve)
{
    Fed fed;
    EXPECT_FALSE (fed.analyser.hasNoise());

    // A flat spectrum with a hump over 2..3 kHz.
    std::vector<float> noise (257, 1.0e-3f);

    for (int k = 0; k < 257; ++k)
        if (k * 93.75f >= 2000.0f && k * 93.75f <= 3000.0f)
            noise[(size_t) k] = 1.0f;

    EngineProbe (fed.engine).offerNoiseSpectrum (noise, 93.75f);
    fed.pushTone (1000.0f, 0.01f, 4096);
    EXPECT_TRUE (fed.analyser.update (viewWidth));
    ASSERT_TRUE (fed.analyser.hasNoise());

    const auto& curve = fed.analyser.getNoiseColumns();
    const auto at = [&] (float hz) { return curve[(size_t) std::lround (VelnSpectrum::xForFrequency (hz, (float) viewWidth) / 2.0f)]; };
    // The hump 30 dB above the floor, both within the plotted range.
    EXPECT_NEAR (at (2500.0f) - at (500.0f), 30.0f, 1.0f);
    EXPECT_GE (at (500.0f), SpectrumAnalyser::minDb);
    EXPECT_LE (at (2500.0f), SpectrumAnalyser::maxDb);
}

TEST (SpectrumAnalyserTest, AnUpdateReportsAChangeOnlyWhileSomethingDrawnMoves)
{
    Fed fed;
    fed.pushTone (800.0f, 0.3f, 4096);
    EXPECT_TRUE (fed.analyser.update (viewWidth));

    // The same samples again and again: the slow fall settles, then the updates stop reporting.
    int changes = 0;

    for (int tick = 0; tick < 400; ++tick)
        changes += fed.analyser.update (viewWidth) ? 1 : 0;

    EXPECT_GT (changes, 0);
    EXPECT_FALSE (fed.analyser.update (viewWidth));
    EXPECT_FALSE (fed.analyser.update (viewWidth));

    // A new tone moves the curve again; so does a change of the readout's level.
    fed.pushTone (5000.0f, 0.3f, 2048);
    EXPECT_TRUE (fed.analyser.update (viewWidth));
}
} // namespace
