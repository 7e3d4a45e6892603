#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

#include <string>
#include <vector>

namespace veln::render
{
/** A folder's identity on disk, whatever path or link leads to it. */
struct FolderId
{
    dev_t device = 0;
    ino_t inode = 0;

    bool operator<(const FolderId& other) const
    {
        return device != other.device ? device < other.device : inode < other.inode;
    }

    bool operator== (const FolderId& other) const { return device == other.device && inode == other.inode; }
};

/** The identity of an existing folder; false when there is none at the path. */
bool folderIdOf (const std::string& path, FolderId& id);

/** One entry a folder walk found with a WAV, AIFF or FLAC name. Paths are bytes, as the folder
    holds them: a name need not be UTF-8. */
struct FoundFile
{
    std::string path;
    std::string relativeFolder; // the folder it is in, below the walked folder ("" at the top)
    juce::String problem;       // why it cannot be rendered (it was not opened); empty otherwise
};

/** The audio-named entries of a folder, with `recursive` those of its sub-folders too. Each real
    folder is walked once, so a link back up (or two links to one folder) ends the descent rather
    than looping; the folders in leaveOut (the output folder) are not walked; hidden entries are
    left out. What cannot be rendered is listed with its problem instead of being left out: a
    FIFO, device or socket (never opened), a link that loops or leads nowhere, a sub-folder that
    cannot be read. */
std::vector<FoundFile> walkFolder (const std::string& folder, bool recursive, const std::vector<FolderId>& leaveOut);

/** True for a name ending in .wav, .aif, .aiff or .flac, in any case. */
bool hasAudioExtension (const std::string& name);
}
