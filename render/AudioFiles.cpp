/*
 * Turns a path into a checked reader, and an output name into a writer. Reading goes from
 * questions about the path, asked before it is opened, to the content: the WAV walker is tried
 * first, then the AIFF one, then FLAC. WAV and AIFF end in openPcm, FLAC in checkFlacReader; both
 * refuse missing audio or, if allowed, warn about it. For writing, formatForOutput picks the
 * format object, outputBitDepth the depth, and createWriter hands the stream over to the writer.
 */
#include "render/AudioFiles.h"

#include "render/AiffLayout.h"
#include "render/AiffWriter.h"
#include "render/FlacCheck.h"
#include "render/FlacWriter.h"
#include "render/PcmReader.h"
#include "render/WavLayout.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>

namespace veln::render
{
namespace
{
// possibleBitDepths and createWriter are static and get a plain juce::AudioFormat, so they tell
// AIFF and FLAC by these names; anything else goes to JUCE's own methods.
juce::String AiffAudioFormatName() { return juce::AiffAudioFormat().getFormatName(); }
juce::String FlacAudioFormatName() { return juce::FlacAudioFormat().getFormatName(); }

// 44100 frames at 44100 Hz give "1.00 s (44100 frames)". It divides by the rate, so openPcm calls
// it only after checkRate.
juce::String secondsAndFrames (juce::int64 frames, double rate)
{
    return juce::String ((double) frames / rate, 2) + " s (" + juce::String (frames) + " frames)";
}

// What kind of thing a path names, without opening it: opening a FIFO with no writer blocks.
juce::String notARegularFile (const juce::File& file)
{
    struct stat info
    {};

    // A failed stat gives no verdict: the empty answer lets openForReading go on to its access and
    // open checks, which give their own reason. stat follows links, so a link to a regular file
    // passes.
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0 || S_ISREG (info.st_mode))
        return {};

    if (S_ISFIFO (info.st_mode))
        return " is a pipe, not a file: the renderer reads a file more than once and seeks in it, so save the audio to a file first";

    if (S_ISCHR (info.st_mode) || S_ISBLK (info.st_mode))
        return " is a device, not an audio file";

    if (S_ISSOCK (info.st_mode))
        return " is a socket, not an audio file";

    return " is not a regular file";
}
}

AudioFiles::AudioFiles()
{
    // WAV and AIFF are walked and read by this renderer's own code (WavLayout, AiffLayout,
    // PcmReader); FLAC through JUCE's reader after a full decode with libFLAC (FlacCheck).
    flacOnly.registerFormat (new juce::FlacAudioFormat(), true);
}

std::unique_ptr<juce::AudioFormatReader> AudioFiles::openForReading (const juce::File& file, juce::String& error,
                                                                     bool allowTruncated, juce::String* warning)
{
    const auto name = file.getFullPathName();

    if (file.isDirectory())
    {
        error = name + " is a folder, not an audio file";
        return {};
    }

    if (! file.existsAsFile())
    {
        error = name + " does not exist";
        return {};
    }

    // existsAsFile also accepts pipes and devices, so they get this far and must be turned away
    // before FileInputStream opens them.
    if (const auto kind = notARegularFile (file); kind.isNotEmpty())
    {
        error = name + kind;
        return {};
    }

    if (! file.hasReadAccess())
    {
        error = name + " cannot be read (permission denied)";
        return {};
    }

    auto stream = std::make_unique<juce::FileInputStream> (file);

    if (stream->failedToOpen())
    {
        error = name + " cannot be read: " + stream->getStatus().getErrorMessage();
        return {};
    }

    if (stream->getTotalLength() == 0)
    {
        error = name + " is empty (0 bytes), not an audio file";
        return {};
    }

    PcmLayout layout;
    juce::String fault;
    auto walked = walkWav (*stream, layout, fault);

    // Only notThisFormat moves on to the next walker; a damaged WAV keeps its own fault and is not
    // tried as something else.
    if (walked == WalkResult::notThisFormat)
        walked = walkAiff (*stream, layout, fault);

    // A fault is the rest of the sentence after the file's name (one starts with a colon).
    if (walked == WalkResult::damaged || walked == WalkResult::unsupported)
    {
        error = name + (fault.startsWith (":") ? "" : " ") + fault;
        return {};
    }

    if (walked == WalkResult::ok)
        return openPcm (name, std::move (stream), layout, error, allowTruncated, warning);

    // The walkers have read from the stream, and the FLAC reader has to start at the first byte.
    // createReaderFor takes the stream over, even when it finds no FLAC in it.
    stream->setPosition (0);
    std::unique_ptr<juce::AudioFormatReader> reader (flacOnly.createReaderFor (std::move (stream)));

    if (reader == nullptr)
    {
        error = name + " is not a WAV, AIFF or FLAC audio file";
        return {};
    }

    return checkFlacReader (file, std::move (reader), error, allowTruncated, warning);
}

std::unique_ptr<juce::AudioFormatReader> AudioFiles::openPcm (const juce::String& name, std::unique_ptr<juce::InputStream> stream,
                                                              const PcmLayout& layout, juce::String& error,
                                                              bool allowTruncated, juce::String* warning)
{
    if (layout.channels < 1 || layout.channels > 2)
    {
        error = name + " has " + juce::String (layout.channels) + " channels; only mono and stereo are supported";
        return {};
    }

    if (! checkRate (name, layout.sampleRate, error))
        return {};

    juce::StringArray warnings;

    if (layout.note.isNotEmpty())
        warnings.add (name + ": " + layout.note);

    // With 88200 frames declared and 44100 held at 44100 Hz, the message sets 2.00 s against 1.00
    // s. More frames held than declared does not count as truncation.
    if (layout.heldFrames < layout.declaredFrames)
    {
        const auto message = name + " is truncated: its header declares " + secondsAndFrames (layout.declaredFrames, layout.sampleRate)
                             + " of audio, the file holds " + secondsAndFrames (layout.heldFrames, layout.sampleRate);

        if (! allowTruncated)
        {
            error = message + " (--allow-truncated renders it with the rest as silence)";
            return {};
        }

        warnings.add (message + "; the missing part is rendered as silence");
    }

    // Set on each success, to an empty string when there is nothing to tell, so an earlier text
    // does not linger; a refused file leaves it alone.
    if (warning != nullptr)
        *warning = warnings.joinIntoString ("; ");

    return std::make_unique<PcmReader> (std::move (stream), layout, truncated);
}

std::unique_ptr<juce::AudioFormatReader> AudioFiles::checkFlacReader (const juce::File& file,
                                                                      std::unique_ptr<juce::AudioFormatReader> reader,
                                                                      juce::String& error, bool allowTruncated,
                                                                      juce::String* warning)
{
    const auto name = file.getFullPathName();

    if (reader->numChannels < 1 || reader->numChannels > 2)
    {
        error = name + " has " + juce::String (reader->numChannels) + " channels; only mono and stereo are supported";
        return {};
    }

    const auto bits = (int) reader->bitsPerSample;

    if (reader->usesFloatingPointData && bits != 32)
    {
        error = name + " is damaged: its header says floating-point samples of " + juce::String (bits) + " bits";
        return {};
    }

    if (! checkRate (name, reader->sampleRate, error))
        return {};

    if (reader->lengthInSamples < 0)
    {
        error = name + " is damaged (negative length)";
        return {};
    }

    const auto check = checkFlac (file);

    // Frames that disagree with STREAMINFO would be read wrong (the reader believes STREAMINFO),
    // and no flag mends that.
    if (check.framesDisagree || (check.declaredSamples > 0 && check.samplesDecoded > check.declaredSamples)
        || (check.declaredSamples == 0 && check.opened && check.samplesDecoded > 0))
    {
        // Three cases end here whatever allowTruncated says: frames that contradict the header,
        // more samples decoded than declared (say 1200 against 1000), and a declared count of 0,
        // FLAC's value for unknown, in front of audio that does decode.
        error = name + " " + check.fault (reader->sampleRate);
        return {};
    }

    juce::String message;

    if (check.isTruncated())
        message = name + " is truncated: its header declares "
                  + juce::String ((double) reader->lengthInSamples / reader->sampleRate, 2)
                  + " s of audio, the file ends before that";
    else
        message = check.fault (reader->sampleRate).isNotEmpty() ? name + " " + check.fault (reader->sampleRate) : juce::String();

    // Unlike openPcm, this leaves warning as it was when there is nothing to tell, so the caller's
    // string has to start empty.
    if (message.isNotEmpty())
    {
        if (! allowTruncated)
        {
            error = message + " (--allow-truncated renders it with the unreadable parts as silence)";
            return {};
        }

        if (warning != nullptr)
            *warning = message + "; the unreadable parts are rendered as silence";
    }
    else if (check.trailingErrors > 0 && warning != nullptr)
    {
        *warning = name + " has bytes after its last audio frame that are not FLAC (a tag?); they are ignored";
    }

    return reader;
}

bool AudioFiles::checkRate (const juce::String& name, double rate, juce::String& error)
{
    // A NaN rate fails both comparisons and is refused; the message then shows 0, as it does for
    // infinity. The limits themselves are accepted, and the text below repeats their values, so it
    // has to change with the constants.
    if (rate >= minSampleRate && rate <= maxSampleRate)
        return true;

    error = name + " has an unsupported sample rate of " + juce::String (std::isfinite (rate) ? rate : 0.0)
            + " Hz (8000 to 384000 Hz are supported)";
    return false;
}

// The result points at a member, so it is valid only as long as this AudioFiles and must not be
// deleted. Case does not matter: TAKE.AIF gives the AIFF format.
juce::AudioFormat* AudioFiles::formatForOutput (const juce::File& file)
{
    const auto extension = file.getFileExtension().toLowerCase();

    if (extension == ".wav")
        return &wav;
    if (extension == ".aif" || extension == ".aiff")
        return &aiff;
    if (extension == ".flac")
        return &flac;
    return nullptr;
}

juce::Array<int> AudioFiles::possibleBitDepths (juce::AudioFormat& format)
{
    // The list has to match the class that createWriter will use, which for AIFF and FLAC is not
    // JUCE's.
    if (format.getFormatName() == AiffAudioFormatName())
        return AiffWriter::possibleBitDepths();
    if (format.getFormatName() == FlacAudioFormatName())
        return FlacWriter::possibleBitDepths();
    return format.getPossibleBitDepths(); // WAV: 8, 16, 24 and 32 (float)
}

int AudioFiles::outputBitDepth (juce::AudioFormat& format, OutputBits requested, int inputBits, bool inputIsFloat)
{
    const auto depths = possibleBitDepths (format);

    // A depth that was asked for is returned without a look at depths: 32 for AIFF stays 32,
    // AiffWriter then refuses it, and createWriter gives nullptr.
    switch (requested)
    {
        case OutputBits::int8:
            return 8;
        case OutputBits::int16:
            return 16;
        case OutputBits::int24:
            return 24;
        case OutputBits::float32:
            return 32;
        case OutputBits::asInput:
            break;
    }

    // 32-bit WAV is written as floating point, so a float input keeps its format there.
    const auto wanted = inputIsFloat ? 32 : inputBits;

    // A 16-bit input stays 16. A 64-bit float input makes wanted 32, which WAV holds, while AIFF
    // falls through to 24; so does a 20-bit integer.
    if (depths.contains (wanted))
        return wanted;

    // The nearest depth the format holds: float and 32-bit integer go to 24 in AIFF and FLAC.
    return depths.contains (24) ? 24 : 16;
}

std::unique_ptr<juce::AudioFormatWriter> AudioFiles::createWriter (juce::AudioFormat& format,
                                                                   std::unique_ptr<juce::OutputStream> stream,
                                                                   double sampleRate, int numChannels,
                                                                   int bitDepth)
{
    if (stream == nullptr)
        return {};

    // On success the writer owns the stream; on failure it is still ours to delete.
    auto* rawStream = stream.get();
    std::unique_ptr<juce::AudioFormatWriter> writer;

    if (format.getFormatName() == AiffAudioFormatName())
    {
        auto aiffWriter = std::make_unique<AiffWriter> (rawStream, sampleRate, (unsigned int) numChannels, (unsigned int) bitDepth);

        // A writer that is not ok is destroyed at the end of this block. Its destructor lets go of
        // the stream, which the unique_ptr then deletes on return.
        if (aiffWriter->ok())
            writer = std::move (aiffWriter);
    }
    else if (format.getFormatName() == FlacAudioFormatName())
    {
        // At FLAC's usual compression level 5.
        auto flacWriter = std::make_unique<FlacWriter> (rawStream, sampleRate, (unsigned int) numChannels, (unsigned int) bitDepth, 5);

        if (flacWriter->ok())
            writer = std::move (flacWriter);
    }
    else
    {
        writer.reset (format.createWriterFor (rawStream, sampleRate, (unsigned int) numChannels, bitDepth, {}, 0));
    }

    // Given up only once a writer exists: earlier, a refusal would leak the stream; without it,
    // both owners would delete it.
    if (writer != nullptr)
        stream.release();

    return writer;
}

juce::String AudioFiles::describeBits (int bitDepth, bool isFloat)
{
    return juce::String (bitDepth) + (isFloat ? "-bit float" : "-bit");
}
}
