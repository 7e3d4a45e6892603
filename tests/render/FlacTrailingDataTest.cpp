// Bytes after a FLAC file's last audio frame (an ID3v1 or APE tag that a tagger appended, a stray
// byte) hold no audio: the file is rendered whole, as libsndfile reads it, with a warning; damage
// inside the audio is still refused.
#include "Libsndfile.h"
#include "RenderTestSupport.h"

using namespace rendertest;

namespace
{
struct Tail
{
    const char* name;
    std::string bytes;    // appended to a sound file
    bool damageTheMiddle; // also damage a block inside the audio
    int exitCode;
    const char* message;
};

std::string id3v1()
{
    std::string tag = "TAG";
    tag += std::string (30, 't') + std::string (30, 'a') + std::string (30, 'b') + "2027" + std::string (30, 'c');
    return tag + std::string (1, '\x0c');
}

std::string apeFooter()
{
    return "APETAGEX" + std::string ("\xd0\x07\0\0\x20\0\0\0\0\0\0\0\0\0\0\x80", 16) + std::string (8, '\0');
}

class RenderFlacTail : public ::testing::TestWithParam<Tail>
{};
}

TEST_P (RenderFlacTail, IgnoredWithAWarningUnlessTheAudioIsDamaged)
{
    const auto& tail = GetParam();
    ScratchFolder scratch;
    const auto whole = scratch.file ("whole.flac");
    writeAudio (whole, noisyVoice (48000.0, 3.0, 1, 0.05f, 0.5), 48000.0, 16);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (whole.loadFileAsData (bytes));

    if (tail.damageTheMiddle)
        for (size_t i = bytes.getSize() / 2; i < bytes.getSize() / 2 + 16; ++i)
            static_cast<char*> (bytes.getData())[i] ^= 0x5a;

    bytes.append (tail.bytes.data(), tail.bytes.size());
    const auto input = scratch.file ("tagged.flac");
    ASSERT_TRUE (input.replaceWithData (bytes.getData(), bytes.getSize()));

    juce::String log;
    const auto output = scratch.file ("out.wav");
    EXPECT_EQ (runRenderer ({ "--quiet", input.getFullPathName(), output.getFullPathName() }, log), tail.exitCode) << log;
    EXPECT_TRUE (log.contains (tail.message)) << log;

    if (tail.exitCode == 0)
    {
        const auto reference = readWithLibsndfile (input);
        ASSERT_TRUE (reference.opened) << reference.error;
        EXPECT_EQ (reference.frames, 144000);
        EXPECT_EQ (readAudio (output).buffer.getNumSamples(), 144000);
    }
    else
    {
        EXPECT_FALSE (output.exists());
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, RenderFlacTail, ::testing::Values (Tail { "Id3v1Tag", id3v1(), false, 0, "tagged.flac has bytes after its last audio frame that are not FLAC (a tag?); they are ignored" }, Tail { "ApeTagFooter", apeFooter(), false, 0, "they are ignored" }, Tail { "OneStrayByte", std::string (1, '\x7f'), false, 0, "they are ignored" }, Tail { "FrameSyncLikeBytes", std::string ("\xff\xf8\x69\x18", 4) + std::string (200, '\x55'), false, 0, "they are ignored" }, Tail { "TagAfterDamagedAudio", id3v1(), true, 1, "blocks of its audio cannot be decoded" }),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });
