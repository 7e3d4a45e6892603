#pragma once

#include "render/PcmLayout.h"

namespace veln::render
{
/** Walks the chunks of a WAV (RIFF or RF64) file and finds its samples.

    Every chunk before the audio must lie inside the file and be followed by the next chunk or
    the end, its pad byte included; 'fmt ' (16 bytes at least, once) must come before 'data'. After
    'data' the walk is lenient, as libsndfile is: trailing bytes that form no chunk, or a last
    chunk cut short, are left alone; a second 'fmt ' or 'data' is not. A 'data' chunk that runs
    past the end is a truncated file (layout.heldFrames < declaredFrames); a 'data' size of 0
    with more audio bytes behind it is refused. The RIFF size is not used: writers often leave it
    wrong, and libsndfile reads such files too. */
WalkResult walkWav (juce::InputStream& in, PcmLayout& layout, juce::String& fault);
}
