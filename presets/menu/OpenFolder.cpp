/*
 * Starts the desktop's opener on a folder as a child process. The PATH search comes first; when it
 * finds nothing or the start fails, a message names the folder and the result is false. A detached
 * thread then collects the child's exit status.
 */
#include "presets/menu/OpenFolder.h"

#include "presets/menu/PresetDialogs.h"

#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

juce::File findFolderOpener()
{
    for (const auto& dir : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {}))
    {
        // Empty and relative entries are skipped, as they would depend on the host's current
        // directory.
        if (! juce::File::isAbsolutePath (dir))
            continue;

        const auto candidate = juce::File (dir).getChildFile ("xdg-open");

        if (candidate.existsAsFile() && candidate.hasReadAccess() && access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
            return candidate;
    }

    return {};
}

bool openFolderInFileBrowser (const juce::File& folder, juce::Component* target)
{
    const auto opener = findFolderOpener();

    if (opener == juce::File())
    {
        showPresetMessage ("Presets folder", "No program to show folders was found (xdg-open). The presets are in " + folder.getFullPathName() + ".", target);
        return false;
    }

    // posix_spawn rather than the framework's startAsProcess, which never waits for its child.
    const auto program = opener.getFullPathName().toStdString();
    const auto path = folder.getFullPathName().toStdString();
    // The array points into the two strings above, which must stay alive through the spawn.
    char* argv[] = { const_cast<char*> (program.c_str()), const_cast<char*> (path.c_str()), nullptr };
    pid_t pid = 0;

    if (posix_spawn (&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
    {
        showPresetMessage ("Presets folder", "The file browser could not be started. The presets are in " + folder.getFullPathName() + ".", target);
        return false;
    }

    // pid is captured by value, since this function does not wait for the thread.
    std::thread ([pid] {
        int status = 0;
        waitpid (pid, &status, 0);
    }).detach();

    return true;
}
