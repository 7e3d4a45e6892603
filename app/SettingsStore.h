#pragma once

// The application's settings in memory, read from and written to its settings file by the
// program's own hardened reader and atomic writer. The framework's properties file parses the
// file with its own parser, writes it without telling anyone when that fails, and only after
// a fixed delay or at quit; this set is what the wrapper's holder reads and changes instead.

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <cstdint>

namespace veln
{
class SettingsStore final : public juce::PropertySet
{
public:
    SettingsStore() : juce::PropertySet (false) {}

    /** Takes the values of a settings file (as findSettingsDamage hands them out). */
    void restore (const juce::StringPairArray& values);

    /** The settings file's text, in the form the framework's properties file writes (a value that
        is XML as a child element, any other in a "val" attribute), so that earlier versions and
        the framework read it as theirs. */
    juce::String toFileText();

    /** Counts every change of a value, from any thread. */
    std::uint64_t changeCount() const noexcept { return changes.load(); }

private:
    void propertyChanged() override { changes.fetch_add (1); }

    std::atomic<std::uint64_t> changes { 0 };
};
}
