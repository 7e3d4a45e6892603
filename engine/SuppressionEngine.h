#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "engine/EngineParams.h"
#include "engine/GainLaw.h"
#include "engine/HumCut.h"
#include "engine/NoisePrint.h"
#include "engine/NoiseTracker.h"
#include "engine/RealFft.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// The real-time noise suppressor: STFT frames overlapping by 75 %, square-root Hann analysis and
// synthesis, one gain per bin from the channel-averaged power applied to every channel, and an
// output delayed by exactly one frame.
//
// Threads: prepare runs on the message thread and never overlaps process; process runs on the
// audio thread. Everything else crosses through the member functions below (learn requests, the
// print hand-over, the display feeds) and the meters' atomics; the locks, flags and buffers
// behind them are private.
class SuppressionEngine
{
public:
    SuppressionEngine();
    ~SuppressionEngine();

    // Written by the processor before each call of process.
    EngineParams params;

    void prepare (double sampleRate, int numChannels, QualityMode mode);
    void setQualityMode (QualityMode mode, bool force);
    void reset();
    void process (juce::AudioBuffer<float>& buffer, int numChannels);

    // Input samples beyond this magnitude (or not finite) are processed as silence.
    static constexpr float maxInputMagnitude = 1000.0f;

    // Input samples replaced by silence since construction (non-finite or beyond maxInputMagnitude).
    std::atomic<long long> repairedSamples { 0 };

    // Latency in samples (safe to read from any thread).
    int frameSize() const noexcept { return currentFrameSize.load(); }
    // The latency the mode will have at the prepared rate (message thread, or the audio thread).
    int frameSizeFor (QualityMode mode) const noexcept { return mode == QualityMode::Studio ? maxFrameSize : maxFrameSize / 2; }
    QualityMode qualityMode() const noexcept { return currentMode.load(); }
    double sampleRate() const noexcept { return currentSampleRate.load(); }

    //==============================================================================
    // Message-thread readers of the display feeds (one reader at a time).

    // Drains up to maxSamples display samples (channel 0 input after the hum cut, and output)
    // into the two arrays; returns how many were copied.
    int readDisplaySamples (float* input, float* output, int maxSamples);

    // Takes the noise spectrum if a new one is ready (one try of spectrumLock). dest grows only
    // when it is too small for the bins.
    bool takeNoiseSpectrum (std::vector<float>& dest, int& bins, float& binWidthHz);

    //==============================================================================
    // Learning. A request is taken by the audio thread at its next block.
    void requestLearn() noexcept { learnRequested = true; }
    bool learnRequestPending() const noexcept { return learnRequested.load(); }
    // Withdraws a request the audio thread has not taken yet; true when there was one.
    bool withdrawLearnRequest() noexcept { return learnRequested.exchange (false); }
    bool isLearning() const noexcept { return learning.load(); }
    // Set when a learn ended without a print because its input was silent (digital silence, a
    // muted input, or below learnFloorDbfs); the previous print, if any, stays. Cleared when a
    // learn starts. Written before learning clears, so a reader that sees learning end sees it.
    bool learnWasRefused() const noexcept { return learnRefused.load(); }
    // Whether the engine holds a print (learned, or loaded and taken).
    bool hasPrint() const noexcept { return printAvailable.load(); }
    std::atomic<float> learnProgress { 0.0f };
    static constexpr float learnFloorDbfs = -120.0f;

    //==============================================================================
    // The published print: the one a saved state holds. The audio thread publishes every print
    // it learns; the others hand one over, copy it or clear it here (any thread but the audio
    // thread, one at a time).

    // Publishes points and asks the audio thread to take them at its next block (a request to
    // clear is withdrawn). A print that is all floor is refused there and the old one stays.
    void loadPrint (const noiseprint::Points& points);
    // Copies the published print; false, and points untouched, when there is none.
    bool copyPrint (noiseprint::Points& points) const;
    // Unpublishes the print at once and asks the audio thread to drop its own (a request to load
    // is withdrawn).
    void clearPrint();
    bool loadPrintPending() const noexcept { return loadPrintRequested.load(); }
    bool clearPrintPending() const noexcept { return clearPrintRequested.load(); }

    //==============================================================================
    // Meters, written by the audio thread at every block.
    std::atomic<float> inputPeak { 0.0f }, outputPeak { 0.0f };
    std::atomic<float> noiseRemovedDb { 0.0f }, noiseGainDb { 0.0f };
    std::atomic<std::uint32_t> blocksProcessed { 0 }; // counts every processed block; tells a running device from a stopped one

    static constexpr int displayCapacity = 32768;
    static constexpr int displayChunk = 256;
    static constexpr int maxSpectrumBins = 2049;

private:
    friend class EngineProbe;

    // The cross-thread state behind the member functions above.
    std::atomic<bool> learnRequested { false };
    std::atomic<bool> clearPrintRequested { false };
    std::atomic<bool> loadPrintRequested { false };
    std::atomic<bool> learning { false };
    std::atomic<bool> printAvailable { false };
    std::atomic<bool> learnRefused { false };
    mutable juce::SpinLock printLock;
    std::vector<float> publishedPrint; // guarded by printLock: empty or exactly noiseprint::numPoints values
    std::vector<float> spareStorage;   // swapped in when publishedPrint has lost its capacity

    juce::AbstractFifo displayFifo { displayCapacity };
    std::vector<float> displayInput, displayOutput;

    std::atomic<int> spectrumLock { 0 }; // try-lock only: 0 -> 1 by compare-and-swap, 0 to release
    std::vector<float> noiseSpectrum;    // guarded by spectrumLock, maxSpectrumBins values
    int noiseSpectrumBins = 0;
    float noiseSpectrumBinHz = 0.0f;
    bool noiseSpectrumReady = false;

    void finishHop (int numChannels, bool filter) noexcept;
    void handleRequests();
    void processFrame (int numChannels);
    void learnStep();
    void finishLearning();
    void publishPrint();
    bool loadPublishedPrint (const noiseprint::Points& points);
    void rebuildPrintForGrid();
    void seedFromPrint();
    void pushDisplayChunk() noexcept;
    void updateMeters (const MeterSums& sums) noexcept;
    void updateNoiseSpectrum (const float* noise) noexcept;

    bool tryLockSpectrum() noexcept;
    void unlockSpectrum() noexcept;

    // Configuration
    std::atomic<double> currentSampleRate { 48000.0 };
    std::atomic<int> currentFrameSize { 512 };
    std::atomic<QualityMode> currentMode { QualityMode::Live };
    double fs = 48000.0;
    int preparedChannels = 2;
    int fftOrder = 9;
    int maxFrameSize = 1024;
    int n = 512, hopSize = 128, numBins = 257;
    int subWindowFrames = 2;
    float hopSeconds = 0.0f, binHz = 0.0f;
    std::unique_ptr<RealFft> liveFft, studioFft;
    const RealFft* fft = nullptr;
    float liveBias = 1.0f, studioBias = 1.0f, bias = 1.0f;

    // Signal buffers, always for two channels and sized for the longest frame.
    static constexpr int maxChannels = 2;
    CacheAlignedFloats inputRing[maxChannels], outputRing[maxChannels];
    AlignedFloats frame[maxChannels];    // windowed frame, then the resynthesised one (n floats)
    AlignedFloats spectrum[maxChannels]; // bins 0..n/2 as interleaved re, im (n + 2 floats)
    CacheAlignedFloats window;
    CacheAlignedFloats synthesisWindow; // window * 0.5 / n: overlap gain and the FFT's scale
    int ringPos = 0, hopCounter = 0;
    int silentFrames = 0; // consecutive digitally silent frames, up to the tracker's window
    float hopEnergy = 0.0f;

    // Per-bin state
    CacheAlignedFloats power;
    NoiseTracker tracker;
    GainLaw gain;
    HumCut humCut;

    // Learning and the print
    CacheAlignedFloats noisePrint, learnSum;
    int learnCount = 0;
    int learnSoundFrames = 0;                          // learned frames at or above learnFloorPower
    static constexpr float learnFloorPower = 1.0e-12f; // mean square of learnFloorDbfs
    bool printValid = false;
    noiseprint::Points printPoints {}; // audio-thread copy of the grid-independent print

    // Feeds, audio-thread side
    float stageInput[displayChunk] {}, stageOutput[displayChunk] {};
    int stageCount = 0;
    bool stageWanted = true;       // whether the chunk being staged will be pushed
    unsigned int frameCounter = 0; // only its parity matters; wraps harmlessly
};
