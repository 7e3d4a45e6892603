#pragma once

#include "tools/validator/PluginHost.h"

#include <optional>

namespace validator
{
/** The plug-in's own state block inside what the host saves for an instance: the VST3 host
    keeps it base64-encoded in the "IComponent" element of its XML, the LV2 host as the
    wrapper's state string inside a Turtle document. */
std::optional<juce::MemoryBlock> pluginStateIn (const juce::MemoryBlock& hostState, PluginHost::Format);

/** hostState with the plug-in's block replaced by pluginState; nothing when hostState does
    not have the expected form. */
std::optional<juce::MemoryBlock> withPluginState (const juce::MemoryBlock& hostState, const juce::MemoryBlock& pluginState,
                                                  PluginHost::Format);
}
