#include "processor/NoisePrintText.h"

#include <cmath>
#include <cstring>

juce::String encodeNoisePrint (const float* values, int numValues)
{
    juce::MemoryBlock block ((size_t) juce::jmax (0, numValues) * sizeof (juce::uint32));

    for (int i = 0; i < numValues; ++i)
    {
        juce::uint32 bits = 0;
        std::memcpy (&bits, values + i, sizeof (bits));
        bits = juce::ByteOrder::swapIfBigEndian (bits);
        std::memcpy (static_cast<char*> (block.getData()) + (size_t) i * sizeof (bits), &bits, sizeof (bits));
    }

    return block.toBase64Encoding();
}

bool decodeNoisePrint (const juce::String& text, std::vector<float>& values)
{
    constexpr int numBytes = noisePrintSize * (int) sizeof (juce::uint32);

    // The decoder sizes its block from the count before the full stop, so a foreign count could
    // make it allocate gigabytes (or throw for a negative one): only a print's own size is decoded.
    if (! text.containsChar ('.') || text.upToFirstOccurrenceOf (".", false, false).getIntValue() != numBytes)
        return false;

    juce::MemoryBlock block;

    if (! block.fromBase64Encoding (text) || block.getSize() != (size_t) numBytes)
        return false;

    std::vector<float> decoded ((size_t) noisePrintSize);

    for (int i = 0; i < noisePrintSize; ++i)
    {
        const auto bits = juce::ByteOrder::littleEndianInt (static_cast<const char*> (block.getData()) + (size_t) i * sizeof (juce::uint32));
        float value = 0.0f;
        std::memcpy (&value, &bits, sizeof (value));

        // A print is a set of powers; anything else would poison the noise estimate.
        if (! std::isfinite (value) || value < 0.0f)
            return false;

        decoded[(size_t) i] = value;
    }

    values = std::move (decoded);
    return true;
}
