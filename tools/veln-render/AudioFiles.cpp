/*
 * Opens audio files for reading, and picks the format, bit depth and writer for output. Failures
 * to open come back as a null reader with a message in error, while an unknown extension or a
 * failed writer gives only a null pointer. For output, the format found from the file name goes
 * into the choice of bit depth, and both then go into createWriter.
 */
#include "tools/veln-render/AudioFiles.h"

namespace veln::render
{
AudioFiles::AudioFiles()
{
    // The manager takes ownership of these three objects and deletes them; the flag marks WAV as
    // its default format.
    manager.registerFormat (new juce::WavAudioFormat(), true);
    manager.registerFormat (new juce::AiffAudioFormat(), false);
    manager.registerFormat (new juce::FlacAudioFormat(), false);
}

std::unique_ptr<juce::AudioFormatReader> AudioFiles::openForReading (const juce::File& file, juce::String& error)
{
    const auto name = file.getFullPathName();

    // Tested before existsAsFile, which is also false for a folder and would lead to the message
    // that it does not exist.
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

    // The manager takes over the stream here, so it must not be used afterwards, whether or not a
    // reader comes back.
    std::unique_ptr<juce::AudioFormatReader> reader (manager.createReaderFor (std::move (stream)));

    if (reader == nullptr)
    {
        error = name + " is not a WAV, AIFF or FLAC audio file";
        return {};
    }

    if (reader->numChannels < 1 || reader->numChannels > 2)
    {
        error = name + " has " + juce::String ((int) reader->numChannels)
              + " channels; only mono and stereo are supported";
        return {};
    }

    // Written as a negated range test so that a NaN rate, for which both comparisons are false, is
    // rejected too.
    if (! (reader->sampleRate >= minSampleRate && reader->sampleRate <= maxSampleRate))
    {
        error = name + " has an unsupported sample rate of " + juce::String (reader->sampleRate)
              + " Hz (8000 to 384000 Hz are supported)";
        return {};
    }

    // A length of zero passes, so callers can receive a reader with no samples.
    if (reader->lengthInSamples < 0)
    {
        error = name + " is damaged (negative length)";
        return {};
    }

    return reader;
}

// Chooses by extension alone, ignoring case, and returns null for any other. The pointer refers to
// an existing object, so the caller must not delete it.
juce::AudioFormat* AudioFiles::formatForOutput (const juce::File& file)
{
    const auto extension = file.getFileExtension().toLowerCase();

    if (extension == ".wav")                          return &wav;
    if (extension == ".aif" || extension == ".aiff")  return &aiff;
    if (extension == ".flac")                         return &flac;
    return nullptr;
}

int AudioFiles::outputBitDepth (juce::AudioFormat& format, OutputBits requested, int inputBits, bool inputIsFloat)
{
    const auto depths = format.getPossibleBitDepths();

    // An explicit request is returned as it is; only asInput goes on to the choice based on the
    // format's depths.
    switch (requested)
    {
        case OutputBits::int16:   return 16;
        case OutputBits::int24:   return 24;
        case OutputBits::float32: return 32;
        case OutputBits::asInput: break;
    }

    // JUCE writes 32-bit WAV as floating point, so a float input keeps its format there.
    const auto wanted = inputIsFloat ? 32 : inputBits;

    if (depths.contains (wanted))
        return wanted;

    // The nearest depth the format holds: float and 32-bit integer go to 24, 8-bit to 16.
    if (wanted > 24 && depths.contains (24))
        return 24;

    if (wanted < 16 && depths.contains (16))
        return 16;

    // Reached by depths from 16 to 24 that the format does not list: a 20-bit input becomes 24-bit
    // where the format has that.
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
    // FLAC at its usual compression level 5; the other formats have no quality options.
    const int qualityIndex = format.getQualityOptions().size() > 5 ? 5 : 0;
    // The writer gets the raw pointer while the unique_ptr still holds the stream, so a null
    // result lets the stream be deleted on return. Releasing it only after success avoids both a
    // leak and a double delete.
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (rawStream, sampleRate,
                                                                            (unsigned int) numChannels,
                                                                            bitDepth, {}, qualityIndex));
    if (writer != nullptr)
        stream.release();

    return writer;
}

// The depth alone does not tell float from integer, hence the flag: 32 with true gives "32-bit
// float", 24 with false gives "24-bit".
juce::String AudioFiles::describeBits (int bitDepth, bool isFloat)
{
    return juce::String (bitDepth) + (isFloat ? "-bit float" : "-bit");
}
}
