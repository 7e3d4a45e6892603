// Saved states and preset files as a hostile or unlucky user could make them: each is refused
// with a reason, and the processor keeps what it had.
#include "tests/support/ProcessorHelpers.h"

#include "presets/files/UserPresetFiles.h"
#include "processor/SavedState.h"

#include <sys/stat.h>

#include <string>

using namespace testing_processor;

namespace
{
// All elements are closed again, so whatever a caller appends sits back at the level where the
// nesting began. Inside a root element, a depth of n reaches n + 1 levels.
std::string nested (int depth, const char* open = "<a x=\"1\">", const char* close = "</a>")
{
    std::string text;

    for (int i = 0; i < depth; ++i)
        text += open;

    for (int i = 0; i < depth; ++i)
        text += close;

    return text;
}

/** Deep enough to overflow the stack of the framework's recursive parser, yet under a megabyte. */
std::string deep() { return nested (140000, "<a>", "</a>"); }

/** The host block around the bytes as they are: magic, length, text, zero byte. */
juce::MemoryBlock rawBlock (const std::string& text)
{
    // The header takes 8 bytes: magic at 0 to 3, length at 4 to 7, then the text. The cases that
    // patch b[4], b[5] or b[7] rely on this layout.
    juce::MemoryBlock block;
    // Little-endian on every machine, so b[4] is the lowest byte and b[7] the highest. The closing
    // zero byte is not counted.
    const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) text.size());
    block.append ("VC2!", 4);
    block.append (&length, 4);
    block.append (text.data(), text.size());
    block.append ("", 1);
    return block;
}

// Has neither header nor closing zero, so only the block's size tells a reader where the text
// ends.
juce::MemoryBlock textBlock (const std::string& text) { return { text.data(), text.size() }; }

std::string manyAttributes (int n)
{
    std::string text;

    // Numbered names keep the attributes distinct, so a refusal is about their count and not about
    // a duplicate.
    for (int i = 0; i < n; ++i)
        text += " a" + std::to_string (i) + "=\"1\"";

    return text;
}

// 12.5 differs from the 3.0 that the refusal test sets by hand, so a state applied by mistake
// would be noticed.
const std::string goodParam = "<PARAM id=\"reduction\" value=\"12.5\"/>";

/** The text in UTF-16, little-endian with a byte order mark or big-endian without one. */
std::string utf16 (const std::string& ascii, bool littleEndianWithMark)
{
    std::string out = littleEndianWithMark ? "\xff\xfe" : "";

    // Works for ASCII only, where the other byte of each unit is zero: '<' becomes 3C 00
    // little-endian or 00 3C big-endian. The braces build a two-character string that includes the
    // zero.
    for (char c : ascii)
        out += littleEndianWithMark ? std::string { c, '\0' } : std::string { '\0', c };

    return out;
}
}

// Many of these blocks hold a readable name or value before the offending part, so the whole text
// has to be judged before any of it is applied.
TEST (HostileInput, StatesAreRefusedWithAReasonAndChangeNothing)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock block;
        const char* why;
    };
    // Some cases sit one past a limit: the root plus nested (64) is 65 levels, and preset plus
    // manyAttributes (64) is 65 attributes. For the negative length, 0x80 in the highest length
    // byte sets the sign bit. The magic alone is too short for a header and is judged as plain
    // text. In the last case the padding already has the limit's length and the tags push it over.
    const Case cases[] = {
        { "deep block", rawBlock ("<VOQVELN preset=\"Bad\">" + deep() + "</VOQVELN>"), "deeper than 64" },
        { "deep text", textBlock ("<VOQVELN preset=\"Bad\">" + deep() + "</VOQVELN>"), "deeper than 64" },
        { "nesting 65", rawBlock ("<VOQVELN preset=\"Bad\">" + nested (64) + goodParam + "</VOQVELN>"), "deeper than 64" },
        { "doctype", rawBlock ("<!DOCTYPE VOQVELN><VOQVELN preset=\"Bad\">" + goodParam + "</VOQVELN>"), "document type" },
        { "entities", rawBlock ("<!DOCTYPE VOQVELN [<!ENTITY e \"Bad\">]><VOQVELN preset=\"&e;\"/>"), "document type" },
        { "raw ampersand", rawBlock ("<VOQVELN preset=\"A & B\">" + goodParam + "</VOQVELN>"), "not well-formed" },
        { "cut-off reference", rawBlock ("<VOQVELN preset=\"Bad\">" + goodParam + "&#x"), "not well-formed" },
        { "duplicate root attribute", rawBlock ("<VOQVELN preset=\"Bad\" preset=\"Worse\"/>"), "not well-formed" },
        { "duplicate value", rawBlock ("<VOQVELN preset=\"Bad\"><PARAM id=\"reduction\" value=\"12.5\" value=\"1\"/></VOQVELN>"), "not well-formed" },
        { "encoded attribute", rawBlock ("<VOQVELN preset=\"Bad\" base64:blob=\"-1.\"/>"), "base64" },
        { "encoded child attribute", rawBlock ("<VOQVELN preset=\"Bad\"><x base64:blob=\"2000000000.\"/></VOQVELN>"), "base64" },
        { "65 attributes", rawBlock ("<VOQVELN preset=\"Bad\"" + manyAttributes (64) + "/>"), "more than 64 attributes" },
        { "malformed UTF-8 at the end", rawBlock ("<VOQVELN preset=\"Bad\"/>\xef"), "not well-formed" },
        { "malformed UTF-8 inside", rawBlock ("<VOQVELN preset=\"Bad\xef\xef\"/>"), "not well-formed" },
        { "a lone byte", rawBlock ("<VOQVELN preset=\"\xff\"/>"), "not well-formed" },
        { "another root", rawBlock ("<OTHER preset=\"Bad\"/>"), "root element <OTHER>" },
        { "plain text", textBlock ("not a state"), "not well-formed" },
        { "empty text in a block", rawBlock (""), "is empty" },
        { "header only", textBlock ("VC2!"), "not well-formed" },
        { "negative length", [] { auto b = rawBlock ("<VOQVELN preset=\"Bad\"/>"); b[7] = (char) 0x80; return b; }(), "damaged header" },
        { "UTF-16 text", textBlock (utf16 ("<VOQVELN preset=\"Bad\">" + goodParam + "</VOQVELN>", true)), "is UTF-16 text, and a saved state is UTF-8 XML" },
        { "UTF-16 in a block", rawBlock (utf16 ("<VOQVELN preset=\"Bad\">" + goodParam + "</VOQVELN>", false)), "is UTF-16 text" },
        { "over a megabyte", textBlock ("<VOQVELN preset=\"Bad\">" + std::string (maxSavedStateBytes, ' ') + "</VOQVELN>"), "larger than" },
    };

    for (const auto& c : cases)
    {
        // A new processor for each case, so a state accepted by mistake cannot affect the next
        // one.
        VelnProcessor p;
        p.presets.setCurrentName ("Mine");
        setReal (p, "reduction", 3.0f);
        juce::String error;

        EXPECT_FALSE (p.restoreState (c.block.getData(), c.block.getSize(), error)) << c.name;
        // The reason is checked as well as the refusal, because a block could still be refused by
        // some other check after the intended one stopped working.
        EXPECT_TRUE (error.startsWith ("is not a saved VOQ-VELN state: it ") && error.contains (c.why)) << c.name << ": " << error;
        EXPECT_EQ (p.presets.currentName(), "Mine") << c.name;
        EXPECT_FLOAT_EQ (raw (p, "reduction"), 3.0f) << c.name;

        // A host's restore takes the same way and is ignored as quietly.
        restore (p, c.block);
        EXPECT_EQ (p.presets.currentName(), "Mine") << c.name;
    }
}

TEST (HostileInput, StatesAtTheLimitsAndInOtherFormsAreRead)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock block;
    };
    // Both limits are inclusive: the root plus nested (63) is 64 levels, and preset plus
    // manyAttributes (63) is 64 attributes. The extra bytes of the sixth case come after the zero
    // byte and would be malformed if read. In the last case the two patched bytes turn the length
    // into 65535, far more than the text holds, so the stored length cannot be relied on to end
    // it.
    const Case cases[] = {
        { "nesting 64", rawBlock ("<VOQVELN preset=\"Good\">" + nested (63) + goodParam + "</VOQVELN>") },
        { "64 attributes", rawBlock ("<VOQVELN preset=\"Good\"" + manyAttributes (63) + ">" + goodParam + "</VOQVELN>") },
        { "instruction inside", rawBlock ("<VOQVELN preset=\"Good\">x<?pi?>y" + goodParam + "</VOQVELN>") },
        { "plain text", textBlock ("<?xml version=\"1.0\"?>\n<VOQVELN preset=\"Good\">" + goodParam + "</VOQVELN>\n") },
        { "lower-case root", textBlock ("<voqveln preset=\"Good\">" + goodParam + "</voqveln>") },
        // As the framework reads its block: up to the stored length or a zero byte.
        { "bytes after the text", [] { auto b = rawBlock ("<VOQVELN preset=\"Good\">" + goodParam + "</VOQVELN>"); b.append ("\xff<x", 3); return b; }() },
        { "a stored length past the end", [] { auto b = rawBlock ("<VOQVELN preset=\"Good\">" + goodParam + "</VOQVELN>"); b[4] = (char) 0xff; b[5] = (char) 0xff; return b; }() },
    };

    for (const auto& c : cases)
    {
        VelnProcessor p;
        juce::String error;
        EXPECT_TRUE (p.restoreState (c.block.getData(), c.block.getSize(), error)) << c.name << ": " << error;
        EXPECT_EQ (p.presets.currentName(), "Good") << c.name;
        EXPECT_FLOAT_EQ (raw (p, "reduction"), 12.5f) << c.name;
    }

    // Multi-byte text, markup and control characters survive a save and a restore.
    VelnProcessor p;
    // Mixes characters of two, three and four UTF-8 bytes, the five that XML uses for markup, and
    // control characters. XML 1.0 does not allow 0x01 or 0x1f, so saving needs a form for them
    // that restoreState accepts.
    const auto name = juce::String (juce::CharPointer_UTF8 ("Stimme \xc3\x84\xc3\x96 \xe2\x9c\x93 \xf0\x9f\x8e\xa4 A&B <C> \"D\" 'E' \t\r\n\x01\x1f"));
    p.presets.setCurrentName (name);
    const auto saved = stateOf (p);
    // Changes the name, so the one checked below can only come from the saved block.
    p.presets.setCurrentName ("Other");
    juce::String error;
    EXPECT_TRUE (p.restoreState (saved.getData(), saved.getSize(), error)) << error;
    EXPECT_EQ (p.presets.currentName(), name);
}

TEST (HostileInput, PresetFilesAreRefusedWithAReasonAndLeftAsTheyWere)
{
    const auto folder = presetsFolder();
    const auto fifo = folder.getChildFile ("Pipe.voqp");
    // Opening a pipe for reading normally blocks until a writer appears, so the loader has to look
    // at the file type first. Without that check this test would hang instead of failing.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    folder.getChildFile ("Folder.voqp").createDirectory();

    struct Case
    {
        const char* name;
        juce::File file;
        // Empty where there is nothing to write: for the device, the pipe, the folder, the missing
        // file and Empty.voqp.
        std::string content;
        const char* why;
    };
    // The nested part of the deep file is 140000 * 7 = 980000 bytes, under the size limit, so its
    // depth is what gets it refused. The huge file is 1048576 spaces plus 23 bytes of tags.
    // Reading /dev/zero never reaches an end, so it cannot be measured by reading it through.
    const Case cases[] = {
        { "deep", folder.getChildFile ("Deep.voqp"), "<VOQPRESET>" + deep() + "<P id=\"reduction\" v=\"3\"/></VOQPRESET>", "deeper than 64" },
        { "instruction loop", folder.getChildFile ("Pi.voqp"), "<VOQPRESET><?x y?>text", "not well-formed" },
        { "doctype", folder.getChildFile ("Dtd.voqp"), "<!DOCTYPE VOQPRESET [<!ENTITY v \"9\">]><VOQPRESET><P id=\"reduction\" v=\"&v;\"/></VOQPRESET>", "document type" },
        { "raw ampersand", folder.getChildFile ("Amp.voqp"), "<VOQPRESET product=\"A & B\"><P id=\"reduction\" v=\"9\"/></VOQPRESET>", "not well-formed" },
        { "duplicate attribute", folder.getChildFile ("Dup.voqp"), "<VOQPRESET><P id=\"reduction\" v=\"9\" v=\"8\"/></VOQPRESET>", "not well-formed" },
        { "another root", folder.getChildFile ("Other.voqp"), "<PROPERTIES><P id=\"reduction\" v=\"9\"/></PROPERTIES>", "root element <PROPERTIES>" },
        { "not XML", folder.getChildFile ("Text.voqp"), "not a preset\n", "not well-formed" },
        { "empty", folder.getChildFile ("Empty.voqp"), "", "is empty" },
        { "huge", folder.getChildFile ("Huge.voqp"), "<VOQPRESET>" + std::string (1u << 20, ' ') + "</VOQPRESET>", "is larger than 1.0 MB" },
        { "a device", juce::File ("/dev/zero"), {}, "is a device, not a file" },
        { "a pipe with no writer", fifo, {}, "is a named pipe, not a file" },
        { "a folder", folder.getChildFile ("Folder.voqp"), {}, "is a folder" },
        { "missing", folder.getChildFile ("Gone.voqp"), {}, "does not exist" },
    };

    for (const auto& c : cases)
    {
        if (c.file.getParentDirectory() == folder && ! c.content.empty())
        {
            // Written as raw bytes, because replaceWithText would convert the line ending in "not
            // a preset\n" and the comparison below is exact.
            ASSERT_TRUE (c.file.replaceWithData (c.content.data(), c.content.size()));
        }
        else if (c.file.getFileName() == "Empty.voqp")
        {
            // Empty content alone does not tell this case from the missing file, so it goes by
            // name. Without the file the reason would be "does not exist".
            ASSERT_TRUE (c.file.create());
        }

        VelnProcessor p;
        p.presets.setCurrentName ("Mine");
        setReal (p, "reduction", 3.0f);
        juce::String error;

        EXPECT_FALSE (p.presets.loadUserPreset (c.file, error)) << c.name;
        EXPECT_TRUE (error.contains (c.why)) << c.name << ": " << error;
        EXPECT_EQ (p.presets.currentName(), "Mine") << c.name;
        EXPECT_FLOAT_EQ (raw (p, "reduction"), 3.0f) << c.name;

        // Checks that a refused file is not rewritten or removed. It is limited to files written
        // above, since reading the pipe would block and the device never ends.
        if (! c.content.empty())
        {
            juce::MemoryBlock after;
            ASSERT_TRUE (c.file.loadFileAsData (after));
            EXPECT_EQ (after, juce::MemoryBlock (c.content.data(), c.content.size())) << c.name;
        }
    }

    // Also removes the pipe: mkfifo fails on a path that exists, so a leftover would stop the next
    // run at its first assertion.
    folder.deleteRecursively();
}

TEST (HostileInput, PresetFilesInOtherEncodingsAreReadAsTheFrameworkReadsText)
{
    // One processor serves the whole test, so each file carries a different reduction from the one
    // before and a load that did nothing would show.
    VelnProcessor p;
    const auto file = presetsFolder().getChildFile ("Latin.voqp");

    // Not UTF-8: the framework reads such files as Windows-1252.
    const std::string latin1 = "<VOQPRESET product=\"20\xb0\"><P id=\"reduction\" v=\"4\"/></VOQPRESET>";
    // Written as bytes so that 0xb0 reaches the disk alone. In UTF-8 that byte can only continue a
    // longer character, and here it follows the digit 0.
    ASSERT_TRUE (file.replaceWithData (latin1.data(), latin1.size()));
    EXPECT_TRUE (p.presets.loadUserPreset (file));
    EXPECT_FLOAT_EQ (raw (p, "reduction"), 4.0f);

    // Windows-1252 letters and signs (é, €, the typographic quotes) as a text editor saves them,
    // with or without a declaration that says so.
    for (const std::string& text : { std::string ("<VOQPRESET product=\"Caf\xe9 \x80 \x93x\x94\"><P id=\"reduction\" v=\"5\"/></VOQPRESET>"),
                                     std::string ("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<VOQPRESET product=\"\xe9t\xe9\"><P id=\"reduction\" v=\"7\"/></VOQPRESET>"),
                                     std::string ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VOQPRESET product=\"caf\xe9\"><P id=\"reduction\" v=\"8\"/></VOQPRESET>") })
    {
        ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));
        juce::String error;
        // The third text declares UTF-8 but holds a lone 0xe9, so the bytes have to decide the
        // encoding, not the declaration.
        EXPECT_TRUE (p.presets.loadUserPreset (file, error)) << text << ": " << error;
        // Takes the expected number from the text itself: it finds the last v=", skips those three
        // characters, and stof stops at the closing quote, giving 5, 7 and 8 in turn.
        EXPECT_FLOAT_EQ (raw (p, "reduction"), std::stof (text.substr (text.rfind ("v=\"") + 3))) << text;
    }

    // UTF-16 with a byte order mark.
    juce::MemoryOutputStream utf16;
    // The bytes FF FE mark little-endian text, which is also the order writeShort uses.
    utf16.writeByte ((char) 0xff);
    utf16.writeByte ((char) 0xfe);

    // The text is ASCII, so each character fits one 16-bit unit and the cast loses nothing.
    for (auto c : juce::String ("<VOQPRESET><P id=\"reduction\" v=\"6\"/></VOQPRESET>"))
        utf16.writeShort ((short) c);

    ASSERT_TRUE (file.replaceWithData (utf16.getData(), utf16.getDataSize()));
    EXPECT_TRUE (p.presets.loadUserPreset (file));
    EXPECT_FLOAT_EQ (raw (p, "reduction"), 6.0f);

    // Nesting up to the limit, and instructions inside elements, are read.
    ASSERT_TRUE (file.replaceWithText ("<VOQPRESET>" + juce::String (nested (10)) + "x<?pi?>y<P id=\"reduction\" v=\"3\"/></VOQPRESET>"));
    EXPECT_TRUE (p.presets.loadUserPreset (file));
    // The P element comes after ten closed levels, text and an instruction, and still counts as a
    // direct child of the root.
    EXPECT_FLOAT_EQ (raw (p, "reduction"), 3.0f);
    file.deleteFile();
}
