/*
 * Carries the processor's state to and from files and words what went wrong for a user. Loading
 * goes through the bounded reader and then restoreState; saving takes getStateInformation's bytes
 * to the atomic writer. The reasons that come back are sentence fragments, so the file name is put
 * in front of them here. Both restoring functions gather what was left out in a StateWarnings and
 * differ in how they phrase it.
 */
#include "app/StateFiles.h"

#include "base/SafeFiles.h"
#include "processor/SavedState.h"
#include "processor/VelnProcessor.h"

namespace veln
{
bool loadStateFile (const juce::File& file, juce::AudioProcessor& processor, juce::String& error,
                    juce::StringArray* warnings)
{
    const auto name = file.getFileName();
    juce::MemoryBlock data;
    juce::String reason;

    if (! readFileBounded (file, maxSavedStateBytes, data, reason))
    {
        // Relies on readFileBounded's wording: "is larger than ..." becomes "x.state is not a
        // saved VOQ-VELN state: it is larger than ...", so the two texts must change together.
        error = name + (reason.startsWith ("is larger") ? " is not a saved VOQ-VELN state: it " : " ") + reason;
        return false;
    }

    auto* velnProcessor = dynamic_cast<VelnProcessor*> (&processor);

    if (velnProcessor == nullptr)
    {
        processor.setStateInformation (data.getData(), (int) data.getSize());
        return true;
    }

    StateWarnings left;

    if (! velnProcessor->restoreState (data.getData(), data.getSize(), reason, &left))
    {
        error = name + " " + reason;
        return false;
    }

    if (warnings != nullptr)
        for (const auto& sentence : left.sentences())
            warnings->add (name + ": " + sentence);

    return true;
}

juce::StringArray findRestoreWarnings (const juce::MemoryBlock& state, juce::AudioProcessor& processor)
{
    auto* velnProcessor = dynamic_cast<VelnProcessor*> (&processor);
    StateWarnings left;
    juce::String error;

    // The order matters: nothing is restored from an empty block, and a refused state gives no
    // sentences because its error is dropped.
    if (velnProcessor == nullptr || state.isEmpty()
        || ! velnProcessor->restoreState (state.getData(), state.getSize(), error, &left))
        return {};

    juce::StringArray sentences;

    if (left.print.isNotEmpty())
        sentences.add ("The state saved at the last run was restored without its noise print, which " + left.print + ".");

    for (const auto& value : left.values)
        sentences.add ("In the state saved at the last run, " + value + ".");

    return sentences;
}

bool saveStateFile (const juce::File& file, juce::AudioProcessor& processor, juce::String& error)
{
    juce::MemoryBlock data;
    processor.getStateInformation (data);
    juce::String reason;

    if (! writeFileAtomically (file, data.getData(), data.getSize(), reason))
    {
        error = file.getFileName() + " " + reason;
        return false;
    }

    return true;
}
}
