#pragma once

// The one way outside XML text (saved states, preset files, the settings file) becomes an
// element tree. The framework's own parser recurses once per level, expands entities declared
// in a document type, reads past malformed UTF-8 and can loop forever on some processing
// instructions; expat is a streaming parser without recursion whose well-formedness checks are
// fuzzed upstream, and the tree is built from its events with a stack of our own.

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

/** What an outside document may hold. Saved states and preset files nest two levels, carry at
    most three attributes per element and a few dozen elements; the settings file nests its
    device setup a few levels deeper. */
struct UntrustedXmlLimits
{
    size_t maxBytes = 4u << 20;     // the whole text
    int maxDepth = 64;              // element levels, the root being level 1
    int maxAttributes = 64;         // on one element
    size_t maxTextBytes = 1u << 20; // one attribute value or one run of text
    int maxNodes = 10000;           // elements and text runs together

    /** False refuses processing instructions inside the root element: for text that the
        framework's own parser reads after this check (the settings file), which never returns
        from one that text follows. */
    bool allowInstructionsInElements = true;
};

/** Parses XML text in UTF-8 (a byte order mark allowed; an encoding declaration is ignored, as
    the framework's parser ignores it) into a tree of the framework's elements, as its parser
    would: processing instructions and comments dropped, runs of text that are only white space
    dropped, CDATA kept as text. Refuses, with nullptr and a message in error, anything malformed
    (malformed UTF-8 included), any document type declaration (so no entity other than the five
    predefined ones), and anything beyond the limits. Works in time and memory proportional to
    numBytes; error is phrased to follow "it" or a file's name ("is not well-formed XML ..."). */
std::unique_ptr<juce::XmlElement> parseUntrustedXml (const void* data, size_t numBytes, juce::String& error);

std::unique_ptr<juce::XmlElement> parseUntrustedXml (const void* data, size_t numBytes,
                                                     const UntrustedXmlLimits& limits, juce::String& error);

/** parseUntrustedXml for the bytes of a text file, read as the framework means to read text
    files: UTF-16 with a byte order mark is converted, valid UTF-8 kept, anything else taken as
    Windows-1252 (an encoding declaration is ignored). UTF-8 is checked strictly here: the
    framework's own check passes some Windows-1252 text as UTF-8, which the parser then refuses. */
std::unique_ptr<juce::XmlElement> parseUntrustedXmlFile (const juce::MemoryBlock& bytes, juce::String& error);
