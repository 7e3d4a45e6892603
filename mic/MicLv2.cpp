// The LV2 entry points of the microphone plug-ins: plain control ports (no atom ports, no user
// interface), so PipeWire's filter-chain and any lilv host can drive every parameter.
#include "mic/MicLv2.h"

#include "mic/MicInstance.h"

#include "engine/PrintHandoff.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace
{
// LV2 reserves 0 as "no URID", so 0 here means the host offered no mapping. All five are filled
// together in instantiate, which is why save and restore test printKey alone.
struct Urids
{
    LV2_URID printKey = 0, nameKey = 0, vector = 0, floatType = 0, string = 0;
};

// What the host holds as its opaque handle. Without a schedule, run requests no checks, so the
// hand-off file is read only at instantiation, activation and a restore that brings no print.
struct Plugin
{
    std::unique_ptr<MicInstance> instance;
    Urids urids;
    const LV2_Worker_Schedule* schedule = nullptr; // the host's worker, when it offers one
};

// Where a microphone started by the voq-veln-mic tool finds its print, reports its status and
// keeps its last noise estimate: the tool names them in the environment of the process it runs (VOQ_VELN_MIC_PRINT set but
// empty: this instance takes no print, as the speakers do). Any other host: the hand-off file
// of the user's data folder, and no status.
std::string printPathFromEnvironment()
{
    if (const char* path = std::getenv ("VOQ_VELN_MIC_PRINT"))
        return path;

    return printhandoff::defaultPath();
}

// VOQ_VELN_MIC_STATUS and VOQ_VELN_MIC_NOISE: absolute paths, or nothing.
std::string absolutePathFromEnvironment (const char* name)
{
    const char* path = std::getenv (name);
    return path != nullptr && path[0] == '/' ? std::string (path) : std::string();
}

// The feature list ends with a null entry, and a null list counts as empty. Callers must still
// check the data pointer of what they get.
const LV2_Feature* findFeature (const LV2_Feature* const* features, const char* uri)
{
    for (auto f = features; f != nullptr && *f != nullptr; ++f)
        if (std::strcmp ((*f)->URI, uri) == 0)
            return *f;

    return nullptr;
}

// The host's log is used only together with its URID map, because its printf needs the message
// type as a mapped number. Otherwise messages go to stderr.
MicInstance::Logger makeLogger (const LV2_Feature* const* features)
{
    const auto* logFeature = findFeature (features, LV2_LOG__log);
    const auto* mapFeature = findFeature (features, LV2_URID__map);

    if (logFeature != nullptr && logFeature->data != nullptr && mapFeature != nullptr && mapFeature->data != nullptr)
    {
        auto* log = static_cast<LV2_Log_Log*> (logFeature->data);
        auto* map = static_cast<LV2_URID_Map*> (mapFeature->data);
        const auto noteType = map->map (map->handle, LV2_LOG__Note);

        // The logger keeps the host's own log pointer, which therefore has to stay valid as long
        // as the instance may report.
        return [log, noteType] (const std::string& text) { log->printf (log->handle, noteType, "VOQ-VELN Mic: %s\n", text.c_str()); };
    }

    return [] (const std::string& text) { std::fprintf (stderr, "VOQ-VELN Mic: %s\n", text.c_str()); };
}

// One function is generated per variant, so the index into the variants table is fixed at compile
// time and the descriptor argument can be ignored.
template <int variantIndex>
LV2_Handle instantiate (const LV2_Descriptor*, double sampleRate, const char*, const LV2_Feature* const* features)
{
    // Written as a negated range so that a NaN rate fails too.
    if (! (sampleRate >= 8000.0 && sampleRate <= 768000.0))
        return nullptr;

    // The caller is a C interface that exceptions must not cross, so a failure becomes a null
    // handle. Until release, the unique_ptr frees a half-built plug-in.
    try
    {
        auto plugin = std::make_unique<Plugin>();

        if (const auto* mapFeature = findFeature (features, LV2_URID__map); mapFeature != nullptr && mapFeature->data != nullptr)
        {
            auto* map = static_cast<LV2_URID_Map*> (mapFeature->data);
            plugin->urids.printKey = map->map (map->handle, micports::printKey);
            plugin->urids.nameKey = map->map (map->handle, micports::nameKey);
            plugin->urids.vector = map->map (map->handle, LV2_ATOM__Vector);
            plugin->urids.floatType = map->map (map->handle, LV2_ATOM__Float);
            plugin->urids.string = map->map (map->handle, LV2_ATOM__String);
        }

        if (const auto* worker = findFeature (features, LV2_WORKER__schedule); worker != nullptr && worker->data != nullptr)
            plugin->schedule = static_cast<const LV2_Worker_Schedule*> (worker->data);

        plugin->instance = std::make_unique<MicInstance> (micports::variants[variantIndex], sampleRate,
                                                          printPathFromEnvironment(), makeLogger (features),
                                                          absolutePathFromEnvironment ("VOQ_VELN_MIC_STATUS"),
                                                          absolutePathFromEnvironment ("VOQ_VELN_MIC_NOISE"));
        // From here the host owns the object, and cleanup takes it back to delete it.
        return plugin.release();
    }
    catch (...)
    {
        return nullptr;
    }
}

Plugin& pluginOf (LV2_Handle handle) { return *static_cast<Plugin*> (handle); }

void connectPort (LV2_Handle handle, uint32_t port, void* data)
{
    pluginOf (handle).instance->connect (port, data);
}

void activate (LV2_Handle handle)
{
    // There is no status to return, so an exception ends here, with the steps of the instance's
    // activate after the throw left undone.
    try
    {
        pluginOf (handle).instance->activate();
    }
    catch (...)
    {
    }
}

void run (LV2_Handle handle, uint32_t numSamples)
{
    auto& plugin = pluginOf (handle);
    // Audio is processed before the check is counted, so a request to the worker comes after the
    // block's output is written.
    plugin.instance->run (numSamples);

    // The hand-off file is looked at by the host's worker, never here.
    if (plugin.schedule != nullptr && plugin.instance->checkDue (numSamples))
    {
        // work ignores its payload, so the byte's value carries no meaning: the call itself is the
        // message.
        static const char job = 'c';

        // checkDue has already marked the check as pending. If the host refuses the job, the mark
        // must be taken back here, since work won't run to do it.
        if (plugin.schedule->schedule_work (plugin.schedule->handle, 1, &job) != LV2_WORKER_SUCCESS)
            plugin.instance->checkFailed();
    }
}

LV2_Worker_Status work (LV2_Handle handle, LV2_Worker_Respond_Function, LV2_Worker_Respond_Handle, uint32_t, const void*)
{
    try
    {
        pluginOf (handle).instance->checkHandoff();
    }
    catch (...)
    {
        // checkHandoff lowers the pending flag as its last step, so an exception would leave it
        // raised and stop all later checks. The host is still told success, and the next interval
        // tries again.
        pluginOf (handle).instance->checkFailed();
    }

    return LV2_WORKER_SUCCESS;
}

// The print reaches the engine through its own hand-over, so the worker has nothing to answer.
LV2_Worker_Status workResponse (LV2_Handle, uint32_t, const void*)
{
    return LV2_WORKER_SUCCESS;
}

void cleanup (LV2_Handle handle)
{
    delete static_cast<Plugin*> (handle);
}

// The print as an atom:Vector of atom:Float.
struct PrintVector
{
    LV2_Atom_Vector_Body body;
    float values[noiseprint::numPoints];
};

LV2_State_Status save (LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state, uint32_t,
                       const LV2_Feature* const*)
{
    auto& plugin = pluginOf (handle);
    const auto& u = plugin.urids;

    if (u.printKey == 0)
        return LV2_STATE_ERR_NO_FEATURE;

    const auto flags = (uint32_t) (LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
    noiseprint::Points points;

    // Without a print only the name is stored, and restore then finds no print key and falls back
    // to the hand-off file.
    if (plugin.instance->currentPrint (points))
    {
        PrintVector vector {};
        vector.body.child_size = sizeof (float);
        vector.body.child_type = u.floatType;
        std::copy (points.begin(), points.end(), vector.values);

        if (const auto status = store (state, u.printKey, &vector, sizeof (vector), u.vector, flags); status != LV2_STATE_SUCCESS)
            return status;
    }

    const auto name = plugin.instance->presetName();
    // The size includes the terminating zero that an atom:String carries, so "Rain" is stored as 5
    // bytes.
    return store (state, u.nameKey, name.c_str(), name.size() + 1, u.string, flags);
}

// Only a vector of exactly 128 finite, non-negative floats is a print; anything else is no print.
bool readPrint (const void* data, size_t size, uint32_t type, const Urids& u, noiseprint::Points& points)
{
    if (data == nullptr || type != u.vector || size != sizeof (PrintVector))
        return false;

    PrintVector vector;
    // Copied out rather than cast, because the host's pointer need not be aligned for floats.
    std::memcpy (&vector, data, sizeof (vector));

    if (vector.body.child_size != sizeof (float) || vector.body.child_type != u.floatType)
        return false;

    for (int i = 0; i < noiseprint::numPoints; ++i)
    {
        // Values before a bad one have already been written to points, so the caller must not use
        // points after a false result.
        if (! std::isfinite (vector.values[i]) || vector.values[i] < 0.0f)
            return false;

        points[(size_t) i] = vector.values[i];
    }

    return true;
}

std::string readName (const void* data, size_t size, uint32_t type, const Urids& u)
{
    if (data == nullptr || type != u.string || size == 0)
        return {};

    const auto* text = static_cast<const char*> (data);
    // Looking one byte past the limit tells a name that just fits from one that is too long, which
    // is dropped whole instead of being cut. The size bounds the search, so a missing terminator
    // can't lead it beyond the data.
    const auto length = strnlen (text, std::min (size, printhandoff::maxNameBytes + 1));
    return length <= printhandoff::maxNameBytes ? std::string (text, length) : std::string();
}

LV2_State_Status restore (LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state, uint32_t,
                          const LV2_Feature* const*)
{
    auto& plugin = pluginOf (handle);
    const auto& u = plugin.urids;

    if (u.printKey == 0)
        return LV2_STATE_ERR_NO_FEATURE;

    try
    {
        size_t size = 0;
        uint32_t type = 0, flags = 0;
        noiseprint::Points points;

        const void* printData = retrieve (state, u.printKey, &size, &type, &flags);
        // Must come before the second retrieve, which reuses size and type for the name.
        const bool hasPrint = readPrint (printData, size, type, u, points);

        const void* nameData = retrieve (state, u.nameKey, &size, &type, &flags);
        // An absent or invalid print is passed as null, and an absent name as an empty string, so
        // a damaged state still restores without an error.
        plugin.instance->restore (hasPrint ? &points : nullptr, readName (nameData, size, type, u));
        return LV2_STATE_SUCCESS;
    }
    catch (...)
    {
        return LV2_STATE_ERR_UNKNOWN;
    }
}

// The interface tables are static because the host keeps using the returned pointers after the
// call. An unknown URI gives null, which means unsupported.
const void* extensionData (const char* uri)
{
    static const LV2_State_Interface state { save, restore };
    // No end_run: PipeWire 0.3.65's filter-chain calls it with its own instance pointer instead
    // of the plug-in's handle.
    static const LV2_Worker_Interface worker { work, workResponse, nullptr };

    if (std::strcmp (uri, LV2_STATE__interface) == 0)
        return &state;

    return std::strcmp (uri, LV2_WORKER__interface) == 0 ? &worker : nullptr;
}

// Each row's template index must match its variants index, or a URI would start with the other
// channel count. The null between run and cleanup is the deactivate callback, which isn't needed
// here.
const LV2_Descriptor descriptors[micports::numVariants] = {
    { micports::variants[0].uri, instantiate<0>, connectPort, activate, run, nullptr, cleanup, extensionData },
    { micports::variants[1].uri, instantiate<1>, connectPort, activate, run, nullptr, cleanup, extensionData },
};
} // namespace

MicInstance& micInstanceOf (void* lv2Handle)
{
    return *pluginOf (lv2Handle).instance;
}

// Hosts count up from 0 until they get null: 0 is mono, 1 is stereo and 2 ends the list.
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    return index < (uint32_t) micports::numVariants ? &descriptors[index] : nullptr;
}
