#pragma once

// The saved state's outer form, as hosts, the renderer and the application's settings file pass
// it: the framework's block (a magic number, the text's length, UTF-8 XML), or the XML alone.

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

/** A saved state is a few kilobytes; anything much larger is not one. */
inline constexpr size_t maxSavedStateBytes = 1u << 20;

/** The root element every saved state has (compared ignoring case). */
inline constexpr const char* savedStateTag = "VOQVELN";

/** The document inside the framework's block (or plain XML text), of at most maxSavedStateBytes,
    read with parseUntrustedXml whatever its root element. On refusal nullptr, and error says why. */
std::unique_ptr<juce::XmlElement> parseXmlBlock (const void* data, size_t numBytes, juce::String& error);

/** The document inside a saved state, read with parseUntrustedXml and checked for what the
    parameter tree would mishandle (attributes named "base64:...", which it decodes into a block
    of whatever size the text claims). On refusal nullptr, and error says why, phrased to follow
    the state's name ("is not a saved VOQ-VELN state: it nests elements deeper than ..."). */
std::unique_ptr<juce::XmlElement> parseSavedState (const void* data, size_t numBytes, juce::String& error);
