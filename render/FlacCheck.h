#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace veln::render
{
/** What decoding a whole FLAC file found. JUCE's FLAC reader trusts STREAMINFO for the length,
    the channels and the sample width, and fills what it cannot decode with silence, so the file
    is decoded once beforehand with libFLAC (the decoder JUCE uses), and its frames are compared
    with STREAMINFO. Costs about a tenth of a render. */
struct FlacCheck
{
    bool opened = false; // the stream started and was decoded to its end
    bool haveStreamInfo = false;
    std::uint64_t declaredSamples = 0; // STREAMINFO's total (0: not given)
    unsigned declaredChannels = 0, declaredBits = 0, declaredRate = 0;

    std::uint64_t samplesDecoded = 0;
    unsigned framesLost = 0;
    unsigned trailingErrors = 0; // bytes that are no frame after all the declared samples (a tag appended)
    bool signatureMismatch = false;

    // The first frame that disagrees with STREAMINFO, if any.
    unsigned frameChannels = 0, frameBits = 0, frameRate = 0;
    bool framesDisagree = false;

    /** The damage found, as a phrase after the file's name ("is damaged: ..."); empty when none.
        A file that ends early is told by `isTruncated`. */
    juce::String fault (double sampleRate) const;

    /** Fewer samples decoded than STREAMINFO declares (or nothing decodable at all). */
    bool isTruncated() const { return ! opened || (declaredSamples > 0 && samplesDecoded < declaredSamples); }
};

FlacCheck checkFlac (const juce::File& file);
}
