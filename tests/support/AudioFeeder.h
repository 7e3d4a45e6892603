#pragma once

// Feeds a processor from its own thread, block by block through processBlock, with a generated
// voice-like signal (a gliding harmonic series with moving formants and syllable rhythm) over
// steady, slightly pink noise. Paced against the clock at a chosen multiple of real time, so the
// editor's timer sees the audio arrive as it would from a device.
#include "processor/VelnProcessor.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

class AudioFeeder
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 480; // 10 ms

    explicit AudioFeeder (VelnProcessor& processorToFeed, double speedFactor = 1.0)
        : processor (processorToFeed), speed (speedFactor)
    {
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    ~AudioFeeder() { stop(); }

    void start()
    {
        if (thread.joinable())
            return;

        running.store (true);
        thread = std::thread ([this] { run(); });
    }

    void stop()
    {
        running.store (false);

        if (thread.joinable())
            thread.join();
    }

    /** Seconds of audio fed so far. */
    double secondsFed() const { return (double) samplesFed.load() / sampleRate; }

    std::atomic<bool> voiceOn { true };
    std::atomic<float> noiseLevel { 0.006f }; // about -50 dBFS rms
    std::atomic<float> voiceLevel { 0.25f };

    /** One sample of the voice-like signal at time t (seconds); public for benchmarks. */
    float voiceSample (double t)
    {
        const auto f0 = 135.0 + 18.0 * std::sin (juce::MathConstants<double>::twoPi * 0.4 * t)
                        + 3.0 * std::sin (juce::MathConstants<double>::twoPi * 5.5 * t);
        const auto f1 = 650.0 + 250.0 * std::sin (juce::MathConstants<double>::twoPi * 0.7 * t);
        const auto f2 = 1500.0 + 500.0 * std::sin (juce::MathConstants<double>::twoPi * 0.45 * t + 1.0);
        const auto f3 = 2700.0;

        // Syllables: about four a second, with short gaps between them.
        const auto syllable = std::sin (juce::MathConstants<double>::twoPi * 2.1 * t);
        const auto envelope = std::pow (std::abs (syllable), 0.5);

        double sum = 0.0;

        for (int k = 1; k <= numHarmonics; ++k)
        {
            const auto fk = f0 * k;

            if (fk > 9000.0)
                break;

            phases[k - 1] += juce::MathConstants<double>::twoPi * fk / sampleRate;

            if (phases[k - 1] > juce::MathConstants<double>::twoPi)
                phases[k - 1] -= juce::MathConstants<double>::twoPi;

            auto formant = [fk] (double centre, double width, double gain) {
                const auto d = (fk - centre) / width;
                return gain * std::exp (-0.5 * d * d);
            };

            const auto amplitude = (0.08 + formant (f1, 140.0, 1.0) + formant (f2, 220.0, 0.55)
                                    + formant (f3, 300.0, 0.25))
                                   / std::sqrt ((double) k);
            sum += amplitude * std::sin (phases[k - 1]);
        }

        return (float) (0.35 * envelope * sum);
    }

    float noiseSample()
    {
        // White noise through a gentle one-pole low-pass mix: a room-tone tilt.
        const auto white = random.nextFloat() * 2.0f - 1.0f;
        pinkState = 0.97f * pinkState + 0.03f * white;
        return 0.6f * white + 4.0f * pinkState;
    }

    /** Fills a block: voice (when on) plus noise, the same on both channels. */
    void fillBlock (juce::AudioBuffer<float>& buffer)
    {
        const auto voice = voiceOn.load() ? voiceLevel.load() : 0.0f;
        const auto noise = noiseLevel.load();
        auto* left = buffer.getWritePointer (0);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto t = (double) (generated + i) / sampleRate;
            left[i] = voice * voiceSample (t) + noise * noiseSample();
        }

        generated += buffer.getNumSamples();

        for (int ch = 1; ch < buffer.getNumChannels(); ++ch)
            buffer.copyFrom (ch, 0, left, buffer.getNumSamples());
    }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const auto blockDuration = std::chrono::duration<double> ((double) blockSize / sampleRate / speed);
        auto next = std::chrono::steady_clock::now();

        while (running.load())
        {
            fillBlock (buffer);
            processor.processBlock (buffer, midi);
            samplesFed.fetch_add (blockSize);

            next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (blockDuration);
            std::this_thread::sleep_until (next);
        }
    }

    static constexpr int numHarmonics = 60;

    VelnProcessor& processor;
    double speed = 1.0;
    std::thread thread;
    std::atomic<bool> running { false };
    std::atomic<long long> samplesFed { 0 };

    long long generated = 0;
    double phases[numHarmonics] {};
    juce::Random random { 20261220 };
    float pinkState = 0.0f;
};
