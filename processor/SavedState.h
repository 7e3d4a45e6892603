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

/** What a restore left out of a state that it otherwise took: each part of the state that was not
    used keeps what was there before. */
struct StateWarnings
{
    juce::String print;       // why the noise print was not taken, phrased to follow "the noise print"
    juce::StringArray values; // one sentence per parameter value not taken, or other content left out

    bool isEmpty() const { return print.isEmpty() && values.isEmpty(); }

    /** One sentence per warning, each whole ("its noise print has 64 values, not 128: the print in
        use is kept"), phrased to follow the state's name. */
    juce::StringArray sentences() const;
};

/** A parameter value's text read as a number, strictly: an optional sign, digits with an
    optional decimal point and exponent, white space around it allowed; "nan" and "inf" too (the
    caller refuses them as not finite). Anything else ("loud", "", "0x10", "12dB") gives false,
    never 0 as the framework's conversion would. */
bool parseParameterNumber (const juce::String& text, double& value);

/** The document inside the framework's block (or plain XML text), of at most maxSavedStateBytes,
    read with parseUntrustedXml whatever its root element. On refusal nullptr, and error says why. */
std::unique_ptr<juce::XmlElement> parseXmlBlock (const void* data, size_t numBytes, juce::String& error);

/** The document inside a saved state, read with parseUntrustedXml and checked for what the
    parameter tree would mishandle (attributes named "base64:...", which it decodes into a block
    of whatever size the text claims). On refusal nullptr, and error says why, phrased to follow
    the state's name ("is not a saved VOQ-VELN state: it nests elements deeper than ..."). */
std::unique_ptr<juce::XmlElement> parseSavedState (const void* data, size_t numBytes, juce::String& error);
