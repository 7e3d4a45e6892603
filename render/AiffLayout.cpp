/*
 * Reads the header of an AIFF or AIFF-C file and works out where its samples lie, how they are
 * encoded, and how many frames are declared and how many the file holds. walkAiff steps from chunk
 * to chunk, takes the format from 'COMM' through readCommon and the audio's place from 'SSND', in
 * whichever order they come. It derives the frame counts once the walk is over, because they need
 * both chunks. A refusal returns a WalkResult other than ok and, once the file is known to be a
 * 'FORM', a fault text phrased to follow the file's name.
 */
#include "render/AiffLayout.h"

#include "render/ChunkWalk.h"

#include <cmath>

namespace veln::render
{
namespace
{
// Header integers are big-endian in both kinds of file; 'sowt' swaps only the samples, so these
// readers serve it too.
juce::uint16 be16 (const unsigned char* p) { return juce::ByteOrder::bigEndianShort (p); }
juce::uint32 be32 (const unsigned char* p) { return juce::ByteOrder::bigEndianInt (p); }

// Fills the encoding half of the layout from the 'COMM' body: channels at byte 0, frames at 2,
// bits at 6, the rate at 8 and, from 22 bytes up, the encoding's four characters at 18. It only
// ever sets isFloat to true, so it relies on walkAiff having reset the layout first.
WalkResult readCommon (ChunkWalk& walk, const ChunkWalk::Chunk& chunk, bool aifc, PcmLayout& layout,
                       juce::uint32& commFrames, juce::String& fault)
{
    if (chunk.size < 18)
    {
        fault = "is damaged: its 'COMM' chunk is " + juce::String (chunk.size) + " bytes, shorter than the 18 it needs";
        return WalkResult::damaged;
    }

    unsigned char c[22] {};

    // A body of 18 to 21 bytes is read only as far as the rate, so that a partial encoding name is
    // not taken for a whole one.
    if (! walk.readAt (chunk.body, c, chunk.size >= 22 ? 22 : 18))
    {
        fault = walk.pastEndFault (chunk);
        return WalkResult::damaged;
    }

    layout.channels = be16 (c);
    commFrames = be32 (c + 2);
    layout.bits = be16 (c + 6);
    layout.sampleRate = decodeExtended (c + 8);
    layout.littleEndian = false;

    // AIFF-C names its encoding after the rate; a COMM chunk too short for it is read as plain
    // big-endian PCM, as AIFF is. A plain AIFF file whose COMM chunk is long enough to name one
    // is read by it too, as libsndfile does: 'sowt' read big-endian would be loud noise.
    if (chunk.size >= 22)
    {
        const auto* type = (const char*) c + 18;

        if (std::memcmp (type, "sowt", 4) == 0)
            layout.littleEndian = true;
        else if (std::memcmp (type, "fl32", 4) == 0 || std::memcmp (type, "FL32", 4) == 0)
            layout.isFloat = true;
        else if (std::memcmp (type, "NONE", 4) != 0 && std::memcmp (type, "twos", 4) != 0)
        {
            fault = juce::String ("holds ") + (aifc ? "AIFF-C" : "AIFF") + " audio encoded as " + chunkName (type)
                    + "; only uncompressed ('NONE', 'twos', 'sowt') and 'fl32' AIFF-C are read";
            return WalkResult::unsupported;
        }
    }

    // Checked before the general list of widths, which would let 16-bit "floating-point" samples
    // through.
    if (layout.isFloat && layout.bits != 32)
    {
        fault = "is damaged: its header says floating-point samples of " + juce::String (layout.bits) + " bits";
        return WalkResult::damaged;
    }

    if (layout.bits != 8 && layout.bits != 16 && layout.bits != 24 && layout.bits != 32)
    {
        fault = "has " + juce::String (layout.bits) + "-bit samples; 8, 16, 24 and 32-bit are supported";
        return WalkResult::unsupported;
    }

    return WalkResult::ok;
}

// MARK: a count, then per marker an ID, a position and a Pascal string padded to an even length.
// COMT: a count, then per comment a time stamp, a marker ID and a counted text padded to even.
// Read entry by entry, so a large chunk costs no memory.
bool entriesFit (ChunkWalk& walk, const ChunkWalk::Chunk& chunk, bool markers, juce::String& fault)
{
    unsigned char countBytes[2];

    if (chunk.size < 2 || ! walk.readAt (chunk.body, countBytes, 2))
    {
        fault = "is damaged: its " + chunk.name() + " chunk is " + juce::String (chunk.size) + " bytes, too short for its count";
        return false;
    }

    const int count = be16 (countBytes);
    const juce::int64 end = chunk.end();
    const int header = markers ? 7 : 8;
    auto at = chunk.body + 2;

    for (int i = 0; i < count; ++i)
    {
        unsigned char entry[8];
        // The header is tested against the chunk's end before it is read, so an entry cannot
        // borrow bytes from the next chunk.
        const bool fits = at + header <= end && walk.readAt (at, entry, header);
        const juce::int64 textLength = fits ? (markers ? entry[6] : be16 (entry + 6)) : 0;

        if (! fits || at + header + textLength > end)
        {
            fault = "is damaged: its " + chunk.name() + " chunk counts " + juce::String (count)
                    + (markers ? " markers" : " comments") + ", but its " + juce::String (chunk.size)
                    + " bytes hold only " + juce::String (i);
            return false;
        }

        // The pad byte makes a marker's count byte and text even, a comment's text even.
        const auto pad = markers ? ((textLength & 1) == 0 ? 1 : 0) : (textLength & 1);
        // A marker with 4 characters takes 7 + 4 + 1 = 12 bytes, a comment with 5 takes 8 + 5 + 1
        // = 14. The pad is not part of the fit test above, so a last entry whose pad byte is left
        // out still passes.
        at += header + textLength + pad;
    }

    return true;
}
}

// Turns an 80-bit extended float into a double: a sign bit, 15 exponent bits biased by 16383, and
// a 64-bit mantissa with an explicit leading one. For 44100 the exponent is 16398 and the mantissa
// 44100 * 2^48, so the scale is 2^(16398 - 16383 - 63) = 2^-48. Negative, zero, infinite and NaN
// inputs give 0.0.
double decodeExtended (const unsigned char b[10])
{
    const int exponent = ((b[0] & 0x7f) << 8) | b[1];
    juce::uint64 mantissa = 0;

    for (int i = 2; i < 10; ++i)
        mantissa = (mantissa << 8) | b[i];

    if ((b[0] & 0x80) != 0 || exponent == 0x7fff || mantissa == 0)
        return 0.0;

    const auto value = std::ldexp ((double) mantissa, exponent - 16383 - 63);
    // The format's exponent reaches far beyond a double's, so a large one can overflow to infinity
    // here.
    return std::isfinite (value) ? value : 0.0;
}

WalkResult walkAiff (juce::InputStream& in, PcmLayout& layout, juce::String& fault)
{
    ChunkWalk walk (in, true);
    unsigned char form[12];

    if (! walk.readAt (0, form, 12) || std::memcmp (form, "FORM", 4) != 0)
        return WalkResult::notThisFormat;

    const bool aifc = std::memcmp (form + 8, "AIFC", 4) == 0;

    if (! aifc && std::memcmp (form + 8, "AIFF", 4) != 0)
    {
        fault = "is an IFF file of type " + chunkName ((const char*) form + 8) + ", not an AIFF audio file";
        return WalkResult::unsupported;
    }

    // Reset only once the type is recognised, so a file of another format leaves the caller's
    // layout untouched.
    layout = {};
    layout.formatName = "AIFF file";

    ChunkWalk::Chunk chunk, previous;
    bool haveCommon = false, haveSound = false, soundIsCut = false;
    juce::uint32 commFrames = 0;
    juce::int64 dataBytes = 0, soundEnd = 0, soundOffset = 0;
    juce::int64 position = 12;

    while (walk.chunkAt (position, chunk))
    {
        // Taken before this chunk is looked at: it says whether the chunks already passed are
        // enough to read the audio.
        const bool both = haveCommon && haveSound;

        if (! isChunkId (chunk.id))
        {
            if (both)
                break; // trailing bytes after what the audio needs

            fault = walk.noChunkFault (position, previous);
            return WalkResult::damaged;
        }

        // Stands ahead of the branch for later chunks, so a duplicate is refused even after both
        // have been found.
        if ((chunk.is ("COMM") && haveCommon) || (chunk.is ("SSND") && haveSound))
        {
            fault = "is damaged: it has a second " + chunk.name() + " chunk at byte " + juce::String (chunk.start);
            return WalkResult::damaged;
        }

        // Handled before the general past-the-end test, because audio cut short can still be read
        // in part, while another chunk cut short before both are found is damage.
        if (chunk.is ("SSND"))
        {
            unsigned char s[8];

            if (chunk.size < 8 || ! walk.readAt (chunk.body, s, 8))
            {
                fault = "is damaged: its 'SSND' chunk is " + juce::String (chunk.size) + " bytes, shorter than its 8-byte header";
                return WalkResult::damaged;
            }

            const auto offset = (juce::int64) be32 (s);

            // Compared as 64-bit signed values. With a size of 108, an offset of 100 passes and
            // leaves no audio, and 101 is refused.
            if (offset > (juce::int64) chunk.size - 8)
            {
                fault = "is damaged: its 'SSND' chunk puts the audio " + juce::String (offset) + " bytes in, past its own end";
                return WalkResult::damaged;
            }

            soundOffset = offset;

            haveSound = true;
            layout.dataStart = chunk.body + 8 + offset;
            dataBytes = (juce::int64) chunk.size - 8 - offset;
            soundEnd = chunk.next;

            if (chunk.end() > walk.size())
            {
                soundIsCut = true;
                break;
            }

            previous = chunk;
            position = chunk.next;
            continue;
        }

        // Chunks after the needed two are stepped over unread, so a damaged 'MARK' matters only
        // when it comes before one of them.
        if (both)
        {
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

        if (chunk.is ("COMM"))
        {
            haveCommon = true;
            const auto result = readCommon (walk, chunk, aifc, layout, commFrames, fault);

            if (result != WalkResult::ok)
                return result;
        }
        else if (chunk.is ("MARK") || chunk.is ("COMT"))
        {
            if (! entriesFit (walk, chunk, chunk.is ("MARK"), fault))
                return WalkResult::damaged;
        }

        previous = chunk;
        position = chunk.next;
    }

    if (! haveCommon || ! haveSound)
    {
        const auto left = walk.size() - position;

        // The walk stops at a cut 'SSND', so a 'COMM' placed after it is never reached.
        if (soundIsCut)
            fault = "is damaged: its 'SSND' chunk runs to the end of the file and no 'COMM' chunk came before it";
        else if (left > 0 && left < 8)
            fault = "is damaged: its last " + juce::String (left) + (left == 1 ? " byte is" : " bytes are")
                    + " no chunk, and it has no " + (haveCommon ? "'SSND'" : "'COMM'") + " chunk";
        else
            fault = haveCommon ? "is damaged: it has no 'SSND' chunk (no audio)"
                               : (haveSound ? "is damaged: it has no 'COMM' chunk (no sample format)"
                                            : "is damaged: it has no 'COMM' chunk and no 'SSND' chunk");

        return WalkResult::damaged;
    }

    // The bit depth has passed readCommon, so zero can only come from a channel count of 0; it
    // must be caught before the divisions below.
    const auto frameBytes = (juce::int64) layout.frameBytes();

    if (frameBytes <= 0)
    {
        fault = "has 0 channels; only mono and stereo are supported";
        return WalkResult::unsupported;
    }

    // An offset that skips all but a part of a frame of what the chunk holds leaves no audio.
    if (soundOffset > 0 && dataBytes < frameBytes)
    {
        fault = "is damaged: its 'SSND' chunk puts the audio " + juce::String (soundOffset)
                + " bytes in, leaving no whole frame after it (no audio)";
        return WalkResult::damaged;
    }

    // As in WAV: an SSND chunk with no whole frame, followed by bytes that are no chunk, is a
    // header whose size was never filled in, with the audio after it.
    if (dataBytes < frameBytes && ! soundIsCut && walk.size() - soundEnd >= std::max ((juce::int64) 8, frameBytes)
        && ! walk.wholeChunkAt (soundEnd))
    {
        fault = "is damaged: its 'SSND' chunk declares " + juce::String (dataBytes) + " bytes of audio, but "
                + juce::String (walk.size() - soundEnd) + " bytes that are not a chunk follow it (a recording whose header was never finished?)";
        return WalkResult::damaged;
    }

    // Whole frames only: 1003 bytes of 4-byte frames count as 250. If the chunk declares 4000
    // bytes but the file ends 1000 after dataStart, 1000 frames are declared and 250 held. The
    // lower bound of 0 covers an offset that puts dataStart past the end of the file.
    layout.declaredFrames = dataBytes / frameBytes;
    layout.heldFrames = soundIsCut ? std::max ((juce::int64) 0, walk.size() - layout.dataStart) / frameBytes
                                   : layout.declaredFrames;

    // A mismatch is only noted, since the 'SSND' size is what fixes the frames.
    if ((juce::int64) commFrames != layout.declaredFrames)
        layout.note = "its 'COMM' chunk declares " + juce::String (commFrames) + " frames, its 'SSND' chunk "
                      + juce::String (layout.declaredFrames) + "; the 'SSND' chunk's are read";

    return WalkResult::ok;
}
}
