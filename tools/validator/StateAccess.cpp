/*
 * Extracts or replaces the plug-in's state block within a host's saved state. Both functions
 * branch on the format: VST3 state is parsed as XML, while LV2 state is searched as plain text
 * through findStateString. An empty optional means the block was not found or, when extracting,
 * did not decode. Replacing does not check that the old block decodes.
 */
#include "processor/SavedState.h"
#include "tools/validator/StateAccess.h"

namespace validator
{
namespace
{
/** The character range of the LV2 wrapper's state string literal in a saved Turtle document. */
std::optional<juce::Range<int>> findStateString (const juce::String& turtle)
{
    const auto key = turtle.indexOf ("StateString");

    if (key < 0)
        return std::nullopt;

    auto start = turtle.indexOfChar (key, '"');

    // Steps over a run of quotes, so a literal opened by one quote or by three starts at its first
    // character.
    while (start >= 0 && turtle[start] == '"')
        ++start;

    // Base64 text contains no quotes, so the next one ends the literal.
    const auto end = start < 0 ? -1 : turtle.indexOfChar (start, '"');

    if (start < 0 || end < 0)
        return std::nullopt;

    return juce::Range<int> (start, end);
}
}

std::optional<juce::MemoryBlock> pluginStateIn (const juce::MemoryBlock& hostState, PluginHost::Format format)
{
    juce::MemoryBlock result;

    if (format == PluginHost::Format::vst3)
    {
        juce::String error;
        const auto xml = parseXmlBlock (hostState.getData(), hostState.getSize(), error);
        const auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;

        // JUCE's base64 form starts with the byte count and a dot; text without the dot is
        // refused.
        if (component == nullptr || ! result.fromBase64Encoding (component->getAllSubText()))
            return std::nullopt;

        return result;
    }

    const auto turtle = hostState.toString();
    const auto range = findStateString (turtle);

    if (! range || ! result.fromBase64Encoding (turtle.substring (range->getStart(), range->getEnd())))
        return std::nullopt;

    return result;
}

std::optional<juce::MemoryBlock> withPluginState (const juce::MemoryBlock& hostState, const juce::MemoryBlock& pluginState,
                                                  PluginHost::Format format)
{
    juce::MemoryBlock result;

    if (format == PluginHost::Format::vst3)
    {
        juce::String error;
        const auto xml = parseXmlBlock (hostState.getData(), hostState.getSize(), error);
        auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;

        if (component == nullptr)
            return std::nullopt;

        // JUCE keeps text as child elements, so without this the new block would be appended to
        // the old one.
        component->deleteAllChildElements();
        component->addTextElement (pluginState.toBase64Encoding());
        juce::AudioProcessor::copyXmlToBinary (*xml, result);
        return result;
    }

    const auto turtle = hostState.toString();
    const auto range = findStateString (turtle);

    if (! range)
        return std::nullopt;

    // The range lies between the quotes, so the delimiters survive and the new text may differ in
    // length.
    const auto replaced = turtle.replaceSection (range->getStart(), range->getLength(), pluginState.toBase64Encoding());
    result.append (replaced.toRawUTF8(), replaced.getNumBytesAsUTF8());
    return result;
}
}
