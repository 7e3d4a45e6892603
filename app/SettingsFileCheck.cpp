#include "app/SettingsFileCheck.h"

#include "base/SafeFiles.h"
#include "processor/SavedState.h"
#include "processor/UntrustedXml.h"

#include <algorithm>
#include <cstdio>

namespace veln
{
namespace
{
// The file holds the device setup and a saved state in text form: a few kilobytes.
constexpr size_t maxSettingsBytes = 4u << 20;

// As the framework's properties file names them.
const char* const rootTag = "PROPERTIES";
const char* const valueTag = "VALUE";
const char* const stateKey = "filterState";

// The saved state in the block text encoding: its byte count, a full stop and six bits a
// character, for the largest state the processor reads (and so writes back).
constexpr size_t maxStateTextBytes = 16 + (maxSavedStateBytes * 8 + 5) / 6;

// Limits for text that the framework's own parser reads after us.
UntrustedXmlLimits frameworkParsedLimits()
{
    UntrustedXmlLimits limits;
    limits.maxBytes = maxSettingsBytes;
    limits.maxTextBytes = std::max (limits.maxTextBytes, maxStateTextBytes);
    limits.allowInstructionsInElements = false;
    return limits;
}

/** The framework's block text encoding ("<bytes>." then six bits a character) of a block that
    the processor accepts. Its decoder sizes the block from the count before the full stop,
    which a damaged file could make negative or gigabytes, so the count must match the text. */
juce::String findStateDamage (const juce::String& text)
{
    if (text.isEmpty())
        return {};

    const auto count = text.upToFirstOccurrenceOf (".", false, false);
    const auto body = text.fromFirstOccurrenceOf (".", false, false);
    const auto numBytes = count.getLargeIntValue();

    if (! text.containsChar ('.') || count.isEmpty() || ! count.containsOnly ("0123456789") || count.length() > 9
        || numBytes <= 0 || (size_t) numBytes > maxSavedStateBytes
        || body.length() != (int) ((numBytes * 8 + 5) / 6)
        || ! body.containsOnly (".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"))
        return "its saved state is not in the block text encoding";

    juce::MemoryBlock block;

    if (! block.fromBase64Encoding (text) || block.getSize() != (size_t) numBytes)
        return "its saved state is not in the block text encoding";

    juce::String error;

    if (parseSavedState (block.getData(), block.getSize(), error) == nullptr)
        return "its saved state " + error;

    return {};
}
}

juce::String findSettingsDamage (const juce::MemoryBlock& bytes, juce::StringPairArray* values)
{
    juce::StringPairArray found;

    if (bytes.getSize() > maxSettingsBytes)
        return "it is larger than " + juce::File::descriptionOfSizeInBytes ((juce::int64) maxSettingsBytes);

    // Read as the framework's parser reads a file: UTF-16 with a byte order mark converted, any
    // other bytes as UTF-8 as they are. Its binary forms start with a magic number that no XML
    // document starts with, so a file that is XML is only ever read as XML.
    const auto* data = static_cast<const char*> (bytes.getData());
    const bool utf16 = bytes.getSize() >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (data) || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (data));
    const auto converted = utf16 ? juce::String::createStringFromData (data, (int) bytes.getSize()) : juce::String();
    juce::String error;
    const auto xml = utf16 ? parseUntrustedXml (converted.toRawUTF8(), converted.getNumBytesAsUTF8(), frameworkParsedLimits(), error)
                           : parseUntrustedXml (data, bytes.getSize(), frameworkParsedLimits(), error);

    if (xml == nullptr)
        return "it " + error;

    if (! xml->hasTagName (rootTag))
        return "it has the root element <" + xml->getTagName().substring (0, 40) + ">, not <" + rootTag + ">";

    for (const auto* value : xml->getChildWithTagNameIterator (valueTag))
    {
        const auto name = value->getStringAttribute ("name");

        // As the framework takes a value: its first child written out, or the attribute. Text
        // that looks like XML is parsed by the framework again, when the value is read as XML
        // and every time the file is saved; what it writes out itself is safe to parse.
        juce::String text;

        if (const auto* child = value->getFirstChildElement())
        {
            text = child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
        }
        else
        {
            text = value->getStringAttribute ("val");

            if (text.trimStart().startsWithChar ('<')
                && parseUntrustedXml (text.toRawUTF8(), text.getNumBytesAsUTF8(), frameworkParsedLimits(), error) == nullptr)
                return "its value \"" + name.substring (0, 40) + "\" " + error;
        }

        if (name == stateKey)
        {
            const auto damage = findStateDamage (text);

            if (damage.isNotEmpty())
                return damage;
        }

        if (name.isNotEmpty())
            found.set (name, text);
    }

    if (values != nullptr)
        *values = std::move (found);

    return {};
}

SettingsRepair setAsideDamagedSettings (const juce::File& settingsFile)
{
    SettingsRepair repair;

    // A missing file is a first start; a link to one that is missing as well.
    if (! settingsFile.exists() && ! settingsFile.isSymbolicLink())
        return repair;

    juce::MemoryBlock bytes;
    juce::String error;

    // Only a regular file is read: a named pipe whose writer never writes, or a device, would
    // hold up the start for ever.
    if (readFileBounded (settingsFile, maxSettingsBytes, bytes, error))
        repair.damage = findSettingsDamage (bytes, &repair.values);
    else
        repair.damage = "it " + error;

    if (repair.damage.isEmpty())
        return repair;

    repair.values.clear();

    // The ones moved aside before move one place down; the oldest is dropped by the rename over it.
    const auto keptAs = [&] (int age) {
        return settingsFile.getSiblingFile (settingsFile.getFileName() + ".bad" + (age > 0 ? "." + juce::String (age) : juce::String()));
    };

    for (int age = maxDamagedSettingsKept - 2; age >= 0; --age)
    {
        const auto older = keptAs (age);

        if (older.exists() || older.isSymbolicLink())
            std::rename (older.getFullPathName().toRawUTF8(), keptAs (age + 1).getFullPathName().toRawUTF8());
    }

    const auto bad = keptAs (0);

    if (std::rename (settingsFile.getFullPathName().toRawUTF8(), bad.getFullPathName().toRawUTF8()) == 0)
        repair.movedTo = bad;

    return repair;
}

juce::String describeRepair (const juce::File& settingsFile, const SettingsRepair& repair)
{
    if (repair.damage.isEmpty())
        return {};

    const auto what = "The settings file " + settingsFile.getFullPathName() + " is damaged: " + repair.damage + ".";

    if (repair.movedTo == juce::File())
        return what + " It could not be moved aside, so the settings are not read, and changes are not saved.";

    return what + " It was moved aside as " + repair.movedTo.getFileName() + ", and the application starts with its default settings.";
}
}
