// The framework's plug-in entry point: every wrapper creates its processor here, and this is the
// one place where the processor is given its editor.
#include "base/ParameterTable.h"
#include "editor/VelnEditor.h"
#include "processor/VelnProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new VelnProcessor (&VelnEditor::create); }

// The LV2 wrapper's units:unit for a parameter's control port, from the parameter table, which
// gives the microphone bundle's ports theirs too.
const char* lv2ParameterUnit (const juce::AudioProcessorParameter& parameter);
const char* lv2ParameterUnit (const juce::AudioProcessorParameter& parameter)
{
    const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (&parameter);
    const auto* definition = withId != nullptr ? paramtable::find (withId->getParameterID().toRawUTF8()) : nullptr;

    switch (definition != nullptr ? definition->unit : paramtable::Unit::none)
    {
        case paramtable::Unit::decibels:
            return "http://lv2plug.in/ns/extensions/units#db";
        case paramtable::Unit::percent:
            return "http://lv2plug.in/ns/extensions/units#pc";
        case paramtable::Unit::none:
            break;
    }

    return nullptr;
}
