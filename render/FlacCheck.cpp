/*
 * Decodes a whole FLAC file with libFLAC, keeping counts instead of samples, and words what it
 * found as a fault. checkFlac() hands one FlacCheck to the decoder's callbacks: the metadata
 * callback stores what the header declares, the write callback counts and compares the frames, the
 * error callback sorts the errors. fault() then tests the results in a fixed order and returns the
 * first that applies.
 */
#include "render/FlacCheck.h"

#include <FLAC/stream_decoder.h>

namespace veln::render
{
namespace
{
juce::String seconds (std::uint64_t samples, double rate)
{
    return juce::String ((double) samples / rate, 2) + " s (" + juce::String ((juce::int64) samples) + " samples)";
}
}

FlacCheck checkFlac (const juce::File& file)
{
    FlacCheck check;
    auto* decoder = FLAC__stream_decoder_new();

    if (decoder == nullptr)
        return check;

    // The callbacks capture nothing so that they convert to the plain function pointers libFLAC
    // takes; the FlacCheck arrives through data.
    const auto write = [] (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const[], void* data) {
        auto& c = *static_cast<FlacCheck*> (data);
        const auto& h = frame->header;
        c.samplesDecoded += h.blocksize;

        // Keeps the values of the first frame that differs from the header; later frames are
        // counted but not compared.
        if (c.haveStreamInfo && ! c.framesDisagree
            && (h.channels != c.declaredChannels || h.bits_per_sample != c.declaredBits || h.sample_rate != c.declaredRate))
        {
            c.framesDisagree = true;
            c.frameChannels = h.channels;
            c.frameBits = h.bits_per_sample;
            c.frameRate = h.sample_rate;
        }

        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    };
    const auto metadata = [] (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* block, void* data) {
        auto& c = *static_cast<FlacCheck*> (data);

        if (block->type == FLAC__METADATA_TYPE_STREAMINFO)
        {
            const auto& info = block->data.stream_info;
            c.haveStreamInfo = true;
            c.declaredSamples = info.total_samples;
            c.declaredChannels = info.channels;
            c.declaredBits = info.bits_per_sample;
            c.declaredRate = info.sample_rate;
        }
    };
    // Bytes after the last frame (an ID3v1 or APE tag that a tagger appended) lose the decoder's
    // sync once every declared sample is decoded; they hold no audio, so they are no lost block.
    const auto error = [] (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* data) {
        auto& c = *static_cast<FlacCheck*> (data);

        // With 96000 samples declared, an error after all 96000 is a trailing one, an error after
        // 92160 is a lost block. When the header declares 0, every error counts as lost.
        if (c.haveStreamInfo && c.declaredSamples > 0 && c.samplesDecoded >= c.declaredSamples)
            ++c.trailingErrors;
        else
            ++c.framesLost;
    };

    // Has to be set before the decoder is initialised; checking is off by default.
    FLAC__stream_decoder_set_md5_checking (decoder, true);
    // opened stays false if the file cannot be opened or if decoding stops on a fatal error.
    check.opened = FLAC__stream_decoder_init_file (decoder, file.getFullPathName().toRawUTF8(), write, metadata,
                                                   error, &check)
                       == FLAC__STREAM_DECODER_INIT_STATUS_OK
                   && FLAC__stream_decoder_process_until_end_of_stream (decoder);

    // finish() is false when the decoded audio does not match the stored signature (it checks only
    // a stream decoded whole and without errors, and one that carries a signature).
    check.signatureMismatch = ! FLAC__stream_decoder_finish (decoder) && check.opened && check.framesLost == 0;
    FLAC__stream_decoder_delete (decoder);
    return check;
}

juce::String FlacCheck::fault (double sampleRate) const
{
    // Serves to turn sample counts into seconds; the fallback avoids dividing by zero.
    const auto rate = sampleRate > 0.0 ? sampleRate : 48000.0;

    // Comes first because the later messages rest on a header that the frames agree with.
    if (framesDisagree)
    {
        juce::StringArray differences;

        if (frameChannels != declaredChannels)
            differences.add (juce::String (declaredChannels) + " channels, its audio frames hold " + juce::String (frameChannels));

        if (frameBits != declaredBits)
            differences.add (juce::String (declaredBits) + "-bit samples, its audio frames hold " + juce::String (frameBits) + "-bit");

        if (frameRate != declaredRate)
            differences.add (juce::String (declaredRate) + " Hz, its audio frames " + juce::String (frameRate) + " Hz");

        return "is damaged: its header (STREAMINFO) says " + differences.joinIntoString ("; it says ");
    }

    if (declaredSamples > 0 && samplesDecoded > declaredSamples)
        return "is damaged: its header (STREAMINFO) declares " + seconds (declaredSamples, rate)
               + " of audio, its audio frames hold " + seconds (samplesDecoded, rate);

    // In STREAMINFO a total of 0 means the length is unknown, so the test above leaves it out and
    // it is handled here.
    if (declaredSamples == 0 && opened && samplesDecoded > 0)
        return "is damaged: its header (STREAMINFO) does not say how long it is; its audio frames hold "
               + seconds (samplesDecoded, rate) + " (re-encode it with flac to mend the header)";

    // Trailing errors are left out of the count and raise no fault.
    if (framesLost > 0)
        return "is damaged: " + juce::String (framesLost) + (framesLost == 1 ? " block" : " blocks")
               + " of its audio cannot be decoded";

    if (signatureMismatch)
        return "is damaged: its audio does not match the checksum stored in the file";

    // Empty means that none of the tests above found a fault.
    return {};
}
}
