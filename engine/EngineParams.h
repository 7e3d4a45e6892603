#pragma once

// The engine's two latency modes; the values are the `quality` parameter's choice index.
enum class QualityMode
{
    Live = 0,
    Studio = 1
};

// The threshold at or below which the level gate is off (the parameter then reads "OFF").
inline constexpr float gateOffThresholdDb = -79.5f;

// Per-block parameter snapshot, written by the processor before each call of process and read
// only by the audio thread. Units: dB for the first two fields, 0..1 for the next three.
struct EngineParams
{
    float reductionDb = 18.0f;
    float thresholdDb = -52.0f;
    float sensitivity = 0.6f;
    float smoothing = 0.35f;
    float breathLevel = 0.8f;
    bool keepBreaths = true;
    bool listen = false;
    bool humCut = true;
    bool autoMode = true;
};
