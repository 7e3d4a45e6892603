// The spectrum view's painting with its cached layers: the picture must not depend on what was
// painted before. A view that has already painted (and so holds cached layers) must draw exactly
// what a view painting for the first time draws after a theme switch, an accent change, a resize
// and a change of scale.
//
// The scenes can also be checked against recorded pictures, for changes to the painting code:
// with VELN_SPECTRUM_REFERENCE_DIR set, each scene is written there when no picture of it exists
// yet and compared with it otherwise (record before the change, compare after it).
#include "tests/support/IsolatedHome.h"

#include "editor/VelnSpectrum.h"
#include "engine/EngineProbe.h"
#include "processor/VelnProcessor.h"
#include "voq/Theme.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr int designW = 698, designH = 318;
const juce::Point<float> editorPosition (31.0f, 119.0f); // where the content places the view

// A cached layer is composited once into its image and then onto the target, instead of
// straight onto the target; that may round a colour channel one level differently.
constexpr int compositingTolerance = 1;

/** A view over its own processor, fed a fixed signal and noise spectrum so that two of them
    hold exactly the same data. */
struct FedView
{
    explicit FedView (int w = designW, int h = designH)
    {
        view.setSize (w, h);
    }

    void push (const std::vector<float>& in, const std::vector<float>& out)
    {
        EngineProbe (processor.engine).pushDisplaySamples (in.data(), out.data(), (int) in.size());
    }

    /** Voice-like tones over noise, a noise spectrum with a low-frequency hump, some reduction. */
    void feed (int ticks = 8)
    {
        auto& e = processor.engine;
        constexpr int numNoise = 257;
        std::vector<float> noiseSpectrum (numNoise);

        for (int k = 0; k < numNoise; ++k)
            noiseSpectrum[(size_t) k] = 2.0e-4f * (float) (1 + (k * 5) % 11) * (k < 30 ? 40.0f : 1.0f);

        EngineProbe (e).offerNoiseSpectrum (noiseSpectrum, 93.75f);
        e.noiseGainDb = -17.3f;

        std::mt19937 rng (11);
        std::normal_distribution<float> noise (0.0f, 0.04f);
        long t = 0;

        for (int tick = 0; tick < ticks; ++tick)
        {
            const int count = tick == 0 ? 6000 : 1584;
            std::vector<float> in ((size_t) count), out ((size_t) count);

            for (int i = 0; i < count; ++i, ++t)
            {
                const auto ph = 2.0 * juce::MathConstants<double>::pi * (double) t / 48000.0;
                const auto tone = 0.4 * std::sin (220.0 * ph) + 0.2 * std::sin (660.0 * ph) + 0.1 * std::sin (2500.0 * ph);
                in[(size_t) i] = (float) tone + noise (rng);
                out[(size_t) i] = (float) tone + 0.05f * noise (rng);
            }

            push (in, out);
            view.refresh();
        }
    }

    void setLearning (bool on)
    {
        EngineProbe (processor.engine).setLearning (on);
        processor.engine.learnProgress = 0.37f;
    }

    VelnProcessor processor;
    VelnSpectrum view { processor };
};

/** Paints the view over an opaque backdrop, at the given scale and offset in design units. */
juce::Image render (VelnSpectrum& view, float scale, juce::Point<float> offset)
{
    const auto w = (int) std::ceil ((offset.x + (float) view.getWidth()) * scale);
    const auto h = (int) std::ceil ((offset.y + (float) view.getHeight()) * scale);
    juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff2a3140));
    g.addTransform (juce::AffineTransform::translation (offset).scaled (scale));
    g.reduceClipRegion (view.getLocalBounds());
    view.paint (g);
    return image;
}

struct Difference
{
    int maxLevel = 0;
    int pixels = 0;
};

Difference compare (const juce::Image& a, const juce::Image& b)
{
    Difference d;

    if (a.getBounds() != b.getBounds())
        return { 256, -1 };

    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < a.getHeight(); ++y)
    {
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto* pa = da.getPixelPointer (x, y);
            const auto* pb = db.getPixelPointer (x, y);
            int level = 0;

            for (int c = 0; c < 4; ++c)
                level = std::max (level, std::abs ((int) pa[c] - (int) pb[c]));

            d.maxLevel = std::max (d.maxLevel, level);
            d.pixels += level > 0 ? 1 : 0;
        }
    }

    return d;
}

class SpectrumPaintCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (testing_home::sandboxReady);
        savedAccents = voq::accents();
        voq::setLightTheme (false);
    }

    void TearDown() override
    {
        voq::accents() = savedAccents;
        voq::setLightTheme (false);
    }

    voq::Accents savedAccents;
};

struct Change
{
    const char* name;
    std::function<void()> beforeFirstPaint; // the state the warm view paints in first
    std::function<void()> change;           // applied to the state before both views paint
    juce::Point<int> newSize;               // {} keeps the size
    float scaleBefore, scaleAfter;
    std::function<void (FedView&)> eachView = {}; // applied to both views after the change
};

TEST_F (SpectrumPaintCacheTest, AViewThatHasPaintedDrawsWhatAFreshViewDrawsAfterAChange)
{
    const Change changes[] = {
        { "dark to light", [] { voq::setLightTheme (false); }, [] { voq::setLightTheme (true); }, {}, 1.0f, 1.0f },
        { "light to dark", [] { voq::setLightTheme (true); }, [] { voq::setLightTheme (false); }, {}, 1.0f, 1.0f },
        { "accent change", [] {}, [] { voq::accents().accent = juce::Colour (0xffff9a3c); voq::accents().accent2 = juce::Colour (0xff3cff9a); }, {}, 1.0f, 1.0f },
        { "accent change, light", [] { voq::setLightTheme (true); }, [] { voq::accents().accent2 = juce::Colour (0xffe03c3c); }, {}, 1.6f, 1.6f },
        { "resize", [] {}, [] {}, { 640, 290 }, 1.0f, 1.0f },
        { "resize, light", [] { voq::setLightTheme (true); }, [] {}, { 720, 340 }, 1.6f, 1.6f },
        { "scale 1 to 1.6", [] {}, [] {}, {}, 1.0f, 1.6f },
        { "scale 1.6 to 1, light", [] { voq::setLightTheme (true); }, [] {}, {}, 1.6f, 1.0f },
        { "readout value", [] {}, [] {}, {}, 1.0f, 1.0f, [] (FedView& v) { v.processor.engine.noiseGainDb = -42.5f; v.view.refresh(); } },
        { "learning overlay", [] {}, [] {}, {}, 1.6f, 1.6f, [] (FedView& v) { v.setLearning (true); } },
    };

    for (const auto& c : changes)
    {
        voq::accents() = savedAccents;
        c.beforeFirstPaint();

        FedView warm, fresh;
        warm.feed();
        fresh.feed();

        const auto before = render (warm.view, c.scaleBefore, editorPosition);
        c.change();

        if (c.newSize != juce::Point<int>())
        {
            // The columns follow the width, so both views re-analyse at the new size.
            for (auto* v : { &warm, &fresh })
            {
                v->view.setSize (c.newSize.x, c.newSize.y);
                v->view.refresh();
            }
        }

        if (c.eachView)
            for (auto* v : { &warm, &fresh })
                c.eachView (*v);

        const auto afterWarm = render (warm.view, c.scaleAfter, editorPosition);
        const auto afterFresh = render (fresh.view, c.scaleAfter, editorPosition);
        const auto d = compare (afterWarm, afterFresh);

        EXPECT_EQ (d.maxLevel, 0) << c.name << ": " << d.pixels << " pixels differ";

        // The change itself must show, or the comparison above proves nothing.
        if (c.scaleBefore == c.scaleAfter && c.newSize == juce::Point<int>())
        {
            EXPECT_GT (compare (before, afterWarm).pixels, 1000) << c.name;
        }

        voq::setLightTheme (false);
    }
}

TEST_F (SpectrumPaintCacheTest, RepeatedPaintsOfTheSameStateAreIdentical)
{
    for (const bool light : { false, true })
    {
        voq::setLightTheme (light);
        FedView fed, fresh;
        fed.feed();
        fresh.feed();

        for (const float scale : { 1.0f, 1.6f, 1.0f })
        {
            const auto first = render (fed.view, scale, editorPosition);
            const auto second = render (fed.view, scale, editorPosition);
            EXPECT_EQ (compare (first, second).maxLevel, 0) << "light " << light << " scale " << scale;
        }

        // After painting at several scales, the view still draws what a fresh one draws.
        EXPECT_EQ (compare (render (fed.view, 1.6f, {}), render (fresh.view, 1.6f, {})).maxLevel, 0) << "light " << light;
    }
}

TEST_F (SpectrumPaintCacheTest, ScenesMatchTheRecordedPictures)
{
    const auto* dir = std::getenv ("VELN_SPECTRUM_REFERENCE_DIR");

    if (dir == nullptr || *dir == 0)
        GTEST_SKIP() << "set VELN_SPECTRUM_REFERENCE_DIR to record or compare the scenes";

    const juce::File folder { juce::String (dir) };
    ASSERT_TRUE (folder.createDirectory());

    for (const bool light : { false, true })
    {
        voq::setLightTheme (light);

        for (const bool learning : { false, true })
        {
            FedView fed;
            fed.feed();
            fed.setLearning (learning);
            ASSERT_TRUE (fed.view.isAnalysed() && fed.view.hasNoise()); // every layer is drawn

            for (const float scale : { 1.0f, 1.6f })
            {
                for (const bool placed : { false, true })
                {
                    const auto image = render (fed.view, scale, placed ? editorPosition : juce::Point<float>());
                    const auto name = juce::String (light ? "light" : "dark") + (learning ? "-learning" : "-idle")
                                      + "-x" + juce::String (scale, 1) + (placed ? "-placed" : "-origin") + ".argb";
                    const auto file = folder.getChildFile (name);
                    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
                    const auto bytes = (size_t) data.lineStride * (size_t) image.getHeight();

                    if (! file.existsAsFile())
                    {
                        juce::MemoryBlock block;
                        const int size[] = { image.getWidth(), image.getHeight() };
                        block.append (size, sizeof (size));
                        block.append (data.data, bytes);
                        ASSERT_TRUE (file.replaceWithData (block.getData(), block.getSize())) << name;
                        continue;
                    }

                    juce::MemoryBlock block;
                    ASSERT_TRUE (file.loadFileAsData (block)) << name;
                    ASSERT_EQ (block.getSize(), 2 * sizeof (int) + bytes) << name;

                    const auto* stored = static_cast<const juce::uint8*> (block.getData()) + 2 * sizeof (int);
                    const auto* now = data.data;
                    int maxLevel = 0, pixels = 0;

                    for (size_t i = 0; i < bytes; i += 4)
                    {
                        int level = 0;

                        for (size_t c = 0; c < 4; ++c)
                            level = std::max (level, std::abs ((int) stored[i + c] - (int) now[i + c]));

                        maxLevel = std::max (maxLevel, level);
                        pixels += level > 0 ? 1 : 0;
                    }

                    if (maxLevel > compositingTolerance)
                        folder.getChildFile (name + ".failed").replaceWithData (data.data, bytes);

                    EXPECT_LE (maxLevel, compositingTolerance) << name << ": " << pixels << " pixels differ";
                }
            }

            fed.setLearning (false);
        }
    }
}
} // namespace
