#pragma once

#include "render/RenderOptions.h"

#include <map>
#include <string>
#include <vector>

namespace veln::render
{
/** Command-line arguments whose bytes are not UTF-8. Each goes to the parser as its display text
    (\xNN for the bytes that are not UTF-8); what it names is then reached by its bytes: INPUT
    through its descriptor (/proc/self/fd/N), OUTPUT through its folder's, renamed to its bytes at
    the end, and a batch's named inputs by their bytes. Owns the descriptors. */
class RawArguments
{
public:
    RawArguments() = default;
    ~RawArguments();

    /** The text to parse for one argument. */
    juce::String add (const char* argument);

    /** Points the parsed options at the files given in bytes; false with error (a file problem)
        when one cannot be reached, or was given to an option that takes only UTF-8 names. */
    bool resolve (RenderOptions& options, const juce::File& workingDirectory, juce::String& error);

    /** A message with the stand-in paths replaced by the names as given. */
    juce::String named (const juce::String& text) const;

private:
    std::map<juce::String, std::string> bytesByText; // display text -> the argument's bytes
    std::vector<int> descriptors;
    std::vector<std::pair<juce::String, juce::String>> standIns; // stand-in path, shown path

    const std::string* bytesOf (const juce::File& file, const juce::File& workingDirectory) const;

    JUCE_DECLARE_NON_COPYABLE (RawArguments)
};
}
