#include "render/AudioFiles.h"

#include <FLAC/stream_decoder.h>

#include <algorithm>

namespace veln::render
{
namespace
{
// The file stream under a WAV or AIFF reader: those readers fill a short read with silence and
// say nothing, so a read that ends early is noted here. Reads while the header is parsed do not
// count (the reader looks for chunks up to the end of the file).
class ShortReadWatch final : public juce::InputStream
{
public:
    ShortReadWatch (std::unique_ptr<juce::FileInputStream> s, std::shared_ptr<std::atomic<bool>> flag)
        : source (std::move (s)), shortRead (std::move (flag))
    {
    }

    void startWatching()    { watching = true; }

    juce::int64 getTotalLength() override       { return source->getTotalLength(); }
    bool isExhausted() override                 { return source->isExhausted(); }
    juce::int64 getPosition() override          { return source->getPosition(); }
    bool setPosition (juce::int64 p) override   { return source->setPosition (p); }

    int read (void* destBuffer, int maxBytes) override
    {
        const auto got = source->read (destBuffer, maxBytes);

        if (watching && got < maxBytes)
            shortRead->store (true);

        return got;
    }

private:
    std::unique_ptr<juce::FileInputStream> source;
    std::shared_ptr<std::atomic<bool>> shortRead;
    bool watching = false;
};

// JUCE's FLAC reader fills what it cannot decode with silence and says nothing, so the file is
// decoded once beforehand with libFLAC (the decoder JUCE uses), which reports lost frames and checks
// the audio against the MD5 signature the encoder stored. Costs about a tenth of a render.
struct FlacCheck
{
    bool opened = false;
    FLAC__uint64 samplesDecoded = 0;
    unsigned framesLost = 0;
    bool signatureMismatch = false;
};

FlacCheck decodeFlac (const juce::File& file)
{
    FlacCheck check;
    auto* decoder = FLAC__stream_decoder_new();

    if (decoder == nullptr)
        return check;

    const auto write = [] (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const[], void* data)
    {
        static_cast<FlacCheck*> (data)->samplesDecoded += frame->header.blocksize;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    };
    const auto error = [] (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* data)
    {
        ++static_cast<FlacCheck*> (data)->framesLost;
    };

    FLAC__stream_decoder_set_md5_checking (decoder, true);
    check.opened = FLAC__stream_decoder_init_file (decoder, file.getFullPathName().toRawUTF8(), write, nullptr,
                                                   error, &check) == FLAC__STREAM_DECODER_INIT_STATUS_OK
                && FLAC__stream_decoder_process_until_end_of_stream (decoder);

    // finish() is false when the decoded audio does not match the stored signature (it checks only
    // a stream decoded whole and without errors, and one that carries a signature).
    check.signatureMismatch = ! FLAC__stream_decoder_finish (decoder) && check.opened && check.framesLost == 0;
    FLAC__stream_decoder_delete (decoder);
    return check;
}

// The channel count as the header has it: JUCE reads the 16-bit field as a signed short, so
// 65535 comes out as 0xffffffff.
juce::int64 headerChannels (const juce::AudioFormatReader& reader)
{
    return reader.numChannels > 0xffff ? (juce::int64) (reader.numChannels & 0xffff) : (juce::int64) reader.numChannels;
}

// Why JUCE refused a file that starts like a WAV, when the reason is one worth telling: a
// 64-bit float WAV (format tag 3 or extensible float with 64 bits). Looks only at the "fmt "
// chunk's first fields; JUCE has already refused the file.
juce::String wavRefusalReason (const juce::File& file)
{
    juce::FileInputStream in (file);

    if (in.failedToOpen() || in.readInt() != (int) juce::ByteOrder::littleEndianInt ("RIFF"))
        return {};

    in.readInt();

    if (in.readInt() != (int) juce::ByteOrder::littleEndianInt ("WAVE"))
        return {};

    for (int chunks = 0; chunks < 64 && ! in.isExhausted(); ++chunks)
    {
        const auto type = in.readInt();
        const auto length = (juce::uint32) in.readInt();
        const auto next = in.getPosition() + length + (length & 1);

        if (type == (int) juce::ByteOrder::littleEndianInt ("fmt "))
        {
            const auto format = (juce::uint16) in.readShort();
            in.skipNextBytes (12);
            const auto bits = (juce::uint16) in.readShort();
            const bool isFloat = format == 3 || (format == 0xfffe && length >= 40);

            if (isFloat && bits == 64)
                return "64-bit float WAV is not supported";

            return {};
        }

        if (! in.setPosition (next))
            break;
    }

    return {};
}
}

AudioFiles::AudioFiles()
{
    manager.registerFormat (new juce::WavAudioFormat(), true);
    manager.registerFormat (new juce::AiffAudioFormat(), false);
    manager.registerFormat (new juce::FlacAudioFormat(), false);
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

    const auto fileSize = stream->getTotalLength();
    auto watched = std::make_unique<ShortReadWatch> (std::move (stream), truncated);
    auto* watch = watched.get();
    std::unique_ptr<juce::AudioFormatReader> reader (manager.createReaderFor (std::move (watched)));

    if (reader == nullptr)
    {
        const auto reason = wavRefusalReason (file);
        error = name + (reason.isNotEmpty() ? ": " + reason : juce::String (" is not a WAV, AIFF or FLAC audio file"));
        return {};
    }

    if (reader->numChannels < 1 || reader->numChannels > 2)
    {
        error = name + " has " + juce::String (headerChannels (*reader))
              + " channels; only mono and stereo are supported";
        return {};
    }

    const auto bits = (int) reader->bitsPerSample;
    const bool isFlac = reader->getFormatName() == flac.getFormatName();

    // A float tag on samples that are not 32-bit, or a width the readers cannot convert, would be
    // read as noise or NaN.
    if (reader->usesFloatingPointData && bits != 32)
    {
        error = name + " is damaged: its header says floating-point samples of " + juce::String (bits) + " bits";
        return {};
    }

    if (! isFlac && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    {
        error = name + " has " + juce::String (bits) + "-bit samples; 8, 16, 24 and 32-bit are supported";
        return {};
    }

    // WAV and AIFF headers say how much audio follows; the file must hold it. The smallest header
    // before the data is 44 bytes in WAV and 54 in AIFF; a shorter cut past a longer header is
    // caught while reading (ShortReadWatch).
    if (! isFlac && reader->lengthInSamples > 0)
    {
        const auto header = reader->getFormatName() == wav.getFormatName() ? 44 : 54;
        const auto declared = reader->lengthInSamples * (juce::int64) reader->numChannels * (bits / 8);
        const auto held = std::max ((juce::int64) 0, fileSize - header);

        if (declared > held)
        {
            const auto frameBytes = (juce::int64) reader->numChannels * (bits / 8);
            const auto message = name + " is truncated: its header declares "
                               + juce::String ((double) reader->lengthInSamples / reader->sampleRate, 2)
                               + " s of audio, the file holds at most "
                               + juce::String ((double) (held / frameBytes) / reader->sampleRate, 2) + " s";

            if (! allowTruncated)
            {
                error = message + " (--allow-truncated renders it with the rest as silence)";
                return {};
            }

            if (warning != nullptr)
                *warning = message + "; the missing part is rendered as silence";
        }
    }

    if (isFlac)
    {
        const auto check = decodeFlac (file);
        const auto declared = (FLAC__uint64) std::max ((juce::int64) 0, reader->lengthInSamples);
        juce::String message;

        if (! check.opened || check.samplesDecoded < declared)
            message = name + " is truncated: its header declares "
                    + juce::String ((double) reader->lengthInSamples / reader->sampleRate, 2)
                    + " s of audio, the file ends before that";
        else if (check.framesLost > 0)
            message = name + " is damaged: " + juce::String (check.framesLost)
                    + (check.framesLost == 1 ? " block" : " blocks") + " of its audio cannot be decoded";
        else if (check.signatureMismatch)
            message = name + " is damaged: its audio does not match the checksum stored in the file";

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
    }

    if (! isFlac)
        watch->startWatching();

    if (! (reader->sampleRate >= minSampleRate && reader->sampleRate <= maxSampleRate))
    {
        error = name + " has an unsupported sample rate of " + juce::String (reader->sampleRate)
              + " Hz (8000 to 384000 Hz are supported)";
        return {};
    }

    if (reader->lengthInSamples < 0)
    {
        error = name + " is damaged (negative length)";
        return {};
    }

    return reader;
}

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
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (rawStream, sampleRate,
                                                                            (unsigned int) numChannels,
                                                                            bitDepth, {}, qualityIndex));
    if (writer != nullptr)
        stream.release();

    return writer;
}

juce::String AudioFiles::describeBits (int bitDepth, bool isFloat)
{
    return juce::String (bitDepth) + (isFloat ? "-bit float" : "-bit");
}
}
