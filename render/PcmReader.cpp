/*
 * Serves a PCM layout as a JUCE AudioFormatReader: a read request is cut into blocks of at most
 * 4096 frames, each loaded as raw bytes and converted into the caller's channel buffers. The
 * constructor publishes the layout through the base class's fields; readSamples seeks once, then
 * loads each block and hands it to convert. Bytes the stream cannot give become silence and set
 * the flag passed in from outside, which is how a short file shows. The block buffer and the
 * stream position are state of the reader, so two threads must not read through it at once.
 */
#include "render/PcmReader.h"

namespace veln::render
{
PcmReader::PcmReader (std::unique_ptr<juce::InputStream> stream, const PcmLayout& l,
                      std::shared_ptr<std::atomic<bool>> flag)
    : juce::AudioFormatReader (stream.release(), l.formatName), layout (l), shortRead (std::move (flag))
{
    sampleRate = layout.sampleRate;
    bitsPerSample = (unsigned int) layout.bits;
    numChannels = (unsigned int) layout.channels;
    // The declared length, not heldFrames: a truncated file keeps its full duration, and its
    // missing tail is filled by readSamples.
    lengthInSamples = layout.declaredFrames;
    usesFloatingPointData = layout.isFloat;
    // Room for one block: 24-bit stereo has 6-byte frames, so 24576 bytes. Even 65535 channels of
    // 32 bits need 1073725440 bytes, which still fits the int arithmetic in readSamples.
    block.malloc ((size_t) blockFrames * (size_t) layout.frameBytes());
}

bool PcmReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                             juce::int64 startSampleInFile, int numSamples)
{
    // Zeroes the part of the request beyond the declared length and lowers numSamples to the rest,
    // which may be nothing.
    clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile,
                                       numSamples, lengthInSamples);

    if (numSamples <= 0)
        return true;

    const auto frameBytes = layout.frameBytes();
    // With dataStart 44 and 16-bit stereo, frame 1000 begins at 44 + 1000 * 4 = 4044.
    const auto start = layout.dataStart + startSampleInFile * frameBytes;
    const bool reachable = start < input->getTotalLength() && input->setPosition (start);
    const char silence = layout.unsignedBytes ? (char) 0x80 : (char) 0; // 8-bit WAV is offset binary

    while (numSamples > 0)
    {
        const int frames = std::min (numSamples, blockFrames);
        const int wanted = frames * frameBytes;
        // A negative result from the stream counts as no bytes, so the fill below starts at the
        // front of the block.
        const int got = reachable ? std::max (0, input->read (block.get(), wanted)) : 0;

        // Past the end of a truncated file: silence, and noted.
        if (got < wanted)
        {
            std::memset (block.get() + got, silence, (size_t) (wanted - got));
            shortRead->store (true);
        }

        convert (destChannels, numDestChannels, startOffsetInDestBuffer, block.get(), frames);
        startOffsetInDestBuffer += frames;
        numSamples -= frames;
    }

    // A shortage is told by the flag alone; the caller still gets a full buffer and true.
    return true;
}

// Splits interleaved frames into the caller's channels. Integers are widened to the top of 32 bits
// (16-bit 0x4000 becomes 0x40000000); float samples are stored as floats in the int buffers, as
// usesFloatingPointData announces.
void PcmReader::convert (int* const* dest, int numDestChannels, int destOffset, const void* source, int numFrames) const
{
    using namespace juce;
    const int channels = layout.channels;

    if (layout.isFloat)
    {
        if (layout.littleEndian)
            ReadHelper<AudioData::Float32, AudioData::Float32, AudioData::LittleEndian>::read (dest, destOffset, numDestChannels, source, channels, numFrames);
        else
            ReadHelper<AudioData::Float32, AudioData::Float32, AudioData::BigEndian>::read (dest, destOffset, numDestChannels, source, channels, numFrames);

        return;
    }

    if (layout.littleEndian)
    {
        switch (layout.bits)
        {
            case 8:
                if (layout.unsignedBytes)
                    ReadHelper<AudioData::Int32, AudioData::UInt8, AudioData::LittleEndian>::read (dest, destOffset, numDestChannels, source, channels, numFrames);
                else
                    ReadHelper<AudioData::Int32, AudioData::Int8, AudioData::LittleEndian>::read (dest, destOffset, numDestChannels, source, channels, numFrames);
                break;
            case 16:
                ReadHelper<AudioData::Int32, AudioData::Int16, AudioData::LittleEndian>::read (dest, destOffset, numDestChannels, source, channels, numFrames);
                break;
            case 24:
                ReadHelper<AudioData::Int32, AudioData::Int24, AudioData::LittleEndian>::read (dest, destOffset, numDestChannels, source, channels, numFrames);
                break;
            default:
                ReadHelper<AudioData::Int32, AudioData::Int32, AudioData::LittleEndian>::read (dest, destOffset, numDestChannels, source, channels, numFrames);
                break;
        }

        return;
    }

    switch (layout.bits)
    {
        case 8:
            ReadHelper<AudioData::Int32, AudioData::Int8, AudioData::BigEndian>::read (dest, destOffset, numDestChannels, source, channels, numFrames);
            break;
        case 16:
            ReadHelper<AudioData::Int32, AudioData::Int16, AudioData::BigEndian>::read (dest, destOffset, numDestChannels, source, channels, numFrames);
            break;
        case 24:
            ReadHelper<AudioData::Int32, AudioData::Int24, AudioData::BigEndian>::read (dest, destOffset, numDestChannels, source, channels, numFrames);
            break;
        default:
            ReadHelper<AudioData::Int32, AudioData::Int32, AudioData::BigEndian>::read (dest, destOffset, numDestChannels, source, channels, numFrames);
            break;
    }
}
}
