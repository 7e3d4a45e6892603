#include "Vst3Churn.h"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstmessage.h"

#include <dlfcn.h>

#include <chrono>
#include <cstring>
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

using namespace Steinberg;

namespace
{
// The host context: a name and nothing else. Above all no Linux::IRunLoop, so the plug-in
// serves its messages on a thread of its own.
class HostApplication final : public Vst::IHostApplication
{
public:
    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        const char16_t text[] = u"veln teardown churn";
        std::memcpy (name, text, sizeof (text));
        return kResultOk;
    }

    tresult PLUGIN_API createInstance (TUID, TUID, void** obj) override
    {
        *obj = nullptr;
        return kNotImplemented;
    }

    tresult PLUGIN_API queryInterface (const TUID interfaceId, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (interfaceId, Vst::IHostApplication::iid) || FUnknownPrivate::iidEqual (interfaceId, FUnknown::iid))
        {
            *obj = this;
            return kResultOk;
        }

        *obj = nullptr;
        return kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

template <typename Interface>
Interface* query (FUnknown* object)
{
    void* result = nullptr;
    return object != nullptr && object->queryInterface (Interface::iid, &result) == kResultOk ? static_cast<Interface*> (result) : nullptr;
}

struct Module
{
    void* handle = nullptr;
    IPluginFactory* factory = nullptr;
    TUID componentClass {};
    std::string error;

    explicit Module (const std::string& path)
    {
        handle = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);

        if (handle == nullptr)
        {
            error = std::string ("cannot load ") + path + ": " + dlerror();
            return;
        }

        using Entry = bool (*) (void*);
        using GetFactory = IPluginFactory* (*) ();
        const auto entry = reinterpret_cast<Entry> (dlsym (handle, "ModuleEntry"));
        const auto getFactory = reinterpret_cast<GetFactory> (dlsym (handle, "GetPluginFactory"));

        if (entry == nullptr || getFactory == nullptr || ! entry (handle) || (factory = getFactory()) == nullptr)
        {
            error = "no VST3 entry points in " + path;
            return;
        }

        for (int32 i = 0; i < factory->countClasses(); ++i)
        {
            PClassInfo info;

            if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
            {
                std::memcpy (componentClass, info.cid, sizeof (TUID));
                return;
            }
        }

        error = "no audio effect class in " + path;
    }

    ~Module()
    {
        if (factory != nullptr)
            factory->release();

        if (handle != nullptr)
        {
            if (const auto exit = reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit")))
                exit();

            dlclose (handle);
        }
    }
};

std::string oneCycle (Module& module, HostApplication& host, bool componentFirst)
{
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

            if (controller->getParameterInfo (p, info) == kResultOk)
                controller->setParamNormalized (info.id, (double) ((b * 7 + p * 3) % 11) / 10.0);
        }

        processor->process (data);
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
    HostApplication host;
    Module module (library);

    if (! module.error.empty())
        return module.error;

    if (auto* factory3 = query<IPluginFactory3> (module.factory))
    {
        factory3->setHostContext (&host);
        factory3->release();
    }

    for (int c = 0; c < cycles; ++c)
        if (auto error = oneCycle (module, host, c % 2 == 0); ! error.empty())
            return error;

    return {};
}
