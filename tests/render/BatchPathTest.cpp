// Batch paths: a --report that would replace an input or an output is refused before anything is
// rendered, and folder walks end, open nothing but regular files, leave nothing out silently and
// never take an output for an input.
#include "RenderTestSupport.h"

#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

using namespace rendertest;

namespace
{
// Relative paths as bytes (juce::File cannot hold a name that is not UTF-8), sorted.
std::vector<std::string> filesBelow (const juce::File& folder)
{
    std::vector<std::string> names;
    // Passing an error code keeps the walk from throwing. A folder that does not exist gives an
    // empty list.
    std::error_code code;
    const std::filesystem::path top (folder.getFullPathName().toStdString());

    // The iterator does not follow links to folders by default, so the walk ends even in a tree
    // whose links loop. Kept are regular files, links that lead to one, and special files such as
    // a FIFO; folders, links to folders and dangling links are left out. An error while advancing
    // ends the walk.
    for (auto it = std::filesystem::recursive_directory_iterator (top, code);
         ! code && it != std::filesystem::recursive_directory_iterator(); it.increment (code))
        if (it->is_regular_file (code) || (! it->is_directory (code) && ! it->is_symlink (code)))
            names.push_back (std::filesystem::relative (it->path(), top, code).string());

    // Directory order is unspecified, and the callers compare whole lists. The order is by byte
    // value, so the expected lists have to be written that way too.
    std::sort (names.begin(), names.end());
    return names;
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock data;
    // A file that cannot be read leaves the block empty, so a file that vanished during a run
    // differs from the contents it had before.
    file.loadFileAsData (data);
    return data;
}

// The report's records by the input's file name (as the report spells it), with their statuses.
std::map<juce::String, juce::var> recordsByName (const juce::File& report)
{
    std::map<juce::String, juce::var> records;

    // Each line of the report is a JSON object of its own; the empty string after the last line
    // break is passed over.
    for (auto& line : juce::StringArray::fromLines (report.loadFileAsString()))
        if (line.isNotEmpty())
        {
            const auto record = juce::JSON::parse (line);
            // The key is what follows the last slash, or the whole text if there is none. Inputs
            // with the same file name in different folders would share one key, and the later
            // record would replace the earlier, so the cases look up names that differ.
            records[record["input"].toString().fromLastOccurrenceOf ("/", false, false)] = record;
        }

    return records;
}

// Gives each test a fresh folder with two recordings, in/a.wav and in/sub/b.wav, one at the top
// and one that only a recursive walk reaches. The output folder is only named here, not created,
// so a test can tell from its existence whether a run got as far as writing.
class BatchPaths : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Creating sub creates its parent in as well, which has to exist before a.wav is written.
        in.getChildFile ("sub").createDirectory();
        writeAudio (in.getChildFile ("a.wav"), noisyVoice (16000.0, 0.3, 1, 0.01f, 0.1, 1), 16000.0, 16);
        writeAudio (in.getChildFile ("sub/b.wav"), noisyVoice (16000.0, 0.3, 1, 0.01f, 0.1, 2), 16000.0, 16);
    }

    juce::String path (const juce::String& relative) const { return scratch.folder.getChildFile (relative).getFullPathName(); }

    // Lets the case tables, which are built before any scratch folder exists, name files in it:
    // "@in/a.wav" becomes the full path of in/a.wav below the scratch folder, while "--recursive"
    // passes through unchanged. The result starts with --quiet, and the folder walks count on that
    // position when they insert their report option.
    juce::StringArray withPaths (const std::vector<juce::String>& args) const
    {
        juce::StringArray result { "--quiet" };

        for (auto& a : args)
            result.add (a.startsWith ("@") ? path (a.substring (1)) : a);

        return result;
    }

    // Has to be declared before in and out, since members are initialised in the order of
    // declaration and both are made from it.
    ScratchFolder scratch;
    juce::File in = scratch.file ("in"), out = scratch.file ("out");
};

// A command line that must be refused, the file it would have endangered and a piece of the
// message that says why. The message is looked for as a substring, so it can start at the end of a
// path and leave out the scratch folder, which differs between runs.
struct RefusalCase
{
    // Becomes the last part of the test's name, so it has to be unique in its table and made of
    // letters, digits or underscores.
    const char* name;
    std::vector<juce::String> args; // "@x" is scratch/x
    const char* protectedFile;      // a file that must come through unchanged (scratch/x)
    const char* message;
};

// The parameter is mixed in here and not in BatchPaths, because the plain TEST_F cases further
// down use that fixture without one.
class BatchRefusals : public BatchPaths, public ::testing::WithParamInterface<RefusalCase>
{
};
}

// Sets up the files for all the cases, runs one command and checks that nothing happened: the
// protected file has the same bytes, no output folder appeared and the input folder lists the same
// files.
TEST_P (BatchRefusals, RefusedBeforeAnythingIsRendered)
{
    const auto& c = GetParam();
    writeAudio (scratch.file ("recording.wav"), noisyVoice (16000.0, 0.2, 1, 0.01f, 0.1, 3), 16000.0, 16);
    // This file serves as both --state and --report in one case. Of the two links made next,
    // link.jsonl leads to in/a.wav under a name that looks like a report's, and dangling leads
    // nowhere; their relative targets are resolved from the scratch folder, where the links lie.
    scratch.file ("studio.state").replaceWithText ("a state\n");
    ::symlink ("in/a.wav", scratch.file ("link.jsonl").getFullPathName().toRawUTF8());
    ::symlink ("nowhere", scratch.file ("dangling").getFullPathName().toRawUTF8());
    scratch.file ("other").createDirectory();
    // Same file name as in/a.wav but another folder: given together without a walk, both would be
    // written to out/a.wav.
    in.getChildFile ("a.wav").copyFileTo (scratch.file ("other/a.wav"));

    const auto kept = scratch.file (c.protectedFile);
    // Both snapshots have to be taken before the run. The files are made anew for each test, so
    // there are no fixed bytes to compare with.
    const auto before = bytesOf (kept);
    const auto inputsBefore = filesBelow (in);

    juce::String log;
    EXPECT_EQ (runRenderer (withPaths (c.args), log), 1) << log;
    EXPECT_TRUE (log.contains (c.message)) << "expected \"" << c.message << "\" in: " << log;
    EXPECT_TRUE (bytesOf (kept) == before) << c.protectedFile << " was changed";
    // A refusal has to come before the output folder is created, not just before the first file is
    // rendered.
    EXPECT_FALSE (out.exists()) << log;
    // Covers the case whose --out-dir is the input folder itself, where a stray output would land
    // among the inputs and the check on out would miss it.
    EXPECT_EQ (filesBelow (in), inputsBefore) << log;
}

// Two cases need a closer look. With --shard 2/2 this run would render only one of the two inputs,
// so the report has to be checked against the inputs of all shards and not just its own share.
// With --out-dir @in and no suffix, in/a.wav is its own output path.
INSTANTIATE_TEST_SUITE_P (Cases, BatchRefusals, ::testing::Values (
                                                    // The shell slip "--report in/*.wav" with a folder: the report would replace a recording.
                                                    RefusalCase { "ReportIsAnInput", { "--out-dir", "@out", "--recursive", "--report", "@in/a.wav", "@in" }, "in/a.wav", "in/a.wav is an input of this batch" },
                                                    // Another shard renders a.wav, but the report would still replace it.
                                                    RefusalCase { "ReportIsAnotherShardsInput", { "--out-dir", "@out", "--shard", "2/2", "--recursive", "--report", "@in/a.wav", "@in" }, "in/a.wav", "is an input of this batch" }, RefusalCase { "ReportThroughALinkToAnInput", { "--out-dir", "@out", "--report", "@link.jsonl", "@in" }, "in/a.wav", "is an input of this batch" },
                                                    // Replacing an output would make every later run skip it as up to date.
                                                    RefusalCase { "ReportIsAnOutput", { "--out-dir", "@out", "--recursive", "--report", "@out/sub/b.wav", "@in" }, "in/sub/b.wav", "is the output this batch writes for " }, RefusalCase { "ReportIsAnotherRecording", { "--out-dir", "@out", "--report", "@recording.wav", "@in/a.wav" }, "recording.wav", "recording.wav is an existing audio file; it would be replaced; nothing was rendered" }, RefusalCase { "ReportIsTheStateFile", { "--out-dir", "@out", "--state", "@studio.state", "--report", "@studio.state", "@in" }, "studio.state", "is the --state file, which this batch reads" }, RefusalCase { "ReportWithAnAudioName", { "--out-dir", "@out", "--report", "@new.flac", "@in" }, "in/a.wav", "new.flac has the name of an audio file; name it .jsonl or .csv" }, RefusalCase { "TwoInputsOneOutput", { "--out-dir", "@out", "@in/a.wav", "@other/a.wav" }, "in/a.wav", "two inputs would write the same output" }, RefusalCase { "OutputWouldReplaceItsInput", { "--out-dir", "@in", "@in" }, "in/a.wav", "in/a.wav would replace it (the output folder holds the inputs; give a --suffix)" },
                                                    // An output folder that is a link leading nowhere is said as such, not as a missing folder.
                                                    RefusalCase { "OutDirIsADanglingLink", { "--out-dir", "@dangling/sub", "@in" }, "in/a.wav", "dangling is a symbolic link to nowhere, which does not exist)" }),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

namespace
{
// A folder to build, a command to run on it once or several times, and what must hold afterwards:
// the exit code, the exact files below one folder, the exact set of report records and a piece of
// the log.
struct WalkCase
{
    const char* name;
    // Runs after SetUp, so in already holds a.wav and sub/b.wav; it adds the links or odd files of
    // the case.
    std::function<void (const juce::File& in, const juce::File& scratch)> prepare;
    std::vector<juce::String> args;                // after --quiet --report; "@x" is scratch/x
    int runs;                                      // the same command, run this often
    int exitCode;                                  // of the last run
    const char* listed;                            // the folder whose files are checked
    // Has to be sorted by byte value like the result of filesBelow: "a-clean.wav" comes before
    // "a.wav" because '-' is 0x2d and '.' is 0x2e.
    std::vector<std::string> files;                // below it, after the last run (bytes)
    // Has to name every record, since the number of records is compared too; an input that was
    // walked but is not listed here fails the test.
    std::map<juce::String, juce::String> statuses; // report records of the last run, by input name
    const char* message;                           // in the last run's log
};

class FolderWalks : public BatchPaths, public ::testing::WithParamInterface<WalkCase>
{
};

// The target is stored as given and resolved from the folder that holds the link, not from the
// working directory. A failed ASSERT leaves only this function, so the test goes on but is marked
// as failed.
void link (const char* target, const juce::File& at)
{
    ASSERT_EQ (::symlink (target, at.getFullPathName().toRawUTF8()), 0) << at.getFullPathName();
}
}

// Prepares the folder, repeats the command with a report added and judges the state after the last
// run. Repeating shows whether outputs of one run are taken for inputs by the next.
TEST_P (FolderWalks, EndAndTakeEveryInputOnce)
{
    const auto& c = GetParam();
    c.prepare (in, scratch.folder);
    const auto report = scratch.file ("report.jsonl");
    auto args = withPaths (c.args);
    // Position 0 holds --quiet, so the option and its path go in at 1 and 2, ahead of the case's
    // own arguments and its inputs.
    args.insert (1, "--report");
    args.insert (2, report.getFullPathName());

    juce::String log;
    int status = 0;

    for (int run = 0; run < c.runs; ++run)
        status = runRenderer (args, log);

    EXPECT_EQ (status, c.exitCode) << log;
    EXPECT_EQ (filesBelow (scratch.file (c.listed)), c.files) << log;

    const auto records = recordsByName (report);
    EXPECT_EQ (records.size(), c.statuses.size()) << report.loadFileAsString();

    for (auto& [name, statusName] : c.statuses)
    {
        const auto found = records.find (name);
        // Has to be an ASSERT: the next line reads through the iterator, which must not be the end
        // of the map.
        ASSERT_NE (found, records.end()) << name << " has no record in:\n"
                                         << report.loadFileAsString();
        EXPECT_EQ (found->second["status"].toString(), statusName) << name;
    }

    EXPECT_TRUE (log.contains (c.message)) << "expected \"" << c.message << "\" in: " << log;
}

INSTANTIATE_TEST_SUITE_P (Cases, FolderWalks, ::testing::Values (
                                                  // Links back up and sideways: each real folder is walked once.
                                                  WalkCase { "LinksThatLoop", [] (const juce::File& in, const juce::File&) {
                                                                // Read from in/sub, ".." is in itself, so following
                                                                // this link would lead into sub and to this link
                                                                // again without end.
                                                                link ("..", in.getChildFile ("sub/up"));
                                                                // Leads from in/sub back to in/sub, so b.wav could
                                                                // be reached under a second path; only one output
                                                                // for it may appear.
                                                                link ("../sub", in.getChildFile ("sub/again"));
                                                                link (".", in.getChildFile ("here"));
                                                            },
                                                             { "--out-dir", "@out", "--recursive", "@in" },
                                                             1,
                                                             0,
                                                             "out",
                                                             { "a.wav", "sub/b.wav" },
                                                             { { "a.wav", "done" }, { "b.wav", "done" } },
                                                             "2 files: 2 done" },
                                                  // A FIFO would block the first read for ever; it is reported, not opened.
                                                  WalkCase { "FifoInTheFolder", [] (const juce::File& in, const juce::File&) { ASSERT_EQ (::mkfifo (in.getChildFile ("pipe.wav").getFullPathName().toRawUTF8(), 0644), 0); }, { "--out-dir", "@out", "--recursive", "@in" }, 1, 1, "out", { "a.wav", "sub/b.wav" }, { { "a.wav", "done" }, { "b.wav", "done" }, { "pipe.wav", "failed" } }, "pipe.wav is a FIFO, not a regular file; skipped without opening it" }, WalkCase { "NameThatIsNotUtf8", [] (const juce::File& in, const juce::File&) {
                                                                                                                                                                                                                                                                                                                                                                                                                                                                                  // Built as a std::string because the byte 0xe9
                                                                                                                                                                                                                                                                                                                                                                                                                                                                                  // followed by '.' is not valid UTF-8, and a
                                                                                                                                                                                                                                                                                                                                                                                                                                                                                  // juce::File cannot hold such a name.
                                                                                                                                                                                                                                                                                                                                                                                                                                                                                  const auto name = in.getFullPathName().toStdString() + "/caf\xe9.wav";
                                                                                                                                                                                                                                                                                                                                                                                                                                                                                  // The copy is made under a plain name, which
                                                                                                                                                                                                                                                                                                                                                                                                                                                                                  // juce::File can handle, and then renamed with the
                                                                                                                                                                                                                                                                                                                                                                                                                                                                                  // system call, which takes the bytes as they are.
                                                                                                                                                                                                                                                                                                                                                                                                                                                                                  // After that copy.wav is gone and must not show up
                                                                                                                                                                                                                                                                                                                                                                                                                                                                                  // among the outputs.
                                                                                                                                                                                                                                                                                                                                                                                                                                                                                  ASSERT_TRUE (in.getChildFile ("a.wav").copyFileTo (in.getChildFile ("copy.wav")));
                                                                                                                                                                                                                                                                                                                                                                                                                                                                                  ASSERT_EQ (::rename (in.getChildFile ("copy.wav").getFullPathName().toRawUTF8(), name.c_str()), 0);
                                                                                                                                                                                                                                                                                                                                                                                                                                                                              },
                                                                                                                                                                                                                                                                                                                                                                                                                                                                               { "--out-dir", "@out", "@in" },
                                                                                                                                                                                                                                                                                                                                                                                                                                                                               1,
                                                                                                                                                                                                                                                                                                                                                                                                                                                                               0,
                                                                                                                                                                                                                                                                                                                                                                                                                                                                               "out",
                                                                                                                                                                                                                                                                                                                                                                                                                                                                               { "a.wav", "caf\xe9.wav" },
                                                                                                                                                                                                                                                                                                                                                                                                                                                                               { { "a.wav", "done" }, { "caf\\xE9.wav", "done" } },
                                                                                                                                                                                                                                                                                                                                                                                                                                                                               "2 files: 2 done" },
                                                  WalkCase { "LinkLoopAndDanglingLink", [] (const juce::File& in, const juce::File&) {
                                                                // The link names itself, so resolving it never
                                                                // reaches a file. The next one points to a name that
                                                                // does not exist. Both have to be reported as failed
                                                                // while a.wav is still rendered.
                                                                link ("self.wav", in.getChildFile ("self.wav"));
                                                                link ("gone.wav", in.getChildFile ("dangling.wav"));
                                                            },
                                                             { "--out-dir", "@out", "@in" },
                                                             1,
                                                             1,
                                                             "out",
                                                             { "a.wav" },
                                                             { { "a.wav", "done" }, { "self.wav", "failed" }, { "dangling.wav", "failed" } },
                                                             "self.wav is a symbolic link loop" },
                                                  // The output folder reached through a link into the input: the second run finds the first
                                                  // run's outputs there and leaves them out.
                                                  WalkCase { "OutputFolderThroughALinkIntoTheInput", [] (const juce::File&, const juce::File& scratch) { link ("in/sub", scratch.getChildFile ("into")); }, { "--out-dir", "@into/clean", "--recursive", "@in" }, 2, 0, "in", { "a.wav", "sub/b.wav", "sub/clean/a.wav", "sub/clean/sub/b.wav" }, { { "a.wav", "skipped" }, { "b.wav", "skipped" } }, "2 files: 0 done, 2 skipped" },
                                                  // The output folder is the input folder: the outputs of the earlier runs are not inputs.
                                                  WalkCase { "OutputFolderIsTheInputFolder", [] (const juce::File&, const juce::File&) {}, { "--out-dir", "@in", "--suffix", "-clean", "@in" }, 3, 0, "in", { "a-clean.wav", "a.wav", "sub/b.wav" }, { { "a.wav", "skipped" } }, "left out 1 file that this batch writes" }),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

// One rule for empty inputs: no audio file anywhere in the inputs is a file problem in every
// shard; a shard whose share is empty (more shards than files) has simply nothing to do.
TEST_F (BatchPaths, EmptyInputsAndEmptyShards)
{
    // Exists but holds nothing, so the run fails for want of audio files and not for a missing
    // folder.
    scratch.file ("empty").createDirectory();
    struct Case
    {
        std::vector<juce::String> args;
        int exitCode;
        const char* message;
    };
    // The second case shows that an empty input is an error even in a shard that would have had no
    // share anyway. In the last two, two files are split among three shards: the third gets none
    // and still ends with 0, the first gets one. The "of 2" in the log is the number of files over
    // all shards.
    const Case cases[] = {
        { { "--out-dir", "@out", "@empty" }, 1, "no WAV, AIFF or FLAC files in the inputs" },
        { { "--out-dir", "@out", "--shard", "2/3", "@empty" }, 1, "no WAV, AIFF or FLAC files in the inputs" },
        { { "--out-dir", "@out", "--shard", "3/3", "--recursive", "@in" }, 0, "0 files (shard 3/3 of 2): 0 done" },
        { { "--out-dir", "@out", "--shard", "1/3", "--recursive", "@in" }, 0, "1 file (shard 1/3 of 2): 1 done" },
    };

    for (auto& c : cases)
    {
        juce::String log;
        EXPECT_EQ (runRenderer (withPaths (c.args), log), c.exitCode) << log;
        EXPECT_TRUE (log.contains (c.message)) << c.message << " not in: " << log;
    }
}

// A name that is not UTF-8, of a file or of a folder, is rendered like any other: the same bytes
// as under a plain name, and up to date on the next run.
TEST_F (BatchPaths, NamesThatAreNotUtf8AreRendered)
{
    // From here on paths are plain byte strings for the system calls and std::filesystem, since
    // the names to be made cannot pass through juce::File.
    const auto top = in.getFullPathName().toStdString();
    // The byte 0xff occurs nowhere in UTF-8, so the folder's name is invalid whatever follows it.
    ASSERT_EQ (::mkdir ((top + "/d\xff").c_str(), 0755), 0);

    // Both are copies of a.wav, so their outputs have to match that of a.wav byte for byte; any
    // difference would come from the name. The folder d\xff has to exist by now, as copy_file does
    // not create it.
    for (auto name : { "/caf\xe9.wav", "/d\xff/take.wav" })
        ASSERT_TRUE (std::filesystem::copy_file (top + "/a.wav", top + name));

    juce::String log;
    ASSERT_EQ (runRenderer (withPaths ({ "--out-dir", "@out", "--recursive", "@in" }), log), 0) << log;
    EXPECT_EQ (filesBelow (out), (std::vector<std::string> { "a.wav", "caf\xe9.wav", "d\xff/take.wav", "sub/b.wav" })) << log;

    // A file that cannot be opened reads as an empty string, and two missing files would compare
    // as equal. That is why the output of a.wav is first checked not to be empty.
    const auto bytes = [] (const std::string& file) {
        std::ifstream stream (file, std::ios::binary);
        return std::string (std::istreambuf_iterator<char> (stream), {});
    };

    const auto outTop = out.getFullPathName().toStdString();
    EXPECT_FALSE (bytes (outTop + "/a.wav").empty());
    EXPECT_EQ (bytes (outTop + "/caf\xe9.wav"), bytes (outTop + "/a.wav"));
    EXPECT_EQ (bytes (outTop + "/d\xff/take.wav"), bytes (outTop + "/a.wav"));

    // The second run has to find each output again under its odd name. If a name were changed on
    // the way, the file would be rendered once more and not counted among the 4 skipped.
    ASSERT_EQ (runRenderer (withPaths ({ "--out-dir", "@out", "--recursive", "@in" }), log), 0) << log;
    EXPECT_TRUE (log.contains ("4 files: 0 done, 4 skipped (up to date)")) << log;
}

// Named on the command line, such names work as INPUT and OUTPUT of either form, byte for byte
// as under plain names; an option that reads or writes a side file takes UTF-8 names only.
TEST_F (BatchPaths, ArgumentsThatAreNotUtf8)
{
    // Starts the real program through a shell, because runRenderer takes its arguments as juce
    // strings, which cannot carry these bytes. The shell makes the byte itself: octal 351 is 3 *
    // 64 + 5 * 8 + 1 = 233, or 0xe9, and the cases insert it as $e inside double quotes.
    const auto shell = [this] (const juce::String& arguments) {
        // Changing into the scratch folder lets the cases use bare file names. Error output is
        // merged into the pipe, and the exit code is printed as a last line "status N", so a
        // single string holds all that the cases check.
        const auto command = "cd '" + scratch.folder.getFullPathName() + "' && e=$(printf '\\351') && '"
                             + juce::String (VELN_RENDER_EXE) + "' --quiet " + arguments + " 2>&1; echo \"status $?\"";
        std::FILE* pipe = ::popen (command.toRawUTF8(), "r");
        std::string output;
        char buffer[512];

        // If the pipe could not be opened, the loop is skipped and the empty result fails the
        // caller's searches.
        while (pipe != nullptr)
        {
            const auto got = std::fread (buffer, 1, sizeof (buffer), pipe);

            if (got == 0)
                break;

            // Appended by length, as fread does not end the buffer with a zero.
            output.append (buffer, got);
        }

        if (pipe != nullptr)
            ::pclose (pipe);

        return output;
    };

    const auto top = scratch.folder.getFullPathName().toStdString();
    // Same contents under an odd and a plain name, so that the outputs can be compared at the end.
    ASSERT_TRUE (std::filesystem::copy_file (top + "/in/a.wav", top + "/caf\xe9.wav"));
    ASSERT_TRUE (std::filesystem::copy_file (top + "/in/a.wav", top + "/plain.wav"));

    struct Case
    {
        const char* arguments;
        const char* expected;
    };
    // The order of the runs matters little, but their files do: the first case leaves out\xe9.wav
    // and the last the folder batch\xe9, and both are read again at the end of the test. In the
    // log the byte appears as the four characters \xE9, hence the doubled backslash.
    const Case cases[] = {
        { "\"caf$e.wav\" \"out$e.wav\"", "caf\\xE9.wav -> out\\xE9.wav (16-bit)" },
        { "\"caf$e.wav\" \"caf$e.wav\"", "OUTPUT is the same file as INPUT" },
        { "\"gone$e.wav\" out.wav", "gone\\xE9.wav does not exist" },
        { "--state \"s$e.state\" plain.wav out.wav", "--state " },
        { "--out-dir \"batch$e\" \"caf$e.wav\" plain.wav", "2 files: 2 done" },
    };
    // Paired with cases by index, so both arrays need the same length and order: the first and
    // last commands succeed, the three between them are refused.
    const int statuses[] = { 0, 1, 1, 1, 0 };

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto output = shell (cases[i].arguments);
        EXPECT_NE (output.find (cases[i].expected), std::string::npos) << cases[i].arguments << ": " << output;
        EXPECT_NE (output.find ("status " + std::to_string (statuses[i])), std::string::npos) << cases[i].arguments << ": " << output;
    }

    // The table looks only for "--state " in this case; here the same command is run again to
    // check the rule that the message has to state.
    EXPECT_NE (shell ("--state \"s$e.state\" plain.wav out.wav").find ("a name that is not UTF-8 can be given only as INPUT, OUTPUT or --out-dir"),
               std::string::npos);

    const auto bytes = [] (const std::string& file) {
        std::ifstream stream (file, std::ios::binary);
        return std::string (std::istreambuf_iterator<char> (stream), {});
    };

    // Makes the reference under plain names. Without a successful run here the comparisons below
    // would have nothing to stand on, so it is an ASSERT.
    ASSERT_NE (shell ("plain.wav plain-out.wav").find ("status 0"), std::string::npos);
    EXPECT_FALSE (bytes (top + "/plain-out.wav").empty());
    EXPECT_EQ (bytes (top + "/out\xe9.wav"), bytes (top + "/plain-out.wav"));
    // The batch form has to give the same bytes as the form with INPUT and OUTPUT, for the odd
    // name and, on the next line, for the plain one in the same oddly named folder.
    EXPECT_EQ (bytes (top + "/batch\xe9/caf\xe9.wav"), bytes (top + "/plain-out.wav"));
    EXPECT_EQ (bytes (top + "/batch\xe9/plain.wav"), bytes (top + "/plain-out.wav"));
}
