#pragma once

#include <juce_core/juce_core.h>

#include "engine/NoisePrint.h"

#include <vector>

/** The saved-state text of a noise print: its values as little-endian 32-bit floats, in JUCE's
    MemoryBlock text encoding. */
juce::String encodeNoisePrint (const float* values, int numValues);

/** Decodes a noise print text. Succeeds only for exactly 128 values that are all finite and not
    negative (they are powers); anything else leaves values untouched and returns false. */
bool decodeNoisePrint (const juce::String& text, std::vector<float>& values);

/** The number of values a saved print holds: the engine's print points. */
inline constexpr int noisePrintSize = noiseprint::numPoints;
