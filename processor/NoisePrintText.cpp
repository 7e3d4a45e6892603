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

namespace
{
// The framework's block text alphabet; value 0 is the full stop.
constexpr const char* alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

bool refuse (juce::String* why, const juce::String& reason)
{
    if (why != nullptr)
        *why = reason;

    return false;
}
}

bool decodeNoisePrint (const juce::String& text, std::vector<float>& values, juce::String* why)
{
    constexpr int numBytes = noisePrintSize * (int) sizeof (juce::uint32);
    constexpr int numChars = (numBytes * 8 + 5) / 6;

    // The framework's decoder sizes its block from the count before the full stop (a foreign
    // count could make it allocate gigabytes, or throw for a negative one) and fills whatever
    // the characters do not reach with zeros, so a print cut short would pass for one. Only a
    // print's own count and exactly its number of characters are decoded.
    const auto count = text.upToFirstOccurrenceOf (".", false, false);
    const auto body = text.fromFirstOccurrenceOf (".", false, false);

    if (! text.containsChar ('.') || count.isEmpty() || ! count.containsOnly ("0123456789") || count.length() > 12)
        return refuse (why, "is not a noise print (its text does not start with a byte count and a full stop)");

    const auto countedBytes = count.getLargeIntValue();

    if (countedBytes != numBytes)
        return refuse (why, countedBytes % 4 == 0 ? "has " + juce::String (countedBytes / 4) + " values, not " + juce::String (noisePrintSize)
                                                  : "is " + juce::String (countedBytes) + " bytes long, not " + juce::String (numBytes)
                                                        + " (" + juce::String (noisePrintSize) + " values)");

    if (body.length() < numChars)
        return refuse (why, "is cut short (" + juce::String (body.length()) + " of its " + juce::String (numChars) + " characters)");

    if (body.length() > numChars)
        return refuse (why, "is longer than a print (" + juce::String (body.length()) + " characters, not " + juce::String (numChars) + ")");

    if (! body.containsOnly (alphabet))
        return refuse (why, "has a character that is not in the print's alphabet");

    juce::MemoryBlock block;

    if (! block.fromBase64Encoding (text) || block.getSize() != (size_t) numBytes)
        return refuse (why, "is not in the block text encoding");

    std::vector<float> decoded ((size_t) noisePrintSize);

    for (int i = 0; i < noisePrintSize; ++i)
    {
        const auto bits = juce::ByteOrder::littleEndianInt (static_cast<const char*> (block.getData()) + (size_t) i * sizeof (juce::uint32));
        float value = 0.0f;
        std::memcpy (&value, &bits, sizeof (value));

        // A print is a set of powers; anything else would poison the noise estimate.
        if (std::isnan (value))
            return refuse (why, "has a value that is not a number (value " + juce::String (i) + " of 0 to 127)");

        if (std::isinf (value))
            return refuse (why, "has an infinite value (value " + juce::String (i) + " of 0 to 127)");

        if (value < 0.0f)
            return refuse (why, "has a negative value (value " + juce::String (i) + " of 0 to 127 is " + juce::String (value) + ")");

        decoded[(size_t) i] = value;
    }

    values = std::move (decoded);
    return true;
}
