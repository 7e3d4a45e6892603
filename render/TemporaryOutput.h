#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace veln::render
{
/** The temporary file an output is written to before it is renamed into place. It lies beside
    the output under a short name of its own (".veln-render-<pid>-<random>.tmp"), so an output
    name of any legal length works, and it is locked (flock) while it exists, so a later run can
    tell the leftovers of a killed run from a live run's files. Removed unless committed; the
    interrupt watchdog knows about it while it exists. */
class TemporaryOutput
{
public:
    /** targetBytes: the target's path as bytes when it is not UTF-8 (target then only gives the folder). */
    explicit TemporaryOutput (const juce::File& target, const std::string& targetBytes = {});
    ~TemporaryOutput();

    /** False when the file could not be created; error says why. */
    bool isOpen() const { return fd >= 0; }
    const juce::String& openError() const { return error; }

    const juce::File& getFile() const { return temporary; }

    /** Syncs the file, gives it the owner and mode of the file it replaces (as far as this user
        may), renames it over the target and syncs the folder. */
    bool commit (juce::String& reason);

    /** Removes this program's temporary files in a folder that no live run holds (a run killed
        by SIGKILL or a power cut cannot remove its own). Returns how many it removed. */
    static int removeLeftovers (const std::string& folder);
    static int removeLeftovers (const juce::File& folder) { return removeLeftovers (folder.getFullPathName().toStdString()); }

    /** True for a name this class gives its files. */
    static bool isTemporaryName (const juce::String& name);

private:
    juce::File target, temporary;
    std::string targetPath;
    int fd = -1;
    bool committed = false;
    juce::String error;

    JUCE_DECLARE_NON_COPYABLE (TemporaryOutput)
};
}
