#include "render/TemporaryOutput.h"

#include "render/Interrupt.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace veln::render
{
namespace
{
const juce::String prefix (".veln-render-"), extension (".tmp");

// A file with an access ACL shows the ACL's mask as its group bits: given to the new file without
// the ACL they would widen its owning group's access (a group with no access gets the mask's).
// The ACL is copied along (Linux keeps it in one extended attribute, copied as it is, so no ACL
// library is needed); where it cannot be, the group bits are narrowed to the ACL's group entry.
void keepAccessAcl (int fd, const std::string& from, mode_t mode)
{
    static constexpr const char* name = "system.posix_acl_access";
    unsigned char acl[4096];
    const auto size = ::getxattr (from.c_str(), name, acl, sizeof (acl));

    if (size <= 4 || ::fsetxattr (fd, name, acl, (size_t) size, 0) == 0)
        return;

    // Entries after a 4-byte version: tag (16 bits), permissions (16 bits), id (32 bits).
    for (ssize_t at = 4; at + 8 <= size; at += 8)
        if ((acl[at] | (acl[at + 1] << 8)) == 0x04) // the owning group's entry
            ::fchmod (fd, (mode & 07707 & ~(mode_t) 070) | (mode & ((mode_t) (acl[at + 2] & 7) << 3)));
}

// The process id in a temporary file's name, or 0 when the name is not one of ours.
int ownerOf (const juce::String& name)
{
    if (! name.startsWith (prefix) || ! name.endsWith (extension))
        return 0;

    const auto middle = name.substring (prefix.length(), name.length() - extension.length());
    const auto pid = middle.upToFirstOccurrenceOf ("-", false, false);
    const auto random = middle.fromFirstOccurrenceOf ("-", false, false);

    if (pid.isEmpty() || pid.length() > 10 || ! pid.containsOnly ("0123456789")
        || random.length() != 8 || ! random.containsOnly ("0123456789abcdef"))
        return 0;

    return pid.getIntValue();
}

bool processIsAlive (int pid)
{
    return ::kill (pid, 0) == 0 || errno == EPERM;
}
}

bool TemporaryOutput::isTemporaryName (const juce::String& name)
{
    return ownerOf (name) > 0;
}

TemporaryOutput::TemporaryOutput (const juce::File& t, const std::string& bytes)
    : target (t), targetPath (bytes.empty() ? t.getFullPathName().toStdString() : bytes)
{
    const auto folder = target.getParentDirectory();
    std::random_device random; // jobs that start in the same millisecond get different names

    for (int attempt = 0; attempt < 20 && fd < 0; ++attempt)
    {
        const auto name = prefix + juce::String (::getpid()) + "-"
                          + juce::String::toHexString ((juce::int64) (juce::uint32) random()).paddedLeft ('0', 8)
                          + extension;
        temporary = folder.getChildFile (name);
        fd = ::open (temporary.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);

        if (fd < 0 && errno != EEXIST)
            break;
    }

    if (fd < 0)
    {
        error = std::strerror (errno);
        temporary = juce::File();
        return;
    }

    // Held until the file is gone; the lock is what tells a live run's file from a leftover.
    ::flock (fd, LOCK_EX);
    interrupt::registerTemporary (temporary);
}

TemporaryOutput::~TemporaryOutput()
{
    if (fd < 0)
        return;

    if (! committed)
        ::unlink (temporary.getFullPathName().toRawUTF8());

    interrupt::unregisterTemporary (temporary);
    ::close (fd);
}

bool TemporaryOutput::commit (juce::String& reason)
{
    if (fd < 0)
    {
        reason = error;
        return false;
    }

    if (::fsync (fd) != 0)
    {
        reason = std::strerror (errno);
        return false;
    }

    // A re-rendered output keeps its owner and mode (a private recording stays private). The
    // owner can only be kept by root or where it is ours; set-id bits are dropped otherwise.
    struct stat existing
    {};

    if (::lstat (targetPath.c_str(), &existing) == 0 && S_ISREG (existing.st_mode))
    {
        const bool ownerKept = ::fchown (fd, existing.st_uid, existing.st_gid) == 0;
        const auto mode = existing.st_mode & (ownerKept ? 07777 : 00777);
        ::fchmod (fd, mode);
        keepAccessAcl (fd, targetPath, mode);
    }

    if (::rename (temporary.getFullPathName().toRawUTF8(), targetPath.c_str()) != 0)
    {
        reason = std::strerror (errno);
        return false;
    }

    committed = true;

    if (const int folder = ::open (target.getParentDirectory().getFullPathName().toRawUTF8(),
                                   O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        folder >= 0)
    {
        ::fsync (folder);
        ::close (folder);
    }

    return true;
}

int TemporaryOutput::removeLeftovers (const std::string& folder)
{
    DIR* dir = ::opendir (folder.c_str());

    if (dir == nullptr)
        return 0;

    int removed = 0;

    while (auto* entry = ::readdir (dir))
    {
        const auto name = juce::String::fromUTF8 (entry->d_name);
        const int pid = ownerOf (name);

        if (pid <= 0 || (pid != ::getpid() && processIsAlive (pid)))
            continue;

        // A run on another machine sharing the folder holds its lock: only an unlocked file goes.
        const auto path = folder + "/" + entry->d_name;
        const int fd = ::open (path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);

        if (fd < 0)
            continue;

        struct stat info
        {};

        if (::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && ::flock (fd, LOCK_EX | LOCK_NB) == 0
            && ::unlink (path.c_str()) == 0)
            ++removed;

        ::close (fd);
    }

    ::closedir (dir);
    return removed;
}
}
