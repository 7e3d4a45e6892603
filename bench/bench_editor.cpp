// The cost of the user interface: one 33 ms editor tick (the spectrum re-analysis with 33 ms of
// new samples, the learn button and the meters) plus one paint of the whole 1100 x 700 editor in
// the software renderer. Reported in milliseconds, as a share of the 33 ms tick budget, and as a
// ratio against the audio work for the same 33 ms (processBlock of 1584 samples), measured in
// the same run.
#include "editor/VelnEditor.h"
#include "processor/VelnProcessor.h"
#include "tests/support/AudioFeeder.h"
#include "voq/Theme.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

namespace
{
constexpr int samplesPerTick = 1584; // 33 ms at 48 kHz
constexpr int blockSize = 396;       // four blocks per tick

struct Rig
{
    Rig()
    {
        settings = juce::File::createTempFile ("veln-bench-editor");
        settings.createDirectory();
        voq::setSettingsFolderOverride (settings);

        processor = std::make_unique<VelnProcessor> (&VelnEditor::create);
        feeder = std::make_unique<AudioFeeder> (*processor); // prepares the processor, not started
        editor.reset (dynamic_cast<VelnEditor*> (processor->createEditorIfNeeded()));
        editor->stopTimer(); // ticks are driven by the benchmark

        buffer.setSize (2, blockSize);

        // The test signal is generated once, so the reference measures only the processor.
        juce::AudioBuffer<float> chunk (2, blockSize);

        for (int i = 0; i < signalBlocks; ++i)
        {
            feeder->fillBlock (chunk);
            signal.push_back (chunk);
        }

        // Two seconds of voice over noise, so every layer of the spectrum is drawn.
        for (int i = 0; i < 60; ++i)
        {
            feedTick();
            editor->onTick();
        }
    }

    ~Rig()
    {
        processor->editorBeingDeleted (editor.get());
        editor.reset();
        feeder.reset();
        processor.reset();
        voq::setSettingsFolderOverride ({});
        settings.deleteRecursively();
    }

    void feedTick()
    {
        for (int done = 0; done < samplesPerTick; done += blockSize)
        {
            const auto& source = signal[(size_t) nextBlock];
            nextBlock = (nextBlock + 1) % signalBlocks;

            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, source, ch, 0, blockSize);

            processor->processBlock (buffer, midi);
        }
    }

    /** Paints only what one tick marks dirty: the areas of the spectrum its tick asked for, the
        learn button and the meters. */
    void paintDirty()
    {
        auto& c = editor->getContent();
        juce::Graphics g (image);
        juce::RectangleList<int> dirty;

        for (const auto& area : c.spectrum.takeTickRepaintArea())
        {
            dirty.add (editor->getLocalArea (&c.spectrum, area.toFloat()).getSmallestIntegerContainer());
            spectrumAreaPainted += (double) area.getWidth() * area.getHeight() / ((double) c.spectrum.getWidth() * c.spectrum.getHeight());
        }

        for (auto* part : std::initializer_list<juce::Component*> { &c.learnButton, &c.inMeter, &c.grMeter, &c.outMeter })
            dirty.add (editor->getLocalArea (part, part->getLocalBounds().toFloat()).getSmallestIntegerContainer());

        g.reduceClipRegion (dirty);
        editor->paintEntireComponent (g, true);
    }

    /** Shows the design at this width (the picture sized to match). */
    void setWidth (int width)
    {
        const auto height = juce::roundToInt ((float) width * 700.0f / 1100.0f);

        if (editor->getWidth() == width)
            return;

        editor->setSize (width, height);
        image = juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        paint();
    }

    void paint()
    {
        juce::Graphics g (image);
        editor->paintEntireComponent (g, true);
    }

    juce::File settings;
    std::unique_ptr<VelnProcessor> processor;
    std::unique_ptr<AudioFeeder> feeder;
    std::unique_ptr<VelnEditor> editor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    juce::Image image { juce::Image::ARGB, 1100, 700, true, juce::SoftwareImageType() };

    static constexpr int signalBlocks = 240; // 2 s
    double spectrumAreaPainted = 0.0;        // in views' worth, summed over the dirty repaints
    std::vector<juce::AudioBuffer<float>> signal;
    int nextBlock = 0;
};

std::unique_ptr<Rig> theRig; // made on first use, released before the framework shuts down

Rig& rig()
{
    if (theRig == nullptr)
        theRig = std::make_unique<Rig>();

    return *theRig;
}

void setTheme (bool light)
{
    voq::setLightTheme (light);
    voq::applyThemeColours (rig().editor->getLookAndFeel());
}

void BM_AudioFor33ms (benchmark::State& state)
{
    auto& r = rig();

    for (auto _ : state)
        r.feedTick();
}

void BM_Tick (benchmark::State& state)
{
    auto& r = rig();

    for (auto _ : state)
    {
        state.PauseTiming();
        r.feedTick();
        state.ResumeTiming();
        r.editor->onTick();
    }
}

void BM_Paint (benchmark::State& state)
{
    auto& r = rig();
    setTheme (state.range (0) != 0);

    for (auto _ : state)
        r.paint();

    setTheme (false);
}

void BM_TickAndPaint (benchmark::State& state)
{
    auto& r = rig();
    setTheme (state.range (0) != 0);

    for (auto _ : state)
    {
        state.PauseTiming();
        r.feedTick();
        state.ResumeTiming();
        r.editor->onTick();
        r.paint();
    }

    setTheme (false);
}

// What a tick costs in use: the tick, then the repaint of only the parts it marked dirty, at the
// design width and at the largest.
void BM_TickAndDirtyRepaint (benchmark::State& state)
{
    auto& r = rig();
    setTheme (state.range (0) != 0);
    r.setWidth ((int) state.range (1));

    for (auto _ : state)
    {
        state.PauseTiming();
        r.feedTick();
        state.ResumeTiming();
        r.editor->onTick();
        r.paintDirty();
    }

    // The share of the spectrum's area a tick repaints, on average.
    state.counters["spectrum_share"] = benchmark::Counter (r.spectrumAreaPainted, benchmark::Counter::kAvgIterations);
    r.spectrumAreaPainted = 0.0;
    setTheme (false);
    r.setWidth (1100);
}

// Where the paint time goes: the content's own painting (index 0) and each of its children in
// order (1 header, 2 spectrum, 3 learn button, 4 AUTO switch, 5 reduction knob, 6-9 small knobs,
// 10-12 toggles, 13-15 meters).
void BM_PaintPart (benchmark::State& state)
{
    auto& r = rig();
    auto& content = r.editor->getContent();
    const auto index = (int) state.range (0);

    for (auto _ : state)
    {
        juce::Graphics g (r.image);

        if (index == 0)
            content.paint (g);
        else if (auto* child = content.getChildComponent (index - 1))
            child->paintEntireComponent (g, true);
    }
}

BENCHMARK (BM_AudioFor33ms)->Unit (benchmark::kMillisecond)->MinTime (1.0);
BENCHMARK (BM_Tick)->Unit (benchmark::kMillisecond)->MinTime (1.0);
BENCHMARK (BM_Paint)->Arg (0)->Arg (1)->ArgName ("light")->Unit (benchmark::kMillisecond)->MinTime (1.0);
BENCHMARK (BM_TickAndPaint)->Arg (0)->Arg (1)->ArgName ("light")->Unit (benchmark::kMillisecond)->MinTime (1.0);
BENCHMARK (BM_TickAndDirtyRepaint)->ArgsProduct ({ { 0, 1 }, { 1100, 1760 } })->ArgNames ({ "light", "width" })->Unit (benchmark::kMillisecond)->MinTime (1.0);
BENCHMARK (BM_PaintPart)->DenseRange (0, 15)->ArgName ("part")->Unit (benchmark::kMillisecond)->MinTime (0.2);

/** Console output as usual, plus the real time per iteration of every run, in milliseconds. */
class CollectingReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                ms[run.benchmark_name()] = run.GetAdjustedRealTime() * 1000.0 / benchmark::GetTimeUnitMultiplier (run.time_unit);

        ConsoleReporter::ReportRuns (runs);
    }

    std::map<std::string, double> ms;
};
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);

    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);

    double audio = 0.0;

    for (const auto& [name, ms] : reporter.ms)
        if (name.rfind ("BM_AudioFor33ms", 0) == 0)
            audio = ms;

    if (audio > 0.0)
    {
        std::printf ("\nUser-interface cost per 33 ms tick (software rendering, 1100 x 700):\n");

        for (const auto& [name, ms] : reporter.ms)
            if (name.rfind ("BM_Tick", 0) == 0 || name.rfind ("BM_Paint/", 0) == 0)
                std::printf ("  %-40s %7.3f ms  %5.1f %% of the 33 ms budget  %6.2f x the audio work for 33 ms\n",
                             name.substr (0, name.find ("/min_time")).c_str(), ms, 100.0 * ms / 33.0, ms / audio);

        std::printf ("  %-40s %7.3f ms (reference)\n", "BM_AudioFor33ms", audio);
    }

    theRig.reset();
    benchmark::Shutdown();
    return 0;
}
