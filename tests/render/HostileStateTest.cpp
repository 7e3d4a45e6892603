// --state, --preset and --save-state with files a hostile or unlucky user could hand over: each
// run stops with exit 1 and a reason, writes no OUTPUT, and leaves an earlier saved state as it was.
#include "RenderTestSupport.h"

#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

using namespace rendertest;

namespace
{
// Gives the renderer state and preset files that are malformed, oversized, endless or damaged, and
// checks how each run ends. The helpers build the contents: XML nested to a chosen depth, and the
// binary block in which JUCE wraps plugin state. Most files must be refused with exit 1, with no
// OUTPUT and the earlier saved state intact. Smaller damage lets the run go on with a warning;
// those tests then read the file written by --save-state back as XML to see which values were
// really in force.
std::string nested (int depth)
{
    std::string text;

    for (int i = 0; i < depth; ++i)
        text += "<a>";

    for (int i = 0; i < depth; ++i)
        text += "</a>";

    return text;
}

// Builds the layout that getXmlFromBinary reads: four marker characters, the text length as a
// little-endian 32-bit number, the text and a closing zero byte. The length leaves out that zero:
// for "<a/>" it is 4, and the block is 4 + 4 + 4 + 1 = 13 bytes long. The swap keeps the byte
// order right on a big-endian machine.
std::string block (const std::string& text)
{
    const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) text.size());
    return "VC2!" + std::string (reinterpret_cast<const char*> (&length), 4) + text + std::string (1, '\0');
}

// A valid element with a plain number, so in the cases that include it the refusal must come from
// what surrounds it.
const std::string param = "<PARAM id=\"reduction\" value=\"12.5\"/>";
}

TEST (RenderHostileFiles, StatesAndPresetsTheProcessorRefusesStopTheRun)
{
    ScratchFolder scratch;
    writeAudio (scratch.file ("in.wav"), noisyVoice (48000.0, 0.5, 1, 0.01f, 0.5), 48000.0);
    // Nothing opens this pipe for writing, so an ordinary blocking open for reading would hang the
    // test instead of failing it.
    const auto fifo = scratch.file ("fifo");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    struct Case
    {
        const char* option;
        // A plain name is a file to be created in the scratch folder. A leading "@" marks
        // something that exists already: the pipe, or the absolute path after the sign.
        const char* name;
        std::string content;
        const char* why;
    };
    // The deep cases must stay below the size limit, or that check would answer first: one level
    // takes 7 characters, so 140000 levels make 980000 bytes. "nesting-65" is one level over the
    // limit, the root plus 64 inside it. "huge" holds 2097152 spaces, twice the limit. /dev/zero
    // never ends and reports no useful size, so as a state it can only be found too large by
    // counting the bytes read; as a preset it is refused for its kind.
    const Case cases[] = {
        // Deep enough to overflow a recursive parser's stack.
        { "--state", "deep-block", block ("<VOQVELN>" + nested (140000) + "</VOQVELN>"), "nests elements deeper than 64" },
        { "--state", "deep-text", "<VOQVELN>" + nested (140000) + "</VOQVELN>", "nests elements deeper than 64" },
        { "--state", "instruction-loop", "<VOQVELN><?x y?>text", "not well-formed" },
        { "--state", "nesting-65", block ("<VOQVELN preset=\"x\">" + nested (64) + param + "</VOQVELN>"), "deeper than 64" },
        { "--state", "doctype", block ("<!DOCTYPE VOQVELN><VOQVELN preset=\"x\">" + param + "</VOQVELN>"), "document type" },
        { "--state", "duplicate", "<VOQVELN preset=\"x\" preset=\"y\">" + param + "</VOQVELN>", "not well-formed" },
        { "--state", "ampersand", "<VOQVELN preset=\"A & B\">" + param + "</VOQVELN>", "not well-formed" },
        { "--state", "encoded", block ("<VOQVELN preset=\"x\" base64:b=\"-1.\"/>"), "base64:" },
        { "--state", "other-root", "<VOQPRESET/>", "root element <VOQPRESET>" },
        { "--state", "huge", "<VOQVELN>" + std::string (2u << 20, ' ') + "</VOQVELN>", "larger than 1.0 MB" },
        { "--state", "@/dev/zero", {}, "larger than 1.0 MB" },
        { "--state", "@fifo", {}, "is empty" }, // no writer: refused at once, not waited for
        { "--preset", "deep.voqp", "<VOQPRESET>" + nested (140000) + "</VOQPRESET>", "nests elements deeper than 64" },
        { "--preset", "loop.voqp", "<VOQPRESET><?x y?>text", "not well-formed" },
        { "--preset", "dtd.voqp", "<!DOCTYPE VOQPRESET [<!ENTITY v \"9\">]><VOQPRESET><P id=\"reduction\" v=\"&v;\"/></VOQPRESET>", "document type" },
        { "--preset", "@/dev/zero", {}, "is a device, not a file" },
        { "--preset", "@fifo", {}, "is a named pipe, not a file" },
    };

    // Written once, before the loop: each run gets it as its --save-state target and must leave it
    // as it was, so the next case starts from the same file.
    const std::string earlierState = "an earlier saved state";
    ASSERT_TRUE (scratch.file ("saved.state").replaceWithData (earlierState.data(), earlierState.size()));

    for (const auto& c : cases)
    {
        const bool special = c.name[0] == '@';
        const auto file = special ? (std::string (c.name) == "@fifo" ? fifo : juce::File (c.name + 1)) : scratch.file (c.name);

        if (! special)
        {
            // Written as raw bytes with an explicit size, because a block contains zero bytes, at
            // which text handling would stop.
            ASSERT_TRUE (file.replaceWithData (c.content.data(), c.content.size()));
        }

        juce::String log;
        EXPECT_EQ (runRenderer ({ c.option, file.getFullPathName(), "--save-state", scratch.file ("saved.state").getFullPathName(),
                                  scratch.file ("in.wav").getFullPathName(), scratch.file ("out.wav").getFullPathName() },
                                log),
                   1)
            << c.name << ": " << log;
        // The option and the path must stand side by side, so the user can tell which of the files
        // on the command line was refused.
        EXPECT_TRUE (log.contains (juce::String (c.option) + " " + file.getFullPathName()) && log.contains (c.why)) << c.name << ": " << log;
        EXPECT_FALSE (scratch.file ("out.wav").exists()) << c.name;
        EXPECT_EQ (scratch.file ("saved.state").loadFileAsString().toStdString(), earlierState) << c.name;

        if (! special)
        {
            // The refused file itself must keep its length too. The pipe and the device have no
            // content to compare.
            EXPECT_EQ (file.getSize(), (juce::int64) c.content.size()) << c.name;
        }
    }
}

TEST (RenderHostileFiles, SaveStateOnAFullDiskKeepsTheOldStateAndFails)
{
    ScratchFolder scratch;
    writeAudio (scratch.file ("in.wav"), noisyVoice (48000.0, 0.5, 1, 0.01f, 0.5), 48000.0);
    // A mount point inside the scratch folder. INPUT and OUTPUT stay outside it, so only the saved
    // state runs out of room.
    const auto disk = scratch.file ("disk");
    disk.createDirectory();

    if (::mount ("tmpfs", disk.getFullPathName().toRawUTF8(), "tmpfs", 0, "size=4k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror (errno) << "); needs root";

    // A state smaller than a page, and a page taken by a filler: the new state has no room.
    const auto state = disk.getChildFile ("voice.state");
    const std::string earlier = "<VOQVELN preset=\"Earlier\"/>";
    // Kept in a variable and asserted only after the umount: a fatal assertion at this point would
    // leave the test with the small disk still mounted.
    const bool prepared = state.replaceWithData (earlier.data(), earlier.size());
    const std::string filler (4096, 'x');
    disk.getChildFile ("filler").replaceWithData (filler.data(), filler.size());

    juce::String log;
    const auto exitCode = runRenderer ({ "--save-state", state.getFullPathName(), scratch.file ("in.wav").getFullPathName(),
                                         scratch.file ("out.wav").getFullPathName() },
                                       log);
    // The text and the file count have to be taken before the umount, as the contents of a tmpfs
    // vanish with it.
    const auto after = state.loadFileAsString().toStdString();
    const auto left = disk.findChildFiles (juce::File::findFiles, false).size();
    ::umount (disk.getFullPathName().toRawUTF8());

    ASSERT_TRUE (prepared);
    EXPECT_EQ (exitCode, 1) << log;
    EXPECT_TRUE (log.contains ("--save-state " + state.getFullPathName()) && log.contains ("No space left on device")) << log;
    EXPECT_EQ (after, earlier);
    // The two are voice.state and the filler. The search includes hidden files, so a temporary
    // file with a dotted name would be counted as well.
    EXPECT_EQ (left, 2) << "a temporary file was left on the disk";
    // OUTPUT had room on its own disk, so its absence shows that a state that cannot be saved
    // stops the whole run.
    EXPECT_FALSE (scratch.file ("out.wav").exists());
}

// Renders with the same damaged state twice: refused at first, then accepted with
// --ignore-bad-print, which drops the print but keeps the rest of the state. The bad parameter
// values alone lead to warnings, not to a refusal.
TEST (RenderHostileFiles, AStateWithADamagedPrintIsRefusedUnlessAskedAndBadValuesAreSkipped)
{
    ScratchFolder scratch;
    writeAudio (scratch.file ("in.wav"), noisyVoice (48000.0, 0.5, 1, 0.01f, 0.5), 48000.0);
    const auto in = scratch.file ("in.wav").getFullPathName();
    const auto out = scratch.file ("out.wav").getFullPathName();
    const auto saved = scratch.file ("saved.state");

    // A print of 64 values (256 bytes, all 1.0f) and a reduction that is not a number.
    juce::MemoryBlock bytes;

    for (int i = 0; i < 64; ++i)
    {
        const float one = 1.0f;
        bytes.append (&one, sizeof (one));
    }

    const auto state = scratch.file ("short-print.state");
    // toBase64Encoding writes JUCE's own form, the byte count and a dot before the data, so the
    // print decodes properly and only its number of values is wrong. "12dB" begins with digits,
    // which a lenient conversion would read as 12; it must be skipped just like "loud".
    ASSERT_TRUE (state.replaceWithText ("<VOQVELN preset=\"P\" noiseprint=\"" + bytes.toBase64Encoding() + "\">"
                                                                                                           "<PARAM id=\"reduction\" value=\"loud\"/><PARAM id=\"smooth\" value=\"12dB\"/></VOQVELN>"));

    juce::String log;
    EXPECT_EQ (runRenderer ({ "--state", state.getFullPathName(), in, out }, log), 1) << log;
    EXPECT_TRUE (log.contains ("--state " + state.getFullPathName() + ": its noise print has 64 values, not 128")
                 && log.contains ("--ignore-bad-print"))
        << log;
    EXPECT_FALSE (scratch.file ("out.wav").exists());

    // Empties the log so that no check on the second run can be met by a message from the first.
    log.clear();
    EXPECT_EQ (runRenderer ({ "--ignore-bad-print", "--state", state.getFullPathName(), "--save-state", saved.getFullPathName(), in, out }, log), 0) << log;
    EXPECT_TRUE (log.contains ("its noise print has 64 values, not 128: rendered without it")) << log;
    EXPECT_TRUE (log.contains ("its value of \"reduction\" is \"loud\", which is not a number: the current value is kept")) << log;
    EXPECT_TRUE (log.contains ("its value of \"smooth\" is \"12dB\"")) << log;
    EXPECT_TRUE (scratch.file ("out.wav").existsAsFile());

    // The saved state holds the values in force (the defaults), as numbers, and no print.
    juce::MemoryBlock savedBytes;
    ASSERT_TRUE (saved.loadFileAsData (savedBytes));
    const auto xml = juce::AudioProcessor::getXmlFromBinary (savedBytes.getData(), (int) savedBytes.getSize());
    ASSERT_NE (xml, nullptr);
    // getStringAttribute gives an empty string for a missing attribute too, so the state may leave
    // the print out or store it empty.
    EXPECT_EQ (xml->getStringAttribute ("noiseprint"), "");
    EXPECT_EQ (xml->getStringAttribute ("preset"), "P");

    for (const auto* id : { "reduction", "smooth" })
    {
        const auto* param = xml->getChildByAttribute ("id", id);
        ASSERT_NE (param, nullptr) << id;
        const auto text = param->getStringAttribute ("value");
        // Checked as text first, because getDoubleValue would turn "12dB" into 12 and so let the
        // bad value pass the test for being above zero.
        EXPECT_TRUE (text.isNotEmpty() && text.containsOnly ("0123456789.-")) << id << " = " << text;
        EXPECT_GT (text.getDoubleValue(), 0.0) << id << " = " << text;
    }
}

// A parameter given twice: the first is the one the framework reads, and the saved state names it
// once (it wrote the stale repeat back, for another reader to take).
TEST (RenderHostileFiles, ARepeatedParameterIsReadOnceAndSavedOnce)
{
    ScratchFolder scratch;
    writeAudio (scratch.file ("in.wav"), noisyVoice (48000.0, 0.5, 1, 0.01f, 0.5), 48000.0);

    struct Case
    {
        const char* name;
        const char* params;
        // Expected text of the one saved "reduction" value, compared as a string, so "5" would not
        // match "5.0".
        const char* saved;
    };
    // In "bad-then-good" the first entry still counts although it is no number: it is skipped, and
    // the default 18.0 stays in force instead of the 7.0 that follows. "other-element" shows that
    // a repeat is recognised by its ID, whatever the element is called. In "many" the first
    // "reduction" wins even though another parameter stands before it.
    const Case cases[] = {
        { "two-numbers", "<PARAM id=\"reduction\" value=\"5.0\"/><PARAM id=\"reduction\" value=\"30.0\"/>", "5.0" },
        { "bad-then-good", "<PARAM id=\"reduction\" value=\"x\"/><PARAM id=\"reduction\" value=\"7.0\"/>", "18.0" },
        { "other-element", "<PARAM id=\"reduction\" value=\"9.0\"/><OTHER id=\"reduction\" value=\"30.0\"/>", "9.0" },
        { "many", "<PARAM id=\"threshold\" value=\"-40.0\"/><PARAM id=\"reduction\" value=\"6.0\"/>"
                  "<PARAM id=\"reduction\" value=\"1.0\"/><PARAM id=\"reduction\" value=\"2.0\"/>",
          "6.0" },
    };

    for (const auto& c : cases)
    {
        // Each case has its own pair of files, so a state saved by an earlier case cannot be read
        // by mistake.
        const auto state = scratch.file (juce::String (c.name) + ".state");
        const auto saved = scratch.file (juce::String (c.name) + "-saved.state");
        ASSERT_TRUE (state.replaceWithText (juce::String ("<VOQVELN preset=\"P\">") + c.params + "</VOQVELN>"));

        juce::String log;
        EXPECT_EQ (runRenderer ({ "--quiet", "--state", state.getFullPathName(), "--save-state", saved.getFullPathName(),
                                  scratch.file ("in.wav").getFullPathName(), scratch.file ("out.wav").getFullPathName() },
                                log),
                   0)
            << c.name << ": " << log;
        // The warning has to appear even with --quiet.
        EXPECT_TRUE (log.contains ("its parameter \"reduction\" is given more than once: the first is read")) << c.name << ": " << log;

        juce::MemoryBlock bytes;
        ASSERT_TRUE (saved.loadFileAsData (bytes));
        const auto xml = juce::AudioProcessor::getXmlFromBinary (bytes.getData(), (int) bytes.getSize());
        ASSERT_NE (xml, nullptr) << c.name;
        int found = 0;

        // Looks at children of any element name, so an <OTHER> entry copied into the saved state
        // would raise the count to 2.
        for (auto* child : xml->getChildIterator())
            if (child->getStringAttribute ("id") == "reduction")
            {
                ++found;
                EXPECT_EQ (child->getStringAttribute ("value"), c.saved) << c.name;
            }

        EXPECT_EQ (found, 1) << c.name;
    }
}
