// The options menu's "Save current state..." and "Load a saved state...", read and written by the
// program's own bounded reader and atomic writer: the wrapper's versions read a chosen file whole
// (a device or a huge file by mistake), and say nothing when the processor refuses what they read.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace veln
{
/** Restores the processor from a state file; a file that is refused changes nothing, and error
    then says why, as a sentence about the file. A file that is taken but whose noise print or
    some of whose values are not (each keeps what was there) gives one sentence each in
    warnings ("voice.state: its noise print has 64 values, not 128: the print in use is kept"). */
bool loadStateFile (const juce::File& file, juce::AudioProcessor& processor, juce::String& error,
                    juce::StringArray* warnings = nullptr);

/** What a restore of the state the settings file holds (which the wrapper restored without a
    word) left out, in sentences for a message: the state is restored once more to find out,
    which changes nothing it has not set already. Empty when nothing was left out. */
juce::StringArray findRestoreWarnings (const juce::MemoryBlock& state, juce::AudioProcessor& processor);

/** Writes the processor's state to the file atomically; error says why when it is not written. */
bool saveStateFile (const juce::File& file, juce::AudioProcessor& processor, juce::String& error);
}
