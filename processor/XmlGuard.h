#pragma once

// Checks made on outside XML text (saved states, preset files) before the framework parses it:
// its parser can read past the end of malformed UTF-8, recurses once per element level, expands
// entities declared in a document type and can loop forever on some processing instructions.

#include <juce_core/juce_core.h>

#include <cstddef>

/** The deepest element nesting that saved states and preset files may have; ours have two. */
inline constexpr int maxXmlNesting = 64;

/** True when the XML text (UTF-8) nests elements no deeper than maxDepth, has no document type
    declaration (the parser expands the entities it declares) and no processing instruction
    after the first element starts (the parser loops forever on one that text follows), and
    whose every "&" starts a predefined entity or a complete numeric character reference (the
    parser steps past the end of one that the text cuts off).
    Comments, CDATA sections and quoted attribute values are skipped when counting levels, so
    their contents cannot hide or fake one. Malformed text is measured as far as it goes; the
    parser rejects it later. */
bool isSafeXmlStructure (const char* text, size_t numBytes, int maxDepth = maxXmlNesting) noexcept;

/** True when all numBytes are well-formed UTF-8 (the framework's own check lets through lead
    bytes without their continuation bytes, on which its text walkers disagree and step over the
    terminator). */
bool isStrictUtf8 (const char* text, size_t numBytes) noexcept;

/** True when the text is strict UTF-8 and nests no deeper than maxXmlNesting: safe to hand to
    the framework's XML parser. */
bool isSafeXmlText (const char* text, size_t numBytes) noexcept;

/** The most attributes one element of a saved state may carry; ours carry at most three. */
inline constexpr int maxXmlAttributes = 64;

/** True when no element of the parsed tree repeats an attribute name (which is not XML, and
    which the framework's tree keeps twice but saves once), has more than maxXmlAttributes, or
    has one named "base64:..." (which the framework's tree decodes into a block of whatever size
    the text claims). */
bool hasOnlyPlainAttributes (const juce::XmlElement& element);
