#include "ProcessorHelpers.h"

#include "presets/UserPresetFiles.h"
#include "processor/XmlGuard.h"

using namespace testing_processor;

namespace
{
bool within (const std::string& text, int maxDepth)
{
    return isSafeXmlStructure (text.data(), text.size(), maxDepth);
}

std::string nested (int depth)
{
    std::string text;

    for (int i = 0; i < depth; ++i)
        text += "<a x=\"1\">";

    for (int i = 0; i < depth; ++i)
        text += "</a>";

    return text;
}

juce::String deepState (int depth)
{
    return "<VOQVELN preset=\"Deep\">" + juce::String (nested (depth - 1)) + "</VOQVELN>";
}
}

TEST (XmlGuard, CountsElementLevelsAndRefusesWhatTheParserMishandles)
{
    struct Case { std::string text; int maxDepth; bool within; };
    const Case cases[] = {
        { "", 0, true },
        { "plain text", 0, true },
        { "<a/>", 0, true },
        { "<a></a>", 1, true },
        { "<a></a>", 0, false },
        { "<a><b/><b/><b/></a>", 1, true },
        { "<a><b></b><b></b></a>", 2, true },
        { "<a><b></b><b></b></a>", 1, false },
        { "<?xml version=\"1.0\"?><a><b/></a>", 1, true },
        { "<a><!-- <b><c><d> --></a>", 1, true },
        { "<a><![CDATA[<b><c><d>]]></a>", 1, true },
        { "<!DOCTYPE a><a></a>", 1, false },                     // no document types
        { "<!DOCTYPE a [<!ENTITY e \"<b/>\">]><a>&e;</a>", 1, false },
        { "<a>x<?pi?>y</a>", 1, false },                          // no instructions inside elements
        { "<a/><?pi?>", 1, false },
        { "<a id=<?pi?>y/>", 1, false },                          // not even inside a tag
        { "<a b=\"<?pi?>\"/>", 1, false },                        // nor quoted ('<' is not allowed there)
        { "<!-- c --><?xml version=\"1.0\"?><a/>", 1, true },
        { "<a b=\"&amp;&quot;&apos;&lt;&gt;&#10;&#x1F3A4;\">&#65;</a>", 1, true },
        { "<a>&#x</a>", 1, false },                               // a reference without digits
        { "<a>x&#x", 1, false },                                  // cut off by the end
        { "<a>x&#12", 1, false },
        { "<a>&#x123456789;</a>", 1, false },                     // too long
        { "<a>&nbsp;</a>", 1, false },                            // no other named entities
        { "<a>a & b</a>", 1, false },
        { "<a v=\"/>\"><b></b></a>", 1, false },   // a quoted "/>" does not close the tag
        { "<a v='<b><c>'></a>", 1, true },          // nor does a quoted "<" open one
        { "<a><b><c>", 2, false },                  // unclosed levels still count
        { "</a></a></a><a></a>", 1, true },         // stray closers do not go below zero
    };

    for (const auto& c : cases)
        EXPECT_EQ (within (c.text, c.maxDepth), c.within) << c.text << " " << c.maxDepth;

    EXPECT_TRUE (within (nested (maxXmlNesting), maxXmlNesting));
    EXPECT_FALSE (within (nested (maxXmlNesting + 1), maxXmlNesting));
}

TEST (XmlGuard, DeeplyNestedStatesAreIgnoredWithoutCrashing)
{
    VelnProcessor p;
    p.presets.currentName = "Mine";

    // Deep enough to overflow the stack in the framework's recursive parser.
    restore (p, [] {
        const auto text = deepState (200000).toStdString();
        juce::MemoryBlock block;
        const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) text.size());
        block.append ("VC2!", 4);
        block.append (&length, 4);
        block.append (text.data(), text.size());
        block.append ("", 1);
        return block;
    }());
    EXPECT_EQ (p.presets.currentName, "Mine");

    // Nesting up to the limit is still read.
    restore (p, blockFromText (deepState (maxXmlNesting)));
    EXPECT_EQ (p.presets.currentName, "Deep");
}

TEST (XmlGuard, DeeplyNestedPresetFilesAreNotLoaded)
{
    VelnProcessor p;
    const auto file = presetsFolder().getChildFile ("Deep.voqp");

    ASSERT_TRUE (file.replaceWithText ("<VOQPRESET>" + juce::String (nested (200000)) + "<P id=\"reduction\" v=\"3\"/></VOQPRESET>"));
    EXPECT_FALSE (p.presets.loadUserPreset (file));
    EXPECT_EQ (p.presets.currentName, "Default");

    ASSERT_TRUE (file.replaceWithText ("<VOQPRESET>" + juce::String (nested (10)) + "<P id=\"reduction\" v=\"3\"/></VOQPRESET>"));
    EXPECT_TRUE (p.presets.loadUserPreset (file));
    EXPECT_FLOAT_EQ (raw (p, "reduction"), 3.0f);
    file.deleteFile();
}

namespace
{
juce::MemoryBlock rawBlock (const std::string& text)
{
    juce::MemoryBlock block;
    const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) text.size());
    block.append ("VC2!", 4);
    block.append (&length, 4);
    block.append (text.data(), text.size());
    block.append ("", 1);
    return block;
}
}

TEST (XmlGuard, SafeTextNeedsStrictUtf8)
{
    struct Case { std::string text; bool safe; };
    const Case cases[] = {
        { "<a b=\"x\"/>", true },
        { "<a b=\"\xc3\xa4\xe2\x9c\x93\"/>", true },         // two- and three-byte sequences
        { "<a b=\"x\"/>\xef", false },                       // a lead byte with nothing after it
        { "<a b=\"\xef\xef\xef\"/>", false },
        { "<a b=\"\x80\"/>", false },                        // a lone continuation byte
        { "<a b=\"\xed\xa0\x80\"/>", false },                // an encoded surrogate
        { "<a b=\"\xf0\x9f\x8e\xa4\"/>", true },              // four bytes
        { "<a b=\"\xe5\xe5\xe5\xe5\"/>", false },              // leads without continuations
        { "<a b=\"\xe4\xf6\"/>", false },
        { "<a b=\"\xc0\xaf\"/>", false },                    // overlong
        { "<a b=\"\xf4\x90\x80\x80\"/>", false },              // beyond U+10FFFF
        { std::string ("<a/>\0<b/>", 9), true },             // zero bytes as such are fine
        { std::string ("<a/>\0\xef", 6), false },            // but everything is checked
        { std::string ("<a/>\0", 5) + nested (maxXmlNesting + 1), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isSafeXmlText (c.text.data(), c.text.size()), c.safe) << c.text;
}

TEST (XmlGuard, StatesWithMalformedUtf8AreIgnored)
{
    VelnProcessor p;
    p.presets.currentName = "Mine";

    for (const auto* text : { "<VOQVELN preset=\"Bad\"/>\xef", "<VOQVELN preset=\"Bad\xef\xef\"/>", "<VOQVELN preset=\"\xff\"/>" })
    {
        restore (p, rawBlock (text));
        EXPECT_EQ (p.presets.currentName, "Mine") << text;
    }

    // Valid multi-byte text, markup characters and control characters (which the writer escapes
    // as references) are kept as they are, through a save and a restore.
    const auto name = juce::String (juce::CharPointer_UTF8 ("Stimme \xc3\x84\xc3\x96 \xe2\x9c\x93 \xf0\x9f\x8e\xa4 A&B <C> \"D\" 'E' \t\r\n\x01\x1f"));
    p.presets.currentName = name;
    const auto saved = stateOf (p);
    p.presets.currentName = "Other";
    restore (p, saved);
    EXPECT_EQ (p.presets.currentName, name);
}

TEST (XmlGuard, PresetFilesInOtherEncodingsAreReadAsTheFrameworkReadsText)
{
    VelnProcessor p;
    const auto file = presetsFolder().getChildFile ("Latin.voqp");

    // Not UTF-8: the framework reads such files as Windows-1252, which is safe to parse.
    const std::string latin1 = "<VOQPRESET product=\"20\xb0\"><P id=\"reduction\" v=\"4\"/></VOQPRESET>";
    ASSERT_TRUE (file.replaceWithData (latin1.data(), latin1.size()));
    EXPECT_TRUE (p.presets.loadUserPreset (file));
    EXPECT_FLOAT_EQ (raw (p, "reduction"), 4.0f);

    // UTF-16 with a byte order mark.
    juce::MemoryOutputStream utf16;
    utf16.writeByte ((char) 0xff);
    utf16.writeByte ((char) 0xfe);

    for (auto c : juce::String ("<VOQPRESET><P id=\"reduction\" v=\"6\"/></VOQPRESET>"))
        utf16.writeShort ((short) c);

    ASSERT_TRUE (file.replaceWithData (utf16.getData(), utf16.getDataSize()));
    EXPECT_TRUE (p.presets.loadUserPreset (file));
    EXPECT_FLOAT_EQ (raw (p, "reduction"), 6.0f);
    file.deleteFile();
}

TEST (XmlGuard, StatesWithDuplicateManyOrEncodedAttributesAreIgnored)
{
    juce::String manyAttributes;

    for (int i = 0; i <= maxXmlAttributes; ++i)
        manyAttributes << " a" << i << "=\"1\"";

    const juce::String texts[] = {
        "<VOQVELN preset=\"Bad\" preset=\"Worse\"/>",
        "<VOQVELN preset=\"Bad\"><PARAM id=\"reduction\" value=\"12.5\" value=\"1.0\"/></VOQVELN>",
        "<VOQVELN preset=\"Bad\" base64:blob=\"-1.\"/>",                         // would be a block of SIZE_MAX bytes
        "<VOQVELN preset=\"Bad\"><x base64:blob=\"2000000000.\"/></VOQVELN>",    // or of two gigabytes
        "<VOQVELN preset=\"Bad\"" + manyAttributes + "/>",
    };

    for (const auto& text : texts)
    {
        VelnProcessor p;
        p.presets.currentName = "Mine";
        setReal (p, "reduction", 3.0f);
        restore (p, rawBlock (text.toStdString()));
        EXPECT_EQ (p.presets.currentName, "Mine") << text.substring (0, 80);
        EXPECT_FLOAT_EQ (raw (p, "reduction"), 3.0f);
    }

    // Distinct attributes, up to the limit, are fine.
    juce::String enough;

    for (int i = 0; i < maxXmlAttributes - 1; ++i)
        enough << " a" << i << "=\"1\"";

    VelnProcessor p;
    restore (p, rawBlock (("<VOQVELN preset=\"Good\"" + enough + "><PARAM id=\"reduction\" value=\"12.5\"/></VOQVELN>").toStdString()));
    EXPECT_EQ (p.presets.currentName, "Good");
    EXPECT_FLOAT_EQ (raw (p, "reduction"), 12.5f);
}

TEST (XmlGuard, InstructionsInsideElementsDoNotHangTheRestore)
{
    // The framework's parser never returns from this document.
    VelnProcessor p;
    restore (p, rawBlock ("<VOQVELN preset=\"Hang\"><PARAM id=\"reduction\" value=\"5\"/>x<?pi?>y</VOQVELN>"));
    EXPECT_EQ (p.presets.currentName, "Default");

    const auto file = presetsFolder().getChildFile ("Hang.voqp");
    ASSERT_TRUE (file.replaceWithText ("<VOQPRESET>x<?pi?>y<P id=\"reduction\" v=\"5\"/></VOQPRESET>"));
    EXPECT_FALSE (p.presets.loadUserPreset (file));
    EXPECT_FLOAT_EQ (raw (p, "reduction"), 18.0f);
    file.deleteFile();
}
