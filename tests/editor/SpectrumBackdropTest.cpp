// The editor's cheap repaints draw what the plain ones draw: the spectrum's cached layers over
// its backdrop and the opaque content give the very pixels of an editor whose content is
// see-through and whose spectrum draws every layer itself, at the design size and scaled; and the
// cache is drawn again exactly when what it shows changes.
#include "EditorTestSupport.h"
#include "tests/support/AudioFeeder.h"

using namespace editortest;

namespace
{
class SpectrumBackdropTest : public EditorFixture
{
protected:
    VelnContent& openFed()
    {
        auto& e = openEditor();
        e.stopTimer();                                       // ticks are driven by the test
        feeder = std::make_unique<AudioFeeder> (*processor); // prepares the processor, not started
        feedTicks (40);
        return e.getContent();
    }

    /** Processes a tick's worth of audio (four blocks) and runs the tick, the given number of times. */
    void feedTicks (int ticks)
    {
        juce::AudioBuffer<float> buffer (2, AudioFeeder::blockSize);
        juce::MidiBuffer midi;

        for (int t = 0; t < ticks; ++t)
        {
            for (int b = 0; b < 4; ++b)
            {
                feeder->fillBlock (buffer);
                processor->processBlock (buffer, midi);
            }

            content().updateDisplays();
        }
    }

    /** The whole editor as the window paints it, or only the spectrum's area of it. */
    juce::Image render (bool spectrumOnly = false)
    {
        juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (image);

        if (spectrumOnly)
            g.reduceClipRegion (editor->getLocalArea (&content().spectrum, content().spectrum.getLocalBounds()).getSmallestIntegerContainer());

        editor->paintEntireComponent (g, true);
        return image;
    }

    /** The editor painted the plain way: content see-through, spectrum without its backdrop. */
    juce::Image renderPlain()
    {
        content().paintCheaply (false);
        auto image = render();
        content().paintCheaply (true);
        render(); // warm again, the cache drawn for the current state
        return image;
    }

    static int maxDifference (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return 256;

        int most = 0;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                most = std::max ({ most, std::abs ((int) p.getRed() - (int) q.getRed()),
                                   std::abs ((int) p.getGreen() - (int) q.getGreen()),
                                   std::abs ((int) p.getBlue() - (int) q.getBlue()),
                                   std::abs ((int) p.getAlpha() - (int) q.getAlpha()) });
            }

        return most;
    }
};

TEST_F (SpectrumBackdropTest, TheCheapPaintsDrawThePlainPixels)
{
    struct Case
    {
        const char* name;
        bool light, learning;
        int width;
    };

    const Case cases[] = {
        { "dark", false, false, 1100 },
        { "light", true, false, 1100 },
        { "dark, learning", false, true, 1100 },
        { "dark, scaled", false, false, 1320 },
        { "light, scaled down", true, false, 880 },
    };

    for (const auto& c : cases)
    {
        voq::setLightTheme (c.light);
        auto& view = openFed().spectrum;
        ASSERT_TRUE (view.isAnalysed() && view.hasNoise()) << c.name; // every layer is drawn

        EngineProbe (processor->engine).setLearning (c.learning);
        processor->engine.learnProgress = 0.4f;
        editor->setSize (c.width, juce::roundToInt ((float) c.width * 700.0f / 1100.0f));

        // The first paint after a change of scale may still be the other kind.
        render();
        const auto cheap = render();
        EXPECT_EQ (view.isOpaque(), c.width == 1100) << c.name;

        EXPECT_EQ (maxDifference (cheap, renderPlain()), 0) << c.name;

        EngineProbe (processor->engine).setLearning (false);
        closeEditor();
    }
}

TEST_F (SpectrumBackdropTest, AFrameOfTheSpectrumAloneDrawsWhatAWholePaintDraws)
{
    openFed();
    render();

    // A tick's repaint covers only the spectrum: drawn over the last picture it must give what a
    // full paint gives there.
    auto frame = render();
    feedTicks (3);

    {
        juce::Graphics g (frame);
        g.reduceClipRegion (editor->getLocalArea (&content().spectrum, content().spectrum.getLocalBounds()));
        editor->paintEntireComponent (g, true);
    }

    // The meters moved too but were not repainted here: only the spectrum's area is compared.
    const auto area = editor->getLocalArea (&content().spectrum, content().spectrum.getLocalBounds());
    EXPECT_EQ (maxDifference (frame.getClippedImage (area), renderPlain().getClippedImage (area)), 0);
}

TEST_F (SpectrumBackdropTest, TheAreasATickRepaintsGiveWhatAWholePaintGives)
{
    // A tick repaints only the bands its curves moved through and the readout when it changed:
    // painted there over the last picture, the view must show what a whole plain paint shows,
    // at the design size and scaled, with the dashed estimate, the learned print and a view
    // repainted only every few ticks (the asked areas add up).
    struct Case
    {
        const char* name;
        int width;
        bool learnedPrint;
        int ticksPerFrame;
    };

    const Case cases[] = {
        { "design size", 1100, false, 1 },
        { "scaled", 1320, false, 1 },
        { "largest, learned print", 1760, true, 1 },
        { "design size, every third tick", 1100, false, 3 },
    };

    for (const auto& c : cases)
    {
        auto& view = openFed().spectrum;
        ASSERT_TRUE (view.isAnalysed() && view.hasNoise()) << c.name;

        if (c.learnedPrint)
        {
            EngineProbe (processor->engine).setPrintAvailable (true);
            processor->parameters.getParameter (ParamIds::autoMode)->setValueNotifyingHost (0.0f);
        }

        editor->setSize (c.width, juce::roundToInt ((float) c.width * 700.0f / 1100.0f));
        feedTicks (2);
        ASSERT_EQ (view.showsLearnedPrint(), c.learnedPrint) << c.name;
        auto frame = render();
        view.takeTickRepaintArea();

        const auto viewArea = editor->getLocalArea (&view, view.getLocalBounds().toFloat()).getSmallestIntegerContainer();
        int partial = 0, frames = 0;

        for (int tick = 0; tick < 24; ++tick)
        {
            // Loud and quiet stretches, so that the curves and the readout move by more and less.
            feeder->voiceOn = (tick / 4) % 2 == 0;
            feedTicks (1);

            if ((tick + 1) % c.ticksPerFrame != 0)
                continue;

            const auto asked = view.takeTickRepaintArea();
            juce::RectangleList<int> area;

            for (const auto& r : asked)
                area.add (editor->getLocalArea (&view, r.toFloat()).getSmallestIntegerContainer());

            if (! area.isEmpty())
            {
                juce::Graphics g (frame);
                g.reduceClipRegion (area);
                editor->paintEntireComponent (g, true);
            }

            ++frames;
            partial += asked.containsRectangle (view.getLocalBounds()) ? 0 : 1;

            // The meters are repainted on their own; only the view's area is compared.
            ASSERT_EQ (maxDifference (frame.getClippedImage (viewArea), renderPlain().getClippedImage (viewArea)), 0)
                << c.name << ", tick " << tick;
        }

        // Most frames repaint only a part of the view, or the comparison proves little.
        EXPECT_GT (partial, frames / 2) << c.name;
        closeEditor();
        feeder.reset();
        EngineProbe (processor->engine).setPrintAvailable (false);
        processor->parameters.getParameter (ParamIds::autoMode)->setValueNotifyingHost (1.0f);
    }
}

TEST_F (SpectrumBackdropTest, TheCachedLayersAreDrawnAgainOnlyWhenWhatTheyShowChanges)
{
    auto& c = openFed();
    auto& view = c.spectrum;
    render();
    const auto builds = [&view] { return view.getStaticLayerBuilds(); };
    ASSERT_EQ (builds(), 1);

    struct Step
    {
        const char* name;
        std::function<void()> apply;
        bool redraws;
    };

    const Step steps[] = {
        { "new audio", [this] { feedTicks (5); }, false },
        { "learning overlay", [this] { EngineProbe (processor->engine).setLearning (true); }, false },
        { "theme", [this] { voq::setLightTheme (true); voq::repaintTree (*editor); }, true },
        { "same theme again", [this] { voq::repaintTree (*editor); }, false },
        { "accent", [] { voq::accents().accent = juce::Colour (0xffff9a3c); }, true },
        { "scaled and back", [this] { editor->setSize (1320, 840); render(); editor->setSize (1100, 700); }, false },
        { "spectrum moved", [&view] { view.setTopLeftPosition (view.getPosition() + juce::Point<int> (2, 1)); }, true },
    };

    const auto savedAccents = voq::accents();

    for (const auto& s : steps)
    {
        const auto before = builds();
        s.apply();
        const auto picture = render();
        EXPECT_EQ (builds() - before, s.redraws ? 1 : 0) << s.name;
        EXPECT_TRUE (view.isOpaque()) << s.name;

        // Whatever was cached before, the picture is the plain one.
        EXPECT_EQ (maxDifference (picture, renderPlain()), 0) << s.name;
    }

    EngineProbe (processor->engine).setLearning (false);
    voq::accents() = savedAccents;
}
TEST_F (SpectrumBackdropTest, TheHatchIsNotDrawnAgainWhileTheNoiseCurveMoves)
{
    auto& view = openFed().spectrum;
    ASSERT_TRUE (view.isAnalysed() && view.hasNoise());
    render();
    const auto builds = [&view] { return view.getHatchLayerBuilds(); };
    ASSERT_EQ (builds(), 1);

    // Ticks with new audio move the noise curve; ticks without (the device between two callbacks)
    // keep it while the curves still settle. The hatch's picture covers the whole view and is
    // shown through the noise area, so no frame draws it again, and every frame is the plain
    // picture.
    int moved = 0, kept = 0;

    for (int tick = 0; tick < 24 && (moved < 2 || kept < 2); ++tick)
    {
        const auto noiseBefore = view.getNoiseColumns();

        if (tick % 2 == 0)
            feedTicks (1);
        else
            content().updateDisplays();

        const bool noiseMoved = view.getNoiseColumns() != noiseBefore;
        (noiseMoved ? moved : kept) += 1;

        const auto before = builds();
        const auto picture = render();
        EXPECT_EQ (builds() - before, 0) << "tick " << tick;
        EXPECT_EQ (maxDifference (picture, renderPlain()), 0) << "tick " << tick;
    }

    EXPECT_GE (moved, 1); // both kinds of frame were seen
    EXPECT_GE (kept, 1);

    struct Step
    {
        const char* name;
        std::function<void()> apply;
        bool redraws;
    };

    const Step steps[] = {
        { "nothing new", [] {}, false },
        { "learning overlay", [this] { EngineProbe (processor->engine).setLearning (true); }, false },
        { "theme", [this] { voq::setLightTheme (true); voq::repaintTree (*editor); }, true },
        { "spectrum moved", [&view] { view.setTopLeftPosition (view.getPosition() + juce::Point<int> (3, 1)); }, false },
    };

    for (const auto& s : steps)
    {
        const auto before = builds();
        s.apply();
        const auto picture = render();
        EXPECT_EQ (builds() - before, s.redraws ? 1 : 0) << s.name;
        EXPECT_EQ (maxDifference (picture, renderPlain()), 0) << s.name;
    }

    // A frame of the spectrum alone, over the last picture, at another device offset than the
    // caches were drawn at: the hatch's picture does not depend on the offset, so it is not
    // drawn again, and the frame is still the plain picture.
    auto frame = render();
    const auto area = editor->getLocalArea (&view, view.getLocalBounds());
    juce::Image shifted (juce::Image::ARGB, area.getRight() + 5, area.getBottom() + 7, true, juce::SoftwareImageType());

    {
        juce::Graphics g (shifted);
        g.setOrigin ({ 5, 7 });
        g.reduceClipRegion (area);
        const auto before = builds();
        editor->paintEntireComponent (g, true);
        EXPECT_EQ (builds() - before, 0);
    }

    juce::Image plainShifted (juce::Image::ARGB, shifted.getWidth(), shifted.getHeight(), true, juce::SoftwareImageType());

    {
        content().paintCheaply (false);
        juce::Graphics g (plainShifted);
        g.setOrigin ({ 5, 7 });
        g.reduceClipRegion (area);
        editor->paintEntireComponent (g, true);
        content().paintCheaply (true);
    }

    // The hatch and the curves come out exactly; the fixed layers' cached picture was drawn at
    // the offset of the window's paints, and at another one a point of the corner arcs may
    // round to one level off (a path's points are rounded after the offset is added).
    const auto shiftedArea = area + juce::Point<int> (5, 7);
    EXPECT_EQ (maxDifference (shifted.getClippedImage (shiftedArea.reduced (14)),
                              plainShifted.getClippedImage (shiftedArea.reduced (14))),
               0);
    EXPECT_LE (maxDifference (shifted.getClippedImage (shiftedArea), plainShifted.getClippedImage (shiftedArea)), 1);
    EngineProbe (processor->engine).setLearning (false);
}
} // namespace
