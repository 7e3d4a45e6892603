// Bounded reads and atomic writes of the program's own files.
#include "base/SafeFiles.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <csignal>
#include <cstring>
#include <string>
#include <thread>

namespace
{
// A folder of its own for each test, removed by the destructor even when a failed ASSERT leaves
// the test early.
struct Scratch
{
    Scratch() { folder.createDirectory(); }
    ~Scratch() { folder.deleteRecursively(); }

    juce::File file (const char* name) const { return folder.getChildFile (name); }

    /** Every name in the folder, hidden ones included: a failed write must leave none behind. */
    juce::StringArray names() const
    {
        juce::StringArray result;

        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
            result.add (f.getFileName());

        // Directory listings come in no fixed order; sorting lets a test compare the joined names
        // with one string.
        result.sort (false);
        return result;
    }

    // createTempFile only picks an unused name and creates nothing; the constructor's body, which
    // runs after this initialiser, makes the folder.
    juce::File folder { juce::File::createTempFile ("veln-safe-files") };
};

// Reads with JUCE's own loader, so a write is not checked by the reader under test. A missing file
// gives the same result as one of zero bytes, so existence needs a check of its own.
std::string contentOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block.toString().toStdString();
}
}

TEST (SafeFiles, ReadsAreBoundedByTheBytesRead)
{
    Scratch scratch;
    // With the limit of 8 used below, 8 bytes are the most that fit and 9 the first that do not.
    scratch.file ("exact").replaceWithText ("12345678");
    scratch.file ("over").replaceWithText ("123456789");
    scratch.file ("empty").create();
    scratch.file ("folder").createDirectory();
    const auto fifo = scratch.file ("fifo");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    // The object is the target and the argument the link to create, so these two calls make loop-b
    // point to loop-a and loop-a to loop-b.
    ASSERT_TRUE (scratch.file ("loop-a").createSymbolicLink (scratch.file ("loop-b"), true));
    ASSERT_TRUE (scratch.file ("loop-b").createSymbolicLink (scratch.file ("loop-a"), true));
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (scratch.file ("zero-link"), true));

    constexpr auto regular = FileKinds::regularOnly;
    constexpr auto streams = FileKinds::streamsToo;

    struct Case
    {
        juce::File file;
        FileKinds kinds;
        // Null means the read must be refused. A file of zero bytes is a success, so it has
        // non-null content.
        const char* content;
        const char* why;
    };
    // Several files appear under both kinds, as the reason can change: /dev/zero is refused for
    // what it is as a regular file, but as a stream only by counting bytes while reading, since it
    // has no end.
    const Case cases[] = {
        { scratch.file ("exact"), regular, "12345678", "" },
        { scratch.file ("empty"), regular, "", "" },
        { fifo, streams, "", "" }, // no writer: empty, not waiting for one
        { fifo, regular, nullptr, "is a named pipe, not a file" },
        { scratch.file ("over"), regular, nullptr, "is larger than 8 bytes" },
        { juce::File ("/dev/zero"), streams, nullptr, "is larger than 8 bytes" }, // reports a size of 0
        { juce::File ("/dev/zero"), regular, nullptr, "is a device, not a file" },
        { scratch.file ("zero-link"), regular, nullptr, "is a device, not a file" },
        { scratch.file ("folder"), regular, nullptr, "is a folder" },
        { scratch.file ("folder"), streams, nullptr, "is a folder" },
        { scratch.file ("gone"), regular, nullptr, "does not exist" },
        { scratch.file ("loop-a"), regular, nullptr, "symbolic link that leads round in a circle" },
        { scratch.file ("loop-a"), streams, nullptr, "symbolic link that leads round in a circle" },
    };

    for (const auto& c : cases)
    {
        const auto name = c.file.getFullPathName() + (c.kinds == streams ? " (streams too)" : "");
        // Starts with 9 bytes of old content, so a refusal or an empty file that failed to clear
        // the block would show.
        juce::MemoryBlock out ("left over", 9);
        juce::String error;
        const bool ok = readFileBounded (c.file, 8, out, error, c.kinds);

        EXPECT_EQ (ok, c.content != nullptr) << name;
        EXPECT_TRUE (error.contains (c.why)) << name << ": " << error;
        EXPECT_EQ (out.toString(), juce::String (c.content != nullptr ? c.content : "")) << name;
    }
}

TEST (SafeFiles, APipeWhoseWriterNeverWritesIsRefusedAtOnce)
{
    // A writer that holds the pipe open and never writes: a blocking read would wait for ever
    // (the test would then time out instead of failing).
    Scratch scratch;
    const auto fifo = scratch.file ("settings");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    // The reading end is opened first: a non-blocking open for writing fails on a named pipe that
    // has no reader.
    const auto reader = ::open (fifo.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK);
    const auto writer = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE (reader, 0);
    ASSERT_GE (writer, 0);

    juce::MemoryBlock out;
    juce::String error;
    // No kinds are given, so the default applies; the error shows that it takes regular files only
    // and refuses the pipe for its type, not for a lack of data.
    EXPECT_FALSE (readFileBounded (fifo, 1000, out, error));
    EXPECT_EQ (error, "is a named pipe, not a file");

    ::close (writer);
    ::close (reader);
}

TEST (SafeFiles, PipesAreReadToTheirEndAndBoundedToo)
{
    // The writer of the refused pipe sees it closed; that must not end the test run.
    const auto previousHandler = std::signal (SIGPIPE, SIG_IGN);

    // One amount below the bound of 100000 and one above it. The 5000 bytes are written in pieces
    // of 1000, so the reader must carry on after a short read until the pipe ends.
    for (const size_t amount : { (size_t) 5000, (size_t) 300000 })
    {
        int fds[2];
        ASSERT_EQ (::pipe (fds), 0);

        // Writes from its own thread because a pipe holds only a limited amount: 300000 bytes
        // written before any reading began would block for good.
        std::thread writer ([fd = fds[1], amount] {
            const std::string text (amount, 'x');
            size_t done = 0;

            while (done < text.size())
            {
                const auto n = ::write (fd, text.data() + done, std::min ((size_t) 1000, text.size() - done));

                // With SIGPIPE ignored, writing to a pipe that has no reader left returns -1
                // instead of ending the process, and the loop stops here.
                if (n <= 0)
                    break;

                done += (size_t) n;
            }

            ::close (fd);
        });

        juce::MemoryBlock out;
        juce::String error;
        // The /proc path gives the pipe a file name, as readFileBounded takes a file and not a
        // descriptor. Opening it makes a second reading end beside fds[0].
        const bool ok = readFileBounded (juce::File ("/proc/self/fd/" + juce::String (fds[0])), 100000, out, error,
                                         FileKinds::streamsToo);

        // The bound closes the read end early; the writer then sees a broken pipe and stops.
        ::close (fds[0]);
        // Joined only after fds[0] is closed: while that end stays open, the writer of 300000
        // bytes would wait on a full pipe and the join would never return.
        writer.join();

        EXPECT_EQ (ok, amount <= 100000) << amount << ": " << error;
        EXPECT_EQ (out.getSize(), ok ? amount : 0) << amount;
    }

    // The handler belongs to the whole process, so the previous one is put back for the tests that
    // follow.
    std::signal (SIGPIPE, previousHandler);
}

TEST (SafeFiles, WritesReplaceTheFileWholeAndLeaveNothingElse)
{
    Scratch scratch;
    const auto target = scratch.file ("settings.txt");
    juce::String error;

    // A new file gets the usual permissions.
    const auto previousMask = ::umask (022);
    // The mask is set to a known value around this call, as the result depends on it: 0666 without
    // the bits of 022 is 0644.
    ASSERT_TRUE (writeTextFileAtomically (target, "first", error)) << error;
    ::umask (previousMask);
    EXPECT_EQ (contentOf (target), "first");
    struct stat info
    {};
    ASSERT_EQ (::stat (target.getFullPathName().toRawUTF8(), &info), 0);
    // st_mode also holds the file type; 0777 keeps just the permission bits.
    EXPECT_EQ (info.st_mode & 0777, 0644u);

    // An existing one keeps its own, and a link stays a link to the replaced file.
    ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), 0600), 0);
    const auto link = scratch.file ("link.txt");
    ASSERT_TRUE (target.createSymbolicLink (link, true));
    ASSERT_TRUE (writeTextFileAtomically (link, "second", error)) << error;
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (contentOf (target), "second");
    ASSERT_EQ (::stat (target.getFullPathName().toRawUTF8(), &info), 0);
    // A newly made file would not have been 0600 under the usual mask, so this shows that the old
    // file's mode was carried over to its replacement.
    EXPECT_EQ (info.st_mode & 0777, 0600u);

    // Empty content is a file of zero bytes, not a removed file.
    ASSERT_TRUE (writeFileAtomically (target, "", 0, error)) << error;
    EXPECT_TRUE (target.existsAsFile());
    EXPECT_EQ (target.getSize(), 0);

    // Refusals name the cause and change nothing.
    scratch.file ("folder").createDirectory();
    EXPECT_FALSE (writeTextFileAtomically (scratch.file ("folder"), "x", error));
    EXPECT_TRUE (error.contains ("is a folder")) << error;
    // The parent folder is missing, and the write does not create it.
    EXPECT_FALSE (writeTextFileAtomically (scratch.file ("gone").getChildFile ("x.txt"), "x", error));
    EXPECT_TRUE (error.contains ("does not exist")) << error;

    // The exact list catches a temporary file left by any of the writes above, refused ones
    // included.
    EXPECT_EQ (scratch.names().joinIntoString (" "), "folder link.txt settings.txt");
}

TEST (SafeFiles, AFullDiskLeavesTheOldFileIntact)
{
    Scratch scratch;
    const auto mountPoint = scratch.file ("small");
    mountPoint.createDirectory();

    // A file system of 64 kB takes the short text but not the 200000 bytes that follow. Mounting
    // needs privileges, so without them the test is skipped, not failed.
    if (::mount ("tmpfs", mountPoint.getFullPathName().toRawUTF8(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror (errno) << "); needs root";

    const auto target = mountPoint.getChildFile ("state.bin");
    juce::String error;
    ASSERT_TRUE (writeTextFileAtomically (target, "the learned print", error)) << error;

    const std::string big (200000, 'x');
    // The result is kept and checked later, so that a failure here cannot skip the unmounting.
    const bool written = writeFileAtomically (target, big.data(), big.size(), error);
    // The listing and the content are taken while the file system is still mounted; once it is
    // unmounted its files are gone.
    const auto left = mountPoint.findChildFiles (juce::File::findFilesAndDirectories, false);
    const auto content = contentOf (target);
    ::umount (mountPoint.getFullPathName().toRawUTF8());

    EXPECT_FALSE (written);
    EXPECT_TRUE (error.contains ("No space left on device")) << error;
    EXPECT_TRUE (error.contains ("previous file is unchanged")) << error;
    EXPECT_EQ (content, "the learned print");
    // The one entry is state.bin itself.
    EXPECT_EQ (left.size(), 1) << "a temporary file was left behind";
}
