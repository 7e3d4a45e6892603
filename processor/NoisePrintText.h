#pragma once

#include <juce_core/juce_core.h>

#include "engine/NoisePrint.h"

#include <vector>

/** The saved-state text of a noise print: its values as little-endian 32-bit floats, in JUCE's
    MemoryBlock text encoding. */
juce::String encodeNoisePrint (const float* values, int numValues);

/** Decodes a noise print text. Succeeds only for the text of exactly 128 values (the byte count
    512, then exactly the 683 characters that encode them) that are all finite and not negative
    (they are powers); anything else leaves values untouched, returns false and, when why is
    given, says what is wrong, phrased to follow "the noise print" ("has 64 values, not 128"). */
bool decodeNoisePrint (const juce::String& text, std::vector<float>& values, juce::String* why = nullptr);

/** The number of values a saved print holds: the engine's print points. */
inline constexpr int noisePrintSize = noiseprint::numPoints;
