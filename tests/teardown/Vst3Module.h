#pragma once

// The host's side of a VST3 plug-in's library, without JUCE: the library loaded and entered, its
// factory and its audio effect's class, and a host context that offers nothing but a name
// (above all no Linux::IRunLoop, so the plug-in serves its messages on a thread of its own, as
// in hosts that offer one only with an editor, if at all). For the test hosts.

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivsthostapplication.h"

#include <dlfcn.h>

#include <cstring>
#include <string>

namespace vst3host
{
using namespace Steinberg;

class HostApplication final : public Vst::IHostApplication
{
public:
    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        const char16_t text[] = u"veln test host";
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

/** The library, entered (ModuleEntry) and left again (ModuleExit) with the object; error says
    why it is not usable. */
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

    /** Hands the host context to a factory that takes one. */
    void setHostContext (FUnknown* host)
    {
        if (auto* factory3 = query<IPluginFactory3> (factory))
        {
            factory3->setHostContext (host);
            factory3->release();
        }
    }

    Module (const Module&) = delete;
    Module& operator= (const Module&) = delete;
};
} // namespace vst3host
