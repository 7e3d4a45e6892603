// VelnProcessor's saved state: the parameter tree as XML with the current preset name, the
// learned noise print and the format version as root attributes.
#include "processor/VelnProcessor.h"

#include "processor/NoisePrintText.h"
#include "processor/SavedState.h"

#include <array>
#include <cmath>
#include <limits>

namespace
{
const juce::Identifier presetAttribute ("preset");
const juce::Identifier noisePrintAttribute ("noiseprint");
const juce::Identifier versionAttribute ("version");
const juce::Identifier idAttribute ("id");
const juce::Identifier valueAttribute ("value");

// A print that decodes goes to the engine, which takes it at its next block.
void handPrintToEngine (SuppressionEngine& engine, const juce::String& printText)
{
    std::vector<float> print;
    noiseprint::Points points;

    if (printText.isEmpty() || ! decodeNoisePrint (printText, print) || print.size() != points.size())
        return;

    std::copy (print.begin(), print.end(), points.begin());
    engine.loadPrint (points);
}

// A value that is not a finite number would pass the parameter's range snap and reach the
// engine: such a parameter keeps its current value. The framework binds a parameter to any
// child carrying its id, whatever the child's type, so every child is looked at.
void repairParameterValues (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters)
{
    for (auto child : tree)
    {
        if (! child.hasProperty (valueAttribute))
            continue;

        const auto value = (double) child[valueAttribute];

        if (std::isfinite (value))
        {
            // A finite value beyond the float range is brought into it, so the parameter clamps
            // it to its own range instead of the conversion overflowing.
            constexpr auto maxFloat = (double) std::numeric_limits<float>::max();

            if (std::abs (value) > maxFloat)
                child.setProperty (valueAttribute, juce::jlimit (-maxFloat, maxFloat, value), nullptr);

            continue;
        }

        if (auto* current = parameters.getRawParameterValue (child[idAttribute].toString()))
            child.setProperty (valueAttribute, current->load(), nullptr);
    }
}
} // namespace

void VelnProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto tree = parameters.copyState();
    tree.setProperty (presetAttribute, presets.currentName, nullptr);

    noiseprint::Points print {};
    const bool hasPrint = engine.copyPrint (print);

    tree.setProperty (noisePrintAttribute, hasPrint ? encodeNoisePrint (print.data(), (int) print.size()) : juce::String(), nullptr);
    tree.setProperty (versionAttribute, VELN_VERSION, nullptr);

    if (auto xml = tree.createXml())
        copyXmlToBinary (*xml, destData);
}

void VelnProcessor::setStateInformation (const void* data, int sizeInBytes)
{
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

bool VelnProcessor::restoreState (const void* data, size_t numBytes, juce::String& error)
{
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

    handPrintToEngine (engine, tree[noisePrintAttribute].toString());
    repairParameterValues (tree, parameters);

    parameters.replaceState (tree);
    presets.restoreName (presetName);

    // Hosts may restore from any thread but the audio thread and read the latency before the
    // next block, which switches the engine to the restored mode.
    reportLatency (engine.frameSizeFor (requestedMode()));
    return true;
}
