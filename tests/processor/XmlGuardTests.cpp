#include "ProcessorHelpers.h"

#include "presets/UserPresetFiles.h"
#include "processor/XmlDepth.h"

using namespace testing_processor;

namespace
{
bool within (const std::string& text, int maxDepth)
{
    return xmlNestingWithin (text.data(), text.size(), maxDepth);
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

TEST (XmlDepth, CountsElementLevels)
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
        { "<!DOCTYPE a><a></a>", 1, true },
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

TEST (XmlDepth, DeeplyNestedStatesAreIgnoredWithoutCrashing)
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

TEST (XmlDepth, DeeplyNestedPresetFilesAreNotLoaded)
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
