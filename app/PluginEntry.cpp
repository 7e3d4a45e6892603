// The framework's plug-in entry point: every wrapper creates its processor here.
#include "processor/VelnProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new VelnProcessor(); }
