#pragma once

#include "engine/SuppressionEngine.h"
#include "mic/MicPorts.h"

#include <functional>
#include <string>

// One microphone plug-in instance: the engine, the ports' buffers and the print hand-off.
// Everything but run happens on the host's instantiation thread; run is the audio thread's and
// neither allocates nor locks.
class MicInstance
{
public:
    using Logger = std::function<void (const std::string&)>;

    MicInstance (const micports::Variant& variant, double sampleRate, std::string printPath, Logger log);

    void connect (uint32_t port, void* data) noexcept;
    void activate();
    void run (uint32_t numSamples) noexcept;

    // The print in use (false when there is none), for the host's state save; may run while run
    // does.
    bool currentPrint (noiseprint::Points& points);
    const std::string& presetName() const noexcept { return name; }

    // From a restored state: a print of exactly 128 valid values, which then outranks the
    // hand-off file, or none (then the file, if good, is used, else AUTO with the state's name).
    void restore (const noiseprint::Points* points, const std::string& presetName);

    SuppressionEngine engine;

private:
    void loadHandoffFile();
    void usePrint (const noiseprint::Points& points);
    void dropPrint();
    void report (const std::string& message);
    // The real value of the parameter of host index `index`: its port clamped to the range, the
    // default while the port is unconnected or not a number.
    float controlValue (int index) const noexcept;

    const micports::Variant& variant;
    const std::string printPath;
    Logger log;
    std::string name, stateName, lastReport;
    bool printFromState = false;

    const float* controls[ParamIds::count] {};
    float* latencyPort = nullptr;
    const float* inputs[2] {};
    float* outputs[2] {};
    juce::AudioBuffer<float> buffer;
};
