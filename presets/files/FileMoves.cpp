// The framework's File::moveToTrash on Linux moves the file into ~/.Trash or
// ~/.local/share/Trash/files without the ".trashinfo" entry, so file managers cannot show where
// it came from or restore it, fails when the trash folder does not exist yet, and copies and
// deletes across drives. GIO's g_file_trash does it right but would bring GLib into every plug-in
// host; the freedesktop.org trash layout is small enough to follow here.
#include "presets/files/FileMoves.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace
{
juce::String systemError (int code)
{
    return juce::String::fromUTF8 (std::strerror (code));
}

bool renameNoReplace (const char* from, const char* to)
{
    if (::renameat2 (AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return true;

    // File systems without the flag: a hard link refuses an existing name just the same.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;

    if (::link (from, to) != 0)
        return false;

    if (::unlink (from) != 0)
    {
        const auto code = errno;
        ::unlink (to);
        errno = code;
        return false;
    }

    return true;
}

/** A path as the trash entry stores it: percent-encoded bytes of UTF-8, slashes kept. */
juce::String encodedPath (const juce::String& path)
{
    juce::String out;

    for (auto* c = path.toRawUTF8(); *c != 0; ++c)
    {
        const auto b = (unsigned char) *c;

        if (std::isalnum (b) || std::strchr ("/-_.~", b) != nullptr)
            out << (char) b;
        else
            out << "%" << juce::String::toHexString ((int) b).paddedLeft ('0', 2).toUpperCase();
    }

    return out;
}

juce::String localTimeNow()
{
    const auto now = std::time (nullptr);
    std::tm local {};
    localtime_r (&now, &local);
    char text[32] = {};
    std::strftime (text, sizeof (text), "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

bool writeAllAndClose (int fd, const juce::String& text)
{
    const auto* data = text.toRawUTF8();
    auto remaining = std::strlen (data);

    while (remaining > 0)
    {
        const auto written = ::write (fd, data, remaining);

        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
        {
            ::close (fd);
            return false;
        }

        data += written;
        remaining -= (size_t) written;
    }

    return ::fsync (fd) == 0 && ::close (fd) == 0;
}

bool makeFolder (const juce::File& folder)
{
    return ::mkdir (folder.getFullPathName().toRawUTF8(), 0700) == 0 || errno == EEXIST;
}
} // namespace

bool moveFileNoReplace (const juce::File& from, const juce::File& to, juce::String& error)
{
    if (renameNoReplace (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()))
        return true;

    switch (errno)
    {
        case EEXIST:
            error = "already exists";
            break;
        case ENOENT:
            error = "cannot be made: " + from.getFileName() + " does not exist any more";
            break;
        case EACCES:
        case EPERM:
            error = "cannot be made (permission denied)";
            break;
        default:
            error = "cannot be made (" + systemError (errno) + ")";
            break;
    }

    return false;
}

juce::File desktopTrashFolder()
{
    const auto* dataHome = std::getenv ("XDG_DATA_HOME");

    // A relative XDG_DATA_HOME is invalid and to be ignored.
    if (dataHome != nullptr && dataHome[0] == '/')
        return juce::File (juce::String::fromUTF8 (dataHome)).getChildFile ("Trash");

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share/Trash");
}

bool moveToDesktopTrash (const juce::File& file, juce::String& error)
{
    const auto fail = [&error] (const juce::String& reason) {
        error = "cannot be moved to the trash (" + reason + "); it is unchanged";
        return false;
    };

    struct stat info
    {};

    if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0)
    {
        error = errno == ENOENT ? juce::String ("does not exist") : "cannot be read (" + systemError (errno) + ")";
        return false;
    }

    const auto trash = desktopTrashFolder();
    const auto files = trash.getChildFile ("files");
    const auto infos = trash.getChildFile ("info");

    // The data folder (~/.local/share) as any program would make it; the trash itself is private.
    if (! trash.getParentDirectory().createDirectory())
        return fail (trash.getParentDirectory().getFullPathName() + " cannot be made");

    if (! makeFolder (trash) || ! makeFolder (files) || ! makeFolder (infos))
        return fail ("the trash folder " + trash.getFullPathName() + " cannot be made: " + systemError (errno));

    const auto stem = file.getFileNameWithoutExtension();
    const auto extension = file.getFileExtension();
    const auto entry = "[Trash Info]\nPath=" + encodedPath (file.getFullPathName())
                       + "\nDeletionDate=" + localTimeNow() + "\n";

    for (int n = 1; n < 1000; ++n)
    {
        const auto name = n == 1 ? file.getFileName() : stem + "." + juce::String (n) + extension;
        const auto infoPath = infos.getChildFile (name + ".trashinfo").getFullPathName();

        // The entry is made first and exclusively: it reserves the name among other programs
        // trashing at the same time.
        const auto fd = ::open (infoPath.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);

        if (fd < 0 && errno == EEXIST)
            continue;

        if (fd < 0)
            return fail ("its entry cannot be written: " + systemError (errno));

        if (! writeAllAndClose (fd, entry))
        {
            const auto code = errno;
            ::unlink (infoPath.toRawUTF8());
            return fail ("its entry cannot be written: " + systemError (code));
        }

        if (renameNoReplace (file.getFullPathName().toRawUTF8(), files.getChildFile (name).getFullPathName().toRawUTF8()))
            return true;

        const auto code = errno;
        ::unlink (infoPath.toRawUTF8());

        // A file left in the trash without its entry: take the next name.
        if (code == EEXIST)
            continue;

        if (code == EXDEV)
            return fail ("it is on another drive than the trash");

        return fail (systemError (code));
    }

    return fail ("too many files of that name in the trash");
}
