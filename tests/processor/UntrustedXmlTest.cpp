// The one reader of outside XML: what it refuses, what it keeps, and that its limits hold.
#include "processor/UntrustedXml.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Level n is reached at the innermost element: nested (2) gives two opening tags, then two closing
// ones. At 13 bytes a level, 200000 levels make 2.6 million bytes.
std::string nested (int depth)
{
    std::string text;

    for (int i = 0; i < depth; ++i)
        text += "<a x=\"1\">";

    for (int i = 0; i < depth; ++i)
        text += "</a>";

    return text;
}

// Uses the overload without explicit limits, so the default ones apply. The size is passed along,
// which lets text after a zero byte reach the reader.
std::unique_ptr<juce::XmlElement> parse (const std::string& text, juce::String& error)
{
    return parseUntrustedXml (text.data(), text.size(), error);
}
}

TEST (UntrustedXml, RefusesWhatIsNotPlainWellFormedXml)
{
    // refused: an empty "why" means the document is read.
    struct Case
    {
        std::string text;
        const char* why;
    };
    const Case cases[] = {
        { "<a/>", "" },
        { "<a><b/><b/><b/></a>", "" },
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a><b/></a>", "" },
        { "<a><!-- <b><c><d> --></a>", "" },
        { "<a><![CDATA[<b><c><d>]]></a>", "" },
        { "<a>x<?pi?>y</a>", "" }, // instructions are dropped, not looped on
        { "<a/><?pi?>", "" },
        { "<a v=\"/>\"><b></b></a>", "" },
        { "<a b=\"&amp;&quot;&apos;&lt;&gt;&#10;&#x1F3A4;\">&#65;</a>", "" },
        { "\xef\xbb\xbf<a/>", "" }, // a UTF-8 byte order mark
        { "<a b=\"\xc3\xa4\xe2\x9c\x93\xf0\x9f\x8e\xa4\"/>", "" },
        { "", "is empty" },
        { "plain text", "not well-formed" },
        { "<a>", "not well-formed" },
        { "<a><b><c>", "not well-formed" },
        { "</a></a><a></a>", "not well-formed" },
        { "<a/><b/>", "not well-formed" },
        { "<!DOCTYPE a><a></a>", "document type" },
        { "<!DOCTYPE a [<!ENTITY e \"<b/>\">]><a>&e;</a>", "document type" },
        { "<!DOCTYPE a SYSTEM \"file:///etc/passwd\"><a/>", "document type" },
        { "<!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><l>&b;</l>", "document type" },
        { "<a id=<?pi?>y/>", "not well-formed" },
        { "<a b=\"<?pi?>\"/>", "not well-formed" },
        { "<a>&#x</a>", "not well-formed" },
        { "<a>x&#x", "not well-formed" },
        { "<a>x&#12", "not well-formed" },
        { "<a>&#x123456789;</a>", "not well-formed" },
        { "<a>&#0;</a>", "not well-formed" },
        { "<a>&nbsp;</a>", "not well-formed" },
        { "<a>a & b</a>", "not well-formed" },
        { "<a b=\"1\" b=\"2\"/>", "not well-formed" },
        { "<a b=\"x\"/>\xef", "not well-formed" }, // a lead byte with nothing after it
        { "<a b=\"\xef\xef\xef\"/>", "not well-formed" },
        { "<a b=\"\x80\"/>", "not well-formed" },             // a lone continuation byte
        { "<a b=\"\xed\xa0\x80\"/>", "not well-formed" },     // an encoded surrogate
        { "<a b=\"\xc0\xaf\"/>", "not well-formed" },         // overlong
        { "<a b=\"\xf4\x90\x80\x80\"/>", "not well-formed" }, // beyond U+10FFFF
        { std::string ("<a/>\0<b/>", 9), "not well-formed" },
        { nested (64), "" },
        { nested (65), "deeper than 64" },
        { nested (200000), "deeper than 64" }, // the framework's parser overflows its stack
    };

    for (const auto& c : cases)
    {
        juce::String error;
        const auto xml = parse (c.text, error);
        const auto label = c.text.substr (0, 80);

        if (*c.why == 0)
        {
            EXPECT_NE (xml, nullptr) << label << ": " << error;
            EXPECT_TRUE (error.isEmpty()) << label;
        }
        else
        {
            EXPECT_EQ (xml, nullptr) << label;
            EXPECT_TRUE (error.contains (c.why)) << label << ": " << error;
        }
    }
}

TEST (UntrustedXml, BuildsTheTreeAsTheFrameworkWould)
{
    juce::String error;
    const auto xml = parse ("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<root k=\"v &amp; w\" n=\"\xc3\xa4\">\n"
                            "  t1 <b i=\"1\"/>\n  <![CDATA[<c>]]>&lt;x&gt;<?pi y?>z <c/>\n  <!-- gone -->\n</root>",
                            error);
    ASSERT_NE (xml, nullptr) << error;
    EXPECT_EQ (xml->getTagName(), "root");
    EXPECT_EQ (xml->getStringAttribute ("k"), "v & w");
    EXPECT_EQ (xml->getStringAttribute ("n"), juce::String (juce::CharPointer_UTF8 ("\xc3\xa4"))); // UTF-8 whatever the declaration says

    // Text runs and elements in document order; runs of white space alone dropped.
    juce::StringArray children;

    for (const auto* child : xml->getChildIterator())
        children.add (child->isTextElement() ? "text:" + child->getText().trim() : child->getTagName());

    EXPECT_EQ (children.joinIntoString ("|"), "text:t1|b|text:<c><x>z|c");
    EXPECT_EQ (xml->getChildByName ("b")->getIntAttribute ("i"), 1);

    // Control characters as the framework's writer escapes them (which XML 1.0 does not allow)
    // come back as they were; other characters are left alone.
    const auto withControls = parse ("<a v=\"x&#1;&#x1f;&#31;&#9;\xee\x80\x81\">&#x2;&amp;#3;<![CDATA[&#4]]></a>", error);
    ASSERT_NE (withControls, nullptr) << error;
    EXPECT_EQ (withControls->getStringAttribute ("v"), juce::String (juce::CharPointer_UTF8 ("x\x01\x1f\x1f\t\x01")));
    EXPECT_EQ (withControls->getAllSubText(), "\x02&#3;&#4");
}

TEST (UntrustedXml, LimitsHold)
{
    UntrustedXmlLimits limits;
    limits.maxBytes = 200;
    limits.maxDepth = 3;
    limits.maxAttributes = 2;
    limits.maxTextBytes = 8;
    limits.maxNodes = 4;
    limits.allowInstructionsInElements = false;

    struct Case
    {
        std::string text;
        const char* why;
    };
    const Case cases[] = {
        { "<a><b><c/></b></a>", "" },
        { "<a><b><c><d/></c></b></a>", "deeper than 3" },
        { "<a x=\"1\" y=\"2\"/>", "" },
        { "<a x=\"1\" y=\"2\" z=\"3\"/>", "more than 2 attributes" },
        { "<a x=\"12345678\">12345678</a>", "" },
        { "<a x=\"123456789\"/>", "attribute value longer than 8" },
        { "<a>123456789</a>", "text longer than 8" },
        { "<a>1234<![CDATA[56789]]></a>", "text longer than 8" }, // one run, however it is written
        { "<a><b/><b/><b/></a>", "" },
        { "<a><b/><b/><b/><b/></a>", "more than 4" },
        { "<a>t<b/>t</a>", "" },
        { "<a>t<b/>t<b/></a>", "more than 4" }, // text runs count too
        { "<a>" + std::string (200, ' ') + "</a>", "larger than" },
        { "<?pi?><a/><?pi?>", "" },
        { "<a><?pi?></a>", "processing instruction inside an element" },
        { "<a><b><?pi x?>t</b></a>", "processing instruction inside an element" },
    };

    for (const auto& c : cases)
    {
        juce::String error;
        const auto xml = parseUntrustedXml (c.text.data(), c.text.size(), limits, error);

        if (*c.why == 0)
        {
            EXPECT_NE (xml, nullptr) << c.text << ": " << error;
        }
        else
        {
            EXPECT_TRUE (xml == nullptr && error.contains (c.why)) << c.text << ": " << error;
        }
    }
}

TEST (UntrustedXml, FilesAreReadAsTheFrameworkReadsText)
{
    const auto parseFile = [] (const std::string& bytes) {
        juce::String error;
        auto xml = parseUntrustedXmlFile (juce::MemoryBlock (bytes.data(), bytes.size()), error);
        return xml != nullptr ? xml->getStringAttribute ("v") : "refused: " + error;
    };

    // Not UTF-8: read as Windows-1252.
    EXPECT_EQ (parseFile ("<a v=\"20\xb0\"/>"), juce::String (juce::CharPointer_UTF8 ("20\xc2\xb0")));

    // UTF-16 with a byte order mark, either way round.
    std::string little = "\xff\xfe", big = "\xfe\xff";

    for (auto c : std::string ("<a v=\"6\"/>"))
    {
        little += c, little += '\0';
        big += '\0', big += c;
    }

    EXPECT_EQ (parseFile (little), "6");
    EXPECT_EQ (parseFile (big), "6");
    EXPECT_EQ (parseFile ("\xef\xbb\xbf<a v=\"8\"/>"), "8");
    EXPECT_TRUE (parseFile ("<a v=\"8\">").startsWith ("refused: is not well-formed"));

    // UTF-8 is told from Windows-1252 by every byte of each sequence: a lead byte followed by
    // ASCII, an overlong form or a surrogate is not UTF-8, and the whole text is read as
    // Windows-1252; sequences that are UTF-8 stay as they are.
    struct Case
    {
        std::string bytes;
        const char* utf8;
    };
    const Case cases[] = {
        { "<a v=\"\xe9t\xe9\"/>", "\xc3\xa9t\xc3\xa9" }, // "été"
        { "<a v=\"caf\xe9\"/>", "caf\xc3\xa9" },
        { "<a v=\"\x80 \x93q\x94\"/>", "\xe2\x82\xac \xe2\x80\x9cq\xe2\x80\x9d" }, // euro sign, curly quotes
        { "<a v=\"\xc0\xaf\"/>", "\xc3\x80\xc2\xaf" },                             // overlong "/"
        { "<a v=\"\xed\xa0\x80\"/>", "\xc3\xad\xc2\xa0\xe2\x82\xac" },             // a surrogate
        { "<a v=\"\xc3\xa9 \xf0\x9f\x8e\xa4\"/>", "\xc3\xa9 \xf0\x9f\x8e\xa4" },   // UTF-8, kept
    };

    for (const auto& c : cases)
        EXPECT_EQ (parseFile (c.bytes), juce::String (juce::CharPointer_UTF8 (c.utf8))) << c.bytes;
}
