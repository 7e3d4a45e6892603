// The framework's plug-in entry point: every wrapper creates its processor here, and this is the
// one place where the processor is given its editor.
#include "editor/VelnEditor.h"
#include "processor/VelnProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new VelnProcessor (&VelnEditor::create); }
