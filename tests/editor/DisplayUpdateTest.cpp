// The per-tick update: meter ballistics, the reduction meter, the spectrum's analysis, column
// mapping and readout, and the theme switch repainting the whole editor.
#include "EditorTestSupport.h"
#include "voq/Header.h"

#include <cmath>

using namespace editortest;

namespace
{
// Drives the displays by hand: a test opens the editor, writes the engine's published values and
// runs the ticks itself. Tick counts are exact as long as the message loop does not run in
// between. The tests of the theme and of the noise curve use the real editor and audio feeder
// instead.
class DisplayTest : public EditorFixture
{
protected:
    // The engine's published values are set by hand; a counted block tells the view that audio runs.
    void runTick (VelnContent& c)
    {
        ++processor->engine.blocksProcessed;
        c.updateDisplays();
    }

    // Moves the spectrum alone by one tick and leaves the meters as they are; updateDisplays()
    // moves both.
    void refresh (VelnSpectrum& s)
    {
        ++processor->engine.blocksProcessed;
        s.refresh();
    }
};

TEST_F (DisplayTest, PeakHoldsFor44TicksThenFallsByTenPercentPerTick)
{
    auto& c = openEditor().getContent();
    auto& engine = processor->engine;

    engine.inputPeak = 0.5f;
    runTick (c);
    EXPECT_FLOAT_EQ (c.inPeak, 0.5f);
    EXPECT_FLOAT_EQ (c.inLevel, 0.5f);

    engine.inputPeak = 0.0f;

    // The level has no hold and falls to 0.86 of itself each tick, 0.5 to 0.43 to 0.3698, while
    // the peak stands still.
    for (int tick = 1; tick <= 44; ++tick)
    {
        runTick (c);
        EXPECT_FLOAT_EQ (c.inPeak, 0.5f) << tick;
        EXPECT_NEAR (c.inLevel, 0.5f * std::pow (0.86f, (float) tick), 1.0e-6f) << tick;
    }

    // The 45th silent tick is the first to lower the peak: 0.5 * 0.9 = 0.45, then 0.45 * 0.9 =
    // 0.405.
    runTick (c);
    EXPECT_FLOAT_EQ (c.inPeak, 0.45f);
    runTick (c);
    EXPECT_FLOAT_EQ (c.inPeak, 0.405f);

    // A louder block raises the peak at once and holds it again.
    engine.inputPeak = 0.8f;
    runTick (c);
    EXPECT_FLOAT_EQ (c.inPeak, 0.8f);
    EXPECT_EQ (c.inPeakHold, 45);
    // The meters are given positions on a scale that starts at -60 dB, not the raw gains held in
    // inLevel and inPeak.
    EXPECT_NEAR (c.inMeter.getLevel(), voq::Meter::gainToPosition (0.8f, -60.0f), 1.0e-6f);
    EXPECT_NEAR (c.inMeter.getPeak(), voq::Meter::gainToPosition (0.8f, -60.0f), 1.0e-6f);
}

TEST_F (DisplayTest, OutputMeterFollowsTheOutputPeakOnly)
{
    auto& c = openEditor().getContent();
    processor->engine.outputPeak = 1.0f;
    runTick (c);

    EXPECT_FLOAT_EQ (c.outMeter.getLevel(), 1.0f);
    EXPECT_FLOAT_EQ (c.outMeter.getPeak(), 1.0f);
    EXPECT_FLOAT_EQ (c.inMeter.getLevel(), 0.0f);
}

TEST_F (DisplayTest, ReductionMeterReadsFullAt48Db)
{
    auto& c = openEditor().getContent();
    processor->engine.inputPeak = 0.01f; // sound at the input
    // The level is the removed dB over 48, held within 0 and 1: 24 / 48 = 0.5, 60 stops at 1 and
    // -3 at 0. Each case is read after one tick, so the meter has to drop at once too, without the
    // decay of the input level.
    const std::pair<float, float> cases[] = { { 60.0f, 1.0f }, { 48.0f, 1.0f }, { 24.0f, 0.5f }, { 12.0f, 0.25f }, { -3.0f, 0.0f } };

    for (const auto& [removedDb, expected] : cases)
    {
        processor->engine.noiseRemovedDb = removedDb;
        runTick (c);
        EXPECT_NEAR (c.grMeter.getLevel(), expected, 1.0e-6f) << removedDb;
        EXPECT_LE (c.grMeter.getPeak(), 0.0f);
    }
}

TEST_F (DisplayTest, SpectrumWithoutAudioAnalysesNothing)
{
    auto& s = openEditor().getContent().spectrum;

    // No block is counted here, so these ticks must leave the spectrum without analysis or
    // columns.
    for (int i = 0; i < 5; ++i)
        s.refresh();

    EXPECT_FALSE (s.isAnalysed());
    EXPECT_TRUE (s.getVoiceColumns().empty());
}

TEST_F (DisplayTest, ReadoutFollowsDeeperReductionAtOnceAndReleasesSlowly)
{
    auto& s = openEditor().getContent().spectrum;

    processor->engine.inputPeak = 0.01f; // sound at the input
    processor->engine.noiseGainDb = -60.0f;
    refresh (s);
    EXPECT_FLOAT_EQ (s.getHeldReductionDb(), -60.0f);

    processor->engine.noiseGainDb = 0.0f;

    // The release covers 30 dB in 750 ticks, or 0.04 dB a tick, which brings -60 to -30.
    for (int i = 0; i < 750; ++i)
        refresh (s);

    EXPECT_NEAR (s.getHeldReductionDb(), -30.0f, 0.01f);

    // The remaining 30 dB need 750 ticks; ten more show that the value stops at exactly 0 and does
    // not overshoot.
    for (int i = 0; i < 760; ++i)
        refresh (s);

    EXPECT_EQ (s.getHeldReductionDb(), 0.0f);

    processor->engine.noiseGainDb = -12.0f;
    refresh (s);
    EXPECT_FLOAT_EQ (s.getHeldReductionDb(), -12.0f);
}

TEST_F (DisplayTest, OverASilentInputNothingIsSaidToBeRemoved)
{
    auto& c = openEditor().getContent();
    processor->engine.noiseGainDb = -18.0f;
    processor->engine.noiseRemovedDb = 18.0f;

    // Table: the last block's input peak, and whether the readout and the meter show the removal.
    const std::pair<float, bool> cases[] = { { 0.0f, false }, { 5.0e-7f, false }, { 1.0e-4f, true }, { 0.0f, false } };

    for (const auto& [peak, shown] : cases)
    {
        processor->engine.inputPeak = peak;

        for (int i = 0; i < 3; ++i)
            runTick (c);

        EXPECT_EQ (c.spectrum.getHeldReductionDb(), shown ? -18.0f : 0.0f) << peak;
        EXPECT_EQ (c.grMeter.getLevel() > 0.0f, shown) << peak;
    }
}

TEST (SpectrumReadout, TextHasOneDecimalAndAMinusSignOnlyBelowMinusPointZeroFive)
{
    const juce::String minus (juce::CharPointer_UTF8 ("\xe2\x88\x92"));
    // The sign follows the rounded text: -0.04 rounds to 0.0 and loses it, -0.06 rounds to 0.1 and
    // keeps it.
    const std::pair<float, juce::String> cases[] = { { -12.34f, minus + "12.3" }, { -0.04f, "0.0" }, { 0.0f, "0.0" }, { -0.06f, minus + "0.1" }, { -60.0f, minus + "60.0" } };

    for (const auto& [held, text] : cases)
        EXPECT_EQ (VelnSpectrum::readoutText (held), text) << held;
}

TEST (SpectrumAxes, PlotMapsTheFrequencyAndLevelRanges)
{
    EXPECT_FLOAT_EQ (VelnSpectrum::xForFrequency (20.0f, 698.0f), 0.0f);
    EXPECT_NEAR (VelnSpectrum::xForFrequency (20000.0f, 698.0f), 698.0f, 1.0e-3f);
    // The frequency axis is logarithmic, so the middle of the plot is the geometric mean: sqrt (20
    // * 20000) = 632.4555 Hz at 698 / 2 = 349.
    EXPECT_NEAR (VelnSpectrum::xForFrequency (632.4555f, 698.0f), 349.0f, 1.0e-2f);
    // The level axis starts 18 px below the top and spreads 84 dB over the other 300 px, so -50 dB
    // lies at 18 + 42 / 84 * 300 = 168.
    EXPECT_FLOAT_EQ (VelnSpectrum::yForDb (-8.0f, 318.0f), 18.0f);
    EXPECT_FLOAT_EQ (VelnSpectrum::yForDb (-92.0f, 318.0f), 318.0f);
    EXPECT_FLOAT_EQ (VelnSpectrum::yForDb (-50.0f, 318.0f), 168.0f);
}

TEST_F (DisplayTest, FullScaleSineAt1kHzPeaksNearZeroDbAtItsColumn)
{
    auto& s = openEditor().getContent().spectrum;
    // prepareToPlay() does not set the rate that JUCE's getSampleRate() reports, so it is set here
    // first, as a host does.
    processor->setRateAndBufferSizeDetails (48000.0, 512);
    processor->prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    double phase = 0.0;

    // The phase runs on across blocks, since a jump at each border would spread the tone over
    // other bins. The buffer is refilled each time because processBlock() works in place. A
    // refresh follows every 8 blocks, or 4096 samples, which is 48000 / 11.71875.
    for (int block = 0; block < 40; ++block)
    {
        for (int i = 0; i < 512; ++i)
        {
            const auto v = (float) std::sin (phase);
            phase += juce::MathConstants<double>::twoPi * 1000.0 / 48000.0;
            buffer.setSample (0, i, v);
            buffer.setSample (1, i, v);
        }

        processor->processBlock (buffer, midi);

        if (block % 8 == 7)
            s.refresh();
    }

    for (int i = 0; i < 10; ++i)
        s.refresh();

    ASSERT_TRUE (s.isAnalysed());
    const auto& db = s.getInputDb();
    const auto peak = std::max_element (db.begin(), db.end());
    EXPECT_NEAR ((int) (peak - db.begin()), 85, 1); // 1000 Hz / 11.71875 Hz per bin
    // The tone sits at bin 85.33, between two bins, so its peak may read slightly off 0 dB.
    EXPECT_NEAR (*peak, 0.0f, 1.5f);

    // Drawn clamped at the top, at x(1000); an octave away from the tone the spectrum is far lower.
    const auto& columns = s.getInputColumns();
    // One column every 2 px, with both ends included: 698 / 2 + 1 = 350. The 1 kHz tone is at x =
    // 395.3 and so in column 198.
    ASSERT_EQ (columns.size(), 350u);
    const auto at1k = (size_t) std::lround (VelnSpectrum::xForFrequency (1000.0f, 698.0f) / 2.0f);
    EXPECT_FLOAT_EQ (columns[at1k], -8.0f);
    const auto at250 = (size_t) std::lround (VelnSpectrum::xForFrequency (250.0f, 698.0f) / 2.0f);
    EXPECT_LT (columns[at250], -40.0f);
    EXPECT_FLOAT_EQ (s.getVoiceColumns()[at1k], -8.0f);

    for (auto v : columns)
    {
        EXPECT_GE (v, -92.0f);
        EXPECT_LE (v, -8.0f);
    }
}

TEST_F (DisplayTest, NoiseCurveAppearsOnceTheEngineHandsOverItsEstimate)
{
    auto& e = openEditor();
    auto& s = e.getContent().spectrum;

    startAudio (4.0, false);
    // Audio comes from the feeder's thread, so the message loop has to run here for the editor to
    // pick up the estimate.
    ASSERT_TRUE (runUntil ([&] { return s.hasNoise(); }));
    runFor (200);

    const auto& noise = s.getNoiseColumns();
    ASSERT_EQ (noise.size(), 350u);
    // A column at -92 dB lies on the floor of the plot; more than 300 of the 350 have to rise
    // above it.
    const auto audible = std::count_if (noise.begin(), noise.end(), [] (float v) { return v > -92.0f; });
    EXPECT_GT (audible, 300);

    // A hand-over without values keeps the curve that is shown.
    feeder->stop();
    s.refresh();
    const auto before = s.getNoiseColumns();
    EngineProbe (processor->engine).offerNoiseSpectrum ({}, 93.75f);

    for (int i = 0; i < VelnSpectrum::noiseCurveTicks; ++i) // the curve is taken every few ticks
        s.refresh();

    // The empty hand-over must have been taken; were it still waiting, an unchanged curve would
    // prove nothing.
    EXPECT_FALSE (EngineProbe (processor->engine).noiseSpectrumReady());
    EXPECT_TRUE (s.hasNoise());
    EXPECT_EQ (s.getNoiseColumns(), before);
}

//==============================================================================
TEST_F (DisplayTest, ThemeSwitchWritesThemeFileAndRepaintsEveryControlInTheNewPalette)
{
    auto& e = openEditor();
    auto& c = e.getContent();
    ASSERT_FALSE (voq::isLightTheme());

    // Taken before the click, at scale 1, so that a pixel in either snapshot has the editor's own
    // coordinates.
    const auto dark = e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
    clickCentre (c.header.themeToggle);

    EXPECT_TRUE (voq::isLightTheme());
    EXPECT_EQ (voq::themeFile().loadFileAsString(), "light");
    EXPECT_EQ (e.getLookAndFeel().findColour (juce::PopupMenu::backgroundColourId), juce::Colours::white);

    const auto light = e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);

    // Every control and the panels behind them look different in the new palette.
    std::vector<juce::Component*> parts;

    for (auto* child : c.getChildren())
        parts.push_back (child);

    for (auto* child : c.header.getChildren())
        parts.push_back (child);

    for (auto* part : parts)
    {
        const auto area = e.getLocalArea (part, part->getLocalBounds());
        int changed = 0;

        // Every second pixel in both directions is compared, and over a tenth of them must differ:
        // for an 80 x 40 part, more than 80 of 800.
        for (int y = area.getY(); y < area.getBottom(); y += 2)
            for (int x = area.getX(); x < area.getRight(); x += 2)
                if (dark.getPixelAt (x, y) != light.getPixelAt (x, y))
                    ++changed;

        // Accent-filled controls keep their fill; their glow, outline and surroundings change.
        EXPECT_GT (changed, (area.getWidth() / 2) * (area.getHeight() / 2) / 10) << part->getBounds().toString();
    }

    clickCentre (c.header.themeToggle);
    EXPECT_FALSE (voq::isLightTheme());
    EXPECT_EQ (voq::themeFile().loadFileAsString(), "dark");
}

/** Stands in for a component's image cache to see the component's own repaint requests. */
struct RepaintSpy final : public juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        ++requests;
        // Returning true lets JUCE pass the request on towards the parent; false would end it
        // here.
        return true;
    }
    bool invalidate (const juce::Rectangle<int>&) override
    {
        ++requests;
        return true;
    }
    void releaseResources() override {}

    int requests = 0;
};

// What is shown: hidden components (the input prompts outside the application) draw nothing.
void collect (juce::Component& c, std::vector<juce::Component*>& all)
{
    // The parent comes before its children, and a hidden child is skipped together with everything
    // inside it.
    all.push_back (&c);

    for (auto* child : c.getChildren())
        if (child->isVisible())
            collect (*child, all);
}

TEST_F (DisplayTest, ThemeSwitchAsksTheEditorAndEveryComponentInsideToRepaint)
{
    auto& e = openEditor();
    e.setVisible (true); // as the host shows it; hidden components ignore repaints
    std::vector<juce::Component*> all;
    collect (e, all);
    ASSERT_GT (all.size(), 20u);

    std::vector<RepaintSpy*> spies;

    for (auto* c : all)
    {
        // The component owns its spy from here on. The pointers in spies only observe, at the same
        // index as in all, and are valid until the images are reset.
        spies.push_back (new RepaintSpy());
        c->setCachedComponentImage (spies.back());
    }

    for (auto* spy : spies)
        spy->requests = 0; // installing a spy repaints its component once

    clickCentre (e.getContent().header.themeToggle);

    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_GT (spies[i]->requests, 0) << all[i]->getBounds().toString() << " child of "
                                          << (all[i]->getParentComponent() != nullptr ? all[i]->getParentComponent()->getBounds().toString() : "none");

    // Deletes the spies and gives the components their normal painting back before the editor
    // closes.
    for (auto* c : all)
        c->setCachedComponentImage (nullptr);
}

TEST_F (DisplayTest, EditorOpensInTheStoredTheme)
{
    // Written after SetUp() has deleted the file and before the editor opens, since opening is
    // what reads it.
    voq::themeFile().replaceWithText ("light");
    auto& e = openEditor();
    EXPECT_TRUE (voq::isLightTheme());
    EXPECT_EQ (e.getLookAndFeel().findColour (juce::PopupMenu::backgroundColourId), juce::Colours::white);
    EXPECT_EQ (voq::accents().accent, juce::Colour (0xff1fe0a6));
    EXPECT_EQ (voq::accents().accent2, juce::Colour (0xff24c9ff));
}

TEST_F (DisplayTest, PresetBoxShowsTheCurrentPresetWhenTheEditorOpens)
{
    // Applied while no editor exists, so the box has to fetch the name on opening and cannot rely
    // on a change notice.
    processor->presets.applyFactoryPreset (5);
    EXPECT_EQ (openEditor().getContent().presetBox.getDisplayedName(), "Rap Tight");
}

//==============================================================================
TEST (HeaderLogo, LightThemeCopyIsDarkerAndMoreSaturatedWithAlphaKept)
{
    // The image starts cleared and its third pixel is never set, which makes it the fully
    // transparent case checked at the end.
    juce::Image logo (juce::Image::ARGB, 3, 1, true);
    const auto colour = juce::Colour::fromHSV (0.45f, 0.5f, 0.9f, 1.0f);
    logo.setPixelAt (0, 0, colour);
    logo.setPixelAt (1, 0, juce::Colour::fromHSV (0.7f, 0.8f, 1.0f, 0.5f));

    const auto light = voq::Header::makeLogoOnLight (logo);
    ASSERT_TRUE (light.isValid());
    EXPECT_EQ (logo.getPixelAt (0, 0), colour); // the original is untouched

    const auto c0 = light.getPixelAt (0, 0);
    EXPECT_NEAR (c0.getHue(), 0.45f, 0.01f);
    EXPECT_NEAR (c0.getSaturation(), 0.7f, 0.01f);
    // Brightness is scaled by 0.55: 0.9 becomes 0.495 here, and the second pixel's 1.0 becomes
    // 0.55.
    EXPECT_NEAR (c0.getBrightness(), 0.495f, 0.01f);
    EXPECT_EQ (c0.getAlpha(), 255);

    // The tolerances are wider for this pixel because JUCE stores ARGB premultiplied, so half
    // alpha costs colour precision.
    const auto c1 = light.getPixelAt (1, 0);
    EXPECT_NEAR (c1.getSaturation(), 1.0f, 0.02f); // capped
    EXPECT_NEAR (c1.getBrightness(), 0.55f, 0.02f);
    EXPECT_NEAR (c1.getAlpha(), 128, 1);

    EXPECT_EQ (light.getPixelAt (2, 0).getAlpha(), 0);
}
} // namespace
