#include "processor/XmlGuard.h"

#include <juce_core/juce_core.h>

#include <climits>
#include <cstring>

namespace
{
/** The position just past the first occurrence of the terminator at or after pos, or end. */
size_t skipPast (const char* text, size_t pos, size_t end, const char* terminator) noexcept
{
    const auto length = std::strlen (terminator);

    for (; pos + length <= end; ++pos)
        if (std::memcmp (text + pos, terminator, length) == 0)
            return pos + length;

    return end;
}

bool startsWith (const char* text, size_t pos, size_t end, const char* prefix) noexcept
{
    const auto length = std::strlen (prefix);
    return pos + length <= end && std::memcmp (text + pos, prefix, length) == 0;
}
}

bool xmlNestingWithin (const char* text, size_t numBytes, int maxDepth) noexcept
{
    int depth = 0;
    size_t pos = 0;

    while (pos < numBytes)
    {
        if (text[pos] != '<')
        {
            ++pos;
            continue;
        }

        if (startsWith (text, pos, numBytes, "<!--"))      { pos = skipPast (text, pos + 4, numBytes, "-->"); continue; }
        if (startsWith (text, pos, numBytes, "<![CDATA[")) { pos = skipPast (text, pos + 9, numBytes, "]]>"); continue; }
        if (startsWith (text, pos, numBytes, "<?"))        { pos = skipPast (text, pos + 2, numBytes, "?>"); continue; }
        if (startsWith (text, pos, numBytes, "<!"))        { pos = skipPast (text, pos + 2, numBytes, ">"); continue; }

        if (startsWith (text, pos, numBytes, "</"))
        {
            if (depth > 0)
                --depth;

            pos = skipPast (text, pos + 2, numBytes, ">");
            continue;
        }

        // An opening tag: read to its end, stepping over quoted attribute values.
        ++pos;
        char quote = 0;
        bool selfClosing = false;

        while (pos < numBytes)
        {
            const auto c = text[pos++];

            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
            {
                quote = c;
            }
            else if (c == '>')
            {
                selfClosing = pos >= 2 && text[pos - 2] == '/';
                break;
            }
        }

        if (! selfClosing && ++depth > maxDepth)
            return false;
    }

    return true;
}

bool isSafeXmlText (const char* text, size_t numBytes) noexcept
{
    if (numBytes > (size_t) INT_MAX)
        return false;

    // The validity check walks the text sequence by sequence exactly as the parser does, so the
    // parser never steps over the end. A zero byte inside a sequence does not end the text for
    // either of them, so the nesting is measured over the whole range.
    return juce::CharPointer_UTF8::isValidString (text, (int) numBytes)
        && xmlNestingWithin (text, numBytes);
}
