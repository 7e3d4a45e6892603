/*
 * Lists the audio-named entries of a folder, and on request of its sub-folders, depth first and in
 * sorted order, attaching a reason to those that cannot be rendered. `Walk::folder` reads one
 * folder and hands each name to `Walk::entry`, which records files and calls `folder` again for
 * sub-folders. One Walk holds the state of one walk; `visited` has to contain the top folder
 * before the descent starts, or a link back to it would be walked as a new folder.
 */
#include "render/FolderWalk.h"

#include "render/PathChecks.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

namespace veln::render
{
namespace
{
juce::String systemError (int code)
{
    return juce::String (std::strerror (code));
}

struct Walk
{
    bool recursive = false;
    std::vector<FolderId> leaveOut;
    std::set<FolderId> visited;
    std::vector<FoundFile> found;

    void folder (const std::string& path, const std::string& relative)
    {
        // opendir/readdir rather than juce::File: the names stay bytes, and the entries' types
        // come from stat, so nothing but folders is ever opened.
        DIR* dir = ::opendir (path.c_str());

        if (dir == nullptr)
        {
            found.push_back ({ path, relative, "is a folder that cannot be read (" + systemError (errno) + ")" });
            return;
        }

        std::vector<std::string> names;

        // The test on the first character also drops "." and "..", which would lead back to this
        // folder and its parent.
        while (auto* entry = ::readdir (dir))
            if (entry->d_name[0] != '.')
                names.emplace_back (entry->d_name);

        ::closedir (dir);
        // The names are read in full and the folder closed before any descent, so a deep tree does
        // not hold a descriptor per level. Sorting is by byte value, with "B.wav" before "a.wav".
        std::sort (names.begin(), names.end());

        for (auto& name : names)
            entry (path + "/" + name, relative.empty() ? name : relative + "/" + name, relative, name);
    }

    void entry (const std::string& path, const std::string& relativePath, const std::string& relativeFolder,
                const std::string& name)
    {
        const bool audioName = hasAudioExtension (name);
        struct stat info
        {};

        // stat follows links, so a link counts as what it leads to. A failure is listed for audio
        // names alone; other names would not be listed anyway.
        if (::stat (path.c_str(), &info) != 0)
        {
            if (audioName)
            {
                auto reason = paths::brokenLinkReason (path);
                found.push_back ({ path, relativeFolder, reason.isNotEmpty() ? reason : "cannot be read (" + systemError (errno) + ")" });
            }

            return;
        }

        // Tested before the name, so a folder called "takes.wav" is walked as a folder and not
        // listed as a file.
        if (S_ISDIR (info.st_mode))
        {
            const FolderId id { info.st_dev, info.st_ino };

            // The insert comes last: a folder is marked as visited only when it is about to be
            // walked, and a second route to it fails here.
            if (recursive && std::find (leaveOut.begin(), leaveOut.end(), id) == leaveOut.end()
                && visited.insert (id).second)
                folder (path, relativePath);

            return;
        }

        if (! audioName)
            return;

        if (! S_ISREG (info.st_mode))
            found.push_back ({ path, relativeFolder, paths::specialFileReason (path) + "; skipped without opening it" });
        else
            found.push_back ({ path, relativeFolder, {} });
    }
};
}

bool folderIdOf (const std::string& path, FolderId& id)
{
    struct stat info
    {};

    if (::stat (path.c_str(), &info) != 0 || ! S_ISDIR (info.st_mode))
        return false;

    id = { info.st_dev, info.st_ino };
    return true;
}

bool hasAudioExtension (const std::string& name)
{
    // Only the last dot counts: "Take.WAV" gives "wav" and matches, "take.wav.bak" gives "bak" and
    // does not.
    const auto dot = name.find_last_of ('.');

    if (dot == std::string::npos)
        return false;

    auto extension = name.substr (dot + 1);

    // The cast matters for bytes above 0x7f, which may be negative as char; tolower is undefined
    // for those.
    for (auto& c : extension)
        c = (char) std::tolower ((unsigned char) c);

    return extension == "wav" || extension == "aif" || extension == "aiff" || extension == "flac";
}

std::vector<FoundFile> walkFolder (const std::string& folder, bool recursive, const std::vector<FolderId>& leaveOut)
{
    Walk walk;
    walk.recursive = recursive;
    walk.leaveOut = leaveOut;
    FolderId top;

    // If the top folder has no identity, the walk still runs, and opendir's failure becomes an
    // entry with a problem.
    if (folderIdOf (folder, top))
        walk.visited.insert (top);

    walk.folder (folder, {});
    return std::move (walk.found);
}
}
