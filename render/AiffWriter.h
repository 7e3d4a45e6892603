#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace veln::render
{
/** Writes AIFF: COMM and SSND, big-endian PCM of 8, 16 or 24 bits.

    Why not JUCE's AIFF writer: its SSND size counts the pad byte that follows audio of odd
    length, so an 8-bit mono file of odd length reads one frame longer than was written (in
    libsndfile and sox, which take the length from SSND), and it writes the rate as a whole
    number. Here SSND holds exactly the audio, the pad byte is outside it (counted in FORM only),
    and the rate is written as the 80-bit number it is. */
class AiffWriter final : public juce::AudioFormatWriter
{
public:
    /** The stream becomes the writer's; a stream that cannot seek back is refused (ok() false). */
    AiffWriter (juce::OutputStream* stream, double sampleRate, unsigned int numChannels, unsigned int bitsPerSample);
    ~AiffWriter() override;

    bool ok() const { return headerStart >= 0; }
    bool write (const int** samples, int numSamples) override;

    static juce::Array<int> possibleBitDepths() { return { 8, 16, 24 }; }

    /** A sample rate as the 80-bit IEEE extended number AIFF's COMM chunk holds. */
    static void encodeExtended (double value, unsigned char bytes[10]);

private:
    bool writeHeader();

    juce::int64 headerStart = -1;
    juce::uint64 frames = 0, dataBytes = 0;
    bool failed = false;
    juce::HeapBlock<char> block;
    size_t blockSize = 0;
};
}
