// The output file itself: a loud output is told (and how many samples an integer format clipped),
// a re-rendered output keeps its owner and mode, any legal name works, and the temporary files
// of a killed run are removed by the next run, those of a live one never.
#include "RenderTestSupport.h"
#include "SignalSupport.h"
#include "render/TemporaryOutput.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cstring>

using namespace rendertest;

namespace
{
// A square wave at full scale: the processed output overshoots it.
juce::AudioBuffer<float> square (double rate, double seconds)
{
    juce::AudioBuffer<float> buffer (1, (int) (rate * seconds));

    // The sign flips after 20 samples, so a period is 40 samples: 400 Hz at a rate of 16 kHz.
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (0, i, (i / 20) % 2 == 0 ? 1.0f : -1.0f);

    return buffer;
}

// Names of the dot files directly inside the folder, sorted because a directory lists its entries
// in no fixed order and callers compare the whole list. A folder that does not exist yet gives an
// empty list, which the polling in the killed-batch test relies on.
juce::StringArray hiddenFiles (const juce::File& folder)
{
    juce::StringArray names;

    for (auto& f : folder.findChildFiles (juce::File::findFiles, false))
        if (f.getFileName().startsWith ("."))
            names.add (f.getFileName());

    names.sort (false);
    return names;
}

// One output format of the loud render: the file name, the extra options that choose its sample
// format, and the texts the log must hold for it.
struct LoudCase
{
    const char* output;
    std::vector<juce::String> args;
    const char* warning; // on standard error
    const char* summary; // in the summary line
};
}

TEST (RenderLoudOutput, TellsThePeakAndTheClippedSamples)
{
    ScratchFolder scratch;
    const auto in = scratch.file ("square.wav");
    writeAudio (in, square (16000.0, 1.0), 16000.0, 16);

    const LoudCase cases[] = {
        { "out16.wav", {}, "samples clipped in the 16-bit OUTPUT; a .wav OUTPUT with --bits 32f keeps the peak", " samples clipped," },
        { "out24.flac", { "--bits", "24" }, "samples clipped in the 24-bit OUTPUT", " samples clipped," },
        { "outf.wav", { "--bits", "32f" }, "samples beyond full scale, kept in the float OUTPUT", " samples beyond full scale (kept: float)" },
    };

    for (auto& c : cases)
    {
        const auto out = scratch.file (c.output);
        juce::StringArray args { "--quiet", "--set", "auto=0", "--set", "reduction=0" };

        for (auto& a : c.args)
            args.add (a);

        args.addArray ({ in.getFullPathName(), out.getFullPathName() });
        juce::String log;
        ASSERT_EQ (runRenderer (args, log), 0) << log;
        EXPECT_TRUE (log.contains ("veln-render: warning: " + out.getFullPathName() + ": the output peaks at +")) << log;
        EXPECT_TRUE (log.contains (c.warning)) << c.warning << " not in: " << log;
        EXPECT_TRUE (log.contains (", peak +")) << log;
        EXPECT_TRUE (log.contains (c.summary)) << c.summary << " not in: " << log;

        // The count the summary gives, against the samples the file holds at full scale.
        const auto count = log.fromFirstOccurrenceOf (" dBFS, ", false, false).upToFirstOccurrenceOf (" ", false, false).getLargeIntValue();
        const auto written = readAudio (out);
        juce::int64 atFullScale = 0, beyond = 0;

        for (int i = 0; i < written.buffer.getNumSamples(); ++i)
        {
            const auto x = std::abs (written.buffer.getSample (0, i));
            // The highest positive 16-bit value is 32767 / 32768 = 0.99997, just short of 1, so a
            // comparison with 1.0 would miss samples clipped at the top. The slightly lower limit
            // catches both ends of the range.
            atFullScale += x >= 0.9999f ? 1 : 0;
            beyond += x > 1.0f ? 1 : 0;
        }

        // A summary without the expected wording leaves an empty text, which parses as 0, so this
        // fails then too.
        EXPECT_GT (count, 100) << log;

        if (written.isFloat)
        {
            EXPECT_EQ (beyond, count) << "the float OUTPUT keeps every sample beyond full scale";
        }
        else
        {
            // Not an equality: a sample that lands just under full scale without being clipped,
            // such as 32766 in 16 bits, also passes the 0.9999 limit.
            EXPECT_LE (count, atFullScale) << "every clipped sample is at full scale in the file";
        }
    }

    // A quiet output says nothing of it.
    juce::String log;
    writeAudio (in, noisyVoice (16000.0, 1.0, 1, 0.01f, 0.2), 16000.0, 16);
    ASSERT_EQ (runRenderer ({ "--quiet", in.getFullPathName(), scratch.file ("quiet.wav").getFullPathName() }, log), 0) << log;
    EXPECT_FALSE (log.contains ("peak")) << log;
    EXPECT_FALSE (log.contains ("warning")) << log;
}

TEST (RenderOutputFile, ReRenderingKeepsOwnerAndMode)
{
    ScratchFolder scratch;
    const auto in = scratch.file ("in.wav"), out = scratch.file ("private.wav");
    writeAudio (in, noisyVoice (16000.0, 0.5, 1, 0.01f, 0.2), 16000.0, 16);
    juce::String log;
    ASSERT_EQ (runRenderer ({ "--quiet", in.getFullPathName(), out.getFullPathName() }, log), 0) << log;

    const auto outName = out.getFullPathName();
    const auto* outPath = outName.toRawUTF8();
    ASSERT_EQ (::chmod (outPath, 0640), 0);
    // Giving a file to another user needs root. Without it the ownership checks below compare the
    // ids of the user running the test, and the mode check carries the test.
    const bool root = ::geteuid() == 0;

    if (root)
    {
        ASSERT_EQ (::chown (outPath, 4321, 4321), 0);
    }

    struct stat before
    {};
    ASSERT_EQ (::stat (outPath, &before), 0);
    ASSERT_EQ (runRenderer ({ "--quiet", "--set", "reduction=10", in.getFullPathName(), out.getFullPathName() }, log), 0) << log;

    struct stat after
    {};
    ASSERT_EQ (::stat (outPath, &after), 0);
    // A new inode number shows that another file took the place of the old one. Had the old file
    // been rewritten in place, mode and owner would have stayed without any work by the renderer.
    EXPECT_NE (after.st_ino, before.st_ino) << "the output was not re-rendered";
    // The mask drops the file type bits and keeps the permissions with the setuid, setgid and
    // sticky bits.
    EXPECT_EQ (after.st_mode & 07777, 0640u);
    EXPECT_EQ (after.st_uid, before.st_uid);
    EXPECT_EQ (after.st_gid, before.st_gid);
}

// A re-rendered output keeps its access ACL: without it the group bits it shows (the ACL's mask)
// gave the owning group access that the ACL denied it.
TEST (RenderOutputFile, ReRenderingKeepsTheAccessAcl)
{
    ScratchFolder scratch;
    const auto in = scratch.file ("in.wav");
    writeAudio (in, noisyVoice (16000.0, 0.3, 1, 0.01f, 0.1), 16000.0, 16);

    // The attribute as Linux stores it: a version, then tag, permissions and id per entry.
    const auto acl = [] (std::initializer_list<std::array<unsigned, 3>> entries) {
        // The version is 2, as a 32-bit number with its low byte first.
        std::string bytes { 2, 0, 0, 0 };

        // An entry takes eight bytes, low bytes first: two for the tag, two for the permissions,
        // four for the id. { 2, 6, 1234 } becomes 02 00 06 00 d2 04 00 00, as 1234 is 0x04d2.
        for (auto& [tag, perm, id] : entries)
            for (unsigned v : { tag, tag >> 8, perm, perm >> 8, id, id >> 8, id >> 16, id >> 24 })
                bytes += (char) (v & 0xff);

        return bytes;
    };
    // The id stored in entries that name no particular user or group.
    constexpr unsigned none = 0xffffffff;

    struct Case
    {
        const char* name;
        std::string acl;
        mode_t shownMode;
    };
    const Case cases[] = {
        // owner rw, user 1234 rw, owning group nothing, mask rw, others nothing: shows as 0660
        { "user-entry", acl ({ { 1, 6, none }, { 2, 6, 1234 }, { 4, 0, none }, { 0x10, 6, none }, { 0x20, 0, none } }), 0660 },
        // group 4321 r, owning group r, mask r, others r: shows as 0644
        { "group-entry", acl ({ { 1, 6, none }, { 4, 4, none }, { 8, 4, 4321 }, { 0x10, 4, none }, { 0x20, 4, none } }), 0644 },
    };

    for (const auto& c : cases)
    {
        const auto out = scratch.file (juce::String (c.name) + ".wav");
        juce::String log;
        ASSERT_EQ (runRenderer ({ "--quiet", in.getFullPathName(), out.getFullPathName() }, log), 0) << log;
        const auto* outPath = out.getFullPathName().toRawUTF8();

        if (::setxattr (outPath, "system.posix_acl_access", c.acl.data(), c.acl.size(), 0) != 0)
            GTEST_SKIP() << "this file system holds no ACLs: " << std::strerror (errno);

        struct stat before
        {};
        ASSERT_EQ (::stat (outPath, &before), 0);
        // Confirms that the kernel read the attribute as intended before the renderer is tried on
        // it. In the first case the group digit is the mask's 6, although the owning group's own
        // entry is 0.
        ASSERT_EQ (before.st_mode & 07777, c.shownMode) << c.name;
        ASSERT_EQ (runRenderer ({ "--quiet", "--set", "reduction=10", in.getFullPathName(), out.getFullPathName() }, log), 0) << log;

        struct stat after
        {};
        ASSERT_EQ (::stat (outPath, &after), 0);
        EXPECT_NE (after.st_ino, before.st_ino) << c.name << ": the output was not re-rendered";
        EXPECT_EQ (after.st_mode & 07777, c.shownMode) << c.name;

        // Room to spare: five entries of eight bytes after the four-byte version make 44 bytes. A
        // missing attribute makes the call return -1, which fails the size check.
        char kept[256] {};
        const auto size = ::getxattr (outPath, "system.posix_acl_access", kept, sizeof (kept));
        ASSERT_EQ (size, (ssize_t) c.acl.size()) << c.name << ": the ACL was dropped";
        // The mode alone cannot prove this, since a plain file with mode 0660 and no ACL shows the
        // same bits.
        EXPECT_EQ (std::string (kept, (size_t) size), c.acl) << c.name;
    }
}

TEST (RenderOutputFile, LongestLegalNameWorks)
{
    ScratchFolder scratch;
    const auto in = scratch.file ("in.wav");
    writeAudio (in, noisyVoice (16000.0, 0.5, 1, 0.01f, 0.2), 16000.0, 16);

    // 255 bytes is the usual limit for a file name on Linux. A temporary name made by lengthening
    // the output's name would not fit beside the longer one, and four more characters already fill
    // the limit for the shorter.
    for (int length : { 251, 255 })
    {
        const auto out = scratch.file (juce::String::repeatedString ("n", length - 5) + ".flac");
        juce::String log;
        EXPECT_EQ (runRenderer ({ "--quiet", in.getFullPathName(), out.getFullPathName() }, log), 0) << log;
        // Half a second at 16 kHz is 8000 samples.
        EXPECT_EQ (readAudio (out).buffer.getNumSamples(), 8000) << length;
    }

    EXPECT_EQ (hiddenFiles (scratch.folder), juce::StringArray());
}

// Leftovers of a dead run go; a live run's locked file, and files that are not ours, stay.
TEST (RenderOutputFile, NextRunRemovesOnlyDeadRunsTemporaries)
{
    ScratchFolder scratch;
    const auto in = scratch.file ("in.wav");
    writeAudio (in, noisyVoice (16000.0, 0.5, 1, 0.01f, 0.2), 16000.0, 16);

    // A child that exits at once and is waited for yields a process id that no longer belongs to a
    // running process. Without the wait it would linger as a zombie and its id would still exist.
    // The child leaves through _exit so that it does not run the test program's exit handlers.
    const pid_t dead = ::fork();

    if (dead == 0)
        ::_exit (0);

    ASSERT_GT (dead, 0);
    ::waitpid (dead, nullptr, 0);

    const auto deadOnes = { ".veln-render-" + juce::String (dead) + "-0badf00d.tmp", ".veln-render-" + juce::String (dead) + "-12345678.tmp" };
    const auto live = scratch.file (".veln-render-" + juce::String (::getpid()) + "-abcdef01.tmp");
    // Near misses that must stay: another prefix, no process id, and an ending that is not
    // hexadecimal like the ones above.
    const juce::StringArray others { ".in.wav_temp4f2a.wav", ".veln-render-notes.tmp", ".veln-render-" + juce::String (dead) + "-XYZ.tmp" };

    for (auto& name : deadOnes)
        ASSERT_TRUE (scratch.file (name).replaceWithText ("partial"));

    for (auto& name : others)
        ASSERT_TRUE (scratch.file (name).replaceWithText ("not ours"));

    // A run on another machine sharing the folder: its process id means nothing here, its lock does.
    const auto remote = scratch.file (".veln-render-" + juce::String (dead) + "-feedbeef.tmp");

    for (auto& file : { live, remote })
        ASSERT_TRUE (file.replaceWithText ("being written"));

    // The lock belongs to this open descriptor and ends when it is closed, so both stay open until
    // the renderer has returned.
    const int liveFd = ::open (live.getFullPathName().toRawUTF8(), O_RDONLY);
    const int remoteFd = ::open (remote.getFullPathName().toRawUTF8(), O_RDONLY);
    ASSERT_EQ (::flock (liveFd, LOCK_EX), 0);
    ASSERT_EQ (::flock (remoteFd, LOCK_EX), 0);

    juce::String log;
    EXPECT_EQ (runRenderer ({ "--quiet", in.getFullPathName(), scratch.file ("out.wav").getFullPathName() }, log), 0) << log;
    ::close (liveFd);
    ::close (remoteFd);

    juce::StringArray expected (others);
    expected.add (live.getFileName());
    expected.add (remote.getFileName());
    expected.sort (false);
    // The files of the dead run are absent from the expected list, and so is any temporary of the
    // run just made.
    EXPECT_EQ (hiddenFiles (scratch.folder), expected);
}

// The real thing: a batch killed with SIGKILL leaves its temporary files; the resumed run
// removes them and finishes the work.
TEST (RenderOutputFile, ResumedBatchRemovesAKilledRunsTemporaries)
{
    ScratchFolder scratch;
    const auto in = scratch.file ("in"), out = scratch.file ("out");
    in.createDirectory();

    // Two minutes of stereo per file keep the run busy long enough to be killed midway, and two
    // files with two jobs let two temporaries exist at once.
    for (int i = 0; i < 2; ++i)
        writeAudio (in.getChildFile ("long" + juce::String (i) + ".wav"), noisyVoice (48000.0, 120.0, 2, 0.01f, 1.0, (unsigned) i), 48000.0, 16);

    {
        RendererProcess killed ({ "--quiet", "--jobs", "2", "--out-dir", out.getFullPathName(), in.getFullPathName() });
        ASSERT_TRUE (killed.started());

        // Waits at most about 5 seconds (1000 times 5 ms) and goes on as soon as both temporaries
        // are there.
        for (int i = 0; i < 1000 && hiddenFiles (out).size() < 2; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));

        // SIGKILL cannot be caught, so the process gets no chance to tidy up. Waiting for its exit
        // makes sure that its locks are gone before the next run looks at the files.
        killed.send (SIGKILL);
        killed.waitForExit (std::chrono::seconds (20));
    }

    const auto left = hiddenFiles (out);
    ASSERT_FALSE (left.isEmpty()) << "the run finished before it was killed";

    for (auto& name : left)
        EXPECT_TRUE (veln::render::TemporaryOutput::isTemporaryName (name)) << name;

    juce::String log;
    EXPECT_EQ (runRenderer ({ "--quiet", "--out-dir", out.getFullPathName(), in.getFullPathName() }, log), 0) << log;
    // The text stops before any plural ending, so it matches whether one file or two were left
    // behind.
    EXPECT_TRUE (log.contains ("removed " + juce::String (left.size()) + " temporary file")) << log;
    EXPECT_EQ (hiddenFiles (out), juce::StringArray());
    // Counts hidden files too, so two means the finished outputs and nothing else.
    EXPECT_EQ (out.getNumberOfChildFiles (juce::File::findFiles), 2);
}
