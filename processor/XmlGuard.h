#pragma once

#include <cstddef>

/** The deepest element nesting that saved states and preset files may have. Ours have two
    levels; the framework's XML parser recurses once per level, so a document nested thousands
    deep would overflow the stack before anything else could reject it. */
inline constexpr int maxXmlNesting = 64;

/** True when the XML text (UTF-8) nests elements no deeper than maxDepth. Comments, CDATA
    sections, processing instructions, declarations and quoted attribute values are skipped, so
    their contents cannot hide or fake a level. Malformed text is measured as far as it goes; the
    parser rejects it later. */
bool xmlNestingWithin (const char* text, size_t numBytes, int maxDepth = maxXmlNesting) noexcept;
