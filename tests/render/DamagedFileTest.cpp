// Damaged and unusual input files: each refused with status 1 and a message that says what is
// wrong (or, with --allow-truncated, rendered with a warning), nothing left behind. Signals stop
// the renderer even while it waits on a read that never returns.
#include "RenderTestSupport.h"
#include "SignalSupport.h"

#include <sys/stat.h>

using namespace rendertest;

namespace
{
void put16 (juce::MemoryOutputStream& out, int v) { out.writeShort ((short) v); }
void put32 (juce::MemoryOutputStream& out, juce::int64 v) { out.writeInt ((int) (juce::uint32) v); }

/** A WAV file written field by field, so each field can be wrong. */
struct WavSpec
{
    int formatTag = 1, channels = 1, bits = 16;
    int rate = 48000;
    juce::int64 declaredDataBytes = -1; // -1: the real size
    int dataBytes = 96000;              // bytes of sample data actually written
    int junkBytes = 0;                  // a chunk before "fmt " makes the header longer
};

juce::MemoryBlock makeWav (const WavSpec& w)
{
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    put32 (out, 36 + w.junkBytes + (w.junkBytes > 0 ? 8 : 0) + w.dataBytes);
    out.write ("WAVE", 4);

    if (w.junkBytes > 0)
    {
        out.write ("JUNK", 4);
        put32 (out, w.junkBytes);
        out.writeRepeatedByte (0, (size_t) w.junkBytes);
    }

    out.write ("fmt ", 4);
    put32 (out, 16);
    put16 (out, w.formatTag);
    put16 (out, w.channels);
    put32 (out, w.rate);
    put32 (out, (juce::int64) w.rate * w.channels * w.bits / 8);
    put16 (out, w.channels * w.bits / 8);
    put16 (out, w.bits);
    out.write ("data", 4);
    put32 (out, w.declaredDataBytes >= 0 ? w.declaredDataBytes : w.dataBytes);

    // Quiet noise, valid in every sample format used below.
    juce::Random random (7);

    for (int i = 0; i < w.dataBytes; ++i)
        out.writeByte ((char) (i % 2 == 1 ? random.nextInt (3) - 1 : random.nextInt (256)));

    return out.getMemoryBlock();
}

struct DamagedCase
{
    const char* name;
    WavSpec wav;
    std::vector<juce::String> extraArgs;
    int exitCode;
    const char* message;
};

class RenderDamagedFiles : public ::testing::TestWithParam<DamagedCase>
{
protected:
    ScratchFolder scratch;
};

WavSpec spec (std::function<void (WavSpec&)> change)
{
    WavSpec w;
    change (w);
    return w;
}
}

TEST_P (RenderDamagedFiles, RefusedWithAClearMessageOrRenderedWithAWarning)
{
    const auto& c = GetParam();
    const auto input = scratch.file ("in.wav");
    const auto bytes = makeWav (c.wav);
    ASSERT_TRUE (input.replaceWithData (bytes.getData(), bytes.getSize()));
    const auto output = scratch.file ("out.wav");

    juce::StringArray args;

    for (auto& a : c.extraArgs)
        args.add (a);

    args.addArray ({ input.getFullPathName(), output.getFullPathName() });
    juce::String log;
    EXPECT_EQ (runRenderer (args, log), c.exitCode) << log;
    EXPECT_TRUE (log.contains (c.message)) << "expected \"" << c.message << "\" in: " << log;
    EXPECT_FALSE (log.containsIgnoreCase ("nan")) << log;

    if (c.exitCode == 0)
    {
        // The whole declared length, the missing part silent.
        const auto result = readAudio (output);
        const int declaredFrames = (int) (c.wav.declaredDataBytes / (c.wav.channels * c.wav.bits / 8));
        EXPECT_EQ (result.buffer.getNumSamples(), declaredFrames);
        EXPECT_EQ (result.buffer.getMagnitude (0, declaredFrames - 4800, 4800), 0.0f);
    }
    else
    {
        EXPECT_EQ (scratch.contents(), juce::StringArray ({ "in.wav" })) << "something was written";
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, RenderDamagedFiles, ::testing::Values (DamagedCase { "DataSizeFarBeyondTheFile", spec ([] (WavSpec& w) { w.declaredDataBytes = 0xffffffffLL; }), {}, 1, "is truncated: its header declares 44739.24 s (2147483647 frames) of audio, the file holds 1.00 s (48000 frames)" }, DamagedCase { "HalfTheDataMissing", spec ([] (WavSpec& w) { w.declaredDataBytes = 192000; }), {}, 1, "is truncated: its header declares 2.00 s" },
                                                                        // A cut of less than a header's length, behind a longer header; the seconds alone would not tell.
                                                                        DamagedCase { "LastBytesMissingAfterALongHeader", spec ([] (WavSpec& w) { w.junkBytes = 200; w.declaredDataBytes = 96100; }), {}, 1, "is truncated: its header declares 1.00 s (48050 frames) of audio, the file holds 1.00 s (48000 frames)" }, DamagedCase { "TruncatedAllowed", spec ([] (WavSpec& w) { w.declaredDataBytes = 192000; }), { "--allow-truncated" }, 0, "warning: INPUT" }, DamagedCase { "FloatTagOn16BitSamples", spec ([] (WavSpec& w) { w.formatTag = 3; }), {}, 1, "is damaged: its header says floating-point samples of 16 bits" }, DamagedCase { "ChannelsAll65535", spec ([] (WavSpec& w) { w.channels = 65535; w.dataBytes = 131070 * 2; }), {}, 1, "has 65535 channels; only mono and stereo are supported" }, DamagedCase { "Float64", spec ([] (WavSpec& w) { w.formatTag = 3; w.bits = 64; w.dataBytes = 8 * 4800; }), {}, 1, "64-bit float WAV is not supported" }, DamagedCase { "TwelveBitSamples", spec ([] (WavSpec& w) { w.bits = 12; w.dataBytes = 72000; }), {}, 1, "has 12-bit samples; 8, 16, 24 and 32-bit are supported" }),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

// States are bounded by the bytes read: a device reports no size.
TEST (RenderHostileState, EndlessStateIsRefused)
{
    ScratchFolder scratch;
    writeAudio (scratch.file ("in.wav"), noisyVoice (48000.0, 1.0, 1, 0.01f, 0.5), 48000.0);
    juce::String log;
    EXPECT_EQ (runRenderer ({ "--state", "/dev/zero", scratch.file ("in.wav").getFullPathName(),
                              scratch.file ("out.wav").getFullPathName() },
                            log),
               1)
        << log;
    EXPECT_TRUE (log.contains ("--state /dev/zero is not a saved VOQ-VELN state")) << log;
    EXPECT_FALSE (scratch.file ("out.wav").exists());
}

// A pipe (a FIFO, or /dev/stdin fed by a pipe) cannot be read twice or sought in; it is refused
// at once, without opening it (which would block while it has no writer), with a message that
// says what it is.
TEST (RenderDamagedFiles, PipeIsRefusedWithoutWaitingForAWriter)
{
    ScratchFolder scratch;
    const auto fifo = scratch.file ("fifo.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    writeAudio (scratch.file ("in.wav"), noisyVoice (48000.0, 1.0, 1, 0.01f, 0.5), 48000.0);

    const std::vector<juce::StringArray> commands {
        { fifo.getFullPathName(), scratch.file ("out.wav").getFullPathName() },
        { "--learn-from", fifo.getFullPathName(), scratch.file ("in.wav").getFullPathName(), scratch.file ("out.wav").getFullPathName() },
    };

    for (auto& command : commands)
    {
        RendererProcess renderer (command);
        ASSERT_TRUE (renderer.started());
        EXPECT_EQ (renderer.waitForExit (std::chrono::seconds (30)), 1) << command.joinIntoString (" ");
    }

    juce::String log;
    EXPECT_EQ (runRenderer (commands[0], log), 1);
    EXPECT_TRUE (log.contains ("INPUT " + fifo.getFullPathName() + " is a pipe, not a file: the renderer reads a file more"
                                                                   " than once and seeks in it, so save the audio to a file first"))
        << log;
    EXPECT_EQ (runRenderer (commands[1], log), 1);
    EXPECT_TRUE (log.contains ("--learn-from " + fifo.getFullPathName() + " is a pipe, not a file")) << log;
    EXPECT_EQ (scratch.contents(), juce::StringArray ({ "fifo.wav", "in.wav" }));
}

// SIGHUP (a closed terminal) stops a render and leaves no temporary file.
TEST (RenderSignals, HangUpLeavesNoTemporaryFile)
{
    ScratchFolder scratch;
    writeAudio (scratch.file ("long.wav"), noisyVoice (48000.0, 240.0, 2, 0.01f, 0.5), 48000.0, 16);
    const auto before = scratch.contents();
    RendererProcess renderer ({ scratch.file ("long.wav").getFullPathName(), scratch.file ("out.wav").getFullPathName() });
    ASSERT_TRUE (renderer.started());

    for (int i = 0; i < 500 && scratch.contents().size() == before.size(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));

    ASSERT_GT (scratch.contents().size(), before.size()) << "the render did not start";
    renderer.send (SIGHUP);
    EXPECT_EQ (renderer.waitForExit (std::chrono::seconds (15)), 130);
    EXPECT_EQ (scratch.contents(), before);
}

// JUCE's FLAC reader pads what it cannot decode with silence; a cut-off FLAC file is found too.
TEST (RenderDamagedFlac, CutOffFlacIsRefusedOrRenderedWithAWarning)
{
    ScratchFolder scratch;
    const auto whole = scratch.file ("whole.flac");
    writeAudio (whole, noisyVoice (48000.0, 3.0, 2, 0.05f, 0.5), 48000.0, 16);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (whole.loadFileAsData (bytes));
    const auto cut = scratch.file ("cut.flac");
    ASSERT_TRUE (cut.replaceWithData (bytes.getData(), bytes.getSize() / 2));

    juce::String log;
    EXPECT_EQ (runRenderer ({ whole.getFullPathName(), scratch.file ("out-whole.flac").getFullPathName() }, log), 0) << log;
    EXPECT_FALSE (log.contains ("truncated")) << log;

    EXPECT_EQ (runRenderer ({ cut.getFullPathName(), scratch.file ("out.flac").getFullPathName() }, log), 1) << log;
    EXPECT_TRUE (log.contains ("cut.flac is truncated: its header declares 3.00 s of audio, the file ends before that")) << log;
    EXPECT_FALSE (scratch.file ("out.flac").exists());

    EXPECT_EQ (runRenderer ({ "--allow-truncated", cut.getFullPathName(), scratch.file ("out.flac").getFullPathName() }, log), 0) << log;
    EXPECT_TRUE (log.contains ("veln-render: warning: INPUT")) << log;
    EXPECT_EQ (readAudio (scratch.file ("out.flac")).buffer.getNumSamples(), 144000);
}

// A FLAC file damaged inside: a block whose bytes changed is lost by the decoder, and audio that no
// longer matches the stored signature (here the signature itself altered) is found too.
struct FlacDamage
{
    const char* name;
    size_t offset; // from the start of the file; 0.5 means the middle
    bool inTheMiddle;
    const char* expected;
};

class RenderDamagedFlacInside : public ::testing::TestWithParam<FlacDamage>
{};

TEST_P (RenderDamagedFlacInside, IsRefusedOrRenderedWithAWarning)
{
    const auto& damage = GetParam();
    ScratchFolder scratch;
    const auto whole = scratch.file ("whole.flac");
    writeAudio (whole, noisyVoice (48000.0, 3.0, 2, 0.05f, 0.5), 48000.0, 16);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (whole.loadFileAsData (bytes));

    // STREAMINFO's MD5 signature: bytes 26 to 41 ("fLaC", a block header, 18 bytes of stream info).
    auto* data = static_cast<unsigned char*> (bytes.getData());
    ASSERT_EQ (juce::String::fromUTF8 ((const char*) data, 4), "fLaC");
    const auto at = damage.inTheMiddle ? bytes.getSize() / 2 : damage.offset;

    for (size_t i = at; i < at + 16; ++i)
        data[i] ^= 0x5a;

    const auto damaged = scratch.file ("damaged.flac");
    ASSERT_TRUE (damaged.replaceWithData (bytes.getData(), bytes.getSize()));

    juce::String log;
    EXPECT_EQ (runRenderer ({ damaged.getFullPathName(), scratch.file ("out.flac").getFullPathName() }, log), 1) << log;
    EXPECT_TRUE (log.contains ("damaged.flac is damaged: ")) << log;
    EXPECT_TRUE (log.contains (damage.expected)) << log;
    EXPECT_TRUE (log.contains ("--allow-truncated renders it with the unreadable parts as silence")) << log;
    EXPECT_FALSE (scratch.file ("out.flac").exists());

    EXPECT_EQ (runRenderer ({ "--allow-truncated", damaged.getFullPathName(), scratch.file ("out.flac").getFullPathName() }, log), 0) << log;
    EXPECT_TRUE (log.contains ("the unreadable parts are rendered as silence")) << log;
    EXPECT_EQ (readAudio (scratch.file ("out.flac")).buffer.getNumSamples(), 144000);
}

INSTANTIATE_TEST_SUITE_P (Cases, RenderDamagedFlacInside, ::testing::Values (FlacDamage { "BlockInTheMiddle", 0, true, "blocks of its audio cannot be decoded" }, FlacDamage { "StoredSignature", 26, false, "its audio does not match the checksum stored in the file" }),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

// A FLAC file whose STREAMINFO disagrees with its audio frames would be read by STREAMINFO (half
// the audio, the wrong scale, the wrong channels) and is refused; the frames are the truth.
struct StreamInfoLie
{
    const char* name;
    std::function<void (juce::uint64& rate, juce::uint64& channelsLess1, juce::uint64& bitsLess1, juce::uint64& total)> change;
    const char* expected;
};

class RenderFlacStreamInfo : public ::testing::TestWithParam<StreamInfoLie>
{};

TEST_P (RenderFlacStreamInfo, DisagreeingHeaderIsRefused)
{
    ScratchFolder scratch;
    const auto whole = scratch.file ("whole.flac");
    writeAudio (whole, noisyVoice (48000.0, 3.0, 1, 0.05f, 0.5), 48000.0, 16);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (whole.loadFileAsData (bytes));
    auto* data = static_cast<unsigned char*> (bytes.getData());
    ASSERT_EQ (juce::String::fromUTF8 ((const char*) data, 4), "fLaC");

    // Bytes 18 to 25: 20 bits of rate, 3 of channels - 1, 5 of bits - 1, 36 of total samples.
    juce::uint64 packed = 0;

    for (int i = 18; i < 26; ++i)
        packed = (packed << 8) | data[i];

    auto rate = packed >> 44, channels = (packed >> 41) & 7, bits = (packed >> 36) & 31, total = packed & 0xfffffffffULL;
    ASSERT_EQ (rate, 48000u);
    ASSERT_EQ (total, 144000u);
    GetParam().change (rate, channels, bits, total);
    packed = (rate << 44) | (channels << 41) | (bits << 36) | total;

    for (int i = 25; i >= 18; --i, packed >>= 8)
        data[i] = (unsigned char) packed;

    const auto damaged = scratch.file ("damaged.flac");
    ASSERT_TRUE (damaged.replaceWithData (bytes.getData(), bytes.getSize()));

    for (auto* extra : { "", "--allow-truncated" })
    {
        juce::StringArray args;

        if (*extra != 0)
            args.add (extra);

        args.addArray ({ damaged.getFullPathName(), scratch.file ("out.wav").getFullPathName() });
        juce::String log;
        EXPECT_EQ (runRenderer (args, log), 1) << log;
        EXPECT_TRUE (log.contains ("damaged.flac " + juce::String (GetParam().expected))) << log;
        EXPECT_FALSE (scratch.file ("out.wav").exists());
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, RenderFlacStreamInfo, ::testing::Values (StreamInfoLie { "TotalSamplesHalved", [] (auto&, auto&, auto&, auto& total) { total /= 2; }, "is damaged: its header (STREAMINFO) declares 1.50 s (72000 samples) of audio, its audio frames hold 3.00 s (144000 samples)" }, StreamInfoLie { "TotalSamplesUnknown", [] (auto&, auto&, auto&, auto& total) { total = 0; }, "is damaged: its header (STREAMINFO) does not say how long it is; its audio frames hold 3.00 s (144000 samples)" }, StreamInfoLie { "BitsPerSample", [] (auto&, auto&, auto& bits, auto&) { bits = 23; }, "is damaged: its header (STREAMINFO) says 24-bit samples, its audio frames hold 16-bit" }, StreamInfoLie { "Channels", [] (auto&, auto& channels, auto&, auto&) { channels = 1; }, "is damaged: its header (STREAMINFO) says 2 channels, its audio frames hold 1" }),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });
