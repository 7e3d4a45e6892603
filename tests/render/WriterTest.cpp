// The output writers: every bit depth of every format, at odd and even lengths, mono and stereo,
// read back by libsndfile with the right frame count, sample format and samples, and by the
// renderer's own reader without a remark. Then 8-bit through the command line.
#include "Libsndfile.h"
#include "RenderTestSupport.h"

#include "render/AiffLayout.h"
#include "render/AiffWriter.h"
#include "render/AudioFiles.h"

#include <sndfile.h>

using namespace rendertest;

namespace
{
struct WriterCase
{
    const char* extension;
    int bits; // 32: float
    int channels;
    int frames;
};

std::string caseName (const WriterCase& c)
{
    return std::string (c.extension + 1) + "_" + std::to_string (c.bits) + "bit_" + (c.channels == 1 ? "mono_" : "stereo_")
           + std::to_string (c.frames);
}

std::vector<WriterCase> everyWriterCase()
{
    std::vector<WriterCase> cases;

    for (auto* extension : { ".wav", ".aiff", ".flac" })
        for (int bits : { 8, 16, 24, 32 })
            for (int channels : { 1, 2 })
                for (int frames : { 4801, 4800, 1 })
                    if (bits != 32 || juce::String (extension) == ".wav")
                        cases.push_back ({ extension, bits, channels, frames });

    return cases;
}

class WriterTable : public ::testing::TestWithParam<WriterCase>
{
protected:
    ScratchFolder scratch;
};
}

TEST_P (WriterTable, ReadBackByLibsndfileWithTheRightFramesAndSamples)
{
    const auto& c = GetParam();
    const auto file = scratch.file (juce::String ("out") + c.extension);
    juce::AudioBuffer<float> signal (c.channels, c.frames);

    for (int ch = 0; ch < c.channels; ++ch)
        for (int i = 0; i < c.frames; ++i)
            signal.setSample (ch, i, 0.5f * std::sin (0.01f * (float) i + (float) ch));

    veln::render::AudioFiles files;
    auto* format = files.formatForOutput (file);
    ASSERT_NE (format, nullptr);
    ASSERT_TRUE (veln::render::AudioFiles::possibleBitDepths (*format).contains (c.bits));

    {
        auto writer = veln::render::AudioFiles::createWriter (*format, std::make_unique<juce::FileOutputStream> (file),
                                                              48000.0, c.channels, c.bits);
        ASSERT_NE (writer, nullptr);

        // In two unequal blocks, as the renderer writes, so an odd first block is not the end.
        const int first = c.frames / 3;
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (signal, 0, first));
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (signal, first, c.frames - first));
    }

    const auto reference = readWithLibsndfile (file);
    ASSERT_TRUE (reference.opened) << reference.error;
    EXPECT_EQ (reference.frames, c.frames);
    EXPECT_EQ (reference.channels, c.channels);
    EXPECT_EQ (reference.sampleRate, 48000);
    EXPECT_EQ (libsndfileBits (reference.subtype), c.bits);
    EXPECT_EQ (reference.subtype == SF_FORMAT_FLOAT, c.bits == 32);
    ASSERT_EQ (reference.samples.size(), (size_t) (c.frames * c.channels));

    const float step = c.bits == 32 ? 1.0e-7f : 1.0f / (float) (1 << (c.bits - 1));
    float worst = 0.0f;

    for (int i = 0; i < c.frames; ++i)
        for (int ch = 0; ch < c.channels; ++ch)
            worst = std::max (worst, std::abs (reference.samples[(size_t) (i * c.channels + ch)] - signal.getSample (ch, i)));

    EXPECT_LE (worst, step) << "more than one step of " << c.bits << "-bit samples off";

    // WAV and AIFF: an even number of bytes in all (the pad byte); and the renderer's reader takes
    // every file as it is.
    if (juce::String (c.extension) != ".flac")
    {
        EXPECT_EQ (file.getSize() % 2, 0);
    }

    juce::String error, warning;
    auto reader = files.openForReading (file, error, false, &warning);
    ASSERT_NE (reader, nullptr) << error;
    EXPECT_EQ (reader->lengthInSamples, c.frames);
    EXPECT_EQ ((int) reader->bitsPerSample, c.bits);
    EXPECT_TRUE (warning.isEmpty()) << warning;
}

INSTANTIATE_TEST_SUITE_P (EveryDepthLengthAndFormat, WriterTable, ::testing::ValuesIn (everyWriterCase()),
                          [] (const auto& caseInfo) { return caseName (caseInfo.param); });

// 8-bit as users reach it: an 8-bit INPUT keeps its depth in every format, and --bits 8 asks for it.
TEST (RenderEightBit, KeptFromTheInputAndAskedForWithBits)
{
    ScratchFolder scratch;
    auto voice = noisyVoice (48000.0, 1.0, 1, 0.01f, 0.3);
    juce::AudioBuffer<float> odd (voice.getArrayOfWritePointers(), 1, voice.getNumSamples() - 1);
    writeAudio (scratch.file ("in8.wav"), odd, 48000.0, 8);
    writeAudio (scratch.file ("in16.wav"), odd, 48000.0, 16);

    struct Run
    {
        const char* input;
        std::vector<juce::String> extra;
        const char* output;
    };

    for (const auto& run : { Run { "in8.wav", {}, "a.aiff" }, Run { "in8.wav", {}, "a.flac" }, Run { "in8.wav", {}, "a.wav" },
                             Run { "in16.wav", { "--bits", "8" }, "b.aiff" }, Run { "in16.wav", { "--bits=8" }, "b.flac" } })
    {
        juce::StringArray args;

        for (auto& e : run.extra)
            args.add (e);

        args.addArray ({ "--quiet", scratch.file (run.input).getFullPathName(), scratch.file (run.output).getFullPathName() });
        juce::String log;
        ASSERT_EQ (runRenderer (args, log), 0) << log;
        EXPECT_TRUE (log.contains ("(8-bit)")) << log;

        const auto reference = readWithLibsndfile (scratch.file (run.output));
        ASSERT_TRUE (reference.opened) << run.output << ": " << reference.error;
        EXPECT_EQ (reference.frames, odd.getNumSamples()) << run.output;
        EXPECT_EQ (libsndfileBits (reference.subtype), 8) << run.output;
    }

    juce::String log;
    EXPECT_EQ (runRenderer ({ "--bits", "12", scratch.file ("in8.wav").getFullPathName(), scratch.file ("c.wav").getFullPathName() }, log), 2);
    EXPECT_TRUE (log.contains ("--bits must be 8, 16, 24 or 32f, not \"12\"")) << log;
}

// A rate that is not a whole number survives AIFF's 80-bit field (JUCE's writer cut it to an integer).
TEST (RenderAiffRate, FractionalRateIsWrittenExactly)
{
    unsigned char bytes[10];
    veln::render::AiffWriter::encodeExtended (44100.0, bytes);
    const unsigned char expected44100[10] = { 0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0 };
    EXPECT_EQ (std::memcmp (bytes, expected44100, 10), 0);

    for (double rate : { 8000.0, 22050.0, 44100.0, 47999.5, 384000.0 })
    {
        veln::render::AiffWriter::encodeExtended (rate, bytes);
        EXPECT_EQ (veln::render::decodeExtended (bytes), rate);
    }
}

// 16 and 24-bit FLAC come out byte for byte as JUCE's FLAC writer made them before.
TEST (RenderFlacWriter, SameBytesAsJuceAt16And24Bits)
{
    ScratchFolder scratch;
    const auto voice = noisyVoice (44100.0, 1.0, 2, 0.05f, 0.2);

    for (int bits : { 16, 24 })
    {
        const auto ours = scratch.file ("ours" + juce::String (bits) + ".flac");
        const auto juces = scratch.file ("juce" + juce::String (bits) + ".flac");
        juce::FlacAudioFormat flac;

        {
            auto writer = veln::render::AudioFiles::createWriter (flac, std::make_unique<juce::FileOutputStream> (ours), 44100.0, 2, bits);
            ASSERT_NE (writer, nullptr);
            ASSERT_TRUE (writer->writeFromAudioSampleBuffer (voice, 0, voice.getNumSamples()));
        }
        {
            std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (new juce::FileOutputStream (juces), 44100.0, 2, bits, {}, 5));
            ASSERT_NE (writer, nullptr);
            ASSERT_TRUE (writer->writeFromAudioSampleBuffer (voice, 0, voice.getNumSamples()));
        }

        juce::MemoryBlock a, b;
        ASSERT_TRUE (ours.loadFileAsData (a));
        ASSERT_TRUE (juces.loadFileAsData (b));
        EXPECT_EQ (a, b) << bits << "-bit: " << a.getSize() << " and " << b.getSize() << " bytes";
    }
}
