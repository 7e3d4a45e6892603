#pragma once

#include "editor/SpectrumAnalyser.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

class VelnProcessor;

/** The spectrum display: input, processed voice and the engine's noise estimate over a
    20 Hz..20 kHz log axis and minDb..maxDb, a "NOISE REMOVED" readout and the learning overlay.
    Its SpectrumAnalyser analyses the engine's display samples; it takes no mouse input.
*/
class VelnSpectrum final : public juce::Component
{
public:
    static constexpr int fftSize = SpectrumAnalyser::fftSize;
    static constexpr int numBins = SpectrumAnalyser::numBins;
    static constexpr float minDb = SpectrumAnalyser::minDb;
    static constexpr float maxDb = SpectrumAnalyser::maxDb;

    explicit VelnSpectrum (VelnProcessor& processor);
    ~VelnSpectrum() override;

    /** Ticks without a processed block after which the audio counts as stopped (about half a second). */
    static constexpr int quietTicksForStopped = SpectrumAnalyser::quietTicksForStopped;
    static constexpr int noiseCurveTicks = SpectrumAnalyser::noiseCurveTicks;

    /** Once per editor tick: pulls new samples, takes a new noise spectrum, re-analyses, and
        repaints when anything that is drawn has changed.
    */
    void refresh();

    /** Called by refresh with each run of display input samples it pulls (after the hum cut). */
    std::function<void (const float*, int)>& onInputSamples = analyser.onInputSamples;

    /** True while the engine has processed a block within the last half second. */
    bool isReceivingAudio() const noexcept { return analyser.isReceivingAudio(); }

    /** True when the engine's last block had no sample above silenceLevel (-120 dBFS). */
    bool inputIsSilent() const noexcept { return analyser.inputIsSilent(); }
    static constexpr float silenceLevel = SpectrumAnalyser::silenceLevel;

    const SpectrumAnalyser& getAnalyser() const noexcept { return analyser; }

    /** How many repaints the ticks have asked for since construction. */
    int getTickRepaints() const noexcept { return tickRepaints; }

    /** The areas the ticks have asked to repaint (in the view's coordinates) since the last call;
        the rest of the view shows the same pixels as before. */
    juce::RectangleList<int> takeTickRepaintArea();

    /** Columns per band of a tick's repaint: each band repaints only the heights its curves moved through. */
    static constexpr int bandColumns = 16;

    /** At most this many rectangles of bands per tick (neighbours joined where that adds least). */
    static constexpr size_t maxRepaintRectangles = 4;

    /** Gives the view what lies beneath it, painted in the view's coordinates (the content's
        background). With one, wherever the view lands on whole device pixels it draws the layers
        that never move from one opaque cached image and counts as opaque, so nothing behind it is
        painted again on every frame. Without one it draws everything itself, over its parent.
    */
    void setBackdrop (std::function<void (juce::Graphics&)> paintBeneath);

    /** How many times the cached layers have been drawn since construction. */
    int getStaticLayerBuilds() const noexcept { return staticLayerBuilds; }

    /** How many times the picture of the noise hatch has been drawn (once per size, scale and
        colour; a moving noise curve only shows another part of it). */
    int getHatchLayerBuilds() const noexcept { return hatchLayerBuilds; }

    void paint (juce::Graphics& g) override;

    /** Screen readers read the view as its readout: "NOISE REMOVED" and the value held now. */
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    /** Plot mapping of a frequency to x and of a level to y, for a view of the given size. */
    static float xForFrequency (float hz, float width);
    static float yForDb (float db, float height);

    /** The readout's value text for a held level, e.g. U+2212 "12.3" for -12.34. */
    static juce::String readoutText (float heldDb) { return SpectrumAnalyser::readoutText (heldDb); }

    const std::vector<float>& getVoiceColumns() const noexcept { return analyser.getVoiceColumns(); }
    const std::vector<float>& getInputColumns() const noexcept { return analyser.getInputColumns(); }
    const std::vector<float>& getNoiseColumns() const noexcept { return analyser.getNoiseColumns(); }
    const std::vector<float>& getInputDb() const noexcept { return analyser.getInputDb(); }
    const std::vector<float>& getOutputDb() const noexcept { return analyser.getOutputDb(); }
    float getHeldReductionDb() const noexcept { return analyser.getHeldReductionDb(); }
    bool isAnalysed() const noexcept { return analyser.isAnalysed(); }
    bool hasNoise() const noexcept { return analyser.hasNoise(); }

    /** True while the noise curve is the learned print (AUTO off, a print held): drawn as a solid
        line, "LEARNED PRINT" in the legend; otherwise it is AUTO's estimate, dashed. */
    bool showsLearnedPrint() const noexcept { return analyser.showsLearnedPrint(); }

    /** The legend's caption for the noise curve. */
    static const char* noiseCaption (bool learnedPrint) noexcept { return learnedPrint ? "LEARNED PRINT" : "AUTO ESTIMATE"; }

private:
    juce::Path curvePath (const std::vector<float>& columns, bool closed) const;
    void repaintChanges();
    void askRepaint (juce::Rectangle<int> area);
    void paintStaticLayers (juce::Graphics& g, float W, float H);
    void paintCachedStaticLayers (juce::Graphics& g);
    bool updateStaticLayer();
    void paintScaledStaticLayers (juce::Graphics& g);
    void paintBackdrop (juce::Graphics& g) const;
    void paintVignette (juce::Graphics& g, float W, float H);
    void paintGrid (juce::Graphics& g, float W, float H) const;
    void paintCurves (juce::Graphics& g, float W, float H, bool light);
    void paintHatch (juce::Graphics& g, juce::Colour colour);
    void paintLegend (juce::Graphics& g, bool light) const;
    void paintReadout (juce::Graphics& g, bool light) const;
    void paintOverlay (juce::Graphics& g, float W, float H, bool light) const;

    struct TrackedText
    {
        juce::GlyphArrangement glyphs;
        float width = 0.0f;
    };

    static TrackedText layOutTrackedText (const juce::String& text, juce::Rectangle<float> area,
                                          const juce::Font& font, float tracking, int justification);
    void layOutTexts (float W);

    VelnProcessor& processor;
    SpectrumAnalyser analyser;

    // The dark theme's vignette is a full-area radial gradient that never changes between size
    // changes; it is kept as an image at the physical resolution it was last drawn at.
    juce::Image vignetteCache;

    // The backdrop, inset, vignette, border, grid and labels at one to one scale, and what they
    // were drawn for: anything else that changes them changes one of these.
    struct StaticLayerKey
    {
        juce::Rectangle<int> bounds;
        const void* palette = nullptr;
        juce::Colour accent, accent2;

        bool operator== (const StaticLayerKey& o) const
        {
            return bounds == o.bounds && palette == o.palette && accent == o.accent && accent2 == o.accent2;
        }
    };

    std::function<void (juce::Graphics&)> backdrop;
    juce::Image staticLayer;
    StaticLayerKey staticLayerKey;
    int staticLayerBuilds = 0;

    // Off the whole-pixel grid (scaled): the fixed layers without the backdrop at device
    // resolution, for the scale and size they were drawn at.
    struct ScaledLayerKey
    {
        juce::Rectangle<int> size;
        float scale = 0.0f;
        const void* palette = nullptr;
        juce::Colour accent, accent2;

        bool operator== (const ScaledLayerKey& o) const
        {
            return size == o.size && scale == o.scale && palette == o.palette && accent == o.accent && accent2 == o.accent2;
        }
    };

    juce::Image scaledLayer;
    ScaledLayerKey scaledLayerKey;

    // The hatch's lines alone over the whole view at device resolution, shown through the
    // noise area; what they were drawn for.
    juce::Image hatchLayer;
    juce::Rectangle<int> hatchSize;
    float hatchScale = 0.0f;
    juce::Colour hatchColour;
    int hatchLayerBuilds = 0;

    // The legend's and the readout's text, laid out for the width in textsWidth.
    TrackedText legendTexts[3], readoutUnit, readoutCaption, readoutValue;
    juce::String readoutValueText;

    // The value texts laid out so far: shown to a tenth of a decibel, a few hundred at most come
    // and go while the audio runs.
    std::map<juce::String, TrackedText> readoutLayouts;
    float unitWidth = 0.0f;
    float textsWidth = -1.0f;
    bool textsLearnedPrint = false;

    int tickRepaints = 0;
    juce::RectangleList<int> tickRepaintArea;
    std::vector<juce::Rectangle<int>> bands;

    // What the view was last asked to show: a tick repaints only where it differs from this.
    struct Shown
    {
        bool valid = false, analysed = false, hasNoise = false, learnedPrint = false, learning = false;
        juce::Rectangle<int> bounds;
        std::vector<float> voice, input, noise;
        juce::String readout;
    };

    Shown shown;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelnSpectrum)
};
