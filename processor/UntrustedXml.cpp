#include "processor/UntrustedXml.h"

#include <expat.h>

#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

namespace
{
// The framework's writer escapes control characters (below U+0020, but tab, line feed and
// carriage return) as character references, which XML 1.0 forbids and expat refuses; names in
// states and presets this program saved can carry them. Such a reference is rewritten to one
// to a private-use character, which the builder turns back (only in a document that had one).
constexpr unsigned int controlStandIn = 0xE000;

bool isForbiddenControl (unsigned int c) noexcept { return c >= 1 && c < 0x20 && c != 9 && c != 10 && c != 13; }

int digitValue (char c, bool hex) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (hex && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/** Copies the text into out with every reference to a forbidden control character rewritten;
    false when there was none. */
bool rewriteControlReferences (const char* text, size_t numBytes, std::string& out)
{
    bool rewritten = false;
    out.clear();
    out.reserve (numBytes + 64);

    for (size_t i = 0; i < numBytes;)
    {
        if (text[i] == '&' && i + 2 < numBytes && text[i + 1] == '#')
        {
            const bool hex = text[i + 2] == 'x';
            size_t end = i + (hex ? 3 : 2);
            unsigned int value = 0;
            int digits = 0;

            for (; end < numBytes && digits < 8 && digitValue (text[end], hex) >= 0; ++end, ++digits)
                value = value * (hex ? 16u : 10u) + (unsigned int) digitValue (text[end], hex);

            if (digits > 0 && end < numBytes && text[end] == ';' && isForbiddenControl (value))
            {
                out += "&#x" + juce::String::toHexString ((int) (controlStandIn + value)).toStdString() + ";";
                i = end + 1;
                rewritten = true;
                continue;
            }
        }

        out += text[i++];
    }

    return rewritten;
}

/** Turns the stand-ins (U+E001..U+E01F, encoded EE 80 81..EE 80 9F) back into control characters. */
void restoreControls (std::string& text)
{
    size_t out = 0;

    for (size_t i = 0; i < text.size(); ++i, ++out)
    {
        const auto b = (unsigned char) text[i];

        if (b == 0xEE && i + 2 < text.size() && (unsigned char) text[i + 1] == 0x80
            && (unsigned char) text[i + 2] >= 0x81 && (unsigned char) text[i + 2] <= 0x9F)
        {
            text[out] = (char) ((unsigned char) text[i + 2] - 0x80);
            i += 2;
        }
        else
        {
            text[out] = text[i];
        }
    }

    text.resize (out);
}

/** Builds the tree from expat's events. The open elements are kept on a stack of our own, and
    each one's children are collected in order and attached when it closes (the framework's
    append walks the whole child list, which would make wide documents quadratic). */
class TreeBuilder
{
public:
    TreeBuilder (XML_Parser p, const UntrustedXmlLimits& l, bool controls)
        : parser (p), limits (l), hasControlStandIns (controls) {}

    std::unique_ptr<juce::XmlElement> root;
    juce::String error;

    static void XMLCALL onStart (void* self, const XML_Char* name, const XML_Char** attributes)
    {
        static_cast<TreeBuilder*> (self)->start (name, attributes);
    }

    static void XMLCALL onEnd (void* self, const XML_Char*)
    {
        static_cast<TreeBuilder*> (self)->end();
    }

    static void XMLCALL onText (void* self, const XML_Char* text, int length)
    {
        static_cast<TreeBuilder*> (self)->addText (text, length);
    }

    static void XMLCALL onDoctype (void* self, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        static_cast<TreeBuilder*> (self)->refuse ("holds a document type declaration, which is not accepted");
    }

    static void XMLCALL onEntityDeclaration (void* self, const XML_Char*, int, const XML_Char*, int,
                                             const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*)
    {
        static_cast<TreeBuilder*> (self)->refuse ("holds an entity declaration, which is not accepted");
    }

    static void XMLCALL onInstruction (void* self, const XML_Char*, const XML_Char*)
    {
        auto& builder = *static_cast<TreeBuilder*> (self);

        if (! builder.open.empty() && ! builder.limits.allowInstructionsInElements)
            builder.refuse ("has a processing instruction inside an element");
    }

    bool failed() const noexcept { return error.isNotEmpty(); }

    void refuse (const juce::String& message)
    {
        // Expat may still deliver events that were pending when it stopped; they are ignored.
        if (failed())
            return;

        error = message;
        XML_StopParser (parser, XML_FALSE);
    }

private:
    struct Level
    {
        std::unique_ptr<juce::XmlElement> element;
        std::vector<std::unique_ptr<juce::XmlElement>> children;
        std::string text;
    };

    XML_Parser parser;
    const UntrustedXmlLimits& limits;
    const bool hasControlStandIns;
    std::vector<Level> open;
    int numNodes = 0;

    juce::String value (std::string text) const
    {
        if (hasControlStandIns)
            restoreControls (text);

        return juce::String::fromUTF8 (text.data(), (int) text.size());
    }

    bool countNode()
    {
        if (++numNodes <= limits.maxNodes)
            return true;

        refuse ("has more than " + juce::String (limits.maxNodes) + " elements");
        return false;
    }

    void start (const XML_Char* name, const XML_Char** attributes)
    {
        if (failed() || ! flushText() || ! countNode())
            return;

        if ((int) open.size() >= limits.maxDepth)
            return refuse ("nests elements deeper than " + juce::String (limits.maxDepth) + " levels");

        auto element = std::make_unique<juce::XmlElement> (juce::String::fromUTF8 (name));
        int numAttributes = 0;

        // Expat has already refused repeated names and checked every name and value.
        for (auto** a = attributes; a[0] != nullptr; a += 2)
        {
            if (++numAttributes > limits.maxAttributes)
                return refuse ("has an element with more than " + juce::String (limits.maxAttributes) + " attributes");

            if (std::char_traits<char>::length (a[1]) > limits.maxTextBytes)
                return refuse ("has an attribute value longer than " + juce::String (limits.maxTextBytes) + " bytes");

            element->setAttribute (juce::Identifier (juce::String::fromUTF8 (a[0])), value (a[1]));
        }

        open.push_back ({ std::move (element), {}, {} });
    }

    void end()
    {
        if (failed() || open.empty() || ! flushText())
            return;

        auto level = std::move (open.back());
        open.pop_back();

        // Prepending is constant time; going backwards keeps the document's order.
        for (auto child = level.children.rbegin(); child != level.children.rend(); ++child)
            level.element->prependChildElement (child->release());

        if (open.empty())
            root = std::move (level.element);
        else
            open.back().children.push_back (std::move (level.element));
    }

    void addText (const XML_Char* text, int length)
    {
        // Text outside the root element can only be white space, which expat reports too.
        if (failed() || open.empty())
            return;

        auto& run = open.back().text;

        if (run.size() + (size_t) length > limits.maxTextBytes)
            return refuse ("has a text longer than " + juce::String (limits.maxTextBytes) + " bytes");

        run.append (text, (size_t) length);
    }

    /** Ends the current run of text of the innermost open element; a run of white space alone
        is dropped, as the framework's parser does. */
    bool flushText()
    {
        if (open.empty() || open.back().text.empty())
            return true;

        auto& level = open.back();
        const bool onlyWhiteSpace = level.text.find_first_not_of (" \t\r\n") == std::string::npos;

        if (! onlyWhiteSpace)
        {
            if (! countNode())
                return false;

            level.children.push_back (std::unique_ptr<juce::XmlElement> (
                juce::XmlElement::createTextElement (value (level.text))));
        }

        level.text.clear();
        return true;
    }
};

struct ParserDeleter
{
    void operator() (XML_Parser p) const noexcept { XML_ParserFree (p); }
};
}

std::unique_ptr<juce::XmlElement> parseUntrustedXml (const void* data, size_t numBytes, juce::String& error)
{
    return parseUntrustedXml (data, numBytes, UntrustedXmlLimits {}, error);
}

std::unique_ptr<juce::XmlElement> parseUntrustedXml (const void* data, size_t numBytes,
                                                     const UntrustedXmlLimits& limits, juce::String& error)
{
    error.clear();

    if (data == nullptr || numBytes == 0)
    {
        error = "is empty";
        return nullptr;
    }

    if (numBytes > limits.maxBytes || numBytes > (size_t) std::numeric_limits<int>::max())
    {
        error = "is larger than " + juce::File::descriptionOfSizeInBytes ((juce::int64) limits.maxBytes);
        return nullptr;
    }

    const std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserDeleter> parser (XML_ParserCreate ("UTF-8"));

    if (parser == nullptr)
    {
        error = "out of memory";
        return nullptr;
    }

    // Only a document with "&#" can hold a reference to rewrite.
    std::string rewritten;
    const auto* text = static_cast<const char*> (data);
    const bool controls = ::memmem (text, numBytes, "&#", 2) != nullptr
                          && rewriteControlReferences (text, numBytes, rewritten);

    if (controls)
    {
        if (rewritten.size() > (size_t) std::numeric_limits<int>::max())
        {
            error = "is larger than " + juce::File::descriptionOfSizeInBytes ((juce::int64) limits.maxBytes);
            return nullptr;
        }

        text = rewritten.data();
        numBytes = rewritten.size();
    }

    TreeBuilder builder (parser.get(), limits, controls);
    XML_SetUserData (parser.get(), &builder);
    XML_SetElementHandler (parser.get(), TreeBuilder::onStart, TreeBuilder::onEnd);
    XML_SetCharacterDataHandler (parser.get(), TreeBuilder::onText);
    XML_SetProcessingInstructionHandler (parser.get(), TreeBuilder::onInstruction);
    XML_SetStartDoctypeDeclHandler (parser.get(), TreeBuilder::onDoctype);
    XML_SetEntityDeclHandler (parser.get(), TreeBuilder::onEntityDeclaration);
    XML_SetParamEntityParsing (parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);

    const auto status = XML_Parse (parser.get(), text, (int) numBytes, XML_TRUE);

    if (builder.failed())
    {
        error = builder.error;
        return nullptr;
    }

    if (status != XML_STATUS_OK || builder.root == nullptr)
    {
        error = "is not well-formed XML (line " + juce::String ((juce::int64) XML_GetCurrentLineNumber (parser.get()))
                + ", column " + juce::String ((juce::int64) XML_GetCurrentColumnNumber (parser.get()) + 1) + ": "
                + juce::String::fromUTF8 (XML_ErrorString (XML_GetErrorCode (parser.get()))) + ")";
        return nullptr;
    }

    return std::move (builder.root);
}

namespace
{
/** Strict UTF-8: every sequence complete, shortest, not a surrogate and not past U+10FFFF. The
    framework's own check looks only at the value of a sequence's bytes taken together, so it
    passes a Windows-1252 letter followed by two ASCII bytes ("\xe9t\xe9") as UTF-8. */
bool isStrictUtf8 (const unsigned char* text, size_t numBytes)
{
    for (size_t i = 0; i < numBytes;)
    {
        const auto lead = text[i];
        const int extra = lead < 0x80 ? 0 : (lead >= 0xc2 && lead <= 0xdf) ? 1
                                        : (lead >= 0xe0 && lead <= 0xef)   ? 2
                                        : (lead >= 0xf0 && lead <= 0xf4)   ? 3
                                                                           : -1;

        if (extra < 0 || i + (size_t) extra >= numBytes)
            return false;

        unsigned int value = extra == 0 ? lead : (lead & (0x3fu >> extra));

        for (int k = 1; k <= extra; ++k)
        {
            if ((text[i + (size_t) k] & 0xc0) != 0x80)
                return false;

            value = (value << 6) | (text[i + (size_t) k] & 0x3fu);
        }

        static constexpr unsigned int smallest[] = { 0, 0x80, 0x800, 0x10000 };

        if (value < smallest[extra] || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
            return false;

        i += (size_t) extra + 1;
    }

    return true;
}
}

std::unique_ptr<juce::XmlElement> parseUntrustedXmlFile (const juce::MemoryBlock& bytes, juce::String& error)
{
    if (bytes.getSize() > (size_t) std::numeric_limits<int>::max())
    {
        error = "is larger than " + juce::File::descriptionOfSizeInBytes ((juce::int64) UntrustedXmlLimits {}.maxBytes);
        return nullptr;
    }

    const auto* data = static_cast<const unsigned char*> (bytes.getData());
    const auto size = bytes.getSize();
    const bool utf16 = size >= 2 && ((data[0] == 0xff && data[1] == 0xfe) || (data[0] == 0xfe && data[1] == 0xff));

    if (utf16 || isStrictUtf8 (data, size))
    {
        const auto text = juce::String::createStringFromData (data, (int) size);
        return parseUntrustedXml (text.toRawUTF8(), text.getNumBytesAsUTF8(), error);
    }

    // Anything else is read as Windows-1252, byte by byte (a zero byte ends the text, as it would
    // the framework's).
    std::vector<juce::juce_wchar> characters;
    characters.reserve (size + 1);

    for (size_t i = 0; i < size && data[i] != 0; ++i)
        characters.push_back (juce::CharacterFunctions::getUnicodeCharFromWindows1252Codepage (data[i]));

    characters.push_back (0);
    const juce::String text (juce::CharPointer_UTF32 (characters.data()));
    return parseUntrustedXml (text.toRawUTF8(), text.getNumBytesAsUTF8(), error);
}
