#pragma once

#include <cstddef>
#include <vector>

/** Tells whether the stretch a noise print is learned from holds speech. Steady noise keeps
    each band of its spectrum near one level from frame to frame; a voice comes and goes with
    its syllables, so the level of the whole frame spreads and many bands rise well above the
    level they keep between words. Measured on four espeak-ng voices over white, pink, brown and
    fan noise and a 120 Hz hum (tests/engine/VoiceCheckTest.cpp): the noises alone spread by at
    most 3.6 dB with at most 1.2 % of the cells risen; a voice as loud as the noise spreads by
    8 dB or more, or (over the hum) raises 47 % of the cells. A voice 6 dB or more below the noise
    may pass unheard; it moves the print by about a decibel.
    Message thread (or any thread but the audio thread): it allocates. */
namespace voicecheck
{
struct Result
{
    float levelSpreadDb = 0.0f; // the frames' level, 90th minus 10th percentile, 100 Hz..8 kHz
    float riseShare = 0.0f;     // share of (frame, band) cells 10 dB above the band's 20th percentile
    bool voiceHeard = false;
};

/** The frames' level spread and the share of risen band cells above which a voice is heard. */
inline constexpr float voiceLevelSpreadDb = 7.0f;
inline constexpr float voiceRiseShare = 0.08f;

/** Analyses mono samples (a learned stretch, about two seconds) at the given rate. Fewer than
    eight frames of about 40 ms tell nothing: no voice is heard then. */
Result analyse (const float* samples, int numSamples, double sampleRate);

/** Keeps the samples of one learn for analyse: up to capacity samples, reserved up front. */
class Recorder
{
public:
    explicit Recorder (int capacity = 0) { reset (capacity); }

    void reset (int capacity);
    void clear() noexcept { samples.clear(); }
    void append (const float* data, int count);
    const std::vector<float>& get() const noexcept { return samples; }

private:
    std::vector<float> samples;
    std::size_t limit = 0;
};
} // namespace voicecheck
