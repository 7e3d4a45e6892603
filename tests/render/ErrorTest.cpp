// Every failure: its one-line message, its exit status, no OUTPUT and nothing else left behind.
#include "RenderTestSupport.h"
#include "render/Renderer.h"

#include <unistd.h>

using namespace rendertest;

namespace
{
// Runs the renderer in ways that must fail and checks the exit status, the message and the state
// of the folder afterwards. The table cases share one fixture, which fills a scratch folder with
// good recordings, broken files and symbolic links. A case gives only its arguments, the status
// and a piece of the message, and the shared test body compares the folder before and after the
// run. The single tests after the table build their own scratch folder, because they need file
// permissions, an existing OUTPUT or a cancel flag, which the table cannot express.
struct ErrorCase
{
    // Becomes the last part of the googletest name through the lambda at the end of the table, so
    // it must be unique and hold only letters, digits and underscores.
    const char* name;
    std::vector<juce::String> args; // "@x" is the path of file x in the scratch folder
    // 2 where the command line itself is wrong, 1 where the files are. "OutputIsFolder" stands
    // among the file cases but expects 2, since the name "dir" has no audio extension.
    int exitCode;
    // Searched for anywhere in the log, so a fragment is enough. The scratch folder's path cannot
    // be part of it: the table is built before any fixture, and so any scratch folder, exists.
    const char* message;
};

// Googletest makes a new fixture object for each case, so SetUp writes the whole set of files
// again, and a new case can use any of these names.
class RenderErrors : public ::testing::TestWithParam<ErrorCase>
{
protected:
    void SetUp() override
    {
        // The lengths are part of the expected messages: 2.5 s shows up as "2.50 s long" and 1.5 s
        // as "1.50 s long". "LearnAtTheEnd" asks for exactly 2.5, so a position equal to the
        // length must count as past the end. short.wav must also stay too short to learn from, or
        // the learning cases would stop failing.
        writeAudio (scratch.file ("in.wav"), noisyVoice (48000.0, 2.5, 1, 0.01f, 1.0), 48000.0);
        writeAudio (scratch.file ("short.wav"), noisyVoice (48000.0, 1.5, 1, 0.01f, 1.0), 48000.0);

        // A new AudioBuffer holds undefined samples, hence the clear. 4800 samples at 48000 Hz are
        // 0.1 s, and only the channel count matters here.
        juce::AudioBuffer<float> three (3, 4800);
        three.clear();
        writeAudio (scratch.file ("three.wav"), three, 48000.0);

        // The extension promises audio, so the refusal has to come from the content and not from
        // the name.
        scratch.file ("text.wav").replaceWithText ("this is not audio\n");
        // Well-formed XML with a foreign root element, so the root and not the syntax is what
        // makes it no state.
        scratch.file ("junk.state").replaceWithText ("<OTHER/>\n");
        scratch.file ("junk.voqp").replaceWithText ("not a preset\n");
        // Serves as a folder given in place of a file, and as a step in paths such as
        // "dir/../in.wav", which the system resolves only if "dir" exists.
        scratch.file ("dir").createDirectory();
        // JUCE makes the link at the path in the argument and points it at the file the call is
        // made on. The plain symlink calls below take the target first, as text that is resolved
        // from the link's own folder: "loop.wav" thus points to itself and "here" to the scratch
        // folder. chain45.wav needs 45 steps to reach in.wav, five more than the 40 its message
        // names.
        scratch.file ("in.wav").createSymbolicLink (scratch.file ("link.wav"), true);
        ::symlink ("loop.wav", scratch.file ("loop.wav").getFullPathName().toRawUTF8());
        ::symlink ("gone.wav", scratch.file ("dangling.wav").getFullPathName().toRawUTF8());
        ::symlink (".", scratch.file ("here").getFullPathName().toRawUTF8());

        // 45 links in a row, no loop: more than the system follows.
        for (int i = 1; i <= 45; ++i)
            ::symlink (i == 1 ? "in.wav" : ("chain" + juce::String (i - 1) + ".wav").toRawUTF8(),
                       scratch.file ("chain" + juce::String (i) + ".wav").getFullPathName().toRawUTF8());
    }

    // Joins the folder and the name as plain text instead of using getChildFile, which would fold
    // ".." away. So "@dir/../in.wav" reaches the renderer with the detour still in it, and the
    // same-file checks have something to resolve. Arguments without "@" pass through unchanged.
    juce::StringArray expand (const std::vector<juce::String>& args) const
    {
        juce::StringArray result;

        for (auto& a : args)
            result.add (a.startsWith ("@") ? scratch.folder.getFullPathName() + "/" + a.substring (1) : a);

        return result;
    }

    ScratchFolder scratch;
};
}

TEST_P (RenderErrors, ReportsAndLeavesNoOutput)
{
    const auto& c = GetParam();
    const auto before = scratch.contents();
    // in.wav is watched in each case, because some cases, such as "OutputIsInput" and
    // "SaveStateOverInput", name it as a place to write.
    juce::MemoryBlock inputBefore;
    // Fatal on failure: two blocks left empty would compare equal, and the last check would pass
    // without having looked at the file.
    ASSERT_TRUE (scratch.file ("in.wav").loadFileAsData (inputBefore));

    juce::String log;
    EXPECT_EQ (runRenderer (expand (c.args), log), c.exitCode) << log;

    // The trailing newline has to go first, since fromLines would count the empty text after it as
    // a second line. An empty log gives zero lines and fails as well.
    const auto lines = juce::StringArray::fromLines (log.trimEnd());
    EXPECT_EQ (lines.size(), 1) << log;
    EXPECT_TRUE (log.startsWith ("veln-render: ")) << log;
    EXPECT_TRUE (log.contains (c.message)) << "expected \"" << c.message << "\" in: " << log;

    // Nothing new (no OUTPUT, no temporary file) and INPUT untouched.
    EXPECT_EQ (scratch.contents(), before);
    juce::MemoryBlock inputAfter;
    ASSERT_TRUE (scratch.file ("in.wav").loadFileAsData (inputAfter));
    EXPECT_TRUE (inputAfter == inputBefore);
}

// Some fragments pin down more than the wording. "1e15" is expected back as "1e+15", so the
// message prints the parsed number and not the typed text. "LearnAtPastTheLearnSource" expects
// 1.50 s, the length of short.wav, so the position is measured against the --learn-from file and
// not against the 2.5 s INPUT. "--state /" matches any absolute path after the option.
INSTANTIATE_TEST_SUITE_P (Cases, RenderErrors, ::testing::Values (
                                                   // Wrong usage: status 2.
                                                   ErrorCase { "UnknownOption", { "--frobnicate", "@in.wav", "@out.wav" }, 2, "unknown option --frobnicate" }, ErrorCase { "UnknownParameter", { "--set", "volume=3", "@in.wav", "@out.wav" }, 2, "unknown parameter ID \"volume\"" }, ErrorCase { "ValueNotANumber", { "--set", "reduction=loud", "@in.wav", "@out.wav" }, 2, "value of reduction is not a number" }, ErrorCase { "ValueWithUnit", { "--set", "reduction=12dB", "@in.wav", "@out.wav" }, 2, "is not a number" }, ErrorCase { "ValueInHexadecimal", { "--set", "reduction=0x10", "@in.wav", "@out.wav" }, 2, "value of reduction is not a number" }, ErrorCase { "ValueInfinite", { "--set", "reduction=inf", "@in.wav", "@out.wav" }, 2, "value of reduction is not a number" }, ErrorCase { "ValueNotFinite", { "--set", "threshold=nan", "@in.wav", "@out.wav" }, 2, "is not a number" }, ErrorCase { "SetWithoutValue", { "--set", "reduction", "@in.wav", "@out.wav" }, 2, "--set needs ID=VALUE" }, ErrorCase { "OptionWithoutValue", { "@in.wav", "@out.wav", "--preset" }, 2, "option --preset needs a value" }, ErrorCase { "NoOutput", { "@in.wav" }, 2, "INPUT and OUTPUT are required" }, ErrorCase { "TooManyFiles", { "@in.wav", "@out.wav", "@more.wav" }, 2, "too many arguments" }, ErrorCase { "BadBits", { "--bits", "20", "@in.wav", "@out.wav" }, 2, "--bits must be 8, 16, 24 or 32f" }, ErrorCase { "FloatFlac", { "--bits", "32f", "@in.wav", "@out.flac" }, 2, "--bits 32f needs a .wav OUTPUT" }, ErrorCase { "UnknownOutputType", { "@in.wav", "@out.mp3" }, 2, "OUTPUT must end in .wav, .aif, .aiff or .flac" }, ErrorCase { "TwoLearnSources", { "--learn", "--learn-from", "@in.wav", "@in.wav", "@out.wav" }, 2, "cannot be used together" },
                                                   // Files: status 1. A preset that cannot be found is a file problem like a damaged one.
                                                   ErrorCase { "UnknownPreset", { "--preset", "Loud Room", "@in.wav", "@out.wav" }, 1, "unknown preset \"Loud Room\"" }, ErrorCase { "LearnAtFarPastTheEnd", { "--learn-at", "1e15", "@in.wav", "@out.wav" }, 1, "--learn-at 1e+15 s is past the end of" }, ErrorCase { "LearnAtTheEnd", { "--learn-at", "2.5", "@in.wav", "@out.wav" }, 1, "in.wav, which is 2.50 s long" }, ErrorCase { "LearnAtPastTheLearnSource", { "--learn-from", "@short.wav", "--learn-at", "1e14", "@in.wav", "@out.wav" }, 1, "short.wav, which is 1.50 s long" }, ErrorCase { "InputIsALinkLoop", { "@loop.wav", "@out.wav" }, 1, "loop.wav is a symbolic link loop" }, ErrorCase { "InputIsADanglingLink", { "@dangling.wav", "@out.wav" }, 1, "dangling.wav is a symbolic link to gone.wav, which does not exist" }, ErrorCase { "InputIsALongLinkChain", { "@chain45.wav", "@out.wav" }, 1, "chain45.wav is a chain of more symbolic links than the system follows (40)" }, ErrorCase { "StateIsALinkLoop", { "--state", "@loop.wav", "@in.wav", "@out.wav" }, 1, "--state /" }, ErrorCase { "MissingInput", { "@missing.wav", "@out.wav" }, 1, "missing.wav does not exist" }, ErrorCase { "InputIsFolder", { "@dir", "@out.wav" }, 1, "is a folder, not an audio file" }, ErrorCase { "InputNotAudio", { "@text.wav", "@out.wav" }, 1, "text.wav is not a WAV, AIFF or FLAC audio file" }, ErrorCase { "ThreeChannels", { "@three.wav", "@out.wav" }, 1, "has 3 channels; only mono and stereo" }, ErrorCase { "TooShortToLearn", { "--learn", "@short.wav", "@out.wav" }, 1, "short.wav is too short to learn a noise print from" }, ErrorCase { "LearnFromTooShort", { "--learn-from", "@short.wav", "@in.wav", "@out.wav" }, 1, "too short to learn" }, ErrorCase { "LearnFromMissing", { "--learn-from", "@nope.wav", "@in.wav", "@out.wav" }, 1, "--learn-from " }, ErrorCase { "OutputFolderMissing", { "@in.wav", "@nowhere/out.wav" }, 1, "does not exist" }, ErrorCase { "OutputIsFolder", { "@in.wav", "@dir" }, 2, "OUTPUT must end in" }, ErrorCase { "OutputIsInput", { "@in.wav", "@in.wav" }, 1, "OUTPUT is the same file as INPUT" }, ErrorCase { "OutputIsInputSpelledOtherwise", { "@in.wav", "@dir/../in.wav" }, 1, "OUTPUT is the same file as INPUT" }, ErrorCase { "OutputIsLinkToInput", { "@in.wav", "@link.wav" }, 1, "OUTPUT is the same file as INPUT" }, ErrorCase { "OutputIsLearnSource", { "--learn-from", "@in.wav", "@short.wav", "@in.wav" }, 1, "OUTPUT is the same file as" }, ErrorCase { "StateNotAState", { "--state", "@junk.state", "@in.wav", "@out.wav" }, 1, "is not a saved VOQ-VELN state" }, ErrorCase { "StateMissing", { "--state", "@gone.state", "@in.wav", "@out.wav" }, 1, "gone.state does not exist" }, ErrorCase { "PresetFileMissing", { "--preset", "@gone.voqp", "@in.wav", "@out.wav" }, 1, "gone.voqp does not exist" }, ErrorCase { "PresetFileNotAPreset", { "--preset", "@junk.voqp", "@in.wav", "@out.wav" }, 1, "is not a VOQ-VELN preset file" }, ErrorCase { "SaveStateFolderMissing", { "--save-state", "@nowhere/s.state", "@in.wav", "@out.wav" }, 1, "cannot write --save-state" }, ErrorCase { "SaveStateOverInput", { "--save-state", "@in.wav", "@in.wav", "@out.wav" }, 1, "--save-state would overwrite an input file" }, ErrorCase { "SaveStateOverARecording", { "--save-state", "@short.wav", "@in.wav", "@out.wav" }, 1, "short.wav is an existing audio file; it would be replaced" },
                                                   // OUTPUT not there yet, named again by --save-state through a linked folder or "..": the state
                                                   // would be written and then replaced by OUTPUT.
                                                   ErrorCase { "SaveStateIsNewOutputThroughALink", { "--save-state", "@here/new.wav", "@in.wav", "@new.wav" }, 1, "--save-state is the same file as OUTPUT" }, ErrorCase { "SaveStateIsNewOutputThroughDotDot", { "--save-state", "@dir/../new.flac", "@in.wav", "@here/new.flac" }, 1, "--save-state is the same file as OUTPUT" }),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

// An OUTPUT that is a folder with an audio extension is refused as well.
TEST (RenderErrorsMore, OutputFolderWithAudioExtension)
{
    ScratchFolder scratch;
    writeAudio (scratch.file ("in.wav"), noisyVoice (48000.0, 0.5, 1, 0.01f, 1.0), 48000.0);
    // The name passes the check on extensions, so the run gets further than "OutputIsFolder" does
    // and ends with status 1 instead of 2.
    scratch.file ("folder.wav").createDirectory();

    juce::String log;
    EXPECT_EQ (runRenderer ({ scratch.file ("in.wav").getFullPathName(), scratch.file ("folder.wav").getFullPathName() }, log), 1);
    EXPECT_TRUE (log.contains ("OUTPUT is a folder")) << log;
    EXPECT_TRUE (scratch.file ("folder.wav").isDirectory());
}

// INPUT exists and holds good audio, but mode 0 takes the right to read even from its owner, so
// opening it is what fails. The mode is restored at the end.
TEST (RenderErrorsMore, UnreadableInput)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop root";

    ScratchFolder scratch;
    const auto in = scratch.file ("locked.wav");
    writeAudio (in, noisyVoice (48000.0, 0.5, 1, 0.01f, 1.0), 48000.0);
    in.setReadOnly (true);
    ::chmod (in.getFullPathName().toRawUTF8(), 0);

    juce::String log;
    EXPECT_EQ (runRenderer ({ in.getFullPathName(), scratch.file ("out.wav").getFullPathName() }, log), 1);
    EXPECT_TRUE (log.contains ("cannot be read")) << log;
    EXPECT_FALSE (scratch.file ("out.wav").exists());
    ::chmod (in.getFullPathName().toRawUTF8(), 0644);
}

// Mode 0555 lets the folder be entered and listed but accepts no new entry, so neither OUTPUT nor
// a temporary file beside it can be created. The count of children covers both files and folders.
TEST (RenderErrorsMore, OutputFolderNotWritable)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop root";

    ScratchFolder scratch;
    writeAudio (scratch.file ("in.wav"), noisyVoice (48000.0, 0.5, 1, 0.01f, 1.0), 48000.0);
    const auto locked = scratch.file ("locked");
    locked.createDirectory();
    ::chmod (locked.getFullPathName().toRawUTF8(), 0555);

    juce::String log;
    EXPECT_EQ (runRenderer ({ scratch.file ("in.wav").getFullPathName(), locked.getChildFile ("out.wav").getFullPathName() }, log), 1);
    EXPECT_TRUE (log.contains ("cannot write OUTPUT")) << log;
    EXPECT_EQ (locked.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    ::chmod (locked.getFullPathName().toRawUTF8(), 0755);
}

// A run that fails after OUTPUT was opened leaves an existing OUTPUT exactly as it was.
TEST (RenderErrorsMore, FailureKeepsAnExistingOutputIntact)
{
    ScratchFolder scratch;
    // One second is too short to learn from, as even the 1.5 s recording of the table is, so
    // --learn makes the run fail.
    writeAudio (scratch.file ("short.wav"), noisyVoice (48000.0, 1.0, 1, 0.01f, 1.0), 48000.0);
    const auto out = scratch.file ("out.wav");
    ASSERT_TRUE (out.replaceWithText ("previous result"));
    // Taken once the old OUTPUT is written, so that file belongs to the expected listing.
    const auto before = scratch.contents();

    juce::String log;
    EXPECT_EQ (runRenderer ({ "--learn", scratch.file ("short.wav").getFullPathName(), out.getFullPathName() }, log), 1) << log;
    EXPECT_EQ (out.loadFileAsString(), "previous result");
    EXPECT_EQ (scratch.contents(), before);
}

// Calls renderFile directly to hand it a progress callback and a cancel flag. The callback raises
// the flag itself, at the first report above one half, so the moment of the interruption follows
// the progress of the render and not a timer.
TEST (RenderErrorsMore, InterruptedRunWritesNothing)
{
    ScratchFolder scratch;
    writeAudio (scratch.file ("in.wav"), noisyVoice (48000.0, 3.0, 1, 0.01f, 1.0), 48000.0);
    const auto before = scratch.contents();

    veln::render::RenderOptions options;
    options.input = scratch.file ("in.wav");
    options.output = scratch.file ("out.wav");
    // With a state file requested too, the final comparison of the folder shows that a cancelled
    // run leaves neither of the two files.
    options.saveState = scratch.file ("out.state");

    int calls = 0;
    std::atomic<bool> cancel { false };
    const auto report = veln::render::renderFile (
        options, [&] (double fraction) {
            ++calls;
            if (fraction > 0.5)
                cancel = true;
        },
        &cancel);

    EXPECT_EQ (report.exitCode, veln::render::exitInterrupted);
    // Rules out a run that ended at its first report, before there was anything to interrupt.
    EXPECT_GT (calls, 1);
    EXPECT_EQ (scratch.contents(), before);
}
