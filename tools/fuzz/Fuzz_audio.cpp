// Audio files as veln-render opens and reads them: the WAV and AIFF chunk walkers and the reader
// over what they found, and the FLAC checks. The first byte chooses the extension the rest is
// stored under (.wav, .aif, .flac) and whether --allow-truncated is given; the rest is the file.
// The seeds in corpus/audio hold a damaged chunk of each kind. A refusal must say why; an accepted file must be one the renderer can process, and
// reading it from the start and at its end must not crash or read outside the file.
#include "FuzzHarness.h"

#include "render/AudioFiles.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::useSandboxHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;

    static const char* const extensions[] = { ".wav", ".aif", ".flac" };
    const auto* extension = extensions[(data[0] & 3) % 3];
    const bool allowTruncated = (data[0] & 4) != 0;

    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (juce::String ("in") + extension);
    fuzz::require (file.replaceWithData (data + 1, size - 1));

    veln::render::AudioFiles files; // its own truncation flag for each input
    juce::String error, warning;
    auto reader = files.openForReading (file, error, allowTruncated, &warning);

    if (reader == nullptr)
    {
        // A refusal names the file and says why.
        fuzz::require (error.startsWith (file.getFullPathName() + " ") || error.startsWith (file.getFullPathName() + ":"));
        fuzz::require (error.length() > file.getFullPathName().length() + 8);
        return 0;
    }

    using veln::render::AudioFiles;
    fuzz::require (reader->numChannels == 1 || reader->numChannels == 2);
    fuzz::require (reader->sampleRate >= AudioFiles::minSampleRate && reader->sampleRate <= AudioFiles::maxSampleRate);
    fuzz::require (reader->lengthInSamples >= 0);

    const bool isFlac = reader->getFormatName() == juce::FlacAudioFormat().getFormatName();
    const auto frameBytes = (juce::int64) reader->numChannels * (reader->bitsPerSample / 8);

    // Unless truncation is allowed, a WAV or AIFF file holds the audio its header declares.
    if (! isFlac && ! allowTruncated)
        fuzz::require (reader->lengthInSamples * frameBytes <= (juce::int64) size);

    // A warning without --allow-truncated only tells of an AIFF COMM frame count unlike SSND's.
    if (! isFlac && warning.isNotEmpty() && ! allowTruncated)
        fuzz::require (warning.contains ("'COMM' chunk declares") && ! warning.contains ("truncated"));

    // The start and the end, in renderer-sized blocks.
    constexpr int block = 1024;
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, block);
    const auto length = reader->lengthInSamples;

    for (juce::int64 start : { (juce::int64) 0, (juce::int64) block, std::max ((juce::int64) 0, length - block) })
    {
        const auto count = (int) std::min ((juce::int64) block, length - start);

        if (count > 0)
            reader->read (&buffer, 0, count, start, true, reader->numChannels > 1);
    }

    // What the chunk walk let through without --allow-truncated is all in the file: no read of it
    // runs past the end.
    if (! isFlac && ! allowTruncated)
        fuzz::require (! files.sawTruncatedData());

    return 0;
}
