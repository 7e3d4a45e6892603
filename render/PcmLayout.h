#pragma once

#include <juce_core/juce_core.h>

namespace veln::render
{
/** Where the samples of a WAV or AIFF file lie and how they are stored, as found by a chunk walk
    (WavLayout.h, AiffLayout.h). The reader (PcmReader.h) reads these bytes and no others. */
struct PcmLayout
{
    juce::String formatName; // "WAV file" or "AIFF file", as JUCE's formats name themselves
    int channels = 0;        // as the header has it (0 to 65535)
    double sampleRate = 0.0;
    int bits = 0;         // bits per sample as stored: 8, 16, 24 or 32
    bool isFloat = false; // 32-bit IEEE float
    bool littleEndian = true;
    bool unsignedBytes = false; // 8-bit WAV: offset binary

    juce::int64 dataStart = 0;      // byte offset of the first sample
    juce::int64 declaredFrames = 0; // what the data or SSND chunk declares
    juce::int64 heldFrames = 0;     // whole frames of it that the file holds

    /** A remark about a header that was read in a way worth telling (e.g. AIFF's COMM frame count
        that disagrees with its SSND chunk); empty when there is none. */
    juce::String note;

    int frameBytes() const { return channels * (bits / 8); }
};

/** The outcome of a chunk walk. */
enum class WalkResult
{
    notThisFormat, // the file does not start like one: another reader may try it
    damaged,       // it does, but its layout is broken; the fault says how
    unsupported,   // a sound layout of samples this renderer does not read; the fault says which
    ok
};

/** True for a four-byte chunk identifier of printable ASCII, as every RIFF and IFF identifier is. */
inline bool isChunkId (const char* id)
{
    for (int i = 0; i < 4; ++i)
        if (id[i] < 0x20 || id[i] > 0x7e)
            return false;

    return true;
}

/** A chunk identifier for messages, e.g. 'LIST'. */
inline juce::String chunkName (const char* id)
{
    return "'" + juce::String (id, 4) + "'";
}
}
