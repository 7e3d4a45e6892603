#pragma once

#include <juce_dsp/juce_dsp.h>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

class SuppressionEngine;

/** What the spectrum view shows, without the view: pulls the engine's display samples and noise
    spectrum once per tick, analyses input and output (a 4096-point FFT with a fast rise and slow
    fall per bin), reduces the bins to columns two units wide on the 20 Hz..20 kHz log axis, holds
    the "NOISE REMOVED" level and tells whether anything drawn has changed. Needs no display.
*/
class SpectrumAnalyser final
{
public:
    static constexpr int fftOrder = 12;
    static constexpr int fftSize = 1 << fftOrder;   // 4096
    static constexpr int numBins = fftSize / 2 + 1; // 2049
    static constexpr int maxPull = 32768;
    static constexpr float minDb = -92.0f;
    static constexpr float maxDb = -8.0f;

    /** Ticks without a processed block after which the audio counts as stopped (about half a second). */
    static constexpr int quietTicksForStopped = 15;

    /** A last block with no sample above this (-120 dBFS) is a silent input. */
    static constexpr float silenceLevel = 1.0e-6f;

    /** Ticks between two noise curves taken from the engine. */
    static constexpr int noiseCurveTicks = 3;

    /** autoValue: the AUTO parameter's raw value (above 0.5 is on), or null. */
    SpectrumAnalyser (SuppressionEngine& engine, std::atomic<float>* autoValue);

    /** Once per tick: pulls new samples, takes a new noise spectrum and re-analyses into columns
        for a view this many units wide. Returns true when anything that is drawn differs from
        what the last call that returned true saw (by more than 0.01 dB for a curve).
    */
    bool update (int viewWidth);

    /** Called by update with each run of display input samples it pulls (after the hum cut). */
    std::function<void (const float*, int)> onInputSamples;

    /** True while the engine has processed a block within the last half second. */
    bool isReceivingAudio() const noexcept { return ticksWithoutBlocks < quietTicksForStopped; }

    /** True when the engine's last block had no sample above silenceLevel. */
    bool inputIsSilent() const noexcept;

    /** The readout's value text for a held level, e.g. U+2212 "12.3" for -12.34. */
    static juce::String readoutText (float heldDb);

    /** The readout's text for the level held now. */
    const juce::String& heldReadout();

    const std::vector<float>& getVoiceColumns() const noexcept { return voiceColumns; }
    const std::vector<float>& getInputColumns() const noexcept { return inputColumns; }
    const std::vector<float>& getNoiseColumns() const noexcept { return noiseColumns; }
    const std::vector<float>& getInputDb() const noexcept { return inputDb; }
    const std::vector<float>& getOutputDb() const noexcept { return outputDb; }
    float getHeldReductionDb() const noexcept { return heldReductionDb; }
    bool isAnalysed() const noexcept { return analysed; }
    bool hasNoise() const noexcept { return hasNoiseCurve; }

    /** True while the noise curve is the learned print (AUTO off, a print held). */
    bool showsLearnedPrint() const noexcept { return learnedPrint; }

    /** Whether the engine is learning, and its progress (0..1) when it is, as of the last update. */
    bool isLearning() const noexcept { return learning; }
    float getLearnProgress() const noexcept { return learnProgress; }

    /** Columns matching within what can be seen (0.01 dB, well below a tenth of a pixel). */
    static bool columnsMatch (const std::vector<float>& now, const std::vector<float>& shown);

    /** The three-tap smoothing every column set gets. */
    static void smoothColumns (std::vector<float>& columns, std::vector<float>& scratch);

private:
    void analyse (const std::vector<float>& ring, std::vector<float>& dbOut);
    void fillColumns (double sampleRate, int viewWidth);

    SuppressionEngine& engine;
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

    // The readout's text for the level in readoutDb.
    float readoutDb = 1.0f;
    juce::String readoutString;

    // What the last update that reported a change saw.
    std::vector<float> shownVoice, shownInput, shownNoise;
    juce::String shownReadout;
    bool shownLearning = false, shownHasNoise = false, shownLearnedPrint = false;
    float shownProgress = -1.0f;

    bool learnedPrint = false;
    bool learning = false;
    float learnProgress = -1.0f;
    std::uint32_t lastBlocks = 0;
    int ticksWithoutBlocks = quietTicksForStopped; // no audio until a block is seen

    int writeIndex = 0;
    int ticksSinceNoise = noiseCurveTicks;
    float heldReductionDb = 0.0f;
    bool analysed = false;
    bool hasNoiseCurve = false;
    bool prepared = false;

    JUCE_DECLARE_NON_COPYABLE (SpectrumAnalyser)
};
