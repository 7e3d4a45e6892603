#pragma once

#include "render/PcmLayout.h"

#include <cstdint>

namespace veln::render
{
/** The steps of a RIFF or IFF chunk walk over a file, shared by the WAV and AIFF walkers: one
    chunk header at a time, sizes checked against the end of the file, pad bytes honoured. */
class ChunkWalk
{
public:
    ChunkWalk (juce::InputStream& in, bool bigEndian)
        : stream (in), fileSize (in.getTotalLength()), bigEndianSizes (bigEndian)
    {
    }

    struct Chunk
    {
        char id[4] {};
        juce::uint32 size = 0;
        juce::int64 start = 0; // of its header
        juce::int64 body = 0;  // of its contents
        juce::int64 next = 0;  // where the next chunk begins: after the contents and a pad byte if the size is odd

        juce::int64 end() const { return body + (juce::int64) size; }
        bool is (const char* name) const { return std::memcmp (id, name, 4) == 0; }
        juce::String name() const { return chunkName (id); }
    };

    juce::int64 size() const { return fileSize; }

    /** Reads exactly count bytes at position; false when the file ends first. */
    bool readAt (juce::int64 position, void* dest, int count)
    {
        return position >= 0 && position + count <= fileSize && stream.setPosition (position)
               && stream.read (dest, count) == count;
    }

    /** The chunk header at position, or false when fewer than 8 bytes are left. */
    bool chunkAt (juce::int64 position, Chunk& chunk)
    {
        unsigned char header[8];

        if (! readAt (position, header, 8))
            return false;

        std::memcpy (chunk.id, header, 4);
        chunk.size = bigEndianSizes ? juce::ByteOrder::bigEndianInt (header + 4) : juce::ByteOrder::littleEndianInt (header + 4);
        chunk.start = position;
        chunk.body = position + 8;
        chunk.next = chunk.body + (juce::int64) chunk.size + (chunk.size & 1);
        return true;
    }

    /** True when a chunk header with a well-formed identifier starts at position. */
    bool chunkIdAt (juce::int64 position)
    {
        Chunk chunk;
        return chunkAt (position, chunk) && isChunkId (chunk.id);
    }

    /** True when a whole chunk starts at position: a well-formed identifier and contents that end
        inside the file. */
    bool wholeChunkAt (juce::int64 position)
    {
        Chunk chunk;
        return chunkAt (position, chunk) && isChunkId (chunk.id) && chunk.end() <= fileSize;
    }

    /** The fault for position, where a chunk should begin after `previous` (start 0: none) but
        the bytes there are no chunk identifier. Names the likely cause: a pad byte missing after
        an odd-sized chunk. */
    juce::String noChunkFault (juce::int64 position, const Chunk& previous)
    {
        auto fault = "is damaged: at byte " + juce::String (position) + ", where "
                     + (previous.start > 0 ? "the chunk after its " + previous.name() + " chunk" : juce::String ("its first chunk"))
                     + " should begin, there is none";

        if (previous.start > 0 && (previous.size & 1) != 0 && chunkIdAt (position - 1))
            fault << " (its " << previous.name() << " chunk of " << juce::String (previous.size)
                  << " bytes lacks the pad byte an odd size needs)";

        return fault;
    }

    /** The fault for a chunk whose contents run past the end of the file. */
    juce::String pastEndFault (const Chunk& chunk) const
    {
        return "is damaged: its " + chunk.name() + " chunk at byte " + juce::String (chunk.start) + " declares "
               + juce::String (chunk.size) + " bytes, past the end of the file (" + juce::String (fileSize) + " bytes)";
    }

private:
    juce::InputStream& stream;
    const juce::int64 fileSize;
    const bool bigEndianSizes;
};
}
