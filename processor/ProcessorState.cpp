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

// A print that decodes goes to the engine, which takes it at its next block; one that does not
// is left out (the engine keeps its own) and the reason goes to the warnings.
void handPrintToEngine (SuppressionEngine& engine, const juce::String& printText, StateWarnings& warnings)
{
    std::vector<float> print;
    noiseprint::Points points;

    if (printText.isEmpty() || ! decodeNoisePrint (printText, print, &warnings.print) || print.size() != points.size())
        return;

    std::copy (print.begin(), print.end(), points.begin());
    engine.loadPrint (points);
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

void VelnProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto tree = parameters.copyState();
    tree.setProperty (presetAttribute, presets.currentName(), nullptr);

    noiseprint::Points print {};
    const bool hasPrint = engine.copyPrint (print);

    tree.setProperty (noisePrintAttribute, hasPrint ? encodeNoisePrint (print.data(), (int) print.size()) : juce::String(), nullptr);
    tree.setProperty (versionAttribute, VELN_VERSION, nullptr);

    if (auto xml = tree.createXml())
        copyXmlToBinary (*xml, destData);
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

    const auto presetName = tree.hasProperty (presetAttribute) ? tree[presetAttribute].toString()
                                                               : juce::String ("Default");

    handPrintToEngine (engine, tree[noisePrintAttribute].toString(), left);
    dropRepeatedParameters (tree, left);
    repairParameterValues (tree, parameters, left);

    // A program sent before the state and not applied yet is superseded by it.
    pendingProgram.store (-1);
    {
        // replaceState clears the undo history.
        const juce::ScopedLock lock (presets.undoLock);
        parameters.replaceState (tree);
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
