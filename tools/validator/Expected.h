#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace validator
{
/** What a host must see of VOQ-VELN: its parameters in host order, its programs and its latency. */
struct ExpectedParameter
{
    const char* id;
    const char* name;
    float start, end;   // real range; switches and the choice are 0..1
    float defaultValue; // real value
    bool isFloat;       // float parameters snap to a 0.1 grid from start
};

inline constexpr std::array<ExpectedParameter, 10> expectedParameters { {
    { "reduction", "Reduction", 0.0f, 40.0f, 18.0f, true },
    { "threshold", "Threshold", -80.0f, -20.0f, -52.0f, true },
    { "sensitivity", "Sensitivity", 0.0f, 100.0f, 60.0f, true },
    { "smooth", "Smooth", 0.0f, 100.0f, 35.0f, true },
    { "breath", "Breath", 0.0f, 100.0f, 80.0f, true },
    { "keepBreaths", "Keep Breaths", 0.0f, 1.0f, 1.0f, false },
    { "listen", "Listen Noise", 0.0f, 1.0f, 0.0f, false },
    { "humCut", "Low Hum Cut", 0.0f, 1.0f, 1.0f, false },
    { "auto", "Auto", 0.0f, 1.0f, 1.0f, false },
    { "quality", "Latency", 0.0f, 1.0f, 0.0f, false },
} };

enum ParameterIndex
{
    reduction,
    threshold,
    sensitivity,
    smooth,
    breath,
    keepBreaths,
    listen,
    humCut,
    autoMode,
    quality
};

inline constexpr std::array<const char*, 9> expectedPrograms { { "Default", "Home Studio Clean", "Noisy Room", "Fan / AC Hiss", "Podcast Voice",
                                                                 "Rap Tight", "Gentle Touch", "Live Stage", "Studio Polish" } };

inline constexpr const char* expectedName = "VOQ-VELN";

/** One analysis frame of latency: 512 samples up to 50 kHz in LIVE, twice that in STUDIO,
    and twice again per doubling band of sample rate. */
inline int expectedLatency (double sampleRate, bool studio)
{
    const int live = sampleRate <= 50000.0 ? 512 : (sampleRate <= 100000.0 ? 1024 : 2048);
    return studio ? live * 2 : live;
}

/** The normalised value of a real value of parameter p. */
inline float normalised (const ExpectedParameter& p, float real)
{
    return (real - p.start) / (p.end - p.start);
}
}
