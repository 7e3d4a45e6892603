#include "processor/SavedState.h"

#include "processor/UntrustedXml.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// The framework's block: "VC2!", then the text's length as a little-endian 32-bit number.
constexpr const char* blockMagic = "VC2!";
constexpr size_t headerSize = 8;

/** A byte order mark of UTF-16 either way round, or a "<" next to a zero byte at the start. */
bool isUtf16 (const char* bytes, size_t numBytes)
{
    if (numBytes < 2)
        return false;

    const auto a = (unsigned char) bytes[0], b = (unsigned char) bytes[1];
    return (a == 0xff && b == 0xfe) || (a == 0xfe && b == 0xff) || (a == '<' && b == 0) || (a == 0 && b == '<');
}
}

std::unique_ptr<juce::XmlElement> parseXmlBlock (const void* data, size_t numBytes, juce::String& error)
{
    if (data == nullptr || numBytes == 0)
    {
        error = "is empty";
        return nullptr;
    }

    if (numBytes > maxSavedStateBytes)
    {
        error = "is larger than " + juce::File::descriptionOfSizeInBytes ((juce::int64) maxSavedStateBytes);
        return nullptr;
    }

    const auto* bytes = static_cast<const char*> (data);
    size_t textSize = numBytes;

    if (numBytes >= headerSize && std::memcmp (bytes, blockMagic, 4) == 0)
    {
        // As the framework reads its block: the stored length or the rest, whichever is
        // shorter, and the text ends at a terminating zero.
        const auto storedLength = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);

        // The framework takes a length past the sign bit as negative and refuses the block.
        if (storedLength > (size_t) std::numeric_limits<juce::int32>::max())
        {
            error = "has a damaged header (its length is " + juce::String ((juce::int64) storedLength) + ")";
            return nullptr;
        }

        bytes += headerSize;
        textSize = std::min (numBytes - headerSize, storedLength);
    }

    // UTF-16 (an editor's "Unicode" save) would otherwise end at its first zero byte and read
    // as malformed XML at line 1, column 2.
    if (isUtf16 (bytes, textSize))
    {
        error = "is UTF-16 text, and a saved state is UTF-8 XML (save it from the editor as UTF-8)";
        return nullptr;
    }

    if (const auto* zero = static_cast<const char*> (std::memchr (bytes, 0, textSize)))
        textSize = (size_t) (zero - bytes);

    return parseUntrustedXml (bytes, textSize, error);
}

namespace
{

/** True when an element has an attribute named "base64:..."; on the way, text (which a state
    never has, and which the parameter tree cannot hold) is dropped. */
bool hasEncodedAttribute (juce::XmlElement& root)
{
    std::vector<juce::XmlElement*> pending { &root };

    while (! pending.empty())
    {
        auto* element = pending.back();
        pending.pop_back();
        element->deleteAllTextElements();

        for (int i = 0; i < element->getNumAttributes(); ++i)
            if (element->getAttributeName (i).startsWith ("base64:"))
                return true;

        for (auto* child : element->getChildIterator())
            pending.push_back (child);
    }

    return false;
}

std::unique_ptr<juce::XmlElement> parseStateDocument (const void* data, size_t numBytes, juce::String& error)
{
    auto xml = parseXmlBlock (data, numBytes, error);

    if (xml == nullptr)
        return nullptr;

    if (! xml->getTagName().equalsIgnoreCase (savedStateTag))
    {
        error = "has the root element <" + xml->getTagName().substring (0, 40) + ">, not <" + savedStateTag + ">";
        return nullptr;
    }

    if (hasEncodedAttribute (*xml))
    {
        error = "has an attribute named \"base64:...\"";
        return nullptr;
    }

    return xml;
}
}

std::unique_ptr<juce::XmlElement> parseSavedState (const void* data, size_t numBytes, juce::String& error)
{
    auto xml = parseStateDocument (data, numBytes, error);

    if (xml == nullptr)
        error = "is not a saved VOQ-VELN state: it " + error;

    return xml;
}

juce::StringArray StateWarnings::sentences() const
{
    juce::StringArray result;

    if (print.isNotEmpty())
        result.add ("its noise print " + print + ": the print in use is kept");

    result.addArray (values);
    return result;
}

bool parseParameterNumber (const juce::String& text, double& value)
{
    // The framework's conversion reads the leading number of any text and 0 when there is none.
    // std::from_chars takes exactly the decimal forms (no hexadecimal, no leading "+", no locale).
    const auto trimmed = text.trim().toStdString();
    const auto* first = trimmed.data();
    const auto* last = first + trimmed.size();

    if (first != last && *first == '+' && last - first > 1 && first[1] != '-')
        ++first;

    if (first == last)
        return false;

    double parsed = 0.0;
    const auto [end, ec] = std::from_chars (first, last, parsed);

    if (end != last || (ec != std::errc() && ec != std::errc::result_out_of_range))
        return false;

    // Out of the double range: a number still, which the framework reads as infinite or zero.
    value = ec == std::errc() ? parsed : juce::String (trimmed).getDoubleValue();
    return true;
}
