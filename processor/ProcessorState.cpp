// VelnProcessor's saved state: the parameter tree as XML with the current preset name, the
// learned noise print and the format version as root attributes.
#include "processor/VelnProcessor.h"

#include "processor/NoisePrintText.h"
#include "processor/SavedState.h"

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
const juce::Identifier presetAttribute ("preset");
const juce::Identifier noisePrintAttribute ("noiseprint");
const juce::Identifier versionAttribute ("version");
const juce::Identifier idAttribute ("id");
const juce::Identifier valueAttribute ("value");
const juce::Identifier parameterType ("PARAM");

// The longest preset name written when a state is cut to its own content; at most 10 bytes a
// character once escaped, so that content stays far below the reader's limit.
constexpr int maxWrittenPresetNameLength = 1024;

/** True when the reader takes the written block. */
bool readsBack (const juce::MemoryBlock& block)
{
    juce::String error;
    return parseSavedState (block.getData(), block.getSize(), error) != nullptr;
}

/** name without the characters XML cannot carry even as references (the reader takes those to
    control characters), cut to maxWrittenPresetNameLength characters. */
juce::String storablePresetName (const juce::String& name)
{
    juce::String result;
    int kept = 0;

    // (getAndAdvance stops at the end of a cut multi-byte sequence; a range-for steps past it.)
    for (auto t = name.getCharPointer(); kept < maxWrittenPresetNameLength;)
    {
        const auto code = (juce::uint32) t.getAndAdvance();

        if (code == 0)
            break;

        if ((code < 0xd800) || (code >= 0xe000 && code <= 0xfffd) || (code >= 0x10000 && code <= 0x10ffff))
        {
            result += (juce::juce_wchar) code;
            ++kept;
        }
    }

    return result;
}

// A print that decodes goes to the engine, which takes it at its next block; one that does not
// is left out (the engine keeps its own) and the reason goes to the warnings. Returns the text
// the print taken is saved as, or an empty one.
juce::String handPrintToEngine (SuppressionEngine& engine, const juce::String& printText, StateWarnings& warnings)
{
    std::vector<float> print;
    noiseprint::Points points;

    if (printText.isEmpty() || ! decodeNoisePrint (printText, print, &warnings.print) || print.size() != points.size())
        return {};

    std::copy (print.begin(), print.end(), points.begin());
    engine.loadPrint (points);
    return encodeNoisePrint (points.data(), (int) points.size());
}

// A value that is not a finite number would pass the parameter's range snap and reach the
// engine, and text that is not a number at all the framework reads as 0: such a parameter keeps
// its current value, which the tree then holds, so the next save writes a number. The framework
// binds a parameter to any child carrying its id, whatever the child's type, so every child is
// looked at.
void repairParameterValues (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters, StateWarnings& warnings)
{
    for (auto child : tree)
    {
        if (! child.hasProperty (valueAttribute))
            continue;

        const juce::var stored = child[valueAttribute];
        auto value = (double) stored;
        const bool numeric = ! stored.isString() || parseParameterNumber (stored.toString(), value);

        if (numeric && std::isfinite (value))
        {
            // A finite value beyond the float range is brought into it, so the parameter clamps
            // it to its own range instead of the conversion overflowing.
            constexpr auto maxFloat = (double) std::numeric_limits<float>::max();

            if (std::abs (value) > maxFloat)
                child.setProperty (valueAttribute, juce::jlimit (-maxFloat, maxFloat, value), nullptr);

            continue;
        }

        const auto id = child[idAttribute].toString();

        if (auto* current = parameters.getRawParameterValue (id))
        {
            child.setProperty (valueAttribute, current->load(), nullptr);
            warnings.values.add ("its value of " + id.substring (0, 40).quoted() + " is " + stored.toString().substring (0, 40).quoted()
                                 + (numeric ? ", which is not a finite number" : ", which is not a number")
                                 + ": the current value is kept");
        }
    }
}
// The framework binds a parameter to the first child carrying its id and writes the others back
// unread at the next save, where another reader may take a stale one: later repeats are dropped.
void dropRepeatedParameters (juce::ValueTree& tree, StateWarnings& warnings)
{
    juce::StringArray seen, repeated;
    std::vector<juce::ValueTree> kept;

    for (auto child : tree)
    {
        const auto id = child[idAttribute].toString();

        if (child.hasProperty (idAttribute) && seen.contains (id))
        {
            repeated.addIfNotAlreadyThere (id);
            continue;
        }

        seen.add (id);
        kept.push_back (child);
    }

    if (repeated.isEmpty())
        return;

    tree.removeAllChildren (nullptr);

    for (auto& child : kept)
        tree.appendChild (child, nullptr);

    for (auto& id : repeated)
        warnings.values.add ("its parameter " + id.substring (0, 40).quoted() + " is given more than once: the first is read");
}
} // namespace

void VelnProcessor::writeState (juce::MemoryBlock& destData, juce::ValueTree tree, const juce::String& presetName,
                                const juce::String* printText)
{
    juce::String print;

    if (printText != nullptr)
        print = *printText;
    else if (noiseprint::Points points {}; engine.copyPrint (points))
        print = encodeNoisePrint (points.data(), (int) points.size());

    tree.setProperty (presetAttribute, presetName, nullptr);
    tree.setProperty (noisePrintAttribute, print, nullptr);
    tree.setProperty (versionAttribute, VELN_VERSION, nullptr);
    destData.reset();

    if (auto xml = tree.createXml())
        copyXmlToBinary (*xml, destData);
}

juce::ValueTree VelnProcessor::ownContentOf (const juce::ValueTree& tree) const
{
    juce::ValueTree own (parameters.state.getType());

    for (auto* parameter : getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

        if (ranged == nullptr)
            continue;

        const auto id = ranged->getParameterID();
        const auto child = tree.getChildWithProperty (idAttribute, id);
        const auto value = child.hasProperty (valueAttribute) ? (double) child[valueAttribute]
                                                              : (double) ranged->convertFrom0to1 (ranged->getDefaultValue());
        juce::ValueTree kept (parameterType);
        kept.setProperty (idAttribute, id, nullptr);
        kept.setProperty (valueAttribute, value, nullptr);
        own.appendChild (kept, nullptr);
    }

    return own;
}

void VelnProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // What a restore kept beyond the plug-in's own content (a newer version's, a host's) is
    // written back as it came, unless the result would be refused by the reader: then only the
    // plug-in's own content goes, which always fits, so a save is never lost to its own load.
    const auto tree = parameters.copyState();
    const auto presetName = presets.currentName();
    writeState (destData, tree, presetName);

    if (! readsBack (destData))
        writeState (destData, ownContentOf (tree), storablePresetName (presetName));
}

void VelnProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Hosts cannot be told why: what is refused keeps what was there.
    juce::String error;

    if (sizeInBytes > 0)
        restoreState (data, (size_t) sizeInBytes, error);
}

namespace
{
void removeTextElements (juce::XmlElement& element)
{
    element.deleteAllTextElements();

    for (auto* child : element.getChildIterator())
        removeTextElements (*child);
}
} // namespace

bool VelnProcessor::restoreState (const void* data, size_t numBytes, juce::String& error, StateWarnings* warnings)
{
    StateWarnings left;

    const auto xml = parseSavedState (data, numBytes, error);

    if (xml == nullptr)
        return false;

    // A value tree has no text: text between the elements (which the state never holds, but a
    // foreign block may) is dropped here instead of reaching the conversion, which refuses it.
    removeTextElements (*xml);

    // Keep the tree's own type, so a block written with a differently cased root saves as ours.
    juce::ValueTree tree (parameters.state.getType());
    tree.copyPropertiesAndChildrenFrom (juce::ValueTree::fromXml (*xml), nullptr);

    auto presetName = tree.hasProperty (presetAttribute) ? tree[presetAttribute].toString() : juce::String ("Default");

    const auto printTaken = handPrintToEngine (engine, tree[noisePrintAttribute].toString(), left);
    dropRepeatedParameters (tree, left);
    repairParameterValues (tree, parameters, left);

    // A program sent before the state and not applied yet is superseded by it.
    pendingProgram.store (-1);
    {
        // replaceState clears the undo history.
        const juce::ScopedLock lock (presets.undoLock);
        parameters.replaceState (tree);
    }

    // Content kept beyond the plug-in's own (a newer version's, a host's) that would make the
    // next save too large for the reader is left out now, where the warning reaches the user.
    // (The engine takes a print at its next block: until then the print it will be saved with is
    // the one taken, or else the one it has.)
    juce::MemoryBlock written;
    writeState (written, parameters.copyState(), presetName, printTaken.isNotEmpty() ? &printTaken : nullptr);

    if (! readsBack (written))
    {
        const auto own = ownContentOf (parameters.copyState());
        const auto storableName = storablePresetName (presetName);
        {
            const juce::ScopedLock lock (presets.undoLock);
            parameters.replaceState (own);
        }

        left.values.add ("its content beyond VOQ-VELN's own settings would make it, saved again, too large or too complex "
                         "to be read back: that content is left out");

        if (storableName != presetName)
            left.values.add ("its preset name is longer than " + juce::String (maxWrittenPresetNameLength)
                             + " characters or holds characters a saved state cannot carry: it is shortened");

        presetName = storableName;
    }

    presets.restoreName (presetName);
    stateRestoredSinceProgram.store (true);

    // Hosts may restore from any thread but the audio thread and read the latency before the
    // next block, which switches the engine to the restored mode.
    reportLatency (engine.frameSizeFor (requestedMode()));

    if (warnings != nullptr)
        *warnings = std::move (left);

    return true;
}
