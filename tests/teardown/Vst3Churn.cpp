/*
 * Drives a VST3 plug-in through repeated creation, processing and destruction, all from the
 * calling thread. The library is loaded once, and one host context serves every cycle, while the
 * component and controller are made anew each time. A cycle sets the two up, runs audio with
 * parameter moves between blocks, then undoes the setup in reverse before letting go of both.
 * Errors travel back as text, where an empty string means success, and the first one ends the run.
 */
#include "Vst3Churn.h"

#include "Vst3Module.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace Steinberg::Vst
{
// The SDK headers only declare these interface ids; each needs one definition in the program for
// the iid uses here and in Vst3Module.h to link.
DEF_CLASS_IID (IComponent)
DEF_CLASS_IID (IAudioProcessor)
DEF_CLASS_IID (IEditController)
DEF_CLASS_IID (IConnectionPoint)
DEF_CLASS_IID (IHostApplication)
}

using namespace Steinberg;

namespace
{
using vst3host::HostApplication;
using vst3host::Module;
using vst3host::query;

std::string oneCycle (Module& module, HostApplication& host, bool componentFirst)
{
    void* made = nullptr;

    if (module.factory->createInstance (module.componentClass, Vst::IComponent::iid, &made) != kResultOk || made == nullptr)
        return "the factory made no component";

    auto* component = static_cast<Vst::IComponent*> (made);
    component->initialize (&host);

    TUID controllerClass {};
    Vst::IEditController* controller = nullptr;

    // The component names its controller's class, so the controller comes from the same factory as
    // a second object. Reusing made is fine because component already holds the first pointer.
    if (component->getControllerClassId (controllerClass) == kResultOk
        && module.factory->createInstance (controllerClass, Vst::IEditController::iid, &made) == kResultOk)
    {
        controller = static_cast<Vst::IEditController*> (made);
        controller->initialize (&host);
    }

    if (controller == nullptr)
        return "the factory made no controller";

    auto* componentPoint = query<Vst::IConnectionPoint> (component);
    auto* controllerPoint = query<Vst::IConnectionPoint> (controller);

    if (componentPoint != nullptr && controllerPoint != nullptr)
    {
        componentPoint->connect (controllerPoint);
        controllerPoint->connect (componentPoint);
    }

    auto* processor = query<Vst::IAudioProcessor> (component);

    if (processor == nullptr)
        return "the component is no audio processor";

    constexpr int block = 256;
    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, block, 48000.0 };
    // The setup must be given while the component is inactive, so activation follows it and
    // processing starts last.
    processor->setupProcessing (setup);
    component->setActive (true);
    processor->setProcessing (true);

    std::vector<float> in[2], out[2];
    float* inChannels[2];
    float* outChannels[2];

    for (int c = 0; c < 2; ++c)
    {
        in[c].assign (block, 0.01f * (float) (c + 1));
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

    const auto parameters = controller->getParameterCount();

    for (int b = 0; b < 24; ++b)
    {
        for (int32 p = 0; p < parameters && p < 5; ++p)
        {
            Vst::ParameterInfo info;

            // Values stay within 0 to 1 in steps of 0.1: block 2, parameter 1 gives (14 + 3) % 11
            // = 6, so 0.6. They go through the controller only, as data carries no parameter
            // changes.
            if (controller->getParameterInfo (p, info) == kResultOk)
                controller->setParamNormalized (info.id, (double) ((b * 7 + p * 3) % 11) / 10.0);
        }

        processor->process (data);
        // Sleeps 1 ms on every third block, 8 of the 24, so a cycle lasts at least about 8 ms and
        // other threads get to run.
        std::this_thread::sleep_for (std::chrono::milliseconds (b % 3 == 0 ? 1 : 0));
    }

    processor->setProcessing (false);
    component->setActive (false);

    if (componentPoint != nullptr && controllerPoint != nullptr)
    {
        componentPoint->disconnect (controllerPoint);
        controllerPoint->disconnect (componentPoint);
        componentPoint->release();
        controllerPoint->release();
    }

    // query took a reference of its own, which has to go before the component's last release
    // below.
    processor->release();

    if (componentFirst)
    {
        component->terminate();
        component->release();
        controller->terminate();
        controller->release();
    }
    else
    {
        controller->terminate();
        controller->release();
        component->terminate();
        component->release();
    }

    return {};
}
}

std::string churnVst3 (const std::string& library, int cycles)
{
    // Declared before the module so that it is destroyed after it: the plug-in may hold this
    // pointer until the library is left.
    HostApplication host;
    Module module (library);

    if (! module.error.empty())
        return module.error;

    module.setHostContext (&host);

    for (int c = 0; c < cycles; ++c)
        if (auto error = oneCycle (module, host, c % 2 == 0); ! error.empty())
            return error;

    return {};
}
