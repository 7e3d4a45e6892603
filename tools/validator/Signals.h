#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace validator
{
/** Counts the output values a host must never receive: NaN, infinities and denormals. */
struct SampleScan
{
    juce::int64 samplesSeen = 0, nonFinite = 0, denormal = 0;
    juce::String firstProblem;

    void scan (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, const juce::String& where);
    bool clean() const noexcept { return nonFinite == 0 && denormal == 0; }
    juce::String summary() const;
};

/** A deterministic test programme: a voice-like tone over hiss, full-scale bursts and silences
    (whose decaying tails are where denormals appear), different on each channel. */
class TestSignal
{
public:
    TestSignal (double sampleRate, juce::int64 seed);

    /** Writes the next numSamples samples into channels 0..numChannels-1 from startSample. */
    void fill (juce::AudioBuffer<float>& buffer, int numChannels, int startSample, int numSamples);

private:
    double sampleRate;
    juce::Random random;
    juce::int64 position = 0;
};
}
