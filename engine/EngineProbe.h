/*
 * Wraps one SuppressionEngine and hands out its fields through const accessors, without taking a
 * lock. Scalars come back by value, while arrays and sub-objects come back as const references
 * that go on showing whatever the engine writes next. Read related values between process calls,
 * since nothing here ties them to the same frame.
 */
#pragma once

#include "engine/SuppressionEngine.h"

// Read access to the engine's internal state for tests and tools; never used by the editor.
class EngineProbe
{
public:
    explicit EngineProbe (SuppressionEngine& e) : engine (e) {}

    int fftOrder() const noexcept               { return engine.fftOrder; }
    int maxFrameSize() const noexcept           { return engine.maxFrameSize; }
    int hopSize() const noexcept                { return engine.hopSize; }
    int numBins() const noexcept                { return engine.numBins; }
    int preparedChannels() const noexcept       { return engine.preparedChannels; }
    int subWindowFrames() const noexcept        { return engine.subWindowFrames; }
    float liveBias() const noexcept             { return engine.liveBias; }
    float studioBias() const noexcept           { return engine.studioBias; }
    float bias() const noexcept                 { return engine.bias; }
    const CacheAlignedFloats& window() const noexcept { return engine.window; }

    bool printValid() const noexcept            { return engine.printValid; }
    // Keeps its final count after a learn completes or is refused, and returns to zero when the
    // next request is handled.
    int learnCount() const noexcept             { return engine.learnCount; }
    // Clearing a print drops the valid flag but leaves these bins as they were, so check
    // printValid first.
    const CacheAlignedFloats& noisePrint() const noexcept { return engine.noisePrint; }
    const noiseprint::Points& printPoints() const noexcept { return engine.printPoints; }

    const CacheAlignedFloats& power() const noexcept      { return engine.power; }
    const NoiseTracker& tracker() const noexcept          { return engine.tracker; }
    const CacheAlignedFloats& autoNoise() const noexcept  { return engine.tracker.autoNoise; }
    const GainLaw& gain() const noexcept                  { return engine.gain; }
    const CacheAlignedFloats& mask() const noexcept       { return engine.gain.mask; }
    float gateGain() const noexcept                       { return engine.gain.gateGain; }
    // Holds its last state while the threshold is at or below -79.5 dB, where updateGate skips the
    // open and close logic.
    bool gateOpen() const noexcept                        { return engine.gain.gateOpen; }
    float frameLevelDb() const noexcept                   { return engine.gain.frameLevelDb; }
    float frameSnrDb() const noexcept                     { return engine.gain.frameSnrDb; }
    const HumCut& humCut() const noexcept                 { return engine.humCut; }
    unsigned int frameCounter() const noexcept            { return engine.frameCounter; }

private:
    // Held by reference, so the engine must outlive the probe.
    SuppressionEngine& engine;
};
