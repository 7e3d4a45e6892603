#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Shows a folder in the desktop's file browser through xdg-open, found on PATH. Without it
    (a bare window manager, a minimal system) a message at target says where the folder is.
    The child is waited for on a thread of its own, so none is left as a zombie. Returns whether
    xdg-open was started. */
bool openFolderInFileBrowser (const juce::File& folder, juce::Component* target);

/** xdg-open on PATH, or an empty file. */
juce::File findFolderOpener();
