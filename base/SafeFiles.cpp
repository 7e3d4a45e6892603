// POSIX calls rather than the framework's streams: its output stream cannot report the failure
// of the last write, and its input stream sizes reads from the reported file size.
#include "base/SafeFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace
{
juce::String systemError (int code)
{
    return juce::String::fromUTF8 (std::strerror (code));
}

juce::String openError (int code)
{
    switch (code)
    {
        case ENOENT:
            return "does not exist";
        case EACCES:
            return "cannot be read (permission denied)";
        case EISDIR:
            return "is a folder";
        case ELOOP:
            return "is a symbolic link that leads round in a circle (back to itself or to a link on its way)";
        default:
            return "cannot be opened (" + systemError (code) + ")";
    }
}

/** Why a file of this kind is not read as a regular file, or an empty string for one. */
juce::String kindError (mode_t mode)
{
    if (S_ISREG (mode))
        return {};
    if (S_ISDIR (mode))
        return "is a folder";
    if (S_ISFIFO (mode))
        return "is a named pipe, not a file";
    if (S_ISCHR (mode) || S_ISBLK (mode))
        return "is a device, not a file";
    if (S_ISSOCK (mode))
        return "is a socket, not a file";
    return "is not a regular file";
}

/** Closes the descriptor on every way out. */
struct Descriptor
{
    explicit Descriptor (int f) noexcept : fd (f) {}
    ~Descriptor() { close(); }

    int close() noexcept
    {
        const auto result = fd >= 0 ? ::close (fd) : 0;
        fd = -1;
        return result;
    }

    int fd;
};

/** A new file beside the target, created exclusively so nothing else is ever overwritten; the
    permissions follow the process's umask like any new file's. */
int createTemporaryBeside (const juce::File& target, juce::String& path)
{
    // A long name plus the suffix could pass the file system's name limit.
    auto stem = target.getFileName();

    if (std::strlen (stem.toRawUTF8()) > 200)
        stem = "tmp";

    juce::Random random;

    for (int attempt = 0; attempt < 100; ++attempt)
    {
        path = target.getParentDirectory().getFullPathName() + "/." + stem + "."
               + juce::String::toHexString (random.nextInt64()).paddedLeft ('0', 16) + ".tmp";

        const auto fd = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);

        if (fd >= 0 || errno != EEXIST)
            return fd;
    }

    errno = EEXIST;
    return -1;
}

bool writeAll (int fd, const char* data, size_t numBytes, int& errorCode)
{
    while (numBytes > 0)
    {
        const auto written = ::write (fd, data, numBytes);

        if (written < 0)
        {
            if (errno == EINTR)
                continue;

            errorCode = errno;
            return false;
        }

        data += written;
        numBytes -= (size_t) written;
    }

    return true;
}
}

bool readFileBounded (const juce::File& file, size_t maxBytes, juce::MemoryBlock& out, juce::String& error,
                      FileKinds kinds)
{
    out.reset();
    error.clear();
    const auto regularOnly = kinds == FileKinds::regularOnly;

    // Looked at before it is opened, so a device is not even opened (some act on an open); the
    // open descriptor is looked at again below, in case the file was replaced in between.
    struct stat before
    {};

    if (regularOnly && ::stat (file.getFullPathName().toRawUTF8(), &before) == 0 && ! S_ISREG (before.st_mode))
    {
        error = kindError (before.st_mode);
        return false;
    }

    // Not blocking in open: a named pipe with no writer would wait for one for ever.
    Descriptor input (::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));

    if (input.fd < 0)
    {
        error = openError (errno);
        return false;
    }

    struct stat info
    {};

    if (::fstat (input.fd, &info) != 0)
    {
        error = "cannot be read (" + systemError (errno) + ")";
        return false;
    }

    if (S_ISDIR (info.st_mode) || (regularOnly && ! S_ISREG (info.st_mode)))
    {
        error = kindError (info.st_mode);
        return false;
    }

    // Blocking reads from here on: a pipe whose writer is slow is read to its end.
    ::fcntl (input.fd, F_SETFL, ::fcntl (input.fd, F_GETFL) & ~O_NONBLOCK);

    std::vector<char> bytes;
    const size_t chunk = 65536;

    for (;;)
    {
        const auto have = bytes.size();
        bytes.resize (have + chunk);
        const auto got = ::read (input.fd, bytes.data() + have, chunk);

        if (got < 0)
        {
            bytes.resize (have);

            if (errno == EINTR)
                continue;

            error = "cannot be read (" + systemError (errno) + ")";
            return false;
        }

        bytes.resize (have + (size_t) got);

        if (bytes.size() > maxBytes)
        {
            error = "is larger than " + juce::File::descriptionOfSizeInBytes ((juce::int64) maxBytes);
            return false;
        }

        if (got == 0)
            break;
    }

    out.replaceAll (bytes.data(), bytes.size());
    return true;
}

bool writeFileAtomically (const juce::File& file, const void* data, size_t numBytes, juce::String& error)
{
    error.clear();

    if (file == juce::File())
    {
        error = "cannot be written (no file name)";
        return false;
    }

    // Through a link, the file it names is replaced and the link kept.
    const auto target = file.isSymbolicLink() ? file.getLinkedTarget() : file;

    if (target.isDirectory())
    {
        error = "is a folder";
        return false;
    }

    if (! target.getParentDirectory().isDirectory())
    {
        error = "cannot be written (folder " + target.getParentDirectory().getFullPathName() + " does not exist)";
        return false;
    }

    juce::String tempPath;
    Descriptor output (createTemporaryBeside (target, tempPath));

    if (output.fd < 0)
    {
        error = "cannot be written (" + systemError (errno) + ")";
        return false;
    }

    const auto failWith = [&] (const juce::String& reason) {
        output.close();
        ::unlink (tempPath.toRawUTF8());
        error = "cannot be written (" + reason + "); the previous file is unchanged";
        return false;
    };

    struct stat existing
    {};

    if (::stat (target.getFullPathName().toRawUTF8(), &existing) == 0)
        ::fchmod (output.fd, existing.st_mode & 07777);

    int code = 0;

    if (! writeAll (output.fd, static_cast<const char*> (data), numBytes, code))
        return failWith (systemError (code));

    if (::fsync (output.fd) != 0)
        return failWith (systemError (errno));

    struct stat written
    {};

    if (::fstat (output.fd, &written) != 0 || (size_t) written.st_size != numBytes)
        return failWith ("the written file is incomplete");

    if (output.close() != 0)
        return failWith (systemError (errno));

    if (::rename (tempPath.toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        return failWith (systemError (errno));

    // The rename itself reaches the disk with the folder; failing that is not worth refusing for.
    Descriptor folder (::open (target.getParentDirectory().getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));

    if (folder.fd >= 0)
        ::fsync (folder.fd);

    return true;
}

bool writeTextFileAtomically (const juce::File& file, const juce::String& text, juce::String& error)
{
    const auto* utf8 = text.toRawUTF8();
    return writeFileAtomically (file, utf8, std::strlen (utf8), error);
}
