#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <FLAC/stream_encoder.h>

namespace veln::render
{
/** Writes FLAC of 8, 16 or 24 bits with libFLAC, set up as JUCE's FLAC writer sets it up (so 16
    and 24-bit files come out as before).

    Why not JUCE's FLAC writer: it offers 16 and 24 bits only, so 8-bit input became 16-bit. */
class FlacWriter final : public juce::AudioFormatWriter
{
public:
    /** The stream becomes the writer's once ok(); compressionLevel is libFLAC's 0 to 8. */
    FlacWriter (juce::OutputStream* stream, double sampleRate, unsigned int numChannels, unsigned int bitsPerSample,
                int compressionLevel);
    ~FlacWriter() override;

    bool ok() const { return started; }
    bool write (const int** samples, int numSamples) override;

    static juce::Array<int> possibleBitDepths() { return { 8, 16, 24 }; }

private:
    static FLAC__StreamEncoderWriteStatus writeCallback (const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes,
                                                         uint32_t samples, uint32_t frame, void* self);
    static FLAC__StreamEncoderTellStatus tellCallback (const FLAC__StreamEncoder*, FLAC__uint64* offset, void* self);
    static void metadataCallback (const FLAC__StreamEncoder*, const FLAC__StreamMetadata* metadata, void* self);
    void writeStreamInfo (const FLAC__StreamMetadata_StreamInfo& info);

    FLAC__StreamEncoder* encoder = nullptr;
    juce::int64 streamStart = 0;
    bool started = false;
    juce::HeapBlock<int> shifted;
    juce::HeapBlock<int*> channelPointers;
    size_t shiftedSize = 0;
};
}
