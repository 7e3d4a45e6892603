#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include "render/PcmLayout.h"

#include <atomic>
#include <memory>

namespace veln::render
{
/** Reads the samples of a WAV or AIFF file whose layout a chunk walk has found, and nothing else.

    Why not JUCE's WAV and AIFF readers: they walk the chunks again on their own terms (an odd
    chunk without its pad byte, a short FORM size or a broken MARK leads them into reading the
    header as audio; a LIST that claims 4 GB makes them allocate it), so the bytes they read
    could differ from the ones the walk checked. This reader is given the checked offsets and
    reads only those, converting with JUCE's own sample converters.

    Where the file ends before the declared frames (a truncated file let through on purpose),
    the rest reads as silence and `shortRead` is set. */
class PcmReader final : public juce::AudioFormatReader
{
public:
    PcmReader (std::unique_ptr<juce::InputStream> stream, const PcmLayout& layout,
               std::shared_ptr<std::atomic<bool>> shortRead);

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

private:
    void convert (int* const* dest, int numDestChannels, int destOffset, const void* source, int numFrames) const;

    PcmLayout layout;
    std::shared_ptr<std::atomic<bool>> shortRead;
    juce::HeapBlock<char> block;
    static constexpr int blockFrames = 4096;
};
}
