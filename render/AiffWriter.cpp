/*
 * Writes integer samples as an AIFF stream: one pass of audio between two writes of the same
 * 54-byte header. The constructor writes the header with zero counts to reserve its place, write()
 * appends big-endian blocks and adds up frames and bytes, and the destructor goes back to fill in
 * the final sizes. headerStart ties these together: it stays -1 unless the format and the first
 * header were accepted, and then nothing more is written.
 */
#include "render/AiffWriter.h"

#include <cmath>

namespace veln::render
{
namespace
{
constexpr int headerBytes = 54;                                    // FORM, COMM (8 + 18), SSND header (8 + 8)
constexpr juce::uint64 maxDataBytes = 0xffffffffull - headerBytes; // sizes are 32-bit
}

AiffWriter::AiffWriter (juce::OutputStream* stream, double rate, unsigned int channels, unsigned int bits)
    : juce::AudioFormatWriter (stream, "AIFF file", rate, channels, bits)
{
    // Taken before writeHeader moves the stream, so the destructor finds the header even if the
    // stream did not start at 0.
    const auto start = output->getPosition();

    if (possibleBitDepths().contains ((int) bits) && channels > 0 && channels <= 0xffff && writeHeader())
        headerStart = start;
}

AiffWriter::~AiffWriter()
{
    if (! ok())
    {
        // The base class deletes output, so without this the stream that createWriter still holds
        // would be freed twice.
        output = nullptr; // still the caller's, as for JUCE's writers that fail
        return;
    }

    // The pad follows the audio, so it has to be written before the seek back to the header.
    if ((dataBytes & 1) != 0)
        output->writeByte (0);

    output->setPosition (headerStart);
    writeHeader();
    output->flush();
}

bool AiffWriter::writeHeader()
{
    const auto pad = dataBytes & 1;
    bool good = output->write ("FORM", 4)
                && output->writeIntBigEndian ((int) (juce::uint32) (headerBytes - 8 + dataBytes + pad))
                && output->write ("AIFF", 4)
                && output->write ("COMM", 4) && output->writeIntBigEndian (18)
                && output->writeShortBigEndian ((short) numChannels)
                && output->writeIntBigEndian ((int) (juce::uint32) frames)
                && output->writeShortBigEndian ((short) bitsPerSample);

    unsigned char rate[10];
    encodeExtended (sampleRate, rate);
    good = good && output->write (rate, 10)
           && output->write ("SSND", 4) && output->writeIntBigEndian ((int) (juce::uint32) (8 + dataBytes))
           && output->writeIntBigEndian (0) && output->writeIntBigEndian (0); // offset, block size
    return good;
}

bool AiffWriter::write (const int** samples, int numSamples)
{
    if (failed || ! ok() || numSamples < 0)
        return false;

    const auto bytes = (size_t) numSamples * numChannels * (bitsPerSample / 8);

    if (dataBytes + bytes > maxDataBytes)
    {
        failed = true; // past what 32-bit chunk sizes can say
        return false;
    }

    if (bytes > blockSize)
    {
        block.realloc (bytes);
        blockSize = bytes;
    }

    using namespace juce;

    switch (bitsPerSample)
    {
        case 8:
            WriteHelper<AudioData::Int8, AudioData::Int32, AudioData::BigEndian>::write (block.get(), (int) numChannels, samples, numSamples);
            break;
        case 16:
            WriteHelper<AudioData::Int16, AudioData::Int32, AudioData::BigEndian>::write (block.get(), (int) numChannels, samples, numSamples);
            break;
        default:
            WriteHelper<AudioData::Int24, AudioData::Int32, AudioData::BigEndian>::write (block.get(), (int) numChannels, samples, numSamples);
            break;
    }

    if (! output->write (block.get(), bytes))
    {
        failed = true;
        return false;
    }

    // Counted only after the whole block went out, so the final header does not claim a block that
    // failed.
    dataBytes += bytes;
    frames += (juce::uint64) numSamples;
    return true;
}

void AiffWriter::encodeExtended (double value, unsigned char b[10])
{
    std::fill (b, b + 10, (unsigned char) 0);

    if (! (value > 0.0) || ! std::isfinite (value))
        return;

    int exponent = 0;
    const auto fraction = std::frexp (value, &exponent); // value = fraction * 2^exponent, 0.5 <= fraction < 1
    // fraction is at least 0.5, so bit 63, this format's explicit leading one, is set; it is below
    // 1, so the result fits 64 bits. For 44100, frexp gives 44100/65536 and exponent 16: biased is
    // 16398 (0x400E), and the bytes are 40 0E AC 44 and six zeros.
    const auto mantissa = (juce::uint64) std::ldexp (fraction, 64);
    const int biased = exponent - 1 + 16383;
    b[0] = (unsigned char) (biased >> 8);
    b[1] = (unsigned char) biased;

    for (int i = 0; i < 8; ++i)
        b[2 + i] = (unsigned char) (mantissa >> (56 - 8 * i));
}
}
