#include "mic/MicInstance.h"

#include "engine/ParameterBridge.h"
#include "engine/PrintHandoff.h"

#include <cmath>
#include <cstring>

MicInstance::MicInstance (const micports::Variant& v, double sampleRate, std::string path, Logger logger)
    : variant (v), printPath (std::move (path)), log (std::move (logger))
{
    engine.prepare (sampleRate, variant.channels, QualityMode::Live);
    loadHandoffFile();
}

void MicInstance::connect (uint32_t port, void* data) noexcept
{
    if (port < micports::latency)
        controls[port - micports::firstParameter] = static_cast<const float*> (data);
    else if (port == micports::latency)
        latencyPort = static_cast<float*> (data);
    else if (port < micports::output (variant, 0))
        inputs[port - micports::input (0)] = static_cast<const float*> (data);
    else if (port < micports::numPorts (variant))
        outputs[port - micports::output (variant, 0)] = static_cast<float*> (data);
}

void MicInstance::activate()
{
    if (! printFromState)
        loadHandoffFile();

    engine.reset();
}

void MicInstance::loadHandoffFile()
{
    noiseprint::Points points;
    std::string fileName, error;

    if (printhandoff::readFile (printPath, points, fileName, error))
    {
        name = fileName;
        usePrint (points);
        report ("using the noise print of \"" + name + "\" from " + printPath);
        return;
    }

    dropPrint();
    name = stateName;
    report ("no noise print (" + error + "); AUTO follows the noise");
}

void MicInstance::report (const std::string& message)
{
    // Instantiation and activation read the same file; say what came of it once.
    if (message != lastReport)
        log (message);

    lastReport = message;
}

void MicInstance::usePrint (const noiseprint::Points& points)
{
    engine.loadPrint (points);
}

void MicInstance::dropPrint()
{
    engine.clearPrint();
}

bool MicInstance::currentPrint (noiseprint::Points& points)
{
    return engine.copyPrint (points);
}

void MicInstance::restore (const noiseprint::Points* points, const std::string& presetName)
{
    printFromState = points != nullptr;
    stateName = presetName;

    if (points != nullptr)
    {
        usePrint (*points);
        name = presetName;
    }
    else
    {
        loadHandoffFile();
    }
}

float MicInstance::controlValue (int index) const noexcept
{
    const auto& d = paramtable::definitions[index];
    const float* port = controls[index];

    if (port == nullptr || ! std::isfinite (*port))
        return d.defaultValue;

    return juce::jlimit (d.minimum, d.maximum, *port);
}

void MicInstance::run (uint32_t numSamples) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    const QualityMode mode = parambridge::qualityMode (controlValue (parambridge::index::quality));

    if (mode != engine.qualityMode())
        engine.setQualityMode (mode, false);

    engine.params = parambridge::engineParams ([this] (int i) { return controlValue (i); });

    if (latencyPort != nullptr)
        *latencyPort = (float) engine.frameSize();

    if (numSamples == 0)
        return;

    const int channels = variant.channels;

    for (int c = 0; c < channels; ++c)
        if (inputs[c] == nullptr || outputs[c] == nullptr)
            return;

    // The engine works in place; LV2 allows the host to pass the same buffer for both.
    for (int c = 0; c < channels; ++c)
        if (outputs[c] != inputs[c])
            std::memcpy (outputs[c], inputs[c], sizeof (float) * numSamples);

    buffer.setDataToReferTo (outputs, channels, (int) numSamples);
    engine.process (buffer, channels);

    if (latencyPort != nullptr)
        *latencyPort = (float) engine.frameSize();
}
