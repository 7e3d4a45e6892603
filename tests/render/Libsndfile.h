#pragma once

// libsndfile as the second opinion on audio files: what it decides for the same bytes (open or
// refuse, how many frames) and the samples it reads. Linked into the tests only.
#include <juce_audio_formats/juce_audio_formats.h>

#include <sndfile.h>

#include <vector>

namespace rendertest
{
struct LibsndfileResult
{
    bool opened = false;
    juce::String error;
    juce::int64 frames = 0; // as its header reading found them
    int channels = 0, sampleRate = 0;
    int subtype = 0;            // SF_FORMAT_PCM_16 and so on
    std::vector<float> samples; // interleaved, every frame it could read
};

inline LibsndfileResult readWithLibsndfile (const juce::File& file)
{
    LibsndfileResult result;
    SF_INFO info {};
    SNDFILE* sf = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info);

    if (sf == nullptr)
    {
        result.error = sf_strerror (nullptr);
        return result;
    }

    result.opened = true;
    result.frames = (juce::int64) info.frames;
    result.channels = info.channels;
    result.sampleRate = info.samplerate;
    result.subtype = info.format & SF_FORMAT_SUBMASK;

    std::vector<float> block ((size_t) std::max (1, info.channels) * 4096);

    for (sf_count_t got; (got = sf_readf_float (sf, block.data(), 4096)) > 0;)
        result.samples.insert (result.samples.end(), block.begin(), block.begin() + got * info.channels);

    sf_close (sf);
    return result;
}

/** Bits per sample of a libsndfile PCM subtype; 32 for float, 0 for anything else. */
inline int libsndfileBits (int subtype)
{
    switch (subtype)
    {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
            return 8;
        case SF_FORMAT_PCM_16:
            return 16;
        case SF_FORMAT_PCM_24:
            return 24;
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_FLOAT:
            return 32;
        default:
            return 0;
    }
}
}
