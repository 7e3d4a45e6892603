#pragma once

// The port layout of the microphone plug-ins, shared by the plug-in and the generator of its
// description, so the two cannot disagree. Ports 0 to 9 are the parameters in host index order
// (symbol = parameter ID), then the latency output, then the audio inputs and outputs.
#include "base/ParameterTable.h"

#include <cstdint>

#ifndef VELN_MIC_URI
 #error "VELN_MIC_URI must name the plug-in's address"
#endif

namespace micports
{
inline constexpr uint32_t firstParameter = 0;
inline constexpr uint32_t latency = ParamIds::count;
inline constexpr uint32_t firstAudio = latency + 1;

struct Variant
{
    const char* uri;
    const char* name;
    const char* binaryName;
    int channels;
    const char* const* inputSymbols;
    const char* const* outputSymbols;
    const char* const* channelNames;
};

inline constexpr const char* monoIn[] = { "in" };
inline constexpr const char* monoOut[] = { "out" };
inline constexpr const char* monoNames[] = { "" };
inline constexpr const char* stereoIn[] = { "in_l", "in_r" };
inline constexpr const char* stereoOut[] = { "out_l", "out_r" };
inline constexpr const char* stereoNames[] = { " left", " right" };

inline constexpr Variant variants[] = {
    { VELN_MIC_URI, "VOQ-VELN Mic", "VOQ-VELN-Mic.so", 1, monoIn, monoOut, monoNames },
    { VELN_MIC_URI "-stereo", "VOQ-VELN Mic Stereo", "VOQ-VELN-Mic.so", 2, stereoIn, stereoOut, stereoNames },
};

inline constexpr int numVariants = 2;

constexpr uint32_t numPorts (const Variant& v) { return firstAudio + 2u * (uint32_t) v.channels; }
constexpr uint32_t input (int channel) { return firstAudio + (uint32_t) channel; }
constexpr uint32_t output (const Variant& v, int channel) { return firstAudio + (uint32_t) (v.channels + channel); }

// State keys, shared by both variants so a state moves between them.
inline constexpr const char* printKey = VELN_MIC_URI "#noisePrint";
inline constexpr const char* nameKey = VELN_MIC_URI "#presetName";
}
