#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include "render/PcmLayout.h"
#include "render/RenderOptions.h"

#include <atomic>
#include <memory>

namespace veln::render
{
/** The formats the renderer reads and writes: WAV, AIFF and FLAC. */
class AudioFiles
{
public:
    AudioFiles();

    /** Opens a recording for reading. On failure returns nullptr and a one-line reason naming the
        file (missing, a folder, a pipe or device, unreadable, not audio, damaged and how, more
        than two channels, bad rate). A WAV or AIFF file whose header declares more audio data
        than the file holds is refused, unless allowTruncated, when warning says so and the
        missing part reads as silence; warning also tells of a header read in a way worth
        knowing (an AIFF COMM frame count that disagrees with its SSND chunk). */
    std::unique_ptr<juce::AudioFormatReader> openForReading (const juce::File& file, juce::String& error,
                                                             bool allowTruncated = false,
                                                             juce::String* warning = nullptr);

    /** True once a reader opened by openForReading came to the end of its file before the end of
        the audio data its header declared (WAV and AIFF; the rest was read as silence). Shared
        by every reader this object opened. */
    bool sawTruncatedData() const { return truncated->load(); }

    /** The output format for a file name, by its extension; nullptr when none matches. */
    juce::AudioFormat* formatForOutput (const juce::File& file);

    /** The bit depths an output format is written with: WAV 8, 16, 24 and 32 (float); AIFF and
        FLAC 8, 16 and 24. */
    static juce::Array<int> possibleBitDepths (juce::AudioFormat& format);

    /** The bit depth to write: the requested one, else that of the input where the format can
        hold it, else 24 (a float or 32-bit integer input written to AIFF or FLAC). 32 means
        floating point (WAV only). */
    static int outputBitDepth (juce::AudioFormat& format, OutputBits requested,
                               int inputBits, bool inputIsFloat);

    /** A writer on a stream that it then owns; nullptr (and the stream deleted) on failure.
        AIFF and FLAC are written by this renderer's own writers (AiffWriter.h, FlacWriter.h,
        which say why), WAV by JUCE's. */
    static std::unique_ptr<juce::AudioFormatWriter> createWriter (juce::AudioFormat& format,
                                                                  std::unique_ptr<juce::OutputStream> stream,
                                                                  double sampleRate, int numChannels,
                                                                  int bitDepth);

    /** Text for a sample format, e.g. "24-bit" or "32-bit float". */
    static juce::String describeBits (int bitDepth, bool isFloat);

    /** Lowest and highest sample rates accepted. */
    static constexpr double minSampleRate = 8000.0;
    static constexpr double maxSampleRate = 384000.0;

private:
    std::unique_ptr<juce::AudioFormatReader> openPcm (const juce::String& name, std::unique_ptr<juce::InputStream> stream,
                                                      const PcmLayout& layout, juce::String& error,
                                                      bool allowTruncated, juce::String* warning);
    std::unique_ptr<juce::AudioFormatReader> checkFlacReader (const juce::File& file,
                                                              std::unique_ptr<juce::AudioFormatReader> reader,
                                                              juce::String& error, bool allowTruncated,
                                                              juce::String* warning);
    static bool checkRate (const juce::String& name, double rate, juce::String& error);

    juce::AudioFormatManager flacOnly;
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    std::shared_ptr<std::atomic<bool>> truncated = std::make_shared<std::atomic<bool>> (false);
};
}
