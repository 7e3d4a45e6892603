/*
 * Compares what the host sees of the plug-in, its name, layout, parameters and programs, with the
 * expected tables. Each of the two checks makes its own instance, so choosing a program in one
 * cannot disturb the start values tested in the other. Both test the number of entries first and
 * return early if it is wrong, because the loops after that index the expected tables directly.
 * How strictly order is tested depends on the host format.
 */
#include "tools/validator/Check.h"
#include "tools/validator/Expected.h"

namespace validator
{
CheckResult checkParameters (PluginHost& host)
{
    CheckResult result;
    auto instance = makeInstance (host, 48000.0, 512, result);

    if (instance == nullptr)
        return result;

    result.expect (instance->getName() == expectedName, "name is \"" + instance->getName() + "\"");
    result.expect (! instance->acceptsMidi() && ! instance->producesMidi(), "the plug-in takes or makes MIDI");
    result.expect (instance->getTotalNumInputChannels() == 2 && instance->getTotalNumOutputChannels() == 2,
                   "default layout is " + juce::String (instance->getTotalNumInputChannels()) + " in, "
                       + juce::String (instance->getTotalNumOutputChannels()) + " out, not stereo");

    // This list keeps the host's order, while pluginParameters below gives the order of
    // expectedParameters; comparing the two shows whether the host's order is right.
    const auto found = hostParameters (*instance);

    for (auto* p : found)
        result.note (juce::String (p->getParameterIndex()) + ": " + p->getName (64) + " = " + p->getText (p->getValue(), 64)
                     + " (normalised " + juce::String (p->getValue(), 4) + ")");

    const auto params = pluginParameters (*instance);

    // Past this point both lists have as many entries as expectedParameters, so one index is valid
    // in all three.
    if (! result.expect (found.size() == (int) expectedParameters.size() && params.size() == found.size(),
                         juce::String (found.size()) + " parameters, not the expected ten"))
        return result;

    for (int i = 0; i < params.size(); ++i)
    {
        const auto& want = expectedParameters[(size_t) i];
        auto* p = params[i];
        // The table holds defaults in the parameter's own unit, while the host reports normalised
        // values, so the default is converted before comparing.
        const auto wantDefault = normalised (want, want.defaultValue);

        // VST3 hosts address parameters by index; the LV2 host orders them as it likes.
        if (host.format() == PluginHost::Format::vst3)
            result.expect (p == found[i], "parameter " + juce::String (i) + " is \"" + found[i]->getName (64)
                                              + "\", not \"" + want.name + "\"");

        result.expect (std::abs (p->getDefaultValue() - wantDefault) < 1.0e-4f,
                       juce::String (want.name) + ": default " + juce::String (p->getDefaultValue()) + " instead of " + juce::String (wantDefault));
        // The declared default and the current value are separate things: a new instance could
        // declare the right default and still start somewhere else.
        result.expect (std::abs (p->getValue() - wantDefault) < 1.0e-4f,
                       juce::String (want.name) + ": starts at " + juce::String (p->getValue()) + " instead of its default " + juce::String (wantDefault));
        result.expect (p->isAutomatable(), juce::String (want.name) + " is not automatable");
        // Passes when exactly one of the two is true: a float parameter must not be discrete, and
        // any other must be.
        result.expect (want.isFloat != p->isDiscrete(), juce::String (want.name) + (want.isFloat ? " is discrete" : " is continuous"));
    }

    return result;
}

CheckResult checkPrograms (PluginHost& host)
{
    CheckResult result;
    auto instance = makeInstance (host, 48000.0, 512, result);

    if (instance == nullptr)
        return result;

    // The loop below reads expectedPrograms at the host's program index, so the counts must agree
    // first.
    if (! result.expect (instance->getNumPrograms() == (int) expectedPrograms.size(),
                         juce::String (instance->getNumPrograms()) + " programs instead of " + juce::String (expectedPrograms.size())))
        return result;

    juce::StringArray names, wanted;

    for (int i = 0; i < instance->getNumPrograms(); ++i)
    {
        names.add (instance->getProgramName (i));
        wanted.add (expectedPrograms[(size_t) i]);
        result.note (juce::String (i) + ": " + names[i]);
    }

    // VST3 programs are a numbered list; the LV2 host lists the presets by name.
    if (host.format() == PluginHost::Format::vst3)
    {
        result.expect (names == wanted, "the programs are not, in order: " + wanted.joinIntoString (", "));
    }
    else
    {
        // Copies are sorted because names must keep the host's order: its positions are used as
        // program numbers further down.
        auto sortedNames = names, sortedWanted = wanted;
        sortedNames.sort (false);
        sortedWanted.sort (false);
        result.expect (sortedNames == sortedWanted, "the programs are not: " + wanted.joinIntoString (", "));
    }

    // "Studio Polish" switches to STUDIO and sets the reduction to 16 dB: the host's parameters
    // must follow once the plug-in has taken the program, and so must the latency.
    const auto params = pluginParameters (*instance);
    // The position in names is the host's own program number, which in an LV2 host may differ from
    // the 8 in the expected table. It is -1 only if the name comparison above has already failed.
    const auto polish = names.indexOf (expectedPrograms[8]);

    if (params.isEmpty() || polish < 0)
        return result;

    instance->setCurrentProgram (polish);
    auto* latency = params[quality];
    auto* reductionParam = params[reduction];
    // 16 dB becomes a normalised value here, as that is what getValue returns below.
    const auto wantReduction = normalised (expectedParameters[reduction], 16.0f);
    // Both parameters must hold in the same pass, so a program that arrives only in part keeps
    // waiting and fails after about 5000 ms.
    const bool followed = processUntil (*instance, 512, 5000, [&] {
        return latency->getValue() > 0.5f && std::abs (reductionParam->getValue() - wantReduction) < 1.0e-4f;
    });

    result.expect (followed, "after choosing \"Studio Polish\" the host sees Latency " + latency->getText (latency->getValue(), 32)
                                 + " and Reduction " + juce::String (reductionParam->getValue()) + " (normalised), not STUDIO and 16 dB");

    // The latency depends on the mode, so it is tested only once the parameters have followed;
    // otherwise one cause would be reported twice.
    if (followed)
    {
        const auto studio = expectedLatency (48000.0, true);
        // The latency gets a wait of its own, as it may reach the host later than the parameter
        // values do.
        result.expect (processUntil (*instance, 512, 5000, [&] { return instance->getLatencySamples() == studio; }),
                       "after \"Studio Polish\" the latency stays " + juce::String (instance->getLatencySamples())
                           + " instead of " + juce::String (studio));
        result.note ("after \"Studio Polish\": Latency " + latency->getText (latency->getValue(), 32) + ", Reduction "
                     + reductionParam->getText (reductionParam->getValue(), 32) + ", latency " + juce::String (instance->getLatencySamples()));
    }

    return result;
}
}
