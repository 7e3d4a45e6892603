#pragma once

#include "engine/SuppressionEngine.h"

#include <algorithm>
#include <vector>

// Read access to the engine's internal state for tests and tools; never used by the program.
// The few writers at the end let tests of the display and of the print hand-over put the engine
// in a state without running it.
class EngineProbe
{
public:
    explicit EngineProbe (SuppressionEngine& e) : engine (e) {}

    int fftOrder() const noexcept { return engine.fftOrder; }
    int maxFrameSize() const noexcept { return engine.maxFrameSize; }
    int hopSize() const noexcept { return engine.hopSize; }
    int numBins() const noexcept { return engine.numBins; }
    int preparedChannels() const noexcept { return engine.preparedChannels; }
    int subWindowFrames() const noexcept { return engine.subWindowFrames; }
    float liveBias() const noexcept { return engine.liveBias; }
    float studioBias() const noexcept { return engine.studioBias; }
    float bias() const noexcept { return engine.bias; }
    const CacheAlignedFloats& window() const noexcept { return engine.window; }

    bool printValid() const noexcept { return engine.printValid; }
    int learnCount() const noexcept { return engine.learnCount; }
    const CacheAlignedFloats& noisePrint() const noexcept { return engine.noisePrint; }
    const noiseprint::Points& printPoints() const noexcept { return engine.printPoints; }

    const CacheAlignedFloats& power() const noexcept { return engine.power; }
    const NoiseTracker& tracker() const noexcept { return engine.tracker; }
    const CacheAlignedFloats& autoNoise() const noexcept { return engine.tracker.autoNoise; }
    const GainLaw& gain() const noexcept { return engine.gain; }
    const CacheAlignedFloats& mask() const noexcept { return engine.gain.mask; }
    float gateGain() const noexcept { return engine.gain.gateGain; }
    bool gateOpen() const noexcept { return engine.gain.gateOpen; }
    float frameLevelDb() const noexcept { return engine.gain.frameLevelDb; }
    float frameSnrDb() const noexcept { return engine.gain.frameSnrDb; }
    const HumCut& humCut() const noexcept { return engine.humCut; }
    unsigned int frameCounter() const noexcept { return engine.frameCounter; }

    int displaySamplesReady() const noexcept { return engine.displayFifo.getNumReady(); }
    const std::vector<float>& noiseSpectrum() const noexcept { return engine.noiseSpectrum; }
    bool noiseSpectrumReady() const noexcept { return engine.noiseSpectrumReady; }
    bool spectrumLocked() const noexcept { return engine.spectrumLock.load() != 0; }

    // The published print as it stands (empty or noiseprint::numPoints values).
    std::vector<float> publishedPrint() const
    {
        const juce::SpinLock::ScopedLockType l (engine.printLock);
        return engine.publishedPrint;
    }

    // Writers for tests.
    juce::SpinLock& printLock() const noexcept { return engine.printLock; }
    // Puts values in the published print as they are, of any size, as only a faulty caller
    // could (loadPrint takes exactly noiseprint::numPoints); the storage goes with them.
    void setPublishedPrint (std::vector<float> values) const
    {
        const juce::SpinLock::ScopedLockType l (engine.printLock);
        engine.publishedPrint = std::move (values);
    }
    void requestPrintLoad() const noexcept { engine.loadPrintRequested = true; }
    void setLearning (bool on) const noexcept { engine.learning = on; }
    void setPrintAvailable (bool on) const noexcept { engine.printAvailable = on; }
    void setSpectrumLocked (bool locked) const noexcept { engine.spectrumLock = locked ? 1 : 0; }
    // Hands the display a noise spectrum of values.size() bins, as the audio thread would.
    void offerNoiseSpectrum (const std::vector<float>& values, float binHz) const noexcept
    {
        const auto bins = std::min (values.size(), engine.noiseSpectrum.size());
        std::copy_n (values.begin(), bins, engine.noiseSpectrum.begin());
        engine.noiseSpectrumBins = (int) bins;
        engine.noiseSpectrumBinHz = binHz;
        engine.noiseSpectrumReady = true;
    }
    // Writes sample pairs into the display FIFO as the audio thread would; returns how many fit.
    int pushDisplaySamples (const float* input, const float* output, int count) const noexcept
    {
        int start1, size1, start2, size2;
        engine.displayFifo.prepareToWrite (count, start1, size1, start2, size2);
        std::copy_n (input, size1, engine.displayInput.begin() + start1);
        std::copy_n (output, size1, engine.displayOutput.begin() + start1);
        std::copy_n (input + size1, size2, engine.displayInput.begin() + start2);
        std::copy_n (output + size1, size2, engine.displayOutput.begin() + start2);
        engine.displayFifo.finishedWrite (size1 + size2);
        return size1 + size2;
    }

private:
    // Held by reference, so the engine must outlive the probe.
    SuppressionEngine& engine;
};
