// veln-headless-host <LV2 bundle | VST3 library> <output file> [reference file]
// A host without a display, as jalv -n, lv2apply, a PipeWire filter-chain or a plug-in scanner:
// it makes each plug-in of the bundle (or the VST3 library's effect, with its controller), runs
// 3 s of a test signal through it in two halves and frees it. Between the halves it prints
// "halfway" and waits for a line on its input, so a test can take an X server away meanwhile;
// after the second half it waits a little longer, so a plug-in thread still connected would meet
// the missing server. Every attempt of the process to reach an X server is counted: this
// executable's connect() stands in for the C library's (it is exported, so the libraries loaded
// later bind to it too). Writes every output sample (float32, plug-in after plug-in, block after
// block, channel after channel) to the output file, and compares them with a reference file
// written by an earlier run when one is given. Exits 0 when no X server was reached, the output
// is finite, not silent, has its noise reduced and matches the reference; 1 otherwise, saying
// why.
#include "Vst3Module.h"

#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace Steinberg::Vst
{
DEF_CLASS_IID (IComponent)
DEF_CLASS_IID (IAudioProcessor)
DEF_CLASS_IID (IEditController)
DEF_CLASS_IID (IConnectionPoint)
DEF_CLASS_IID (IHostApplication)
}

namespace
{
std::atomic<int> xAttempts { 0 };
char firstXAddress[128] {};

/** True for the addresses Xlib tries for a display: the Unix socket (named or abstract) in
    /tmp/.X11-unix, or TCP port 6000 + n. */
bool reachesX (const sockaddr* address, socklen_t length)
{
    if (address == nullptr)
        return false;

    if (address->sa_family == AF_UNIX && length > offsetof (sockaddr_un, sun_path))
    {
        const auto* path = reinterpret_cast<const sockaddr_un*> (address)->sun_path;
        const auto pathLength = std::min ((size_t) length - offsetof (sockaddr_un, sun_path), sizeof (sockaddr_un::sun_path));
        const std::string text (path, pathLength);
        return text.find (".X11-unix") != std::string::npos;
    }

    if (address->sa_family == AF_INET && length >= sizeof (sockaddr_in))
    {
        const auto port = ntohs (reinterpret_cast<const sockaddr_in*> (address)->sin_port);
        return port >= 6000 && port < 6100;
    }

    if (address->sa_family == AF_INET6 && length >= sizeof (sockaddr_in6))
    {
        const auto port = ntohs (reinterpret_cast<const sockaddr_in6*> (address)->sin6_port);
        return port >= 6000 && port < 6100;
    }

    return false;
}
} // namespace

// Stands in for the C library's connect() in this process.
extern "C" int connect (int fd, const sockaddr* address, socklen_t length)
{
    using Connect = int (*) (int, const sockaddr*, socklen_t);
    static const auto real = reinterpret_cast<Connect> (dlsym (RTLD_NEXT, "connect"));

    if (reachesX (address, length) && xAttempts.fetch_add (1) == 0 && address->sa_family == AF_UNIX)
    {
        const auto* path = reinterpret_cast<const sockaddr_un*> (address)->sun_path;
        std::snprintf (firstXAddress, sizeof (firstXAddress), "%s%s", path[0] == 0 ? "@" : "", path[0] == 0 ? path + 1 : path);
    }

    return real (fd, address, length);
}

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int block = 256;
constexpr int blocksPerHalf = (int) (1.5 * sampleRate) / block;

/** The test signal: a 220 Hz tone switched on and off every half second over a low noise, the
    same in every run. */
struct Signal
{
    uint32_t seed = 12345;
    long position = 0;

    void fill (std::vector<float>* channels, int numChannels, int n)
    {
        for (int i = 0; i < n; ++i, ++position)
        {
            const auto t = (double) position / sampleRate;
            const auto on = ((long) (t * 2.0) % 2) == 0;
            seed = seed * 1664525u + 1013904223u;
            const auto noise = ((float) (seed >> 8) / (float) (1u << 24) - 0.5f) * 0.02f;
            const auto tone = on ? 0.3f * (float) std::sin (2.0 * M_PI * 220.0 * t) : 0.0f;

            for (int c = 0; c < numChannels; ++c)
                channels[c][(size_t) i] = tone + noise;
        }
    }
};

/** What the output checks collect. */
struct Output
{
    std::vector<float> samples;
    double sumOfSquares = 0.0;
    bool finite = true;

    // The last pause of the tone, from 2.6 s (past any latency) to the end: the noise alone.
    double pauseSumOfSquares = 0.0;
    long pauseSamples = 0;

    /** n samples of one channel, the first at position (in samples) of the signal. */
    void add (const float* data, int n, long position)
    {
        for (int i = 0; i < n; ++i)
        {
            finite = finite && std::isfinite (data[i]);
            sumOfSquares += (double) data[i] * data[i];

            if ((double) (position + i) >= 2.6 * sampleRate)
            {
                pauseSumOfSquares += (double) data[i] * data[i];
                ++pauseSamples;
            }
        }

        samples.insert (samples.end(), data, data + n);
    }
};

void waitForGo()
{
    std::printf ("halfway\n");
    std::fflush (stdout);
    std::string line;
    std::getline (std::cin, line);
}

//==============================================================================
class UridMap
{
public:
    LV2_URID map (const char* uri)
    {
        const auto [it, inserted] = ids.emplace (uri, (LV2_URID) ids.size() + 1);
        return it->second;
    }

    LV2_URID_Map feature { this, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*> (h)->map (uri); } };

private:
    std::map<std::string, LV2_URID> ids;
};

/** Runs one LV2 plug-in as a host that sets control ports only: every control input at its
    default, the audio ports connected, event ports left unconnected (as PipeWire's
    filter-chain leaves them). */
std::string runLv2 (LilvWorld* world, const LilvPlugin* plugin, Output& output, bool pause)
{
    UridMap urids;
    int32_t maxBlock = block, minBlock = 1;
    float rate = (float) sampleRate;
    const LV2_Options_Option options[] = {
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), urids.map (LV2_ATOM__Int), &maxBlock },
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), urids.map (LV2_ATOM__Int), &minBlock },
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), urids.map (LV2_ATOM__Int), &maxBlock },
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_CORE__sampleRate), sizeof (float), urids.map (LV2_ATOM__Float), &rate },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    const LV2_Feature mapFeature { LV2_URID__map, &urids.feature };
    const LV2_Feature optionsFeature { LV2_OPTIONS__options, (void*) options };
    const LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature* features[] = { &mapFeature, &optionsFeature, &boundedFeature, nullptr };

    auto* instance = lilv_plugin_instantiate (plugin, sampleRate, features);

    if (instance == nullptr)
        return std::string ("cannot instantiate ") + lilv_node_as_uri (lilv_plugin_get_uri (plugin));

    auto* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
    auto* controlClass = lilv_new_uri (world, LV2_CORE__ControlPort);
    auto* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);
    const auto numPorts = lilv_plugin_get_num_ports (plugin);
    std::vector<float> controls (numPorts, 0.0f);
    std::vector<std::vector<float>> inputs, outputs;
    std::vector<uint32_t> inputPorts, outputPorts;

    for (uint32_t i = 0; i < numPorts; ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, i);
        const bool isInput = lilv_port_is_a (plugin, port, inputClass);

        if (lilv_port_is_a (plugin, port, controlClass))
        {
            LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
            lilv_port_get_range (plugin, port, &def, &min, &max);
            controls[i] = def != nullptr ? lilv_node_as_float (def) : min != nullptr ? lilv_node_as_float (min)
                                                                                     : 0.0f;
            lilv_node_free (def);
            lilv_node_free (min);
            lilv_node_free (max);
            lilv_instance_connect_port (instance, i, &controls[i]);
        }
        else if (lilv_port_is_a (plugin, port, audioClass))
        {
            (isInput ? inputPorts : outputPorts).push_back (i);
        }
        else
        {
            lilv_instance_connect_port (instance, i, nullptr);
        }
    }

    lilv_node_free (audioClass);
    lilv_node_free (controlClass);
    lilv_node_free (inputClass);

    inputs.assign (inputPorts.size(), std::vector<float> (block));
    outputs.assign (outputPorts.size(), std::vector<float> (block));

    for (size_t c = 0; c < inputPorts.size(); ++c)
        lilv_instance_connect_port (instance, inputPorts[c], inputs[c].data());

    for (size_t c = 0; c < outputPorts.size(); ++c)
        lilv_instance_connect_port (instance, outputPorts[c], outputs[c].data());

    if (outputPorts.empty())
        return "the plug-in has no audio output";

    Signal signal;
    lilv_instance_activate (instance);

    for (int half = 0; half < 2; ++half)
    {
        for (int b = 0; b < blocksPerHalf; ++b)
        {
            const auto position = signal.position;
            signal.fill (inputs.data(), (int) inputs.size(), block);
            lilv_instance_run (instance, block);

            for (auto& channel : outputs)
                output.add (channel.data(), block, position);
        }

        if (half == 0 && pause)
            waitForGo();
    }

    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    lilv_instance_deactivate (instance);
    lilv_instance_free (instance);
    return {};
}

std::string runLv2Bundle (const std::string& bundlePath, Output& output)
{
    auto* world = lilv_world_new();
    const auto dir = bundlePath.back() == '/' ? bundlePath : bundlePath + "/";
    auto* bundle = lilv_new_file_uri (world, nullptr, dir.c_str());
    lilv_world_load_bundle (world, bundle);
    std::vector<const LilvPlugin*> found;
    const auto* plugins = lilv_world_get_all_plugins (world);

    LILV_FOREACH (plugins, i, plugins)
    {
        const auto* candidate = lilv_plugins_get (plugins, i);

        if (lilv_node_equals (lilv_plugin_get_bundle_uri (candidate), bundle))
            found.push_back (candidate);
    }

    std::string error = found.empty() ? "no plug-in in " + bundlePath : "";

    for (size_t p = 0; p < found.size() && error.empty(); ++p)
    {
        lilv_world_load_resource (world, lilv_plugin_get_uri (found[p]));
        error = runLv2 (world, found[p], output, p == 0);
    }

    lilv_node_free (bundle);
    lilv_world_free (world);
    return error;
}

//==============================================================================
using namespace Steinberg;

/** Runs the VST3 library's effect as a host without a run loop or an editor: component and
    controller made and connected, stereo processing, both released. */
std::string runVst3 (const std::string& library, Output& output)
{
    vst3host::HostApplication host;
    vst3host::Module module (library);

    if (! module.error.empty())
        return module.error;

    module.setHostContext (&host);
    void* made = nullptr;

    if (module.factory->createInstance (module.componentClass, Vst::IComponent::iid, &made) != kResultOk || made == nullptr)
        return "the factory made no component";

    auto* component = static_cast<Vst::IComponent*> (made);
    component->initialize (&host);
    TUID controllerClass {};
    Vst::IEditController* controller = nullptr;

    if (component->getControllerClassId (controllerClass) == kResultOk
        && module.factory->createInstance (controllerClass, Vst::IEditController::iid, &made) == kResultOk)
    {
        controller = static_cast<Vst::IEditController*> (made);
        controller->initialize (&host);
    }

    auto* componentPoint = vst3host::query<Vst::IConnectionPoint> (component);
    auto* controllerPoint = vst3host::query<Vst::IConnectionPoint> (controller);

    if (componentPoint != nullptr && controllerPoint != nullptr)
    {
        componentPoint->connect (controllerPoint);
        controllerPoint->connect (componentPoint);
    }

    auto* processor = vst3host::query<Vst::IAudioProcessor> (component);

    if (processor == nullptr || controller == nullptr)
        return "the plug-in has no audio processor or no controller";

    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, block, sampleRate };
    processor->setupProcessing (setup);
    component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
    component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
    component->setActive (true);
    processor->setProcessing (true);

    std::vector<float> in[2], out[2];
    float* inChannels[2];
    float* outChannels[2];

    for (int c = 0; c < 2; ++c)
    {
        in[c].assign (block, 0.0f);
        out[c].assign (block, 0.0f);
        inChannels[c] = in[c].data();
        outChannels[c] = out[c].data();
    }

    Vst::AudioBusBuffers inBus, outBus;
    inBus.numChannels = outBus.numChannels = 2;
    inBus.channelBuffers32 = inChannels;
    outBus.channelBuffers32 = outChannels;
    Vst::ProcessData data;
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = block;
    data.numInputs = data.numOutputs = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
    Signal signal;

    for (int half = 0; half < 2; ++half)
    {
        for (int b = 0; b < blocksPerHalf; ++b)
        {
            const auto position = signal.position;
            signal.fill (in, 2, block);
            processor->process (data);

            for (auto& channel : out)
                output.add (channel.data(), block, position);
        }

        if (half == 0)
            waitForGo();
    }

    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    processor->setProcessing (false);
    component->setActive (false);

    if (componentPoint != nullptr && controllerPoint != nullptr)
    {
        componentPoint->disconnect (controllerPoint);
        controllerPoint->disconnect (componentPoint);
        componentPoint->release();
        controllerPoint->release();
    }

    processor->release();
    controller->terminate();
    controller->release();
    component->terminate();
    component->release();
    return {};
}

bool endsWith (const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare (text.size() - end.size(), end.size(), end) == 0;
}

/** The largest difference from the reference file's samples, or a negative number when it has
    another length. */
double differenceFrom (const std::string& path, const std::vector<float>& samples)
{
    std::ifstream file (path, std::ios::binary);
    std::vector<float> reference (samples.size() + 1);
    file.read (reinterpret_cast<char*> (reference.data()), (std::streamsize) (reference.size() * sizeof (float)));

    if ((size_t) file.gcount() != samples.size() * sizeof (float))
        return -1.0;

    double largest = 0.0;

    for (size_t i = 0; i < samples.size(); ++i)
        largest = std::max (largest, (double) std::abs (samples[i] - reference[i]));

    return largest;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3 && argc != 4)
    {
        std::fprintf (stderr, "usage: %s <LV2 bundle | VST3 library> <output file> [reference file]\n", argv[0]);
        return 2;
    }

    const std::string plugin = argv[1];
    Output output;
    const auto error = endsWith (plugin, ".so") ? runVst3 (plugin, output) : runLv2Bundle (plugin, output);

    if (! error.empty())
    {
        std::printf ("FAIL: %s\n", error.c_str());
        return 1;
    }

    std::ofstream (argv[2], std::ios::binary)
        .write (reinterpret_cast<const char*> (output.samples.data()), (std::streamsize) (output.samples.size() * sizeof (float)));

    const auto rms = std::sqrt (output.sumOfSquares / (double) std::max<size_t> (1, output.samples.size()));
    const auto pauseRms = std::sqrt (output.pauseSumOfSquares / (double) std::max (1L, output.pauseSamples));
    std::printf ("%zu samples, RMS %.4f (%.5f in the tone's last pause), %d attempts to reach an X server\n", output.samples.size(), rms,
                 pauseRms, xAttempts.load());
    bool ok = true;

    if (xAttempts.load() > 0)
    {
        std::printf ("FAIL: the process tried to reach an X server (first %s)\n", firstXAddress[0] != 0 ? firstXAddress : "over TCP");
        ok = false;
    }

    // The tone is 0.3 at its peak half the time: what survives suppression is far above 0.005.
    if (! output.finite || rms < 0.005)
    {
        std::printf ("FAIL: the output is %s\n", output.finite ? "silent" : "not finite");
        ok = false;
    }

    // The noise is uniform in +-0.01 (RMS 0.0058); suppressed by the default 18 dB it is far
    // below half that, while a plug-in passing its input through leaves it as it is.
    if (pauseRms > 0.01 / std::sqrt (3.0) / 2.0)
    {
        std::printf ("FAIL: the noise is not reduced\n");
        ok = false;
    }

    if (argc == 4)
    {
        const auto difference = differenceFrom (argv[3], output.samples);
        std::printf ("largest difference from the reference: %g\n", difference);

        if (difference < 0.0 || difference > 1.0e-4)
        {
            std::printf ("FAIL: the output differs from the reference run's\n");
            ok = false;
        }
    }

    return ok ? 0 : 1;
}
