#include "processor/SavedState.h"
#include "tools/validator/Check.h"
#include "tools/validator/Expected.h"
#include "tools/validator/StateAccess.h"

namespace validator
{
namespace
{
/** A noise print as the engine publishes it: 128 powers (a hiss falling 30 dB over the band,
    in the engine's power unit), as the state's 512 little-endian bytes. */
juce::MemoryBlock makePrintBytes()
{
    juce::MemoryBlock bytes;
    juce::MemoryOutputStream out (bytes, false);

    for (int i = 0; i < 128; ++i)
        out.writeFloat (1.0e-6f * std::pow (10.0f, -3.0f * (float) i / 127.0f) * (1.0f + 0.01f * (float) (i % 7)));

    out.flush();
    return bytes;
}

std::unique_ptr<juce::XmlElement> pluginXml (const juce::MemoryBlock& hostState, PluginHost::Format format)
{
    const auto inner = pluginStateIn (hostState, format);
    juce::String error;
    return inner ? parseSavedState (inner->getData(), inner->getSize(), error) : nullptr;
}

juce::String describe (const juce::AudioPluginInstance& instance, const juce::Array<juce::AudioProcessorParameter*>& params)
{
    juce::StringArray texts;
    for (auto* p : params)
        texts.add (p->getName (32) + " " + p->getText (p->getValue(), 32));
    return instance.getName() + ": " + texts.joinIntoString (", ");
}

/** Values away from every default, on the plug-in's own grid, set as a host's automation would.
    AUTO off, so that the engine suppresses against the noise print. Returns the normalised values. */
std::array<float, expectedParameters.size()> setValuesAwayFromTheDefaults (const juce::Array<juce::AudioProcessorParameter*>& params)
{
    const std::array<float, expectedParameters.size()> realValues { 24.3f, -61.7f, 42.5f, 57.1f, 33.3f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f };
    std::array<float, expectedParameters.size()> chosen {};

    for (size_t i = 0; i < expectedParameters.size(); ++i)
    {
        chosen[i] = normalised (expectedParameters[i], realValues[i]);
        params[(int) i]->beginChangeGesture();
        params[(int) i]->setValueNotifyingHost (chosen[i]);
        params[(int) i]->endChangeGesture();
    }

    return chosen;
}

/** The plug-in learns its print only through its own editor, so the print arrives the way a host
    restores it: in a state block, here the instance's own state (first) with printText added. */
bool loadStateWithPrint (juce::AudioPluginInstance& instance, const juce::MemoryBlock& first, const juce::String& printText,
                         PluginHost::Format format, CheckResult& result)
{
    auto xml = pluginXml (first, format);

    if (! result.expect (xml != nullptr && xml->hasTagName ("VOQVELN"),
                         "the saved state holds no VOQVELN document"))
        return false;

    result.expect (xml->getStringAttribute ("noiseprint").isEmpty(), "an instance that never learned saves a noise print");
    xml->setAttribute ("noiseprint", printText);
    juce::MemoryBlock innerWithPrint;
    juce::AudioProcessor::copyXmlToBinary (*xml, innerWithPrint);
    const auto withPrint = withPluginState (first, innerWithPrint, format);

    if (! result.expect (withPrint.has_value(), "cannot place a plug-in state into the host's state"))
        return false;

    instance.setStateInformation (withPrint->getData(), (int) withPrint->getSize());
    processUntil (instance, 512, 200, [] { return false; });
    return true;
}

/** The state an instance saves after a load: the print it was given, the version, and every
    parameter still at the value chosen for it. */
void expectSavedState (const juce::XmlElement& xml, const juce::String& printText,
                       const juce::Array<juce::AudioProcessorParameter*>& params,
                       const std::array<float, expectedParameters.size()>& chosen, CheckResult& result)
{
    result.expect (xml.getStringAttribute ("noiseprint") == printText,
                   "the noise print loaded into the instance is not the one it saves");
    result.expect (xml.getStringAttribute ("version") == "1.0.1", "state version is \"" + xml.getStringAttribute ("version") + "\"");

    for (size_t i = 0; i < expectedParameters.size(); ++i)
        result.expect (std::abs (params[(int) i]->getValue() - chosen[i]) < 1.0e-4f,
                       juce::String (expectedParameters[i].name) + " of the first instance is "
                           + juce::String (params[(int) i]->getValue()) + " after its state was loaded, not " + juce::String (chosen[i]));
}

/** A fresh instance given the saved state has the same values and saves the same bytes. */
void expectFreshInstanceTakesTheState (juce::AudioPluginInstance& fresh, const juce::MemoryBlock& saved,
                                       const juce::XmlElement& savedXml, const juce::String& printText,
                                       const juce::Array<juce::AudioProcessorParameter*>& savedParams,
                                       PluginHost::Format format, CheckResult& result)
{
    auto params = pluginParameters (fresh);
    fresh.setStateInformation (saved.getData(), (int) saved.getSize());
    processUntil (fresh, 512, 200, [] { return false; });

    for (size_t i = 0; i < expectedParameters.size(); ++i)
        result.expect (std::abs (params[(int) i]->getValue() - savedParams[(int) i]->getValue()) < 1.0e-4f,
                       juce::String (expectedParameters[i].name) + " of the fresh instance is " + juce::String (params[(int) i]->getValue())
                           + ", not " + juce::String (savedParams[(int) i]->getValue()) + " as in the saved state");

    juce::MemoryBlock savedAgain;
    fresh.getStateInformation (savedAgain);
    const auto xml = pluginXml (savedAgain, format);
    result.expect (xml != nullptr && xml->getStringAttribute ("noiseprint") == printText,
                   "the fresh instance does not save the noise print it was given");
    result.expect (xml != nullptr && savedXml.isEquivalentTo (xml.get(), false),
                   "the fresh instance's plug-in state differs from the one it loaded");
    result.expect (savedAgain == saved, "saving the fresh instance gives other bytes (" + juce::String (savedAgain.getSize())
                                            + " instead of " + juce::String (saved.getSize()) + " bytes)");
    result.note ("fresh instance saved " + juce::String (savedAgain.getSize()) + " bytes, "
                 + (savedAgain == saved ? "identical" : "different") + "; " + describe (fresh, params));
}

/** The largest difference between two instances' outputs for the same input over 200 blocks. */
float largestOutputDifference (juce::AudioPluginInstance& b, juce::AudioPluginInstance& c)
{
    juce::AudioBuffer<float> outB (2, 512), outC (2, 512);
    TestSignal signalB (48000.0, 3), signalC (48000.0, 3);
    juce::MidiBuffer midi;
    float difference = 0.0f;

    for (int block = 0; block < 200; ++block)
    {
        outB.clear();
        outC.clear();
        signalB.fill (outB, 2, 0, 512);
        signalC.fill (outC, 2, 0, 512);
        b.processBlock (outB, midi);
        c.processBlock (outC, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                difference = juce::jmax (difference, std::abs (outB.getSample (ch, i) - outC.getSample (ch, i)));
    }

    return difference;
}
} // namespace

CheckResult checkState (PluginHost& host)
{
    CheckResult result;
    const auto format = host.format();
    auto a = makeInstance (host, 48000.0, 512, result);

    if (a == nullptr)
        return result;

    auto paramsA = pluginParameters (*a);

    if (! result.expect (paramsA.size() == (int) expectedParameters.size(), "the parameters are not the expected ten"))
        return result;

    const auto chosen = setValuesAwayFromTheDefaults (paramsA);
    processUntil (*a, 512, 200, [] { return false; });

    const auto printText = makePrintBytes().toBase64Encoding();
    juce::MemoryBlock first;
    a->getStateInformation (first);

    if (! loadStateWithPrint (*a, first, printText, format, result))
        return result;

    juce::MemoryBlock savedA;
    a->getStateInformation (savedA);
    const auto xmlA = pluginXml (savedA, format);

    if (! result.expect (xmlA != nullptr, "the state saved after loading one holds no VOQVELN document"))
        return result;

    expectSavedState (*xmlA, printText, paramsA, chosen, result);
    result.note ("saved " + juce::String (savedA.getSize()) + " bytes from " + describe (*a, paramsA));

    auto b = makeInstance (host, 48000.0, 512, result);

    if (b == nullptr)
        return result;

    expectFreshInstanceTakesTheState (*b, savedA, *xmlA, printText, paramsA, format, result);

    // The restored print is the one the engine works with: against the same input, the fresh
    // instance sounds different from one with the same parameters and no print (which follows
    // the hiss itself).
    auto c = makeInstance (host, 48000.0, 512, result);

    if (c == nullptr)
        return result;

    c->setStateInformation (first.getData(), (int) first.getSize());
    processUntil (*c, 512, 200, [] { return false; });

    const auto difference = largestOutputDifference (*b, *c);
    result.note ("with and without the restored print the output differs by up to " + juce::String (difference));
    result.expect (difference > 1.0e-3f, "the restored noise print changes nothing in the sound");
    return result;
}
}
