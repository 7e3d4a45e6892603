/*
 * Lets files whose names are not UTF-8 pass through a parser that works on text. add must see the
 * arguments first and remembers the bytes behind each display text; resolve then runs on the
 * parsed options, finds those texts again by path and swaps in descriptor paths or stores the
 * bytes. named turns the descriptor paths in messages back into readable names. The descriptors
 * close with the object, so it must outlive the use of the options it has resolved.
 */
#include "render/RawArguments.h"

#include "render/PathChecks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace veln::render
{
RawArguments::~RawArguments()
{
    for (auto fd : descriptors)
        ::close (fd);
}

// Only an argument that is not UTF-8 is remembered; for other arguments the bytes can be had from
// the text itself.
juce::String RawArguments::add (const char* argument)
{
    if (paths::isUtf8 (argument))
        return juce::String::fromUTF8 (argument);

    const auto text = paths::displayText (argument);
    bytesByText[text] = argument;
    return text;
}

// Finds the bytes by resolving each remembered text the way the parser resolves paths and
// comparing the results. An option that was not given is an empty File and matches nothing.
const std::string* RawArguments::bytesOf (const juce::File& file, const juce::File& workingDirectory) const
{
    for (auto& [text, bytes] : bytesByText)
        if (file != juce::File() && workingDirectory.getChildFile (text) == file)
            return &bytes;

    return nullptr;
}

bool RawArguments::resolve (RenderOptions& options, const juce::File& workingDirectory, juce::String& error)
{
    if (bytesByText.empty())
        return true;

    const auto absolute = [&] (const std::string& bytes) {
        return bytes.front() == '/' ? bytes : workingDirectory.getFullPathName().toStdString() + "/" + bytes;
    };

    // These are checked before anything is opened, in both modes.
    const std::pair<const juce::File*, const char*> utf8Only[] = {
        { &options.stateFile, "--state" },
        { &options.presetFile, "--preset" },
        { &options.learnFrom, "--learn-from" },
        { &options.saveState, "--save-state" },
        { &options.reportFile, "--report" }
    };

    for (auto& [file, option] : utf8Only)
    {
        if (bytesOf (*file, workingDirectory) != nullptr)
        {
            error = juce::String (option) + " " + file->getFullPathName() + ": a name that is not UTF-8 can be given"
                                                                            " only as INPUT, OUTPUT or --out-dir";
            return false;
        }
    }

    // A batch opens nothing here: the bytes are only stored, for the inputs under the full path of
    // their display text.
    if (options.isBatch())
    {
        if (const auto* bytes = bytesOf (options.outDir, workingDirectory))
            options.outDirBytes = absolute (*bytes);

        for (auto& input : options.inputs)
            if (const auto* bytes = bytesOf (input, workingDirectory))
                options.inputBytes[input.getFullPathName()] = absolute (*bytes);

        return true;
    }

    const auto* inputBytes = bytesOf (options.input, workingDirectory);
    const auto* outputBytes = bytesOf (options.output, workingDirectory);

    // Comparing device and inode also catches links to one file under two names. An OUTPUT that
    // does not exist yet fails stat and passes.
    if (inputBytes != nullptr && outputBytes != nullptr)
    {
        struct stat in
        {
        }, out {};

        if (::stat (absolute (*inputBytes).c_str(), &in) == 0 && ::stat (absolute (*outputBytes).c_str(), &out) == 0
            && in.st_dev == out.st_dev && in.st_ino == out.st_ino)
        {
            error = "OUTPUT is the same file as INPUT: " + options.output.getFullPathName();
            return false;
        }
    }

    if (inputBytes != nullptr)
    {
        // O_NONBLOCK: a FIFO is not waited for here; the reader refuses it.
        const int fd = ::open (absolute (*inputBytes).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);

        if (fd < 0)
        {
            error = "INPUT " + options.input.getFullPathName()
                    + (errno == ENOENT ? juce::String (" does not exist") : " cannot be read (" + juce::String (std::strerror (errno)) + ")");
            return false;
        }

        // Kept open because the path under /proc/self/fd works only while the descriptor does.
        descriptors.push_back (fd);
        const juce::File standIn ("/proc/self/fd/" + juce::String (fd));
        // The shown path and name must be taken before options.input is overwritten below.
        standIns.push_back ({ standIn.getFullPathName(), options.input.getFullPathName() });
        options.inputName = options.input.getFileName();
        options.input = standIn;
    }

    if (outputBytes != nullptr)
    {
        const auto bytes = absolute (*outputBytes);
        // "/a/b.wav" gives "/a"; for "/b.wav" the slash is at 0, and the minimum length of 1 keeps
        // "/" rather than an empty path.
        const auto folder = bytes.substr (0, std::max ((size_t) 1, bytes.find_last_of ('/')));
        const int fd = ::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

        if (fd < 0)
        {
            error = "cannot write OUTPUT: folder " + paths::displayText (folder) + " does not exist";
            return false;
        }

        descriptors.push_back (fd);
        // The extension is carried over because it decides the output format.
        const juce::File standIn ("/proc/self/fd/" + juce::String (fd) + "/output" + options.output.getFileExtension());
        standIns.push_back ({ standIn.getFullPathName(), options.output.getFullPathName() });
        options.outputName = options.output.getFileName();
        options.output = standIn;
        options.outputBytes = bytes;
    }

    return true;
}

juce::String RawArguments::named (const juce::String& text) const
{
    // With the input at /proc/self/fd/3 and the output below /proc/self/fd/30, replacing the
    // input's path first would break the output's.
    auto result = text;

    // The longer stand-in (the output's, below its folder's descriptor) first.
    for (auto it = standIns.rbegin(); it != standIns.rend(); ++it)
        result = result.replace (it->first, it->second);

    return result;
}
}
