// The check of the application's settings file before the framework reads it.
#include "tests/support/IsolatedHome.h"

#include "app/AppSettings.h"
#include "app/SettingsFileCheck.h"
#include "processor/SavedState.h"
#include "processor/VelnProcessor.h"

#include <juce_data_structures/juce_data_structures.h>

#include <string>

namespace
{
// Turns XML into the text a settings file holds for a state: the binary form of the XML, then its
// byte count, a dot and the encoded characters. The XML must be well-formed, as the parse result
// is dereferenced unchecked.
juce::String stateText (const juce::String& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), block);
    return block.toBase64Encoding();
}

juce::String realStateText()
{
    VelnProcessor p;
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block.toBase64Encoding();
}

/** A settings file as the framework writes it, with the values the wrapper keeps. */
juce::MemoryBlock frameworkFile (const juce::String& filterState)
{
    // This gives an unused name without making the file; save() below creates it.
    const auto file = juce::File::createTempFile (".settings");
    {
        // The inner scope ends the properties object before the bytes are read and the file
        // deleted, since its destructor may save again.
        juce::PropertiesFile settings (file, veln::standaloneSettingsOptions());
        settings.setValue ("filterState", filterState);
        // This value is itself XML, while the path below has a bare "<" and is not. Together they
        // cover both kinds of value the framework has to store.
        settings.setValue ("audioSetup", "<DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"Out &amp; more\"/>");
        settings.setValue ("windowX", 12);
        settings.setValue ("lastStateFile", "/home/u/a<b.state");
        EXPECT_TRUE (settings.save());
    }
    juce::MemoryBlock bytes;
    EXPECT_TRUE (file.loadFileAsData (bytes));
    file.deleteFile();
    return bytes;
}

// Takes the length from the string, so zero bytes inside or at the end are kept, as the compressed
// case below needs.
juce::MemoryBlock bytesOf (const std::string& text) { return { text.data(), text.size() }; }

// The values go in as they are, without escaping, so each caller writes the entities itself or
// leaves the markup broken on purpose.
std::string properties (const std::string& values)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>" + values + "</PROPERTIES>\n";
}
}

TEST (SettingsFileCheck, FilesTheFrameworkWroteAreSound)
{
    // An empty result means the file is sound. The cases are a full state, an empty state, no
    // values at all, and a file with a byte order mark and a two-byte UTF-8 character in a name.
    EXPECT_EQ (veln::findSettingsDamage (frameworkFile (realStateText())), "");
    EXPECT_EQ (veln::findSettingsDamage (frameworkFile ("")), "");
    EXPECT_EQ (veln::findSettingsDamage (bytesOf (properties (""))), "");
    EXPECT_EQ (veln::findSettingsDamage (bytesOf ("\xef\xbb\xbf" + properties ("<VALUE name=\"\xc3\xa4\" val=\"1\"/>"))), "");
}

TEST (SettingsFileCheck, DamageIsFoundWhereverItIs)
{
    std::string deep, deepEscaped;

    // The elements are opened 100000 deep and not closed. Since the expected reason is the depth
    // and not the missing end tags, the check has to stop at its limit instead of following the
    // nesting down. The escaped copy is plain text in the file and nests once its value is parsed
    // as XML.
    for (int i = 0; i < 100000; ++i)
    {
        deep += "<a>";
        deepEscaped += "&lt;a&gt;";
    }

    // The outer text is correctly encoded; the fault is the negative size of an attribute inside
    // the state. The check therefore has to decode the state and look within it to find this one.
    const auto refusedState = stateText ("<VOQVELN preset=\"x\" base64:b=\"-1.\"/>");
    const auto goodState = realStateText();
    // Replaces the count before the dot and leaves the characters, so the two no longer agree.
    auto wrongCount = goodState.replaceFirstOccurrenceOf (goodState.upToFirstOccurrenceOf (".", false, false), "9999");

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        const char* why;
    };
    // Each case is meant to fail for one reason. In "3.A-B=" the length is right, as 3 bytes are
    // 24 bits or four characters of 6 bits, so just "-" and "=" are at fault. The cut at 60 falls
    // after the 39 characters of the XML line, the 12 of the root tag and "<VALUE na". The 5 MB
    // case is spaces in a well-formed file, leaving its size as the fault.
    const Case cases[] = {
        { "negative state size", bytesOf (properties ("<VALUE name=\"filterState\" val=\"-1.AAAA\"/>")), "block text encoding" },
        { "huge state size", bytesOf (properties ("<VALUE name=\"filterState\" val=\"2000000000.AAAA\"/>")), "block text encoding" },
        { "state size not its text's", bytesOf (properties ("<VALUE name=\"filterState\" val=\"" + wrongCount.toStdString() + "\"/>")), "block text encoding" },
        { "state text with other characters", bytesOf (properties ("<VALUE name=\"filterState\" val=\"3.A-B=\"/>")), "block text encoding" },
        { "state the processor refuses", bytesOf (properties ("<VALUE name=\"filterState\" val=\"" + refusedState.toStdString() + "\"/>")), "base64:" },
        { "state as an element", bytesOf (properties ("<VALUE name=\"filterState\"><VOQVELN/></VALUE>")), "block text encoding" },
        { "deep nesting", bytesOf (properties ("<VALUE name=\"audioSetup\">" + deep + "</VALUE>")), "deeper than 64" },
        { "instruction before text", bytesOf (properties ("<VALUE name=\"x\" val=\"1\"/><?x y?>text")), "processing instruction" },
        { "instruction in a value", bytesOf (properties ("<VALUE name=\"audioSetup\" val=\"&lt;a&gt;&lt;?x y?&gt;t&lt;/a&gt;\"/>")), "value \"audioSetup\" has a processing instruction" },
        { "deep value", bytesOf (properties ("<VALUE name=\"v\" val=\"" + deepEscaped + "\"/>")), "value \"v\" nests" },
        { "doctype", bytesOf ("<!DOCTYPE PROPERTIES [<!ENTITY e \"1\">]><PROPERTIES><VALUE name=\"x\" val=\"&e;\"/></PROPERTIES>"), "document type" },
        { "cut off", bytesOf (properties ("<VALUE name=\"x\" val=\"1\"/>").substr (0, 60)), "not well-formed" },
        { "another root", bytesOf ("<VOQPRESET/>"), "root element <VOQPRESET>" },
        { "binary form", bytesOf (std::string ("PROP\xff\xff\xff\x7f", 8)), "not well-formed" },
        { "compressed form", bytesOf (std::string ("CPRP\x1f\x8b\x08\x00", 8)), "not well-formed" },
        { "empty", bytesOf (""), "is empty" },
        // The framework's parser takes the bytes of a file as UTF-8 and reads past malformed text.
        { "not UTF-8", bytesOf (properties ("<VALUE name=\"f\x9c\xa6\xa6\xff\xff\" val=\"1\"/>")), "not well-formed" },
        { "over 4 MB", bytesOf (properties (std::string (5u << 20, ' '))), "larger than" },
    };

    for (const auto& c : cases)
    {
        const auto damage = veln::findSettingsDamage (c.bytes);
        // A fragment is compared, so the wording around it may change. A file wrongly taken as
        // sound gives an empty text and fails here as well.
        EXPECT_TRUE (damage.contains (c.why)) << c.name << ": " << damage;
    }
}

TEST (SettingsFileCheck, ADamagedFileIsMovedAsideAndASoundOneLeftAlone)
{
    // This makes up a name; the folder exists after the next line.
    const auto folder = juce::File::createTempFile ("settings-check");
    folder.createDirectory();
    const auto file = folder.getChildFile ("VOQ-VELN.settings");
    const auto bad = folder.getChildFile ("VOQ-VELN.settings.bad");

    // No file: a first start.
    auto repair = veln::setAsideDamagedSettings (file);
    EXPECT_TRUE (repair.damage.isEmpty());
    // No damage gives no message, so a caller can use the empty text to mean there is nothing to
    // show.
    EXPECT_TRUE (veln::describeRepair (file, repair).isEmpty());

    const auto sound = frameworkFile (realStateText());
    ASSERT_TRUE (file.replaceWithData (sound.getData(), sound.getSize()));
    repair = veln::setAsideDamagedSettings (file);
    EXPECT_TRUE (repair.damage.isEmpty()) << repair.damage;
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_FALSE (bad.exists());

    // A damaged one is kept byte for byte, the older damaged one beside it.
    ASSERT_TRUE (bad.replaceWithText ("older damage"));
    const std::string damaged = properties ("<VALUE name=\"filterState\" val=\"-1.AAAA\"/>");
    ASSERT_TRUE (file.replaceWithData (damaged.data(), damaged.size()));
    repair = veln::setAsideDamagedSettings (file);
    EXPECT_FALSE (repair.damage.isEmpty());
    // The newest damaged file takes the plain ".bad" name, and the one that had it moves on to
    // ".bad.1".
    EXPECT_EQ (repair.movedTo, bad);
    EXPECT_FALSE (file.exists());
    // Compared with the whole original text: the user's data must survive the move unchanged.
    EXPECT_EQ (bad.loadFileAsString().toStdString(), damaged);
    EXPECT_EQ (folder.getChildFile ("VOQ-VELN.settings.bad.1").loadFileAsString(), "older damage");

    const auto message = veln::describeRepair (file, repair);
    EXPECT_TRUE (message.contains (file.getFullPathName()) && message.contains ("VOQ-VELN.settings.bad")
                 && message.contains ("default settings"))
        << message;

    // A named pipe would block the framework's reader for ever; it is moved aside too.
    ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
    // Opening a pipe for reading waits for a writer, and there is none here. The kind of file has
    // to be found before it is opened, or this test would hang.
    repair = veln::setAsideDamagedSettings (file);
    EXPECT_TRUE (repair.damage.contains ("is a named pipe, not a file")) << repair.damage;
    EXPECT_FALSE (file.exists());

    folder.deleteRecursively();
}

TEST (SettingsFileCheck, DamagedFilesAreKeptSideBySideTheOldestDropped)
{
    const auto folder = juce::File::createTempFile ("settings-rotation");
    folder.createDirectory();
    const auto file = folder.getChildFile ("VOQ-VELN.settings");
    // Age 0 is the plain ".bad" and age 2 is ".bad.2", so a higher number is an older file.
    const auto kept = [&] (int age) { return folder.getChildFile ("VOQ-VELN.settings.bad" + (age > 0 ? "." + juce::String (age) : juce::String())); };

    // One more damaged start than are kept: each is kept until it is the oldest of too many.
    const int starts = veln::maxDamagedSettingsKept + 2;

    // With a limit of N there are N + 2 starts, numbered 0 to N + 1. At the end age 0 holds
    // "damage N+1", age N - 1 holds "damage 2", and the first two are gone.
    for (int start = 0; start < starts; ++start)
    {
        // Plain text is not XML, so each start finds damage, and the number tells later which file
        // went where.
        ASSERT_TRUE (file.replaceWithText ("damage " + juce::String (start)));
        const auto repair = veln::setAsideDamagedSettings (file);
        ASSERT_EQ (repair.movedTo, kept (0)) << start;
        EXPECT_FALSE (file.exists());
    }

    for (int age = 0; age < veln::maxDamagedSettingsKept; ++age)
        EXPECT_EQ (kept (age).loadFileAsString(), "damage " + juce::String (starts - 1 - age)) << age;

    EXPECT_FALSE (kept (veln::maxDamagedSettingsKept).exists());
    // Counts the whole folder, so a leftover under another name would show too.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), veln::maxDamagedSettingsKept);
    folder.deleteRecursively();
}

TEST (SettingsFileCheck, TheLargestStateTheProcessorTakesFitsTheFile)
{
    // A state of nearly the largest size read, padded with a child that a foreign writer may
    // have left (kept by the parameter tree and written back): its text is over a megabyte.
    for (const size_t size : { (size_t) 900000, maxSavedStateBytes - 200 })
    {
        // The 200 characters taken off leave room for the XML around the filler and the binary
        // header. For 900000 the filler is 899800 characters; the ASSERT below confirms that the
        // block is within the limit.
        const auto filler = std::string (size - 200, 'x');
        VelnProcessor p;
        const auto xml = "<VOQVELN preset=\"Big\"><PARAM id=\"reduction\" value=\"20\"/><pad v=\"" + filler + "\"/></VOQVELN>";
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (juce::String (xml)), block);
        ASSERT_LE (block.getSize(), maxSavedStateBytes);
        juce::String error;
        ASSERT_TRUE (p.restoreState (block.getData(), block.getSize(), error)) << error;

        // What the application then writes is sound when it reads it back.
        juce::MemoryBlock written;
        p.getStateInformation (written);
        // The processor builds this state anew, so its size need not equal that of the block it
        // read and has to be held to the limit by itself.
        EXPECT_LE (written.getSize(), maxSavedStateBytes) << size;
        const auto text = written.toBase64Encoding();
        // Four characters stand for three bytes: some 900000 bytes become about 1.2 million
        // characters, past the 1048576 compared with here.
        EXPECT_GT (text.length(), 1 << 20);
        // The text goes through a real settings file, so the check's limits on the file and on a
        // single value must both leave room for the largest state.
        EXPECT_EQ (veln::findSettingsDamage (frameworkFile (text)), "") << size;
    }
}
