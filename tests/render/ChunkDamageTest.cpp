// WAV and AIFF files with a damaged or unusual chunk of every kind, built byte by byte, each
// checked against what libsndfile decides for the same bytes: where it reads the file right the
// renderer reads the same frames and samples; where it refuses, or reads it wrong, the renderer
// refuses with status 1 and a message that names the fault.
#include "Libsndfile.h"
#include "RenderTestSupport.h"

#include "render/AudioFiles.h"

#include <cmath>
#include <functional>

using namespace rendertest;

namespace
{
std::string le32 (juce::uint32 v) { return { (char) v, (char) (v >> 8), (char) (v >> 16), (char) (v >> 24) }; }
std::string be32 (juce::uint32 v) { return { (char) (v >> 24), (char) (v >> 16), (char) (v >> 8), (char) v }; }
std::string le16 (int v) { return { (char) v, (char) (v >> 8) }; }
std::string be16 (int v) { return { (char) (v >> 8), (char) v }; }

constexpr int frames = 4800;
constexpr juce::int64 realSize = -1;

/** A chunk: identifier, size field (the real one unless given), contents, pad byte if odd. */
std::string chunk (bool bigEndian, const std::string& id, const std::string& body, juce::int64 size = realSize, bool pad = true)
{
    const auto field = (juce::uint32) (size == realSize ? (juce::int64) body.size() : size);
    return id + (bigEndian ? be32 (field) : le32 (field)) + body + (pad && body.size() % 2 == 1 ? std::string (1, '\0') : "");
}

std::string wavChunk (const std::string& id, const std::string& body, juce::int64 size = realSize, bool pad = true)
{
    return chunk (false, id, body, size, pad);
}

std::string aiffChunk (const std::string& id, const std::string& body, juce::int64 size = realSize, bool pad = true)
{
    return chunk (true, id, body, size, pad);
}

/** A sine in `bits`-bit samples (8-bit WAV unsigned), `channels` interleaved. */
std::string samples (int bits, int channels, bool bigEndian, bool unsignedBytes = false, int count = frames)
{
    std::string out;

    for (int i = 0; i < count; ++i)
        for (int c = 0; c < channels; ++c)
        {
            const double x = 0.3 * std::sin (0.05 * i + c);
            const auto v = (juce::int64) std::llround (x * (double) (1LL << (bits - 1)));
            const auto u = (juce::uint64) (unsignedBytes ? v + 128 : v);

            for (int b = 0; b < bits / 8; ++b)
            {
                const int shift = bigEndian ? (bits / 8 - 1 - b) * 8 : b * 8;
                out += (char) (u >> shift);
            }
        }

    return out;
}

std::string fmt (int tag = 1, int channels = 1, int bits = 16, int rate = 48000)
{
    return le16 (tag) + le16 (channels) + le32 ((juce::uint32) rate) + le32 ((juce::uint32) (rate * channels * bits / 8))
           + le16 (channels * bits / 8) + le16 (bits);
}

std::string pcm16() { return samples (16, 1, false); }

std::string wav (const std::string& chunks, juce::int64 riffSize = realSize, const char* riff = "RIFF")
{
    const auto body = "WAVE" + chunks;
    return riff + le32 ((juce::uint32) (riffSize == realSize ? (juce::int64) body.size() : riffSize)) + body;
}

std::string wavOk() { return wav (wavChunk ("fmt ", fmt()) + wavChunk ("data", pcm16())); }

/** COMM: channels, frames, bits, the rate as an 80-bit extended number; AIFF-C adds its encoding. */
std::string comm (juce::uint32 commFrames = frames, int channels = 1, int bits = 16, const std::string& encoding = {})
{
    std::string rate = be16 (16383 + 15) + be32 (48000u << 16) + be32 (0); // 48000 = 0xbb80 x 2^0, mantissa top-aligned
    return be16 (channels) + be32 (commFrames) + be16 (bits) + rate + encoding;
}

std::string pcm16be() { return samples (16, 1, true); }

std::string ssnd (const std::string& data, juce::int64 size = realSize, int offset = 0)
{
    const auto body = be32 ((juce::uint32) offset) + be32 (0) + std::string ((size_t) offset, 'x') + data;
    return aiffChunk ("SSND", body, size == realSize ? realSize : size);
}

std::string aiff (const std::string& chunks, juce::int64 formSize = realSize, const char* kind = "AIFF")
{
    const auto body = kind + chunks;
    return "FORM" + be32 ((juce::uint32) (formSize == realSize ? (juce::int64) body.size() : formSize)) + body;
}

std::string aiffOk() { return aiff (aiffChunk ("COMM", comm()) + ssnd (pcm16be())); }

/** What libsndfile makes of the same bytes. */
enum class Reference
{
    readsTheSame,     // reads them as the renderer does: the same frames and samples, or a refusal too
    misreads,         // opens them but reads a different length than the file's audio
    readsWhatIsThere, // a truncated file: it reads the frames present; the renderer needs --allow-truncated
    readsNothing      // opens them with 0 frames though audio follows
};

struct ChunkCase
{
    const char* name;
    const char* extension;
    std::function<std::string()> bytes;
    const char* refusal; // nullptr: accepted
    Reference reference;
    juce::int64 expectedFrames; // accepted: the frames read; readsWhatIsThere: the frames present
    const char* warning = nullptr;
};

class ChunkDamage : public ::testing::TestWithParam<ChunkCase>
{
protected:
    ScratchFolder scratch;
};
}

TEST_P (ChunkDamage, DecidedAsLibsndfileDecidesOrRefusedWhereItReadsWrong)
{
    const auto& c = GetParam();
    const auto input = scratch.file (juce::String ("in") + c.extension);
    const auto bytes = c.bytes();
    ASSERT_TRUE (bytes.empty() ? input.create().wasOk() : input.replaceWithData (bytes.data(), bytes.size()));

    const auto reference = readWithLibsndfile (input);
    veln::render::AudioFiles files;
    juce::String error, warning;
    auto reader = files.openForReading (input, error, false, &warning);

    if (c.refusal == nullptr)
    {
        ASSERT_NE (reader, nullptr) << error;
        ASSERT_TRUE (reference.opened) << "libsndfile refuses it: " << reference.error;
        EXPECT_EQ (reader->lengthInSamples, c.expectedFrames);
        EXPECT_EQ (reference.frames, c.expectedFrames);
        ASSERT_EQ ((int) reader->numChannels, reference.channels);
        EXPECT_EQ (reader->sampleRate, (double) reference.sampleRate);
        EXPECT_EQ ((int) reader->bitsPerSample, libsndfileBits (reference.subtype));
        EXPECT_EQ (warning.isNotEmpty(), c.warning != nullptr) << warning;

        if (c.warning != nullptr)
        {
            EXPECT_TRUE (warning.contains (c.warning)) << warning;
        }

        // Sample for sample what libsndfile reads.
        juce::AudioBuffer<float> ours ((int) reader->numChannels, (int) reader->lengthInSamples);
        ASSERT_TRUE (reader->read (&ours, 0, ours.getNumSamples(), 0, true, true));
        ASSERT_EQ (reference.samples.size(), (size_t) (ours.getNumSamples() * ours.getNumChannels()));
        float worst = 0.0f;

        for (int i = 0; i < ours.getNumSamples(); ++i)
            for (int ch = 0; ch < ours.getNumChannels(); ++ch)
                worst = std::max (worst, std::abs (ours.getSample (ch, i) - reference.samples[(size_t) (i * ours.getNumChannels() + ch)]));

        EXPECT_LT (worst, 1.0e-6f);
        EXPECT_FALSE (files.sawTruncatedData()); // read whole, nothing missing
    }
    else
    {
        EXPECT_EQ (reader, nullptr);
        EXPECT_TRUE (error.startsWith (input.getFullPathName() + " ")) << error;
        EXPECT_TRUE (error.contains (c.refusal)) << "expected \"" << c.refusal << "\" in: " << error;

        switch (c.reference)
        {
            case Reference::readsTheSame:
                EXPECT_FALSE (reference.opened) << "libsndfile reads " << reference.frames << " frames";
                break;
            case Reference::misreads:
                ASSERT_TRUE (reference.opened) << reference.error;
                EXPECT_NE (reference.frames, frames);
                break;
            case Reference::readsWhatIsThere:
                ASSERT_TRUE (reference.opened) << reference.error;
                EXPECT_EQ (reference.frames, c.expectedFrames);
                break;
            case Reference::readsNothing:
                ASSERT_TRUE (reference.opened) << reference.error;
                EXPECT_EQ (reference.frames, 0);
                break;
        }

        // The renderer itself: status 1, the same message, nothing written.
        juce::String log;
        EXPECT_EQ (runRenderer ({ "--quiet", input.getFullPathName(), scratch.file ("out.wav").getFullPathName() }, log), 1) << log;
        EXPECT_TRUE (log.contains (c.refusal)) << log;
        EXPECT_FALSE (scratch.file ("out.wav").exists());
        EXPECT_EQ (scratch.contents().size(), 1) << scratch.contents().joinIntoString (", ");
    }
}

INSTANTIATE_TEST_SUITE_P (Wav, ChunkDamage, ::testing::Values (ChunkCase { "Sound", ".wav", wavOk, nullptr, Reference::readsTheSame, frames }, ChunkCase { "OddChunkWithPad", ".wav", [] { return wav (wavChunk ("fmt ", fmt()) + wavChunk ("LIST", "INFOabc") + wavChunk ("data", pcm16())); }, nullptr, Reference::readsTheSame, frames }, ChunkCase { "OddChunkWithoutPad", ".wav", [] { return wav (wavChunk ("fmt ", fmt()) + wavChunk ("LIST", "INFOabc", realSize, false) + wavChunk ("data", pcm16())); }, "is damaged: at byte 52, where the chunk after its 'LIST' chunk should begin, there is none (its 'LIST' chunk of 7 bytes lacks the pad byte", Reference::readsTheSame, 0 }, ChunkCase { "ListClaiming4GB", ".wav", [] { return wav (wavChunk ("fmt ", fmt()) + wavChunk ("LIST", "INFOabcd", 0xfffffff0) + wavChunk ("data", pcm16())); }, "is damaged: its 'LIST' chunk at byte 36 declares 4294967280 bytes, past the end of the file (9660 bytes)", Reference::readsTheSame, 0 }, ChunkCase { "DataBeforeFmt", ".wav", [] { return wav (wavChunk ("data", pcm16()) + wavChunk ("fmt ", fmt())); }, "is damaged: its 'data' chunk comes before its 'fmt ' chunk", Reference::readsTheSame, 0 }, ChunkCase { "DataSizeZeroThenAudio", ".wav", [] { return wav (wavChunk ("fmt ", fmt()) + wavChunk ("data", pcm16(), 0)); }, "is damaged: its 'data' chunk declares 0 bytes of audio, but 9600 bytes that are not a chunk follow it", Reference::readsNothing, 0 }, ChunkCase { "DataSizeZeroThenAudioLikeAChunkName", ".wav", [] { return wav (wavChunk ("fmt ", fmt()) + wavChunk ("data", "abcd" + pcm16(), 0)); }, "is damaged: its 'data' chunk declares 0 bytes of audio, but 9604 bytes that are not a chunk follow it", Reference::readsNothing, 0 }, ChunkCase { "DataSizeBelowAFrameThenAudio", ".wav", [] { return wav (wavChunk ("fmt ", fmt()) + wavChunk ("data", pcm16(), 1)); }, "is damaged: its 'data' chunk declares 1 bytes of audio, but 9598 bytes that are not a chunk follow it", Reference::readsNothing, 0 },
                                                               // 24-bit samples in 4-byte frames are padded integers, read as 32-bit as libsndfile reads them;
                                                               // read as packed 24-bit they were noise, rendered with exit 0.
                                                               ChunkCase { "TwentyFourBitsInFourByteFrames", ".wav", [] {
                    auto f = fmt (1, 1, 24);
                    f[12] = 4;
                    const auto packed = samples (24, 1, false);
                    std::string data;
                    for (int i = 0; i < frames; ++i) data += '\0' + packed.substr ((size_t) i * 3, 3);
                    return wav (wavChunk ("fmt ", f) + wavChunk ("data", data)); }, nullptr, Reference::readsTheSame, frames },
                                                               // RF64 with the 4 GB placeholder and no ds64 chunk first: said as such, not as a file cut short.
                                                               ChunkCase { "Rf64WithoutDs64First", ".wav", [] { return wav (wavChunk ("fmt ", fmt()) + wavChunk ("ds64", std::string (28, '\0'))
                                                                                                                                + "data" + le32 (0xffffffffu) + pcm16(),
                                                                                                                            0xffffffff, "RF64"); }, "is damaged: it is an RF64 file whose 'data' chunk leaves its size to a 'ds64' chunk, and no 'ds64' chunk comes first", Reference::readsNothing, 0 }, ChunkCase { "DataSizeZeroThenAChunk", ".wav", [] { return wav (wavChunk ("fmt ", fmt()) + wavChunk ("data", "") + wavChunk ("LIST", "INFOabcd")); }, nullptr, Reference::readsTheSame, 0 }, ChunkCase { "FmtTooShort", ".wav", [] { return wav (wavChunk ("fmt ", fmt().substr (0, 14)) + wavChunk ("data", pcm16())); }, "is damaged: its 'fmt ' chunk is 14 bytes, shorter than the 16 every WAV format needs", Reference::readsTheSame, 0 }, ChunkCase { "ExtensibleFmtTooShort", ".wav", [] { return wav (wavChunk ("fmt ", fmt (0xfffe) + le16 (22) + le16 (16)) + wavChunk ("data", pcm16())); }, "is damaged: its 'fmt ' chunk says WAVE_FORMAT_EXTENSIBLE but is 20 bytes", Reference::readsTheSame, 0 }, ChunkCase { "FmtPastTheEnd", ".wav", [] { return wav (wavChunk ("fmt ", fmt(), 0x10000)); }, "is damaged: its 'fmt ' chunk at byte 12 declares 65536 bytes, past the end of the file", Reference::readsTheSame, 0 }, ChunkCase { "NoDataChunk", ".wav", [] { return wav (wavChunk ("fmt ", fmt()) + wavChunk ("LIST", "INFOabcd")); }, "is damaged: it has no 'data' chunk (no audio)", Reference::readsTheSame, 0 }, ChunkCase { "Empty", ".wav", [] { return std::string(); }, "is empty (0 bytes), not an audio file", Reference::readsTheSame, 0 }, ChunkCase { "HeaderCutShort", ".wav", [] { return wavOk().substr (0, 10); }, "is not a WAV, AIFF or FLAC audio file", Reference::readsTheSame, 0 }, ChunkCase { "BytesThatAreNoChunk", ".wav", [] { return wav (std::string ("\0\1\2\3", 4) + wavChunk ("fmt ", fmt()) + wavChunk ("data", pcm16())); }, "is damaged: at byte 12, where its first chunk should begin, there is none", Reference::readsTheSame, 0 }, ChunkCase { "TwoFmtChunks", ".wav", [] { return wav (wavChunk ("fmt ", fmt()) + wavChunk ("fmt ", fmt (1, 2)) + wavChunk ("data", pcm16())); }, "is damaged: it has a second 'fmt ' chunk at byte 36", Reference::readsTheSame, 0 }, ChunkCase { "TwoDataChunks", ".wav", [] { return wav (wavChunk ("fmt ", fmt()) + wavChunk ("data", pcm16().substr (0, 4000)) + wavChunk ("data", pcm16())); }, "is damaged: it has a second 'data' chunk at byte 4044", Reference::readsTheSame, 0 }, ChunkCase { "DataPastTheEnd", ".wav", [] { return wav (wavChunk ("fmt ", fmt()) + wavChunk ("data", pcm16(), 0xffffff00)); }, "is truncated: its header declares 44739.24 s (2147483520 frames) of audio, the file holds 0.10 s (4800 frames)", Reference::readsWhatIsThere, frames }, ChunkCase { "RiffSizeTooSmall", ".wav", [] { return wav (wavChunk ("fmt ", fmt()) + wavChunk ("data", pcm16()), 20); }, nullptr, Reference::readsTheSame, frames }, ChunkCase { "RiffSizeTooLarge", ".wav", [] { return wav (wavChunk ("fmt ", fmt()) + wavChunk ("data", pcm16()), 0xfffffff0); }, nullptr, Reference::readsTheSame, frames }, ChunkCase { "OddDataSize", ".wav", [] { return wav (wavChunk ("fmt ", fmt()) + wavChunk ("data", pcm16().substr (0, 9599))); }, nullptr, Reference::readsTheSame, frames - 1 }, ChunkCase { "ChunkCutShortAfterData", ".wav", [] { return wav (wavChunk ("fmt ", fmt()) + wavChunk ("data", pcm16()) + wavChunk ("LIST", "INFOabcd", 1000)); }, nullptr, Reference::readsTheSame, frames }, ChunkCase { "BytesAfterData", ".wav", [] { return wav (wavChunk ("fmt ", fmt()) + wavChunk ("data", pcm16()) + "\1\2\3"); }, nullptr, Reference::readsTheSame, frames }, ChunkCase { "LongerFmt", ".wav", [] { return wav (wavChunk ("fmt ", fmt() + le16 (0)) + wavChunk ("JUNK", std::string (10, '\0')) + wavChunk ("data", pcm16())); }, nullptr, Reference::readsTheSame, frames }, ChunkCase { "Stereo24Extensible", ".wav", [] {
                    const std::string guidTail ("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 14);
                    return wav (wavChunk ("fmt ", fmt (0xfffe, 2, 24) + le16 (22) + le16 (24) + le32 (3) + le16 (1) + guidTail)
                                + wavChunk ("data", samples (24, 2, false))); }, nullptr, Reference::readsTheSame, frames }, ChunkCase { "EightBit", ".wav", [] { return wav (wavChunk ("fmt ", fmt (1, 1, 8)) + wavChunk ("data", samples (8, 1, false, true, frames - 1))); }, nullptr, Reference::readsTheSame, frames - 1 }, ChunkCase { "Float", ".wav", [] {
                    std::string data;
                    for (int i = 0; i < frames; ++i) { const float x = 0.3f * std::sin (0.05f * (float) i); juce::uint32 u; std::memcpy (&u, &x, 4); data += le32 (u); }
                    return wav (wavChunk ("fmt ", fmt (3, 1, 32)) + wavChunk ("data", data)); }, nullptr, Reference::readsTheSame, frames }, ChunkCase { "Rf64", ".wav", [] {
                    const auto data = pcm16();
                    const auto ds64 = le32 (0) + le32 (0) + le32 ((juce::uint32) data.size()) + le32 (0) + le32 (frames) + le32 (0) + le32 (0);
                    return wav (wavChunk ("ds64", ds64) + wavChunk ("fmt ", fmt()) + wavChunk ("data", data, 0xffffffff), 0xffffffff, "RF64"); }, nullptr, Reference::readsTheSame, frames }),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

INSTANTIATE_TEST_SUITE_P (Aiff, ChunkDamage, ::testing::Values (ChunkCase { "Sound", ".aiff", aiffOk, nullptr, Reference::readsTheSame, frames }, ChunkCase { "OddChunkWithPad", ".aiff", [] { return aiff (aiffChunk ("COMM", comm()) + aiffChunk ("APPL", "abcde") + ssnd (pcm16be())); }, nullptr, Reference::readsTheSame, frames }, ChunkCase { "OddChunkWithoutPad", ".aiff", [] { return aiff (aiffChunk ("COMM", comm()) + aiffChunk ("APPL", "abcde", realSize, false) + ssnd (pcm16be())); }, "is damaged: at byte 52, where the chunk after its 'APPL' chunk should begin, there is none (its 'APPL' chunk of 5 bytes lacks the pad byte", Reference::readsTheSame, 0 }, ChunkCase { "ApplPastTheEnd", ".aiff", [] { return aiff (aiffChunk ("COMM", comm()) + aiffChunk ("APPL", "abcd", 0x7ffffff0) + ssnd (pcm16be())); }, "is damaged: its 'APPL' chunk at byte 38 declares 2147483632 bytes, past the end of the file (9666 bytes)", Reference::readsTheSame, 0 }, ChunkCase { "AnnoPastTheEnd", ".aiff", [] { return aiff (aiffChunk ("COMM", comm()) + aiffChunk ("ANNO", "abcd", 0x100000) + ssnd (pcm16be())); }, "is damaged: its 'ANNO' chunk at byte 38 declares 1048576 bytes, past the end of the file", Reference::readsTheSame, 0 }, ChunkCase { "ShortFormSize", ".aiff", [] { return aiff (aiffChunk ("COMM", comm()) + ssnd (pcm16be()), 30); }, nullptr, Reference::readsTheSame, frames }, ChunkCase { "LargeFormSize", ".aiff", [] { return aiff (aiffChunk ("COMM", comm()) + ssnd (pcm16be()), 0x7ffffff0); }, nullptr, Reference::readsTheSame, frames }, ChunkCase { "BrokenMark", ".aiff", [] { return aiff (aiffChunk ("COMM", comm()) + aiffChunk ("MARK", be16 (50) + std::string (6, '\0')) + ssnd (pcm16be())); }, "is damaged: its 'MARK' chunk counts 50 markers, but its 8 bytes hold only 0", Reference::misreads, 0 }, ChunkCase { "SoundMark", ".aiff", [] { return aiff (aiffChunk ("COMM", comm()) + aiffChunk ("MARK", be16 (1) + be16 (1) + be32 (100) + "\3abc") + ssnd (pcm16be())); }, nullptr, Reference::readsTheSame, frames }, ChunkCase { "BrokenComt", ".aiff", [] { return aiff (aiffChunk ("COMM", comm()) + aiffChunk ("COMT", be16 (2) + be32 (0) + be16 (0) + be16 (300) + "abcd") + ssnd (pcm16be())); }, "is damaged: its 'COMT' chunk counts 2 comments, but its 14 bytes hold only 0", Reference::misreads, 0 }, ChunkCase { "CommFramesZero", ".aiff", [] { return aiff (aiffChunk ("COMM", comm (0)) + ssnd (pcm16be())); }, nullptr, Reference::readsTheSame, frames, "its 'COMM' chunk declares 0 frames, its 'SSND' chunk 4800; the 'SSND' chunk's are read" }, ChunkCase { "CommFramesFewer", ".aiff", [] { return aiff (aiffChunk ("COMM", comm (frames / 2)) + ssnd (pcm16be())); }, nullptr, Reference::readsTheSame, frames, "its 'COMM' chunk declares 2400 frames" }, ChunkCase { "CommTooShort", ".aiff", [] { return aiff (aiffChunk ("COMM", comm().substr (0, 16)) + ssnd (pcm16be())); }, "is damaged: its 'COMM' chunk is 16 bytes, shorter than the 18 it needs", Reference::readsTheSame, 0 }, ChunkCase { "NoComm", ".aiff", [] { return aiff (ssnd (pcm16be())); }, "is damaged: it has no 'COMM' chunk (no sample format)", Reference::readsTheSame, 0 }, ChunkCase { "NoSsnd", ".aiff", [] { return aiff (aiffChunk ("COMM", comm())); }, "is damaged: it has no 'SSND' chunk (no audio)", Reference::readsTheSame, 0 }, ChunkCase { "SsndBeforeComm", ".aiff", [] { return aiff (ssnd (pcm16be()) + aiffChunk ("COMM", comm())); }, nullptr, Reference::readsTheSame, frames }, ChunkCase { "SsndWithOffset", ".aiff", [] { return aiff (aiffChunk ("COMM", comm()) + ssnd (pcm16be(), realSize, 4)); }, nullptr, Reference::readsTheSame, frames }, ChunkCase { "SsndPastTheEnd", ".aiff", [] { return aiff (aiffChunk ("COMM", comm()) + ssnd (pcm16be(), 9608 + 100000)); }, "is truncated: its header declares 1.14 s (54800 frames) of audio, the file holds 0.10 s (4800 frames)", Reference::readsWhatIsThere, frames }, ChunkCase { "ChunkAfterSsnd", ".aiff", [] { return aiff (aiffChunk ("COMM", comm()) + ssnd (pcm16be()) + aiffChunk ("ANNO", "abcd", 5000)); }, nullptr, Reference::readsTheSame, frames }, ChunkCase { "EightBitOdd", ".aiff", [] { return aiff (aiffChunk ("COMM", comm (frames - 1, 1, 8)) + ssnd (samples (8, 1, true, false, frames - 1))); }, nullptr, Reference::readsTheSame, frames - 1 }, ChunkCase { "AifcLittleEndianStereo", ".aiff", [] { return aiff (aiffChunk ("FVER", be32 (0xa2805140)) + aiffChunk ("COMM", comm (frames, 2, 16, std::string ("sowt\0\0", 6))) + ssnd (samples (16, 2, false)), realSize, "AIFC"); }, nullptr, Reference::readsTheSame, frames }, ChunkCase { "AifcFloat", ".aiff", [] {
                    std::string data;
                    for (int i = 0; i < frames; ++i) { const float x = 0.3f * std::sin (0.05f * (float) i); juce::uint32 u; std::memcpy (&u, &x, 4); data += be32 (u); }
                    return aiff (aiffChunk ("COMM", comm (frames, 1, 32, std::string ("fl32\0\0", 6))) + ssnd (data), realSize, "AIFC"); }, nullptr, Reference::readsTheSame, frames },
                                                                // An SSND chunk without a frame of audio: followed by the audio (a header never finished), or
                                                                // with an offset that skips all it holds, was rendered as 0 samples and done.
                                                                ChunkCase { "SsndEmptyThenAudio", ".aiff", [] { return aiff (aiffChunk ("COMM", comm()) + aiffChunk ("SSND", be32 (0) + be32 (0)) + pcm16be()); }, "is damaged: its 'SSND' chunk declares 0 bytes of audio, but 9600 bytes that are not a chunk follow it", Reference::readsNothing, 0 }, ChunkCase { "SsndOffsetSkipsAll", ".aiff", [] { return aiff (aiffChunk ("COMM", comm()) + aiffChunk ("SSND", be32 (9600) + be32 (0) + pcm16be())); }, "is damaged: its 'SSND' chunk puts the audio 9600 bytes in, leaving no whole frame after it (no audio)", Reference::readsNothing, 0 }, ChunkCase { "SsndOffsetLeavesPartOfAFrame", ".aiff", [] { return aiff (aiffChunk ("COMM", comm()) + aiffChunk ("SSND", be32 (9599) + be32 (0) + pcm16be())); }, "is damaged: its 'SSND' chunk puts the audio 9599 bytes in, leaving no whole frame after it (no audio)", Reference::readsNothing, 0 },
                                                                // A plain AIFF file whose COMM chunk goes on to name an encoding: read by it, as libsndfile
                                                                // does (read as big-endian PCM, 'sowt' audio was full-scale noise rendered as done).
                                                                ChunkCase { "AiffCommNamesSowt", ".aiff", [] { return aiff (aiffChunk ("COMM", comm (frames, 1, 16, std::string ("sowt\0\0", 6))) + ssnd (samples (16, 1, false))); }, nullptr, Reference::readsTheSame, frames }, ChunkCase { "AiffCommNamesUlaw", ".aiff", [] { return aiff (aiffChunk ("COMM", comm (frames, 1, 16, std::string ("ulaw\0\0", 6))) + ssnd (pcm16be())); }, "holds AIFF audio encoded as 'ulaw'", Reference::misreads, 0 }),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });
