#include "editor/MicrophonePrint.h"

#include "engine/PrintHandoff.h"
#include "processor/VelnProcessor.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A hidden temporary file beside the target, written, synced and checked, then renamed over it:
// the microphone, reading at any moment, sees the old file or the new one, never a part.
// (JUCE's TemporaryFile deletes the target before moving, which leaves a moment with no file.)
bool writeAtomically (const std::string& path, const std::string& text)
{
    const auto slash = path.rfind ('/');
    std::string temporary = path.substr (0, slash + 1) + "." + path.substr (slash + 1) + ".XXXXXX";
    const int fd = ::mkstemp (temporary.data());

    if (fd < 0)
        return false;

    size_t written = 0;

    while (written < text.size())
    {
        const auto n = ::write (fd, text.data() + written, text.size() - written);

        if (n < 0 && errno == EINTR)
            continue;

        if (n <= 0)
            break;

        written += (size_t) n;
    }

    const bool ok = written == text.size() && ::fsync (fd) == 0 && ::fchmod (fd, 0644) == 0;
    const int savedErrno = errno;

    if (::close (fd) != 0 || ! ok || ::rename (temporary.c_str(), path.c_str()) != 0)
    {
        const int reason = ok ? errno : savedErrno;
        ::unlink (temporary.c_str());
        errno = reason;
        return false;
    }

    if (const int dir = ::open (path.substr (0, slash + 1).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0)
    {
        ::fsync (dir);
        ::close (dir);
    }

    return true;
}
} // namespace

juce::File microphonePrintFile()
{
    const auto path = printhandoff::defaultPath();
    return path.empty() ? juce::File() : juce::File (juce::String (path));
}

bool handPrintToMicrophone (VelnProcessor& processor, juce::String& error)
{
    noiseprint::Points points {};
    bool hasPrint = false;

    {
        auto& engine = processor.engine;
        const juce::SpinLock::ScopedLockType lock (engine.printLock);

        if (engine.publishedPrint.size() == points.size())
        {
            std::copy (engine.publishedPrint.begin(), engine.publishedPrint.end(), points.begin());
            hasPrint = true;
        }
    }

    if (! hasPrint)
    {
        error = "There is no learned noise print to hand over. Learn the noise first.";
        return false;
    }

    const auto file = microphonePrintFile();

    if (file == juce::File())
    {
        error = "There is no home folder to keep the noise print in.";
        return false;
    }

    if (! file.getParentDirectory().createDirectory())
    {
        error = "The folder " + file.getParentDirectory().getFullPathName() + " cannot be made.";
        return false;
    }

    const auto text = printhandoff::encode (points, processor.presets.currentName.toStdString());

    if (! writeAtomically (file.getFullPathName().toStdString(), text))
    {
        error = file.getFullPathName() + " cannot be written (" + juce::String (std::strerror (errno))
              + "); the previous file is unchanged.";
        return false;
    }

    return true;
}
