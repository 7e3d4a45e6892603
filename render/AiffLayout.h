#pragma once

#include "render/PcmLayout.h"

namespace veln::render
{
/** Walks the chunks of an AIFF or AIFF-C file and finds its samples.

    Every chunk must lie inside the file and be followed by the next chunk or the end, its pad
    byte included, until both 'COMM' and 'SSND' have been seen (in either order); 'MARK' and
    'COMT' must hold the entries they count. The length is what the SSND chunk holds, as
    libsndfile reads it; a COMM frame count that disagrees is told in layout.note. An SSND chunk
    that runs past the end is a truncated file. The FORM size is not used (writers leave it
    wrong; libsndfile reads such files). */
WalkResult walkAiff (juce::InputStream& in, PcmLayout& layout, juce::String& fault);

/** The sample rate in an 80-bit IEEE extended number, as COMM holds it; 0 for one that is not
    a finite positive number. */
double decodeExtended (const unsigned char bytes[10]);
}
