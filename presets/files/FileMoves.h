#pragma once

// Moving the user's files without ever overwriting or losing one: renaming a preset and putting
// it into the desktop's trash.

#include <juce_core/juce_core.h>

/** Renames from to to in one step, refusing when to exists (nothing is ever replaced). On a file
    system that cannot refuse in the rename itself, a hard link is made first and the old name
    removed after it, so the content is under one of the two names at every moment. On failure
    nothing has changed and error says why, phrased to follow the new name ("already exists"). */
bool moveFileNoReplace (const juce::File& from, const juce::File& to, juce::String& error);

/** The desktop's trash folder: $XDG_DATA_HOME/Trash, or ~/.local/share/Trash. */
juce::File desktopTrashFolder();

/** Moves the file into the desktop's trash with the entry the file managers need to list and
    restore it (its original path and the time). The trash folders are created when missing. The
    file is never removed any other way: when it cannot be moved (another drive, no permission),
    it stays where it is, nothing is left behind in the trash, and error says why, phrased to
    follow the file's name ("cannot be moved to the trash (...)"). */
bool moveToDesktopTrash (const juce::File& file, juce::String& error);
