#pragma once

#include <juce_dsp/juce_dsp.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

class VelnProcessor;

/** The spectrum display: input, processed voice and the engine's noise estimate over a
    20 Hz..20 kHz log axis and -92..-8 dB, a "NOISE REMOVED" readout and the learning overlay.
    It analyses the engine's display samples itself; it takes no mouse input.
*/
class VelnSpectrum final : public juce::Component
{
public:
    static constexpr int fftOrder = 12;
    static constexpr int fftSize = 1 << fftOrder;       // 4096
    static constexpr int numBins = fftSize / 2 + 1;     // 2049
    static constexpr int maxPull = 32768;
    static constexpr float minDb = -92.0f;
    static constexpr float maxDb = -8.0f;

    explicit VelnSpectrum (VelnProcessor& processor);
    ~VelnSpectrum() override;

    /** Ticks without a processed block after which the audio counts as stopped (about half a second). */
    static constexpr int quietTicksForStopped = 15;

    /** Once per editor tick: pulls new samples, takes a new noise spectrum, re-analyses, and
        repaints when anything that is drawn has changed.
    */
    void refresh();

    /** Ticks between two noise curves taken from the engine. */
    static constexpr int noiseCurveTicks = 3;

    /** Called by refresh with each run of display input samples it pulls (after the hum cut). */
    std::function<void (const float*, int)> onInputSamples;

    /** True while the engine has processed a block within the last half second. */
    bool isReceivingAudio() const noexcept { return ticksWithoutBlocks < quietTicksForStopped; }

    /** True when the engine's last block had no sample above silenceLevel (-120 dBFS). */
    bool inputIsSilent() const noexcept;
    static constexpr float silenceLevel = 1.0e-6f;

    /** How many repaints the ticks have asked for since construction. */
    int getTickRepaints() const noexcept { return tickRepaints; }

    /** Gives the view what lies beneath it, painted in the view's coordinates (the content's
        background). With one, wherever the view lands on whole device pixels it draws the layers
        that never move from one opaque cached image and counts as opaque, so nothing behind it is
        painted again on every frame. Without one it draws everything itself, over its parent.
    */
    void setBackdrop (std::function<void (juce::Graphics&)> paintBeneath);

    /** How many times the cached layers have been drawn since construction. */
    int getStaticLayerBuilds() const noexcept { return staticLayerBuilds; }

    /** How many times the cached layers with the noise hatch over them have been drawn. */
    int getHatchLayerBuilds() const noexcept { return hatchLayerBuilds; }

    void paint (juce::Graphics& g) override;

    /** Plot mapping of a frequency to x and of a level to y, for a view of the given size. */
    static float xForFrequency (float hz, float width);
    static float yForDb (float db, float height);

    /** The readout's value text for a held level, e.g. U+2212 "12.3" for -12.34. */
    static juce::String readoutText (float heldDb);

    const std::vector<float>& getVoiceColumns() const noexcept { return voiceColumns; }
    const std::vector<float>& getInputColumns() const noexcept { return inputColumns; }
    const std::vector<float>& getNoiseColumns() const noexcept { return noiseColumns; }
    const std::vector<float>& getInputDb() const noexcept      { return inputDb; }
    const std::vector<float>& getOutputDb() const noexcept     { return outputDb; }
    float getHeldReductionDb() const noexcept                  { return heldReductionDb; }
    bool isAnalysed() const noexcept                           { return analysed; }
    bool hasNoise() const noexcept                             { return hasNoiseCurve; }

    /** True while the noise curve is the learned print (AUTO off, a print held): drawn as a solid
        line, "LEARNED PRINT" in the legend; otherwise it is AUTO's estimate, dashed. */
    bool showsLearnedPrint() const noexcept                    { return learnedPrint; }

    /** The legend's caption for the noise curve. */
    static const char* noiseCaption (bool learnedPrint) noexcept { return learnedPrint ? "LEARNED PRINT" : "AUTO ESTIMATE"; }

private:
    void analyse (const std::vector<float>& ring, std::vector<float>& dbOut);
    void fillColumns (double sampleRate);
    static void smoothColumns (std::vector<float>& columns, std::vector<float>& scratch);
    static bool columnsMatch (const std::vector<float>& now, const std::vector<float>& shown);

    juce::Path curvePath (const std::vector<float>& columns, bool closed) const;
    void paintStaticLayers (juce::Graphics& g, float W, float H);
    void paintCachedStaticLayers (juce::Graphics& g);
    bool updateStaticLayer();
    bool paintCachedHatchLayer (juce::Graphics& g, juce::Colour colour);
    void paintBackdrop (juce::Graphics& g) const;
    void paintVignette (juce::Graphics& g, float W, float H);
    void paintGrid (juce::Graphics& g, float W, float H) const;
    void paintCurves (juce::Graphics& g, float W, float H, bool light, bool withHatch);
    void paintHatch (juce::Graphics& g, float W, float H, juce::Colour colour);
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
    std::atomic<float>* autoValue = nullptr;
    juce::dsp::FFT fft { fftOrder };

    int noiseBins = 0;
    float noiseBinHz = 0.0f;
    std::vector<float> noiseValues;
    std::vector<float> incomingNoise;

    std::vector<float> inputHistory, outputHistory;
    std::vector<float> window, fftBuffer, pullInput, pullOutput;
    std::vector<float> inputDb, outputDb;
    std::vector<float> voiceColumns, inputColumns, noiseColumns, smoothScratch;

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

    // The backdrop, the fixed layers and the noise hatch for the curve in hatchNoise, drawn as a
    // direct paint draws them: onto the same pixel format, with the view's origin at the same
    // device offset (a path's points are rounded after that offset is added, so edge pixels
    // depend on it). The view's area is the part at hatchOffset.
    juce::Image hatchLayer;
    StaticLayerKey hatchKey;
    juce::Point<int> hatchOffset;
    juce::Colour hatchColour;
    std::vector<float> hatchNoise;
    int hatchLayerBuilds = 0;

    // Reused by every paint of the hatch: how high up each column a line can still touch the
    // noise area, the rows each line may show in, and the lines filled at once.
    std::vector<float> hatchReach;
    std::vector<std::pair<int, int>> hatchRows;
    juce::Path hatchPath;

    // The legend's and the readout's text, laid out for the width in textsWidth.
    TrackedText legendTexts[3], readoutUnit, readoutCaption, readoutValue;
    juce::String readoutValueText;

    // The readout's text for the level in readoutDb, and the value texts laid out so far: shown to
    // a tenth of a decibel, a few hundred at most come and go while the audio runs.
    const juce::String& heldReadout();
    float readoutDb = 1.0f;
    juce::String readoutString;
    std::map<juce::String, TrackedText> readoutLayouts;
    float unitWidth = 0.0f;
    float textsWidth = -1.0f;
    bool textsLearnedPrint = false;

    // What the last repaint showed.
    std::vector<float> shownVoice, shownInput, shownNoise;
    juce::String shownReadout;
    bool shownLearning = false, shownHasNoise = false, shownLearnedPrint = false;
    bool learnedPrint = false;
    float shownProgress = -1.0f;
    int tickRepaints = 0;
    std::uint32_t lastBlocks = 0;
    int ticksWithoutBlocks = quietTicksForStopped;   // no audio until a block is seen

    int writeIndex = 0;
    int ticksSinceNoise = noiseCurveTicks;
    float heldReductionDb = 0.0f;
    bool analysed = false;
    bool hasNoiseCurve = false;
    bool prepared = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelnSpectrum)
};
