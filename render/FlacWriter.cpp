/*
 * Encodes blocks of samples as FLAC through libFLAC and sends the bytes to the writer's output
 * stream. The constructor configures the encoder and starts the stream; `started` records whether
 * that worked, and decides if write accepts audio and if the destructor finishes the encoding or
 * lets go of the stream. libFLAC reaches the object again through the `self` pointer its callbacks
 * receive. Finishing delivers the final STREAMINFO, which is packed by hand and written over the
 * first one, so the output has to be able to seek back.
 */
#include "render/FlacWriter.h"

namespace veln::render
{
// The start position is taken before libFLAC writes its first bytes, because writeStreamInfo later
// seeks relative to it. An early return leaves `started` false, which makes write refuse audio.
FlacWriter::FlacWriter (juce::OutputStream* stream, double rate, unsigned int channels, unsigned int bits, int compressionLevel)
    : juce::AudioFormatWriter (stream, "FLAC file", rate, channels, bits),
      streamStart (std::max ((juce::int64) 0, output->getPosition()))
{
    if (! possibleBitDepths().contains ((int) bits) || channels < 1 || channels > 8)
        return;

    encoder = FLAC__stream_encoder_new();

    if (encoder == nullptr)
        return;

    if (compressionLevel > 0)
        FLAC__stream_encoder_set_compression_level (encoder, (uint32_t) std::min (8, compressionLevel));

    // These two calls have to follow the compression level: a level is a preset that sets mid-side
    // coding as well, and would override them if it came later.
    FLAC__stream_encoder_set_do_mid_side_stereo (encoder, channels == 2);
    FLAC__stream_encoder_set_loose_mid_side_stereo (encoder, channels == 2);
    FLAC__stream_encoder_set_channels (encoder, channels);
    FLAC__stream_encoder_set_bits_per_sample (encoder, bits);
    FLAC__stream_encoder_set_sample_rate (encoder, (uint32_t) rate);
    // 0 lets libFLAC choose the block size.
    FLAC__stream_encoder_set_blocksize (encoder, 0);
    FLAC__stream_encoder_set_do_escape_coding (encoder, true);

    // No seek callback: libFLAC then leaves STREAMINFO to the metadata callback, which goes back
    // and writes it over the first one.
    started = FLAC__stream_encoder_init_stream (encoder, writeCallback, nullptr, tellCallback, metadataCallback, this)
              == FLAC__STREAM_ENCODER_INIT_STATUS_OK;
}

FlacWriter::~FlacWriter()
{
    if (started)
    {
        // Encodes the samples still buffered and calls metadataCallback with the final totals, so
        // `output` must still exist here; the base class deletes it afterwards.
        FLAC__stream_encoder_finish (encoder);
        output->flush();
    }
    else
    {
        output = nullptr; // still the caller's, as for JUCE's writers that fail
    }

    if (encoder != nullptr)
        FLAC__stream_encoder_delete (encoder);
}

bool FlacWriter::write (const int** samples, int numSamples)
{
    if (! started || numSamples < 0)
        return false;

    // The samples come left-aligned in 32 bits; libFLAC wants them at their own width.
    const int shift = 32 - (int) bitsPerSample;
    const auto needed = (size_t) numSamples * numChannels;

    // The buffer only grows, so blocks of equal or smaller size reuse it. The size counts ints
    // across the channels, not bytes.
    if (needed > shiftedSize)
    {
        shifted.realloc (needed);
        shiftedSize = needed;
    }

    channelPointers.calloc (numChannels + 1);

    for (unsigned int c = 0; c < numChannels; ++c)
    {
        auto* dest = shifted.get() + c * (size_t) numSamples;
        channelPointers[c] = dest;

        // A null channel is encoded as silence. The shift keeps the sign: at 16 bits, -8388608 >>
        // 16 gives -128.
        for (int i = 0; i < numSamples; ++i)
            dest[i] = samples[c] != nullptr ? samples[c][i] >> shift : 0;
    }

    return FLAC__stream_encoder_process (encoder, (const FLAC__int32* const*) channelPointers.get(), (uint32_t) numSamples) != 0;
}

FLAC__StreamEncoderWriteStatus FlacWriter::writeCallback (const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes,
                                                          uint32_t, uint32_t, void* self)
{
    return static_cast<FlacWriter*> (self)->output->write (buffer, bytes) ? FLAC__STREAM_ENCODER_WRITE_STATUS_OK
                                                                          : FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
}

FLAC__StreamEncoderTellStatus FlacWriter::tellCallback (const FLAC__StreamEncoder*, FLAC__uint64* offset, void* self)
{
    *offset = (FLAC__uint64) static_cast<FlacWriter*> (self)->output->getPosition();
    return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
}

void FlacWriter::metadataCallback (const FLAC__StreamEncoder*, const FLAC__StreamMetadata* metadata, void* self)
{
    if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO)
        static_cast<FlacWriter*> (self)->writeStreamInfo (metadata->data.stream_info);
}

void FlacWriter::writeStreamInfo (const FLAC__StreamMetadata_StreamInfo& info)
{
    unsigned char b[FLAC__STREAM_METADATA_STREAMINFO_LENGTH];
    // Stores a value big-endian, filling from its last byte back: put (0, 4096, 2) leaves 0x10,
    // 0x00.
    const auto put = [&b] (int at, juce::uint32 value, int bytes) {
        for (int i = bytes - 1; i >= 0; --i, value >>= 8)
            b[at + i] = (unsigned char) value;
    };

    put (0, info.min_blocksize, 2);
    put (2, info.max_blocksize, 2);
    put (4, info.min_framesize, 3);
    put (7, info.max_framesize, 3);
    // Four bytes hold 20 bits of sample rate, 3 of channels less one, 5 of sample width less one
    // and the top 4 of the 36-bit sample total. 44100 Hz (0xAC44), stereo, 16 bits gives 0x0A,
    // 0xC4, 0x42, and 0xF in the upper half of the fourth.
    b[10] = (unsigned char) (info.sample_rate >> 12);
    b[11] = (unsigned char) (info.sample_rate >> 4);
    b[12] = (unsigned char) (((info.sample_rate & 0x0f) << 4) | ((info.channels - 1) << 1) | ((info.bits_per_sample - 1) >> 4));
    b[13] = (unsigned char) ((((info.bits_per_sample - 1) & 0x0f) << 4) | (unsigned) ((info.total_samples >> 32) & 0x0f));
    put (14, (juce::uint32) info.total_samples, 4);
    std::memcpy (b + 18, info.md5sum, 16);

    // After "fLaC", the STREAMINFO block's header (the last-block flag and type kept as written).
    const auto end = output->getPosition();

    if (output->setPosition (streamStart + 4 + 4))
        output->write (b, sizeof (b));

    output->setPosition (end);
}
}
