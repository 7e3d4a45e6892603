/*
 * Drives the plug-in through its LV2 C interface inside the test's own process. Constructing a
 * MicHost instantiates one variant and connects its ports; the test then calls activate and run
 * itself through descriptor and handle, writing controls and inputs before a run and reading
 * outputs and latency after it. State passes through a Saved map that save fills and restore reads
 * back, keyed by the same URID table the plug-in was given. Scheduled work is only counted until
 * the test calls runWorker.
 */
#pragma once

#include "mic/MicPorts.h"

#include "mic/MicInstance.h"
#include "mic/MicLv2.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <atomic>
#include <cstring>

#include <map>
#include <string>
#include <vector>

extern "C" const LV2_Descriptor* lv2_descriptor (uint32_t index);

// A minimal LV2 host around the linked plug-in code: a URID map, every port connected to
// buffers of its own, controls at their defaults; with a worker, jobs the plug-in schedules are
// counted (without allocating) and run by runWorker.
struct MicHost
{
    // Does not activate the plug-in. maxBlock is the largest sample count a test may pass to run,
    // since the buffers keep this size.
    explicit MicHost (int variantIndex, int maxBlock = 4096, double rate = 48000.0, bool withWorker = false)
        : descriptor (lv2_descriptor ((uint32_t) variantIndex)),
          variant (micports::variants[variantIndex]),
          inputs ((size_t) variant.channels, std::vector<float> ((size_t) maxBlock)),
          outputs ((size_t) variant.channels, std::vector<float> ((size_t) maxBlock))
    {
        map.handle = this;
        // A lambda without captures converts to the C function pointer LV2 expects, so the host
        // object has to come in through the handle.
        map.map = [] (LV2_URID_Map_Handle h, const char* uri) -> LV2_URID {
            auto& known = static_cast<MicHost*> (h)->ids;
            // emplace leaves a known URI's entry alone, so asking again returns the same number.
            // The first URI gets 0 + 1 = 1, the next 2; 0 is never handed out, as LV2 reserves it
            // for "no URID".
            return known.emplace (uri, (LV2_URID) known.size() + 1).first->second;
        };
        mapFeature = { LV2_URID__map, &map };
        features[0] = &mapFeature;

        if (withWorker)
        {
            schedule.handle = this;
            // The job's size and data are dropped; runWorker supplies its own.
            schedule.schedule_work = [] (LV2_Worker_Schedule_Handle h, uint32_t, const void*) {
                ++static_cast<MicHost*> (h)->scheduledJobs;
                return LV2_WORKER_SUCCESS;
            };
            workerFeature = { LV2_WORKER__schedule, &schedule };
            features[1] = &workerFeature;
        }

        for (int i = 0; i < ParamIds::count; ++i)
            controls[i] = paramtable::definitions[i].defaultValue;

        handle = descriptor->instantiate (descriptor, rate, "", features);

        // The handle stays null for the test to assert on, and the destructor then skips cleanup.
        if (handle == nullptr)
            return;

        // The plug-in keeps pointers into this object, so it must stay where it is; the atomic
        // member already rules out copying and moving.
        for (int i = 0; i < ParamIds::count; ++i)
            descriptor->connect_port (handle, micports::firstParameter + (uint32_t) i, &controls[i]);

        descriptor->connect_port (handle, micports::latency, &latency);

        for (int c = 0; c < variant.channels; ++c)
        {
            descriptor->connect_port (handle, micports::input (c), inputs[(size_t) c].data());
            descriptor->connect_port (handle, micports::output (variant, c), outputs[(size_t) c].data());
        }
    }

    ~MicHost()
    {
        if (handle != nullptr)
            descriptor->cleanup (handle);
    }

    // Returns the very float the port is connected to, so a write is what the next run reads.
    float& control (const char* id) { return controls[paramtable::indexOf (id)]; }

    MicInstance& instance() { return micInstanceOf (handle); }

    const LV2_State_Interface* state() const
    {
        return static_cast<const LV2_State_Interface*> (descriptor->extension_data (LV2_STATE__interface));
    }

    // A saved state: key -> (type, bytes).
    using Saved = std::map<LV2_URID, std::pair<LV2_URID, std::vector<char>>>;

    Saved save()
    {
        Saved saved;
        const auto status = state()->save (
            handle, [] (LV2_State_Handle h, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t) {
                // The bytes are copied because the plug-in's pointer need not outlive this call. A
                // key stored twice keeps the later value.
                const auto* bytes = static_cast<const char*> (value);
                (*static_cast<Saved*> (h))[key] = { type, std::vector<char> (bytes, bytes + size) };
                return LV2_STATE_SUCCESS;
            },
            &saved, 0, features);
        // A failed save yields an empty map, not the part stored before the failure.
        return status == LV2_STATE_SUCCESS ? saved : Saved();
    }

    LV2_State_Status restore (Saved& saved)
    {
        return state()->restore (
            handle, [] (LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void* {
                auto& s = *static_cast<Saved*> (h);
                const auto found = s.find (key);

                // A missing key reads as an absent property, so a test can restore an incomplete
                // state.
                if (found == s.end())
                    return nullptr;

                *size = found->second.second.size();
                *type = found->second.first;
                *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
                // Points into the caller's map, which therefore must not change until restore
                // returns.
                return found->second.second.data();
            },
            &saved, 0, features);
    }

    LV2_URID urid (const char* uri) { return map.map (this, uri); }

    // Runs the jobs scheduled since the last call, as the host's worker thread would; returns
    // how many there were.
    int runWorker()
    {
        const auto* worker = static_cast<const LV2_Worker_Interface*> (descriptor->extension_data (LV2_WORKER__interface));
        // Taking the count and zeroing it is one atomic step, so a job scheduled meanwhile is kept
        // for the next call.
        const int jobs = scheduledJobs.exchange (0);

        // Each job gets the one-byte payload "c", whatever was scheduled, and responses are
        // accepted but not delivered.
        for (int j = 0; j < jobs && worker != nullptr; ++j)
            worker->work (
                handle, [] (LV2_Worker_Respond_Handle, uint32_t, const void*) { return LV2_WORKER_SUCCESS; },
                nullptr, 1, "c");

        return jobs;
    }

    // A state with a flat print of the given power and a preset name.
    Saved stateWith (float power, const std::string& name)
    {
        // Mirrors an atom vector's body: the 8-byte header directly followed by the packed floats,
        // so the struct's bytes can be stored as they are.
        struct
        {
            LV2_Atom_Vector_Body body;
            float values[noiseprint::numPoints];
        } vector {};
        vector.body.child_size = sizeof (float);
        vector.body.child_type = urid (LV2_ATOM__Float);

        for (auto& v : vector.values)
            v = power;

        Saved saved;
        const auto* bytes = reinterpret_cast<const char*> (&vector);
        saved[urid (micports::printKey)] = { urid (LV2_ATOM__Vector), std::vector<char> (bytes, bytes + sizeof (vector)) };
        // The extra byte is the terminating zero, which an atom string's size includes: "Room" is
        // stored as 5 bytes.
        saved[urid (micports::nameKey)] = { urid (LV2_ATOM__String), std::vector<char> (name.c_str(), name.c_str() + name.size() + 1) };
        return saved;
    }

    void restorePrint (float power, const std::string& name)
    {
        auto saved = stateWith (power, name);
        restore (saved);
    }

    // Members are initialised in this order: variant has to precede inputs and outputs, whose
    // sizes come from its channel count.
    const LV2_Descriptor* descriptor;
    const micports::Variant& variant;
    std::map<std::string, LV2_URID> ids;
    LV2_URID_Map map {};
    LV2_Feature mapFeature {};
    LV2_Worker_Schedule schedule {};
    LV2_Feature workerFeature {};
    std::atomic<int> scheduledJobs { 0 };
    // Room for two features and the null that ends the list.
    const LV2_Feature* features[3] {};
    float controls[ParamIds::count] {};
    // Starts at a value no real latency has, so a test can tell whether the plug-in wrote the
    // port.
    float latency = -1.0f;
    std::vector<std::vector<float>> inputs, outputs;
    LV2_Handle handle = nullptr;
};
