#include "processor/XmlGuard.h"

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

bool isDigit (char c) noexcept     { return c >= '0' && c <= '9'; }
bool isHexDigit (char c) noexcept  { return isDigit (c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

/** True for "&amp;", "&quot;", "&apos;", "&lt;", "&gt;", "&#" + 1..10 digits + ";" and
    "&#x" + 1..8 hex digits + ";" at pos. */
bool isCompleteReference (const char* text, size_t pos, size_t end) noexcept
{
    for (auto* named : { "&amp;", "&quot;", "&apos;", "&lt;", "&gt;" })
        if (startsWith (text, pos, end, named))
            return true;

    if (! startsWith (text, pos, end, "&#"))
        return false;

    pos += 2;
    const bool hex = pos < end && (text[pos] == 'x' || text[pos] == 'X');

    if (hex)
        ++pos;

    const size_t maxDigits = hex ? 8 : 10;
    size_t digits = 0;

    while (pos < end && (hex ? isHexDigit (text[pos]) : isDigit (text[pos])))
    {
        if (++digits > maxDigits)
            return false;

        ++pos;
    }

    return digits > 0 && pos < end && text[pos] == ';';
}
}

bool isSafeXmlStructure (const char* text, size_t numBytes, int maxDepth) noexcept
{
    // Raw searches first, blind to context on purpose: nothing quoted or commented can hide from
    // them, and none of these sequences occurs in a document this program writes.
    size_t firstElement = numBytes;

    for (size_t pos = 0; pos < numBytes; ++pos)
    {
        // The parser steps past the end of a character reference cut off by the end of the text;
        // only the five predefined entities and complete numeric references are let through.
        if (text[pos] == '&' && ! isCompleteReference (text, pos, numBytes))
            return false;

        if (text[pos] != '<' || pos + 1 >= numBytes)
            continue;

        const auto next = text[pos + 1];

        // Any declaration but a comment or CDATA is a document type, whose entities the parser
        // would expand.
        if (next == '!' && ! startsWith (text, pos, numBytes, "<!--") && ! startsWith (text, pos, numBytes, "<![CDATA["))
            return false;

        // After the XML declaration, a processing instruction followed by text sends the parser
        // into an endless loop.
        if (next == '?' && pos > firstElement)
            return false;

        if (next != '?' && next != '!' && firstElement == numBytes)
            firstElement = pos;
    }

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

bool isStrictUtf8 (const char* text, size_t numBytes) noexcept
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);
    size_t pos = 0;

    while (pos < numBytes)
    {
        const auto lead = bytes[pos];

        if (lead < 0x80)
        {
            ++pos;
            continue;
        }

        int extra = 0;
        unsigned char low = 0x80, high = 0xbf;   // allowed range of the first continuation byte

        if (lead >= 0xc2 && lead <= 0xdf)       extra = 1;
        else if (lead == 0xe0)                  { extra = 2; low = 0xa0; }
        else if (lead == 0xed)                  { extra = 2; high = 0x9f; }   // no surrogates
        else if (lead >= 0xe1 && lead <= 0xef)  extra = 2;
        else if (lead == 0xf0)                  { extra = 3; low = 0x90; }
        else if (lead >= 0xf1 && lead <= 0xf3)  extra = 3;
        else if (lead == 0xf4)                  { extra = 3; high = 0x8f; }
        else                                    return false;

        if (pos + (size_t) extra >= numBytes)
            return false;

        if (bytes[pos + 1] < low || bytes[pos + 1] > high)
            return false;

        for (int i = 2; i <= extra; ++i)
            if ((bytes[pos + (size_t) i] & 0xc0) != 0x80)
                return false;

        pos += (size_t) extra + 1;
    }

    return true;
}

bool isSafeXmlText (const char* text, size_t numBytes) noexcept
{
    return isStrictUtf8 (text, numBytes) && isSafeXmlStructure (text, numBytes);
}

bool hasOnlyPlainAttributes (const juce::XmlElement& element)
{
    const auto numAttributes = element.getNumAttributes();

    if (numAttributes > maxXmlAttributes)
        return false;

    juce::StringArray names;

    for (int i = 0; i < numAttributes; ++i)
    {
        const auto name = element.getAttributeName (i);

        if (name.startsWith ("base64:") || names.contains (name))
            return false;

        names.add (name);
    }

    for (const auto* child : element.getChildIterator())
        if (! hasOnlyPlainAttributes (*child))
            return false;

    return true;
}
