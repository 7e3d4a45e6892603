/*
 * Asks the file system what a path leads to, why it cannot be used and whether a file begins like
 * audio, and creates folders level by level. Paths are handled as bytes, with juce::File overloads
 * that convert and forward; displayText turns such bytes into readable text for the messages. It
 * shares its UTF-8 check, sequenceLength, with isUtf8. No state is kept between calls, so an
 * answer describes the moment it was asked, and several functions depend on reading errno before
 * another system call replaces it.
 */
#include "render/PathChecks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

namespace veln::render::paths
{
namespace
{
std::string realPath (const std::string& path, bool& ok)
{
    // Given a null buffer, realpath allocates the result, which has to be freed here once copied.
    char* resolved = ::realpath (path.c_str(), nullptr);
    ok = resolved != nullptr;

    if (! ok)
        return {};

    std::string result (resolved);
    std::free (resolved);
    return result;
}

// Length of the well-formed UTF-8 sequence at text[i], or 0. Written out because JUCE's own check
// lets overlong forms and surrogates pass, which do not come back as the same bytes.
size_t sequenceLength (const std::string& text, size_t i)
{
    const auto byte = [&] (size_t k) { return (unsigned char) text[k]; };
    const auto c = byte (i);

    if (c < 0x80)
        return 1;

    size_t length = 0;
    // Bounds for the second byte only, narrowed below for the lead bytes where part of the range
    // is not allowed; later bytes take 0x80 to 0xbf. ED A0 80 would encode a surrogate: after ED
    // the upper bound is 0x9f, so A0 is refused and the result is 0.
    unsigned int low = 0x80, high = 0xbf;

    // 0xc0 and 0xc1 match no branch and give 0, as they could only begin overlong forms.
    if (c >= 0xc2 && c <= 0xdf)
        length = 2;
    else if (c == 0xe0)
    {
        length = 3;
        low = 0xa0;
    }
    else if (c == 0xed)
    {
        length = 3;
        high = 0x9f;
    }
    else if (c >= 0xe1 && c <= 0xef)
        length = 3;
    else if (c == 0xf0)
    {
        length = 4;
        low = 0x90;
    }
    else if (c >= 0xf1 && c <= 0xf3)
        length = 4;
    else if (c == 0xf4)
    {
        length = 4;
        high = 0x8f;
    }
    else
        return 0;

    // A sequence cut off by the end of the text is malformed, and the loop below must not read
    // past it.
    if (i + length > text.size())
        return 0;

    for (size_t k = 1; k < length; ++k)
    {
        const auto next = byte (i + k);

        if (next < (k == 1 ? low : 0x80u) || next > (k == 1 ? high : 0xbfu))
            return 0;
    }

    return length;
}

// ELOOP is said both for a loop and for a chain longer than the system follows (40 links): told
// apart by following the links one by one, a link met twice being a loop.
bool linksLoop (const std::string& path)
{
    std::set<std::pair<dev_t, ino_t>> seen;
    auto current = path;

    // The limit ends the search on a very long chain, which is then not called a loop.
    for (int step = 0; step < 1000; ++step)
    {
        struct stat info
        {};

        if (::lstat (current.c_str(), &info) != 0)
            return errno == ELOOP; // a folder on the way loops

        if (! S_ISLNK (info.st_mode))
            return false;

        // lstat describes the link itself, so this is the link's identity and not its target's.
        if (! seen.insert ({ info.st_dev, info.st_ino }).second)
            return true;

        std::vector<char> buffer (PATH_MAX + 1, 0);
        const auto length = ::readlink (current.c_str(), buffer.data(), PATH_MAX);

        if (length <= 0)
            return false;

        // readlink does not terminate what it writes, so the returned length sets the end.
        std::string target (buffer.data(), (size_t) length);
        const auto slash = current.find_last_of ('/');
        // A relative target starts from the folder holding the link: /a/b/link to "../c" continues
        // at /a/b/../c. An absolute target replaces the path.
        current = target.front() == '/' || slash == std::string::npos ? target : current.substr (0, slash + 1) + target;
    }

    return false;
}

const char* typeName (mode_t mode)
{
    if (S_ISFIFO (mode))
        return "a FIFO";
    if (S_ISCHR (mode))
        return "a character device";
    if (S_ISBLK (mode))
        return "a block device";
    if (S_ISSOCK (mode))
        return "a socket";
    return "not a regular file";
}
}

std::string canonical (const std::string& path)
{
    // Strip components from the end until what is left exists, resolve that, put them back.
    std::vector<std::string> missing;
    // With only /tmp existing, /tmp/new/x.wav fails twice, leaving "x.wav" and "new" in `missing`
    // and /tmp to resolve; the loop at the end then appends "new" and "x.wav".
    std::string existing = path;

    for (;;)
    {
        bool ok = false;
        // An empty rest means the stripping has reached the root, as for "/new" once "new" is
        // taken off.
        auto resolved = realPath (existing.empty() ? std::string ("/") : existing, ok);

        if (ok)
        {
            existing = resolved;
            break;
        }

        const auto slash = existing.find_last_of ('/');

        // A relative path of which no part exists has nothing to resolve against and comes back
        // unchanged.
        if (slash == std::string::npos)
            return path;

        missing.push_back (existing.substr (slash + 1));
        existing = existing.substr (0, slash);
    }

    // The components were collected from the end, so they go back in reverse.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
    {
        if (it->empty() || *it == ".")
            continue;

        // Takes the last component off again, never going above the root: /tmp/new/../x.wav with
        // only /tmp existing becomes /tmp/new, then /tmp, then /tmp/x.wav.
        if (*it == "..")
        {
            const auto slash = existing.find_last_of ('/');
            existing = slash == 0 || slash == std::string::npos ? std::string ("/") : existing.substr (0, slash);
            continue;
        }

        existing += (existing.size() > 0 && existing.back() == '/' ? "" : "/") + *it;
    }

    return existing;
}

std::string canonical (const juce::File& file)
{
    return canonical (file.getFullPathName().toStdString());
}

bool isSameFile (const juce::File& a, const juce::File& b)
{
    struct stat sa
    {
    }, sb {};

    // Both must exist; two spellings of a file not yet created count as different.
    if (::stat (a.getFullPathName().toRawUTF8(), &sa) != 0 || ::stat (b.getFullPathName().toRawUTF8(), &sb) != 0)
        return false;

    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

juce::String brokenLinkReason (const std::string& path)
{
    struct stat link
    {
    }, target {};

    // The order matters: stat runs last, so when it fails, the errno tested next is its own.
    if (::lstat (path.c_str(), &link) != 0 || ! S_ISLNK (link.st_mode) || ::stat (path.c_str(), &target) == 0)
        return {};

    if (errno == ELOOP)
        return linksLoop (path) ? "is a symbolic link loop (following it leads back to it)"
                                : "is a chain of more symbolic links than the system follows (40)";

    std::vector<char> buffer (PATH_MAX + 1, 0);
    const auto length = ::readlink (path.c_str(), buffer.data(), PATH_MAX);
    const auto to = length > 0 ? displayText (std::string (buffer.data(), (size_t) length)) : juce::String ("?");
    return "is a symbolic link to " + to + ", which does not exist";
}

juce::String specialFileReason (const std::string& path)
{
    struct stat info
    {};

    if (::stat (path.c_str(), &info) != 0 || S_ISREG (info.st_mode) || S_ISDIR (info.st_mode))
        return {};

    return juce::String ("is ") + typeName (info.st_mode) + ", not a regular file";
}

bool isExistingAudioFile (const std::string& path)
{
    struct stat info
    {};

    if (::stat (path.c_str(), &info) != 0 || ! S_ISREG (info.st_mode))
        return false;

    // The type was checked by stat, but the path may have changed since. With O_NONBLOCK, opening
    // a FIFO for reading returns at once instead of waiting for a writer.
    const int fd = ::open (path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);

    if (fd < 0)
        return false;

    char head[12] {};
    const auto got = ::read (fd, head, sizeof (head));
    ::close (fd);

    // FLAC is known by its first four bytes, so it is tested before the files shorter than 12
    // bytes are turned away.
    if (got >= 4 && std::memcmp (head, "fLaC", 4) == 0)
        return true;

    if (got < 12)
        return false;

    // These containers begin with an identifier and a four-byte size; the kind of content follows
    // at byte 8.
    const bool riff = std::memcmp (head, "RIFF", 4) == 0 || std::memcmp (head, "RF64", 4) == 0
                      || std::memcmp (head, "RIFX", 4) == 0;
    const bool form = std::memcmp (head, "FORM", 4) == 0;
    return (riff && std::memcmp (head + 8, "WAVE", 4) == 0)
           || (form && (std::memcmp (head + 8, "AIFF", 4) == 0 || std::memcmp (head + 8, "AIFC", 4) == 0));
}

bool isUtf8 (const std::string& bytes)
{
    for (size_t i = 0; i < bytes.size();)
    {
        const auto length = sequenceLength (bytes, i);

        if (length == 0)
            return false;

        i += length;
    }

    return true;
}

juce::String displayText (const std::string& bytes)
{
    std::string shown;

    for (size_t i = 0; i < bytes.size();)
    {
        if (const auto length = sequenceLength (bytes, i); length > 0)
        {
            shown.append (bytes, i, length);
            i += length;
            continue;
        }

        // One byte is escaped at a time, so valid text right after it is still shown as it is. In
        // "caf", 0xE9, ".wav" the dot cannot continue the sequence, and the lone byte becomes the
        // four characters \xE9.
        static const char hex[] = "0123456789ABCDEF";
        const auto c = (unsigned char) bytes[i++];
        shown += "\\x";
        shown += hex[c >> 4];
        shown += hex[c & 15];
    }

    return juce::String::fromUTF8 (shown.data(), (int) shown.size());
}

bool createFolders (const juce::File& folder, juce::String& error)
{
    return createFolders (folder.getFullPathName().toStdString(), error);
}

juce::int64 fileSize (const std::string& path)
{
    struct stat info
    {};
    // 0 is also the size of an empty file, so it does not prove that the file is missing.
    return ::stat (path.c_str(), &info) == 0 ? (juce::int64) info.st_size : 0;
}

bool createFolders (const std::string& path, juce::String& error)
{
    // Each level in turn, from the top: an EEXIST from a mkdir that another process (another
    // shard, another job) won is success when a folder is there, also through a link to one.
    // std::filesystem::create_directories would do the same, but GCC 12's refuses a path that
    // goes through a link to a folder.
    const auto shown = displayText (path);

    // The search starts at 1 to pass over the leading slash: /a/b gives /a, then, with no slash
    // left, the whole path.
    for (size_t end = path.find ('/', 1);; end = path.find ('/', end + 1))
    {
        const auto level = path.substr (0, end);
        struct stat info
        {};

        if (::mkdir (level.c_str(), 0777) != 0 && errno != EEXIST)
        {
            // Kept before stat is called, which may replace errno; the message has to give mkdir's
            // reason.
            const int code = errno;

            // A level that exists but cannot be made (a read-only or unwritable parent) is fine.
            if (::stat (level.c_str(), &info) != 0 || ! S_ISDIR (info.st_mode))
            {
                error = "cannot create the folder " + shown + " (" + juce::String (std::strerror (code)) + ")";
                return false;
            }
        }
        else if (const bool found = ::stat (level.c_str(), &info) == 0; ! found || ! S_ISDIR (info.st_mode))
        {
            // Saved before brokenLinkReason makes system calls of its own. It is used only when
            // stat failed and no broken link explains it.
            const auto code = errno;
            const auto link = found ? juce::String() : brokenLinkReason (level);
            error = "cannot create the folder " + shown + " (" + displayText (level)
                    + (link.isNotEmpty() ? " " + link : ": " + juce::String (found ? "not a folder" : std::strerror (code))) + ")";
            return false;
        }

        if (end == std::string::npos)
            return true;
    }
}
}
