/*
 * Turns a noise print and its preset name into a small text file's contents, and reads such a file
 * back. encode repairs what it is given, so that its text meets the rules decode enforces, while
 * decode refuses the whole text at the first departure from them. readFile checks the path, loads
 * the bytes with a size limit and passes them to decode, putting the path in front of errors.
 * defaultPath supplies the usual location, and its empty result is one that readFile reports as an
 * error.
 */
#include "engine/PrintHandoff.h"

#include "base/SafeFiles.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace printhandoff
{
namespace
{
constexpr char header[] = "VOQ-VELN noise print 1";
constexpr char namePrefix[] = "name=";

// One line from pos, without its '\n'; false at the end of the text.
bool nextLine (const char* data, std::size_t size, std::size_t& pos, const char*& line, std::size_t& length)
{
    if (pos >= size)
        return false;

    // The line points into the caller's buffer and has no terminating zero, so it is only valid
    // together with length. A last line without '\n' still counts, and a '\n' at the very end does
    // not produce an extra empty line.
    line = data + pos;
    const auto* end = static_cast<const char*> (std::memchr (line, '\n', size - pos));
    length = end != nullptr ? (std::size_t) (end - line) : size - pos;
    pos += length + (end != nullptr ? 1 : 0);
    return true;
}

// Takes an unsigned char because the bytes of a multi-byte UTF-8 character are 0x80 or above; as
// negative chars they would pass for control characters.
bool isControl (unsigned char c) { return c < 0x20 || c == 0x7f; }

bool parseValue (const char* text, std::size_t length, float& value)
{
    // from_chars: no locale, no leading spaces or '+', and it must consume the whole line.
    const auto result = std::from_chars (text, text + length, value);
    // The end pointer refuses trailing text such as "1.5x" or a '\r'. from_chars itself accepts
    // "inf" and "nan", which is why isfinite is needed.
    return result.ec == std::errc() && result.ptr == text + length && std::isfinite (value) && value >= 0.0f;
}
} // namespace

std::string encode (const noiseprint::Points& points, const std::string& presetName)
{
    std::string name;

    // One byte more than the limit is kept: it shows that the name is too long and what kind of
    // byte follows the cut.
    for (char c : presetName.substr (0, maxNameBytes + 1))
        name += isControl ((unsigned char) c) ? ' ' : c;

    if (name.size() > maxNameBytes)
    {
        std::size_t cut = maxNameBytes;

        // Bytes of the form 10xxxxxx continue a character. If a two-byte character occupies bytes
        // 255 and 256, the cut moves from 256 back to 255 and the character is dropped whole.
        while (cut > 0 && ((unsigned char) name[cut] & 0xc0) == 0x80)
            --cut;

        name.resize (cut);
    }

    std::string text = std::string (header) + "\n" + namePrefix + name + "\n";
    char buffer[32];

    for (float v : points)
    {
        // A value that is negative or not finite is written as 0, since decode would refuse the
        // file for it. to_chars writes the shortest text that from_chars reads back as the same
        // float.
        const auto result = std::to_chars (buffer, buffer + sizeof (buffer), std::isfinite (v) && v > 0.0f ? v : 0.0f);
        text.append (buffer, result.ptr);
        text += '\n';
    }

    return text;
}

bool decode (const char* data, std::size_t size, noiseprint::Points& points, std::string& name,
             std::string& error)
{
    if (data == nullptr || size == 0)
    {
        error = "the print file is empty";
        return false;
    }

    if (size > maxFileBytes)
    {
        error = "the print file is too large";
        return false;
    }

    std::size_t pos = 0;
    const char* line = nullptr;
    std::size_t length = 0;

    // The length is compared first, so memcmp never reads beyond the line.
    if (! nextLine (data, size, pos, line, length) || length != sizeof (header) - 1
        || std::memcmp (line, header, length) != 0)
    {
        error = "the print file does not start with \"" + std::string (header) + "\"";
        return false;
    }

    const auto prefixLength = sizeof (namePrefix) - 1;

    // An empty name after the prefix is accepted.
    if (! nextLine (data, size, pos, line, length) || length < prefixLength
        || std::memcmp (line, namePrefix, prefixLength) != 0 || length - prefixLength > maxNameBytes)
    {
        error = "the print file has no valid name line";
        return false;
    }

    for (std::size_t i = 0; i < length; ++i)
    {
        if (isControl ((unsigned char) line[i]))
        {
            error = "the print file's name holds a control character";
            return false;
        }
    }

    // Parsed into locals, so a bad value further down leaves the caller's points and name as they
    // were.
    const std::string parsedName (line + prefixLength, length - prefixLength);
    noiseprint::Points parsed {};

    for (int i = 0; i < noiseprint::numPoints; ++i)
    {
        if (! nextLine (data, size, pos, line, length))
        {
            error = "the print file has " + std::to_string (i) + " values instead of "
                    + std::to_string (noiseprint::numPoints);
            return false;
        }

        if (! parseValue (line, length, parsed[(std::size_t) i]))
        {
            error = "value " + std::to_string (i + 1) + " of the print file is not a finite power of 0 or more";
            return false;
        }
    }

    // A single '\n' after the last value ends exactly at size. Anything more is refused, even one
    // blank line.
    if (pos < size)
    {
        error = "the print file has more than " + std::to_string (noiseprint::numPoints) + " values";
        return false;
    }

    points = parsed;
    name = parsedName;
    return true;
}

std::string defaultPath()
{
    const char* dataHome = std::getenv ("XDG_DATA_HOME");
    std::string folder;

    // An empty variable fails this test too and falls back to HOME.
    if (dataHome != nullptr && dataHome[0] == '/')
    {
        folder = dataHome;
    }
    else
    {
        const char* home = std::getenv ("HOME");

        if (home == nullptr || home[0] != '/')
            return {};

        folder = std::string (home) + "/.local/share";
    }

    return folder + "/voq-veln/microphone-print.txt";
}

bool readFile (const std::string& path, noiseprint::Points& points, std::string& name, std::string& error)
{
    if (path.empty())
    {
        error = "there is no home folder for the print file";
        return false;
    }

    if (path.front() != '/')
    {
        error = "the print file " + path + " is not an absolute path";
        return false;
    }

    // The bounded reading every small file of the program goes through: a folder, a device or a
    // pipe is refused without waiting (the plug-in runs inside the sound server), a file larger
    // than maxFileBytes is refused without being read whole.
    juce::MemoryBlock bytes;
    juce::String why;

    // The path is handed over explicitly as UTF-8, so that folder names outside ASCII survive the
    // conversion to a juce::String.
    if (! readFileBounded (juce::File (juce::String (juce::CharPointer_UTF8 (path.c_str()))), maxFileBytes, bytes, why))
    {
        error = path + " " + why.toStdString();
        return false;
    }

    if (! decode (static_cast<const char*> (bytes.getData()), bytes.getSize(), points, name, error))
    {
        error = path + ": " + error;
        return false;
    }

    return true;
}
}
