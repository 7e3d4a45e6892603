// The spectrum view's analysis, column mapping, noise curve and smoothing against a plain
// double-precision rendering of the same rules, fed straight through the engine's display feeds.
#include "tests/support/IsolatedHome.h"

#include "editor/VelnSpectrum.h"
#include "engine/EngineProbe.h"
#include "processor/VelnProcessor.h"
#include "voq/Theme.h"

#include <gtest/gtest.h>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace
{
// The bin count follows from the ring: 4096 / 2 + 1 = 2049, from 0 Hz up to half the sample rate.
// The literals 4096.0 and 2048 further down repeat these sizes and have to change with them, and
// the size must stay a power of two for fft().
constexpr int ringSize = 4096;
constexpr int bins = 2049;

/** What the view should hold, worked out independently from the same samples. */
struct Reference
{
    std::vector<double> inRing = std::vector<double> (ringSize, 0.0), outRing = std::vector<double> (ringSize, 0.0);
    // Easing carries history from one pass to the next, so the starting level is part of the
    // expected result. Silence drives these values below -92; the limit is applied only when
    // columns are formed.
    std::vector<double> inDb = std::vector<double> (bins, -92.0), outDb = std::vector<double> (bins, -92.0);
    int writeIndex = 0;

    // Both rings share one write index, so the input and output samples stay paired. Afterwards
    // writeIndex points at the oldest sample, and a block longer than the ring leaves just its
    // last 4096 samples.
    void append (const std::vector<float>& in, const std::vector<float>& out)
    {
        for (size_t i = 0; i < in.size(); ++i)
        {
            inRing[(size_t) writeIndex] = in[i];
            outRing[(size_t) writeIndex] = out[i];
            writeIndex = (writeIndex + 1) % ringSize;
        }
    }

    // Windows the ring, transforms it and eases the levels in s towards the result. It leaves the
    // ring and writeIndex alone, so a second call without new samples moves s further towards the
    // same target.
    void analyse (const std::vector<double>& ring, std::vector<double>& s) const
    {
        std::vector<std::complex<double>> x ((size_t) ringSize);

        for (int i = 0; i < ringSize; ++i)
        {
            // Dividing by ringSize rather than ringSize - 1 gives the periodic Hann window: 0 at i
            // = 0 and 1 at i = 2048.
            const auto w = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / ringSize);
            // Reading starts at writeIndex, the oldest sample, so the window's fade falls on the
            // seam between the oldest and newest samples.
            x[(size_t) i] = ring[(size_t) ((writeIndex + i) % ringSize)] * w;
        }

        fft (x);

        for (int k = 0; k < bins; ++k)
        {
            const auto p = std::norm (x[(size_t) k]) / 4096.0 / 256.0;
            // The small term keeps the logarithm finite: zero power gives -140 dB instead of minus
            // infinity.
            const auto d = 10.0 * std::log10 (p + 1.0e-14);
            // Levels rise quickly and fall slowly. From -92 towards -20 one pass reaches -92 + 72
            // * 0.7 = -41.6, while from -20 towards -92 it reaches only -20 - 72 * 0.22 = -35.84.
            s[(size_t) k] += (d - s[(size_t) k]) * (d > s[(size_t) k] ? 0.7 : 0.22);
        }
    }

    // In-place radix-2 transform: reorders the input by bit-reversed index, then merges blocks of
    // doubling length. The size must be a power of two.
    static void fft (std::vector<std::complex<double>>& a)
    {
        const auto n = a.size();

        for (size_t i = 1, j = 0; i < n; ++i)
        {
            auto bit = n >> 1;

            // Adds one to j from the top bit downwards, so j is i with its bits reversed. For n =
            // 8, i = 1, 2, 3 gives j = 4, 2, 6.
            for (; (j & bit) != 0; bit >>= 1)
                j ^= bit;

            j ^= bit;

            // Swapping only when i < j handles each pair once; otherwise the second visit would
            // undo the first.
            if (i < j)
                std::swap (a[i], a[j]);
        }

        for (size_t len = 2; len <= n; len <<= 1)
        {
            const auto angle = -2.0 * juce::MathConstants<double>::pi / (double) len;
            const std::complex<double> step (std::cos (angle), std::sin (angle));

            for (size_t i = 0; i < n; i += len)
            {
                std::complex<double> w (1.0, 0.0);

                for (size_t k = 0; k < len / 2; ++k)
                {
                    // Both values are taken before either slot is overwritten by the sum and
                    // difference below.
                    const auto u = a[i + k], v = a[i + k + len / 2] * w;
                    a[i + k] = u + v;
                    a[i + k + len / 2] = u - v;
                    w *= step;
                }
            }
        }
    }
};

// Level of the band lo..hi in Hz. A band narrower than one bin is interpolated at its centre, so
// low columns don't form steps; a wider one takes its loudest bin, so a narrow peak is not lost.
// With 11.72 Hz bins, the band 20 to 20.2 Hz has its centre near bin 1.715 and mixes bins 1 and 2
// by 0.285 and 0.715.
double columnOf (const std::vector<float>& s, double lo, double hi, double binHz)
{
    const auto a = lo / binHz, b = hi / binHz;

    if (b - a < 1.0)
    {
        const auto c = juce::jlimit (0.0, 2048.0, (a + b) / 2.0);
        const auto i = (int) std::floor (c);
        const auto f = c - i;
        // At c = 2048 there is no next bin; the cap keeps the read inside the array, and f is 0
        // there.
        const auto i2 = std::min (i + 1, 2048);
        return (1.0 - f) * s[(size_t) i] + f * s[(size_t) i2];
    }

    auto best = -200.0;

    // The range is inclusive and widened outwards: a = 10.4 and b = 12.1 cover bins 10 to 13.
    // Clamping both ends leaves at least one bin even for a band beyond the last one.
    for (int k = juce::jlimit (0, 2048, (int) std::floor (a)); k <= juce::jlimit (0, 2048, (int) std::ceil (b)); ++k)
        best = std::max (best, (double) s[(size_t) k]);

    return best;
}

std::vector<double> smoothed (std::vector<double> v)
{
    if (v.size() < 3)
        return v;

    // The neighbours must be the unsmoothed values, otherwise each result would leak into the
    // next. For example -80, -40, -80 becomes -80, -60, -80; the two end values stay as they are.
    const auto copy = v;

    for (size_t i = 1; i + 1 < v.size(); ++i)
        v[i] = 0.25 * copy[i - 1] + 0.5 * copy[i] + 0.25 * copy[i + 1];

    return v;
}

class SpectrumReferenceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (testing_home::sandboxReady);
        // The width fixes the column count at 1 + 698 / 2 = 350, and the pixel positions in the
        // tests below assume this size.
        view.setSize (698, 318);
    }

    /** Writes sample pairs into the display FIFO as the audio thread would. */
    void push (const std::vector<float>& in, const std::vector<float>& out)
    {
        // The whole block has to fit in the FIFO, since a dropped sample would make the view's
        // ring differ from the reference. A failed assertion leaves only this helper, before the
        // reference is appended to.
        ASSERT_EQ (EngineProbe (processor.engine).pushDisplaySamples (in.data(), out.data(), (int) in.size()), (int) in.size());
        reference.append (in, out);
    }

    // The sample counter t and the generator carry over between calls, so the tones continue
    // without a phase jump at block borders.
    void pushSignal (int count)
    {
        std::vector<float> in ((size_t) count), out ((size_t) count);
        std::normal_distribution<float> noise (0.0f, 0.05f);

        for (int i = 0; i < count; ++i, ++t)
        {
            const auto tone = std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * t / 48000.0)
                              + 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 3150.0 * t / 48000.0);
            in[(size_t) i] = (float) (0.5 * tone) + noise (rng);
            out[(size_t) i] = (float) (0.5 * tone) + 0.1f * noise (rng);
        }

        push (in, out);
    }

    // The reference has to be analysed exactly as often as the view refreshes, because every pass
    // eases the levels once more.
    void refreshBoth()
    {
        view.refresh();
        reference.analyse (reference.inRing, reference.inDb);
        reference.analyse (reference.outRing, reference.outDb);
    }

    VelnProcessor processor;
    // Declared after the processor it is built on, so it is also destroyed first.
    VelnSpectrum view { processor };
    Reference reference;
    std::mt19937 rng { 7 };
    long t = 0;
};

TEST_F (SpectrumReferenceTest, AnalysisMatchesTheWindowedSmoothedPowerSpectrum)
{
    for (int tick = 0; tick < 6; ++tick)
    {
        // The first block is longer than the ring and fills it with signal; each later one
        // replaces only part of it, so the wrapped read order is exercised too.
        pushSignal (tick == 0 ? 6000 : 1600);
        refreshBoth();
    }

    refreshBoth(); // no new samples: the same ring is analysed again and eased further

    const auto& inDb = view.getInputDb();
    const auto& outDb = view.getOutputDb();
    ASSERT_EQ ((int) inDb.size(), bins);
    ASSERT_EQ ((int) outDb.size(), bins);

    for (int k = 0; k < bins; ++k)
    {
        ASSERT_NEAR (inDb[(size_t) k], reference.inDb[(size_t) k], 0.02) << "input bin " << k;
        ASSERT_NEAR (outDb[(size_t) k], reference.outDb[(size_t) k], 0.02) << "output bin " << k;
    }
}

TEST_F (SpectrumReferenceTest, ColumnsFollowTheBandMappingClampAndSmoothing)
{
    auto& e = processor.engine;
    const auto numNoise = 257;
    const auto noiseHz = 93.75f;

    const EngineProbe probe (e);
    ASSERT_GE ((int) probe.noiseSpectrum().size(), numNoise);
    std::vector<float> noiseSpectrum ((size_t) numNoise);

    // The uneven pattern makes neighbouring bins differ, so reading a wrong index shows up, and
    // the factor 30 adds a step of about 14.8 dB at bin 40, which is 3750 Hz.
    for (int k = 0; k < numNoise; ++k)
        noiseSpectrum[(size_t) k] = 1.0e-4f * (float) (1 + (k * 7) % 13) * (k < 40 ? 30.0f : 1.0f);

    probe.offerNoiseSpectrum (noiseSpectrum, noiseHz);

    pushSignal (8192);
    view.refresh();
    ASSERT_TRUE (view.hasNoise());
    // The refresh must have taken the offered spectrum, or the noise columns would not come from
    // the values above.
    ASSERT_FALSE (probe.noiseSpectrumReady());

    const auto W = 698.0;
    const auto n = 1 + 698 / 2;
    const auto binHz = e.sampleRate() / 4096.0;
    std::vector<double> voice ((size_t) n), input ((size_t) n), noise ((size_t) n);

    for (int j = 0; j < n; ++j)
    {
        // Column j sits at x = 2j on a logarithmic axis from 20 Hz to 20 kHz and covers one unit
        // to either side. The max keeps column 0 from starting below 20 Hz.
        const auto lo = 20.0 * std::pow (1000.0, std::max (2 * j - 1, 0) / W);
        const auto hi = 20.0 * std::pow (1000.0, (2 * j + 1) / W);
        // The columns start from the view's own levels, so errors in the analysis cannot hide or
        // cause a mismatch in the mapping.
        voice[(size_t) j] = juce::jlimit (-92.0, -8.0, columnOf (view.getOutputDb(), lo, hi, binHz));
        input[(size_t) j] = juce::jlimit (-92.0, -8.0, columnOf (view.getInputDb(), lo, hi, binHz));

        // Noise is read at the middle of the band, whatever its width, and limited to the last
        // index, 256 (24 kHz).
        const auto m = juce::jlimit (0.0, (double) numNoise - 1.0, ((lo + hi) / 2.0) / noiseHz);
        const auto i = (int) std::floor (m);
        const auto f = m - i;
        const auto i2 = std::min (i + 1, numNoise - 1);
        const auto v = (1.0 - f) * noiseSpectrum[(size_t) i] + f * noiseSpectrum[(size_t) i2];
        // Interpolation is done on the power values and the result then turned into dB; the other
        // order would give different levels between bins.
        noise[(size_t) j] = juce::jlimit (-92.0, -8.0, 10.0 * std::log10 (v * 0.75 / 256.0 + 1.0e-14));
    }

    // Smoothing comes after the clamp, as limiting smoothed values would give other results next
    // to a clipped column.
    voice = smoothed (voice);
    input = smoothed (input);
    noise = smoothed (noise);

    ASSERT_EQ ((int) view.getVoiceColumns().size(), n);
    ASSERT_EQ ((int) view.getInputColumns().size(), n);
    ASSERT_EQ ((int) view.getNoiseColumns().size(), n);

    for (int j = 0; j < n; ++j)
    {
        ASSERT_NEAR (view.getVoiceColumns()[(size_t) j], voice[(size_t) j], 2.0e-3) << "voice column " << j;
        ASSERT_NEAR (view.getInputColumns()[(size_t) j], input[(size_t) j], 2.0e-3) << "input column " << j;
        ASSERT_NEAR (view.getNoiseColumns()[(size_t) j], noise[(size_t) j], 2.0e-3) << "noise column " << j;
    }
}
} // namespace

namespace
{
juce::Image paintView (VelnSpectrum& view)
{
    juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    view.paint (g);
    return image;
}

// Largest difference in a single colour channel; alpha is ignored.
int distance (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs ((int) a.getRed() - (int) b.getRed()), std::abs ((int) a.getGreen() - (int) b.getGreen()),
                       std::abs ((int) a.getBlue() - (int) b.getBlue()) });
}

/** The pixel of the area that differs most from the given background. */
juce::Colour strongestPixel (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
{
    // Starting from the background means an empty or uniform area returns the background itself.
    juce::Colour best = background;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (distance (image.getPixelAt (x, y), background) > distance (best, background))
                best = image.getPixelAt (x, y);

    return best;
}

TEST_F (SpectrumReferenceTest, OverlayProgressFillsFromTheLeftOverTheTrack)
{
    voq::setLightTheme (true);
    auto& e = processor.engine;
    EngineProbe (e).setLearning (true);
    e.learnProgress = 0.5f;
    const auto image = paintView (view);
    EngineProbe (e).setLearning (false);
    voq::setLightTheme (false);

    // bx = 199, by = 124: the track runs from x 223 to 475 at y 182..186, filled up to x 349.
    const auto& a = voq::accents();
    // The gradient spans the whole 252-unit track, not just the filled half. Pixel 340 has its
    // centre at 340.5, which gives 117.5 / 252, about 0.466.
    const auto along = (340.5f - 223.0f) / 252.0f;
    EXPECT_LE (distance (image.getPixelAt (340, 184), a.accent.interpolatedWith (a.accent2, along)), 3);
    // Both this pixel and the next one checked lie past the end of the fill at x 349, so they show
    // the bare track.
    EXPECT_LE (distance (image.getPixelAt (358, 184), juce::Colour (0xffdde2ecu)), 2);
    EXPECT_LE (distance (image.getPixelAt (470, 184), juce::Colour (0xffdde2ecu)), 2);
}

TEST_F (SpectrumReferenceTest, ReadoutIsDrawnInTheThemesAccentShade)
{
    for (const bool light : { true, false })
    {
        voq::setLightTheme (light);
        processor.engine.noiseGainDb = -18.0f;
        view.refresh();
        const auto image = paintView (view);
        const auto& a = voq::accents();
        // The light theme draws the accent 42 % of the way to black, the dark theme uses it
        // unchanged.
        const auto expected = light ? a.accent.interpolatedWith (juce::Colours::black, 0.42f) : a.accent;
        const auto inset = light ? juce::Colour (0xfff3f5fau) : juce::Colour (0xff05080du);

        // Only the value and its unit use the accent; "NOISE REMOVED" below is muted grey.
        EXPECT_LE (distance (strongestPixel (image, { 698 - 220, 8, 206, 32 }, inset), expected), 6) << light;
    }

    voq::setLightTheme (false);
}
} // namespace

namespace
{
TEST_F (SpectrumReferenceTest, DarkVignetteMatchesARadialGradientOverTheInset)
{
    voq::setLightTheme (false);

    for (const float scale : { 1.0f, 1.6f, 0.6f })
    {
        // Rounded because the scaled size is rarely whole: at 1.6 the view's 1116.8 by 508.8
        // becomes 1117 by 509.
        const auto pw = juce::roundToInt (698.0f * scale), ph = juce::roundToInt (318.0f * scale);
        juce::Image drawn (juce::Image::ARGB, pw, ph, true, juce::SoftwareImageType());
        juce::Image expected (juce::Image::ARGB, pw, ph, true, juce::SoftwareImageType());

        {
            juce::Graphics g (drawn);
            g.addTransform (juce::AffineTransform::scale (scale));
            view.paint (g);
        }

        {
            juce::Graphics g (expected);
            g.addTransform (juce::AffineTransform::scale (scale));
            g.setColour (juce::Colour (0xff05080du));
            g.fillRoundedRectangle (0.0f, 0.0f, 698.0f, 318.0f, 12.0f);
            // The gradient runs from the centre to the corner, a radius of about 383.5 units, so
            // the full 55 % black is reached only at the corners.
            g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, 349.0f, 159.0f,
                                                     juce::Colours::black.withAlpha (0.55f), 0.0f, 0.0f, true));
            g.fillRoundedRectangle (0.0f, 0.0f, 698.0f, 318.0f, 12.0f);
        }

        // Points clear of grid lines, labels, legend and readout.
        for (const auto& p : { juce::Point<float> (55.0f, 100.0f), juce::Point<float> (200.0f, 250.0f),
                               juce::Point<float> (650.0f, 160.0f), juce::Point<float> (349.0f, 100.0f),
                               juce::Point<float> (20.0f, 300.0f), juce::Point<float> (680.0f, 300.0f) })
        {
            // Maps the point to a pixel, such as (200, 250) to (320, 400) at 1.6. Both images are
            // read at the same pixel, so truncation cannot cause a difference.
            const auto x = (int) (p.x * scale), y = (int) (p.y * scale);
            EXPECT_LE (distance (drawn.getPixelAt (x, y), expected.getPixelAt (x, y)), 1)
                << "scale " << scale << " at " << p.x << ", " << p.y;
        }
    }
}
} // namespace
