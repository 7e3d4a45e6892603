#include "processor/SavedState.h"

#include "processor/UntrustedXml.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// The framework's block: "VC2!", then the text's length as a little-endian 32-bit number.
constexpr const char* blockMagic = "VC2!";
constexpr size_t headerSize = 8;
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
