/*
 * Locates the samples in a WAV stream and describes how they are stored, without decoding them.
 * walkWav steps from chunk to chunk and hands 'fmt ' to readFormat, whose channel count and sample
 * width then give the frame size used to judge 'data'; that is why 'fmt ' has to come first.
 * Checks are strict up to the audio and lenient behind it. Refusals carry a fault worded as the
 * rest of a sentence about the file, except notThisFormat, which leaves both layout and fault
 * untouched.
 */
#include "render/WavLayout.h"

#include "render/ChunkWalk.h"

namespace veln::render
{
namespace
{
// Both helpers read little-endian fields at any offset, whatever the host's byte order: 44 ac 00
// 00 gives 44100 through le32.
juce::uint16 le16 (const unsigned char* p) { return juce::ByteOrder::littleEndianShort (p); }
juce::uint32 le32 (const unsigned char* p) { return juce::ByteOrder::littleEndianInt (p); }

// The tail every WAVE_FORMAT_EXTENSIBLE sub-format GUID shares after its 16-bit format tag.
constexpr unsigned char guidTail[14] = { 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                         0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };

// Fills in only the channel, rate and sample-kind fields; walkWav sets the position and frame
// counts. After a failure the layout may be half filled.
WalkResult readFormat (ChunkWalk& walk, const ChunkWalk::Chunk& chunk, PcmLayout& layout, juce::String& fault)
{
    // The fields read for every format end with the sample width at bytes 14 and 15, so 16 bytes
    // are the least that hold them.
    if (chunk.size < 16)
    {
        fault = "is damaged: its 'fmt ' chunk is " + juce::String (chunk.size)
                + " bytes, shorter than the 16 every WAV format needs";
        return WalkResult::damaged;
    }

    // Copies at most 40 bytes and leaves zeros behind a shorter chunk. Bytes from 16 on are used
    // only after the size is known to reach 40.
    unsigned char f[40] {};
    const int length = (int) std::min ((juce::uint32) 40, chunk.size);

    // walkWav has already checked that the chunk ends inside the file, so this catches a read that
    // still comes up short.
    if (! walk.readAt (chunk.body, f, length))
    {
        fault = walk.pastEndFault (chunk);
        return WalkResult::damaged;
    }

    auto tag = le16 (f);
    layout.channels = le16 (f + 2);
    layout.sampleRate = (double) le32 (f + 4);
    layout.bits = le16 (f + 14);

    // An extensible header keeps the real format tag in the first two bytes of the GUID at offset
    // 24. The other 14 bytes, 26 to 39, must match the shared tail, or those two bytes are not a
    // format tag at all.
    if (tag == 0xfffe)
    {
        if (chunk.size < 40)
        {
            fault = "is damaged: its 'fmt ' chunk says WAVE_FORMAT_EXTENSIBLE but is " + juce::String (chunk.size)
                    + " bytes, shorter than the 40 that format needs";
            return WalkResult::damaged;
        }

        if (std::memcmp (f + 26, guidTail, sizeof (guidTail)) != 0)
        {
            fault = "holds audio of a WAV sub-format that is not PCM or floating point; only those are read";
            return WalkResult::unsupported;
        }

        tag = le16 (f + 24);
    }

    if (tag == 3)
    {
        layout.isFloat = true;

        // A 64-bit float file is valid but not read, so it is unsupported; it must be tested
        // before the check below, which calls every other width damaged.
        if (layout.bits == 64)
        {
            fault = ": 64-bit float WAV is not supported";
            return WalkResult::unsupported;
        }

        // A float tag on samples that are not 32-bit would be read as noise.
        if (layout.bits != 32)
        {
            fault = "is damaged: its header says floating-point samples of " + juce::String (layout.bits) + " bits";
            return WalkResult::damaged;
        }
    }
    else if (tag == 1)
    {
        // WAV stores 8-bit PCM unsigned, with silence at 128, while wider PCM is signed.
        layout.unsignedBytes = layout.bits == 8;

        // 24-bit samples in 4-byte frames (the block alignment says so) are padded integers, the
        // sample in the top three bytes: read as the 32-bit integers they are, as libsndfile does.
        // Read as packed 24-bit they were noise.
        if (layout.bits == 24 && layout.channels > 0 && le16 (f + 12) == 4 * layout.channels)
            layout.bits = 32;
    }
    else
    {
        fault = "holds audio in WAV format 0x" + juce::String::toHexString ((int) tag).paddedLeft ('0', 4)
                + " (compressed); only PCM and floating-point WAV are read";
        return WalkResult::unsupported;
    }

    // Float samples are 32-bit by now, so this refuses only odd integer widths such as 12 or 20.
    // Stereo 24-bit with a block alignment of 8 arrives here as 32; with 6 it stays 24.
    if (layout.bits != 8 && layout.bits != 16 && layout.bits != 24 && layout.bits != 32)
    {
        fault = "has " + juce::String (layout.bits) + "-bit samples; 8, 16, 24 and 32-bit are supported";
        return WalkResult::unsupported;
    }

    return WalkResult::ok;
}
}

WalkResult walkWav (juce::InputStream& in, PcmLayout& layout, juce::String& fault)
{
    ChunkWalk walk (in, false);
    unsigned char riff[12];

    if (! walk.readAt (0, riff, 12))
        return WalkResult::notThisFormat;

    // RF64 has the same chunk structure as RIFF; the flag only decides whether 'ds64' is read and
    // may supply the data size.
    const bool rf64 = std::memcmp (riff, "RF64", 4) == 0;

    if (std::memcmp (riff, "RIFF", 4) != 0 && ! rf64)
        return WalkResult::notThisFormat;

    if (std::memcmp (riff + 8, "WAVE", 4) != 0)
    {
        fault = "is a RIFF file of type " + chunkName ((const char*) riff + 8) + ", not a WAV audio file";
        return WalkResult::unsupported;
    }

    // Clears anything the caller left in the layout, but only once the stream is known to be a WAV
    // file.
    layout = {};
    layout.formatName = "WAV file";
    layout.littleEndian = true;

    ChunkWalk::Chunk chunk, previous;
    bool haveFormat = false, haveData = false, dataIsCut = false;
    // -1 means that no 'ds64' chunk was read, which keeps it apart from a declared size of 0.
    juce::int64 ds64DataSize = -1, dataBytes = 0;
    // The first chunk follows the 4-byte id, the 4-byte RIFF size and "WAVE".
    juce::int64 position = 12;

    while (walk.chunkAt (position, chunk))
    {
        if (! isChunkId (chunk.id))
        {
            if (haveData)
                break; // trailing bytes after the audio

            fault = walk.noChunkFault (position, previous);
            return WalkResult::damaged;
        }

        // Handled ahead of the general end-of-file check, because 'data' may run past the end and
        // its 32-bit size may be only a placeholder.
        if (chunk.is ("data"))
        {
            if (haveData)
            {
                fault = "is damaged: it has a second 'data' chunk at byte " + juce::String (chunk.start);
                return WalkResult::damaged;
            }

            if (! haveFormat)
            {
                fault = "is damaged: its 'data' chunk comes before its 'fmt ' chunk";
                return WalkResult::damaged;
            }

            // RF64 leaves a size past 4 GB to the 'ds64' chunk that must open the file; without one
            // the placeholder would read as 4 GB of audio and the file as truncated.
            if (rf64 && chunk.size == 0xffffffffu && ds64DataSize < 0)
            {
                fault = "is damaged: it is an RF64 file whose 'data' chunk leaves its size to a 'ds64' chunk, and no"
                        " 'ds64' chunk comes first in the file";
                return WalkResult::damaged;
            }

            haveData = true;
            layout.dataStart = chunk.body;
            // An RF64 file with an ordinary 32-bit size here keeps that size; 'ds64' counts only
            // for the placeholder.
            dataBytes = (rf64 && chunk.size == 0xffffffffu && ds64DataSize >= 0) ? ds64DataSize : (juce::int64) chunk.size;

            const auto frameBytes = (juce::int64) layout.frameBytes();
            // Chunks start on even offsets, so an odd size is followed by a pad byte: 5 bytes of
            // audio take up 6.
            const auto after = chunk.body + dataBytes + (dataBytes & 1);
            // Negative when the audio runs past the end, which keeps a truncated file out of the
            // check below. With a size of 0 and 100000 bytes of samples behind it, the file is
            // refused; with a whole chunk there instead, it is simply empty.
            const auto following = walk.size() - after;

            // A writer that stopped before it went back to fill in the size leaves 0 there; what
            // follows is then audio, not a chunk. A size of less than one frame is the same fault.
            if (dataBytes < std::max ((juce::int64) 1, frameBytes) && following >= std::max ((juce::int64) 8, frameBytes)
                && ! walk.wholeChunkAt (after))
            {
                fault = "is damaged: its 'data' chunk declares " + juce::String (dataBytes) + " bytes of audio, but " + juce::String (following)
                        + " bytes that are not a chunk follow it (a recording whose header was never finished?)";
                return WalkResult::damaged;
            }

            if (chunk.body + dataBytes > walk.size())
            {
                dataIsCut = true;
                break;
            }

            previous = chunk;
            // Worked out from dataBytes, since the size may have come from 'ds64' and not from the
            // chunk's own header.
            position = chunk.body + dataBytes + (dataBytes & 1);
            continue;
        }

        if (haveData)
        {
            if (chunk.is ("fmt "))
            {
                fault = "is damaged: it has a second 'fmt ' chunk at byte " + juce::String (chunk.start);
                return WalkResult::damaged;
            }

            // The audio is already located, so a broken chunk here costs nothing; the same cut
            // before 'data' is an error.
            if (chunk.end() > walk.size())
                break; // a last chunk cut short, after the audio

            previous = chunk;
            position = chunk.next;
            continue;
        }

        if (chunk.end() > walk.size())
        {
            fault = walk.pastEndFault (chunk);
            return WalkResult::damaged;
        }

        if (chunk.is ("fmt "))
        {
            if (haveFormat)
            {
                fault = "is damaged: it has a second 'fmt ' chunk at byte " + juce::String (chunk.start);
                return WalkResult::damaged;
            }

            haveFormat = true;
            const auto result = readFormat (walk, chunk, layout, fault);

            if (result != WalkResult::ok)
                return result;
        }
        else if (chunk.is ("ds64") && rf64 && chunk.start == 12)
        {
            // Reached only when 'ds64' is the very first chunk; anywhere else it is stepped over
            // like an unknown one.
            unsigned char d[28];

            if (chunk.size < 28 || ! walk.readAt (chunk.body, d, 28))
            {
                fault = "is damaged: its 'ds64' chunk is " + juce::String (chunk.size) + " bytes, shorter than the 28 it needs";
                return WalkResult::damaged;
            }

            // The 64-bit data size is stored low half first: low 0 at byte 8 and high 1 at byte 12
            // give 4294967296 bytes.
            ds64DataSize = (juce::int64) (((juce::uint64) le32 (d + 12) << 32) | le32 (d + 8));

            // A size with its top bit set turns negative here, and could otherwise pass for the -1
            // that means no 'ds64'.
            if (ds64DataSize < 0)
            {
                fault = "is damaged: its 'ds64' chunk declares more audio than any file can hold";
                return WalkResult::damaged;
            }
        }

        previous = chunk;
        position = chunk.next;
    }

    if (! haveData)
    {
        const auto left = walk.size() - position;

        // Fewer than 8 bytes cannot hold a chunk's id and size, so such a remainder gets its own
        // message.
        if (left > 0 && left < 8)
            fault = "is damaged: its last " + juce::String (left) + (left == 1 ? " byte is" : " bytes are")
                    + " no chunk, and it has no 'data' chunk";
        else
            fault = haveFormat ? "is damaged: it has no 'data' chunk (no audio)"
                               : "is damaged: it has no 'fmt ' chunk and no 'data' chunk";

        return WalkResult::damaged;
    }

    const auto frameBytes = (juce::int64) layout.frameBytes();

    if (frameBytes <= 0)
    {
        fault = "has 0 channels; only mono and stereo are supported";
        return WalkResult::unsupported;
    }

    // The division drops an incomplete last frame: 1003 bytes of 4-byte frames count as 250.
    layout.declaredFrames = dataBytes / frameBytes;
    // A cut file keeps both counts: 4000 declared bytes with 1000 present give 1000 declared and
    // 250 held frames of 4 bytes.
    layout.heldFrames = dataIsCut ? std::max ((juce::int64) 0, walk.size() - layout.dataStart) / frameBytes
                                  : layout.declaredFrames;
    return WalkResult::ok;
}
}
