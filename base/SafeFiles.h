#pragma once

// Reading and writing the program's own small files (states, presets, settings, kit choices).
// The framework's helpers trust the size the file system reports (0 for devices and pipes,
// which then read until memory runs out) and ignore a failed final write (a full disk replaces
// the old file with an empty one).

#include <juce_core/juce_core.h>

#include <cstddef>

/** What readFileBounded reads besides regular files. */
enum class FileKinds
{
    regularOnly, // a named pipe, a device or a socket is refused without being read
    streamsToo   // pipes and devices are read as streams (a command line's "<(...)")
};

/** Reads the whole file into out, refusing it once more than maxBytes have actually been read,
    so devices (/dev/zero), pipes and files growing while read are bounded too. By default only
    a regular file is read: anything else is refused before a read could wait for a writer that
    holds a pipe open but never writes. With streamsToo, a pipe with no writer reads as empty
    instead of waiting for one. On failure out is left empty and error says why, phrased to
    follow the file's name ("does not exist", "is a folder", "is a named pipe, not a file"...). */
bool readFileBounded (const juce::File& file, size_t maxBytes, juce::MemoryBlock& out, juce::String& error,
                      FileKinds kinds = FileKinds::regularOnly);

/** Replaces the file's content: writes a temporary file beside it, flushes it to the disk,
    checks its size, then renames it over the file (through a symbolic link, the file it names).
    A new file gets the usual permissions, an existing one keeps its own. On any failure the old
    file is intact, the temporary file is removed and error says why, phrased to follow the
    file's name. */
bool writeFileAtomically (const juce::File& file, const void* data, size_t numBytes, juce::String& error);

/** writeFileAtomically for text, stored as UTF-8 without a byte order mark. */
bool writeTextFileAtomically (const juce::File& file, const juce::String& text, juce::String& error);
