#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace veln::render::paths
{
/** The path with every link, "." and ".." resolved, also for a file that does not exist yet: the
    real path of its nearest existing folder with the rest appended. Byte strings, because a
    folder walk meets names that are not UTF-8. */
std::string canonical (const std::string& path);
std::string canonical (const juce::File& file);

/** True when both paths name one existing file (also through links or other spellings). */
bool isSameFile (const juce::File& a, const juce::File& b);

/** Why a path cannot be opened although something is there: a symbolic link that leads back to
    itself, or one to nothing ("is a symbolic link loop", "is a symbolic link to …, which does not
    exist"). Empty for anything else. */
juce::String brokenLinkReason (const std::string& path);

/** For what is there but is no regular file or folder (a FIFO, a device, a socket): "is a FIFO,
    not a regular file". Empty otherwise. Decided from the file's type, never by opening it. */
juce::String specialFileReason (const std::string& path);

/** True when the file is a regular file that begins like a WAV, AIFF or FLAC file. */
bool isExistingAudioFile (const std::string& path);

/** True when the bytes are well-formed UTF-8. */
bool isUtf8 (const std::string& bytes);

/** The bytes as text for messages and reports: well-formed UTF-8 as it is, any other byte as \xNN. */
juce::String displayText (const std::string& bytes);

/** Creates a folder and its parents. Another process creating the same folders at the same time
    is no failure (an EEXIST from its mkdir winning is success); error says why otherwise. */
bool createFolders (const juce::File& folder, juce::String& error);
bool createFolders (const std::string& folder, juce::String& error);

/** The size of a file in bytes, 0 when there is none. */
juce::int64 fileSize (const std::string& path);
}
