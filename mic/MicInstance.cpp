/*
 * Runs one microphone's audio through the engine in place and, beside that, keeps the engine's
 * noise print in step with a file on disk. On the audio side, run reads the ports that connect
 * stored, while checkDue counts samples and raises checkPending. A worker then calls checkHandoff,
 * which reloads a changed file, now and then saves the noise estimate, refreshes the status and
 * lowers the flag. A print from a restored state sets printFromState, which stops both activate
 * and checkHandoff from reading the file. nameLock guards the preset name, which is shared between
 * threads.
 */
#include "mic/MicInstance.h"

#include "engine/ParameterBridge.h"
#include "engine/PrintHandoff.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The variant is held by reference, so it must outlive the instance. The engine is prepared before
// loadHandoffFile hands it a print, and writeStatus comes last so that it reports the outcome. At
// 48000 Hz a check is due every 48000 * 0.25 = 12000 samples.
MicInstance::MicInstance (const micports::Variant& v, double sampleRate, std::string path, Logger logger,
                          std::string status, std::string noise)
    : variant (v), printPath (std::move (path)), statusPath (std::move (status)), noisePath (std::move (noise)),
      log (std::move (logger))
{
    engine.prepare (sampleRate, variant.channels, QualityMode::Live);
    checkSamples = (uint32_t) std::max (1.0, sampleRate * checkInterval);
    loadHandoffFile();
    writeStatus();
}

std::string MicInstance::presetName() const
{
    const std::lock_guard<std::mutex> lock (nameLock);
    return name;
}

// With 1024-sample blocks and a limit of 12000, the twelfth block (12288) makes a check due and
// the extra 288 samples are dropped. Counting goes on while a check is pending, so a late worker
// is followed by a new check on the next call after it finishes.
bool MicInstance::checkDue (uint32_t numSamples) noexcept
{
    samplesSinceCheck += numSamples;

    if (samplesSinceCheck < checkSamples || checkPending.load())
        return false;

    samplesSinceCheck = 0;
    checkPending.store (true);
    return true;
}

// A path that is empty or can't be read gives the all-zero stamp. The inode catches a file renamed
// over the old one even if size and time match. Seconds and nanoseconds are joined into one
// number: 2 s and 5 ns become 2000000005.
MicInstance::FileStamp MicInstance::stampOf (const std::string& path)
{
    struct stat info
    {};

    if (path.empty() || ::stat (path.c_str(), &info) != 0)
        return {};

    return { info.st_dev, info.st_ino, info.st_size,
             (long long) info.st_mtim.tv_sec * 1000000000LL + (long long) info.st_mtim.tv_nsec };
}

void MicInstance::checkHandoff()
{
    // A file that stays missing keeps matching its zero stamp and isn't tried again, and an
    // invalid one is retried only once its stamp changes.
    if (! printFromState.load() && ! printPath.empty() && ! (stampOf (printPath) == handoffStamp))
        loadHandoffFile();

    if (++checksSinceEstimate >= checksPerEstimate)
    {
        checksSinceEstimate = 0;
        keepNoiseEstimate();
    }

    writeStatus();
    // Lowered last, so no second check is scheduled while this one works. If something above
    // throws, this line is skipped and the caller must use checkFailed, or checkDue would stay
    // false for good.
    checkPending.store (false);
}

bool MicInstance::writeAtomically (const std::string& path, const std::string& text)
{
    const std::string temporary = path + ".new";
    const int fd = ::open (temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);

    if (fd < 0)
        return false;

    // A short write counts as a failure, so a truncated text is never renamed into place.
    const bool written = ::write (fd, text.data(), text.size()) == (ssize_t) text.size();

    // close comes first in the condition so that the descriptor is released even when the write
    // failed. The old file stays as it was unless the rename succeeds.
    if (::close (fd) == 0 && written && std::rename (temporary.c_str(), path.c_str()) == 0)
        return true;

    ::unlink (temporary.c_str());
    return false;
}

// The engine's noise spectrum (what AUTO follows) on the print's grid, in the hand-off format,
// so the next start reads it with the same hardened reader.
void MicInstance::keepNoiseEstimate()
{
    if (noisePath.empty())
        return;

    int bins = 0;
    float binHz = 0.0f;

    // The negated comparison also turns away a NaN bin width, which a plain "<= 0" would let
    // through.
    if (! engine.takeNoiseSpectrum (spectrum, bins, binHz) || bins < 2 || ! (binHz > 0.0f))
        return;

    noiseprint::Points points;
    noiseprint::toPoints (spectrum.data(), bins, binHz, points);

    // One bad value abandons the whole estimate and leaves the previously saved file in place.
    for (float value : points)
        if (! std::isfinite (value) || value < 0.0f)
            return;

    writeAtomically (noisePath, printhandoff::encode (points, "last noise estimate"));
}

// The name stored in the estimate file is read but not used: presetName keeps what loadHandoffFile
// set before calling this.
bool MicInstance::useNoiseEstimate()
{
    noiseprint::Points points;
    std::string fileName, error;

    if (noisePath.empty() || ! printhandoff::readFile (noisePath, points, fileName, error))
        return false;

    usePrint (points);
    printFromEstimate = true;
    return true;
}

// A few lines for the voq-veln-mic tool's status: what the running microphone uses. Written
// whole to a temporary file and renamed over the old one, so a reader never sees half of it.
void MicInstance::writeStatus()
{
    if (statusPath.empty())
        return;

    noiseprint::Points points;
    const bool hasPrint = currentPrint (points);
    const std::string text = "latency=" + std::to_string (engine.frameSize())
                             + "\nrate=" + std::to_string ((long) engine.sampleRate())
                             + "\nprint=" + (! hasPrint ? std::string ("none") : printFromEstimate ? std::string ("the last noise estimate")
                                                                                                   : "\"" + presetName() + "\"")
                             + "\nprintFrom=" + (! hasPrint ? "none" : printFromState.load() ? "state"
                                                                   : printFromEstimate       ? "estimate"
                                                                                             : "file")
                             + "\n";

    if (text == lastStatus)
        return;

    // lastStatus changes only after a successful write, so a failed one is tried again at the next
    // check even if the text is the same.
    if (writeAtomically (statusPath, text))
        lastStatus = text;
}

// For the stereo variant, with ten parameters, ports 0 to 9 are controls, 10 is latency, 11 and 12
// are inputs, 13 and 14 are outputs. In mono, 11 is the input and 12 the output. The tests run in
// ascending order, each relying on the ones before it, and a port past the end is ignored.
void MicInstance::connect (uint32_t port, void* data) noexcept
{
    if (port < micports::latency)
        controls[port - micports::firstParameter] = static_cast<const float*> (data);
    else if (port == micports::latency)
        latencyPort = static_cast<float*> (data);
    else if (port < micports::output (variant, 0))
        inputs[port - micports::input (0)] = static_cast<const float*> (data);
    else if (port < micports::numPorts (variant))
        outputs[port - micports::output (variant, 0)] = static_cast<float*> (data);
}

void MicInstance::activate()
{
    if (! printFromState.load())
        loadHandoffFile();

    engine.reset();
    writeStatus();
}

// Tries three sources in turn: the hand-off file, the kept noise estimate, then no print at all.
// In both fallbacks the name becomes the one from the restored state, so the name of a removed
// file doesn't linger.
void MicInstance::loadHandoffFile()
{
    noiseprint::Points points;
    std::string fileName, error;

    // Taken before the read: a file replaced during it differs from this and is read again.
    handoffStamp = stampOf (printPath);

    if (printPath.empty())
        error = "no hand-off file for this microphone";
    else if (printhandoff::readFile (printPath, points, fileName, error))
    {
        {
            const std::lock_guard<std::mutex> lock (nameLock);
            name = fileName;
        }

        usePrint (points);
        printFromEstimate = false;
        report ("using the noise print of \"" + fileName + "\" from " + printPath);
        return;
    }

    {
        const std::lock_guard<std::mutex> lock (nameLock);
        name = stateName;
    }

    if (useNoiseEstimate())
    {
        report ("no noise print (" + error + "); AUTO starts from the last noise estimate, " + noisePath);
        return;
    }

    printFromEstimate = false;
    dropPrint();

    {
        const std::lock_guard<std::mutex> lock (nameLock);
        name = stateName;
    }

    report ("no noise print (" + error + "); AUTO follows the noise");
}

void MicInstance::report (const std::string& message)
{
    // Instantiation and activation read the same file; say what came of it once.
    if (message != lastReport)
        log (message);

    lastReport = message;
}

void MicInstance::usePrint (const noiseprint::Points& points)
{
    engine.loadPrint (points);
}

void MicInstance::dropPrint()
{
    engine.clearPrint();
}

bool MicInstance::currentPrint (noiseprint::Points& points)
{
    return engine.copyPrint (points);
}

void MicInstance::restore (const noiseprint::Points* points, const std::string& presetName)
{
    // Set before anything is loaded, so that a check starting from here on leaves the file alone
    // when the state brings a print.
    printFromState.store (points != nullptr);

    {
        const std::lock_guard<std::mutex> lock (nameLock);
        stateName = presetName;
    }

    if (points != nullptr)
    {
        usePrint (*points);
        const std::lock_guard<std::mutex> lock (nameLock);
        name = presetName;
    }
    else
    {
        loadHandoffFile();
    }
}

float MicInstance::controlValue (int index) const noexcept
{
    const auto& d = paramtable::definitions[index];
    const float* port = controls[index];

    // Infinity is treated like NaN here, because clamping it would jump the parameter to an end of
    // its range.
    if (port == nullptr || ! std::isfinite (*port))
        return d.defaultValue;

    return juce::jlimit (d.minimum, d.maximum, *port);
}

void MicInstance::run (uint32_t numSamples) noexcept
{
    // Flushes denormal numbers to zero for this call, since arithmetic on them can be very slow in
    // fading signals.
    juce::ScopedNoDenormals noDenormals;

    const QualityMode mode = parambridge::qualityMode (controlValue (parambridge::index::quality));

    if (mode != engine.qualityMode())
        engine.setQualityMode (mode, false);

    engine.params = parambridge::engineParams ([this] (int i) { return controlValue (i); });

    // Written before the early returns, so a run of zero samples or with unconnected audio ports
    // still reports the latency.
    if (latencyPort != nullptr)
        *latencyPort = (float) engine.frameSize();

    if (numSamples == 0)
        return;

    const int channels = variant.channels;

    // A single unconnected audio port skips the block for every channel, and the outputs are left
    // unwritten.
    for (int c = 0; c < channels; ++c)
        if (inputs[c] == nullptr || outputs[c] == nullptr)
            return;

    // The engine works in place; LV2 allows the host to pass the same buffer for both.
    for (int c = 0; c < channels; ++c)
        if (outputs[c] != inputs[c])
            std::memcpy (outputs[c], inputs[c], sizeof (float) * numSamples);

    // The buffer borrows the host's output pointers, so the engine's result lands there without a
    // copy back.
    buffer.setDataToReferTo (outputs, channels, (int) numSamples);
    engine.process (buffer, channels);

    if (latencyPort != nullptr)
        *latencyPort = (float) engine.frameSize();
}
