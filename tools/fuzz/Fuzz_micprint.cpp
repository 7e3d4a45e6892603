// The microphone's noise print from outside: the hand-off file the application writes and the
// print a host restores from its saved state. The first byte chooses: even, the rest is a print
// file; odd, the rest is a restored state value (the next byte picks its type). Accepted prints
// must hold 128 finite, non-negative powers and survive a round trip; the plug-in must keep
// producing finite output either way.
#include "mic/MicInstance.h"
#include "mic/MicLv2.h"
#include "engine/PrintHandoff.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

extern "C" const LV2_Descriptor* lv2_descriptor (uint32_t index);

namespace
{
void require (bool condition)
{
    if (! condition)
        __builtin_trap();
}

struct Host
{
    Host()
    {
        setenv ("XDG_DATA_HOME", "/nonexistent-veln-fuzz", 1); // no hand-off file: AUTO
        map.handle = this;
        map.map = [] (LV2_URID_Map_Handle h, const char* uri) -> LV2_URID {
            auto& known = static_cast<Host*> (h)->ids;
            return known.emplace (uri, (LV2_URID) known.size() + 1).first->second;
        };
        feature = { LV2_URID__map, &map };
        features[0] = &feature;
        descriptor = lv2_descriptor (0);
        handle = descriptor->instantiate (descriptor, 48000.0, "", features);
        require (handle != nullptr);

        for (int i = 0; i < ParamIds::count; ++i)
        {
            controls[i] = paramtable::definitions[i].defaultValue;
            descriptor->connect_port (handle, micports::firstParameter + (uint32_t) i, &controls[i]);
        }

        controls[paramtable::indexOf (ParamIds::autoMode)] = 0.0f; // use the print when there is one
        descriptor->connect_port (handle, micports::latency, &latency);
        descriptor->connect_port (handle, micports::input (0), input);
        descriptor->connect_port (handle, micports::output (micports::variants[0], 0), output);
        descriptor->activate (handle);
        state = static_cast<const LV2_State_Interface*> (descriptor->extension_data (LV2_STATE__interface));
    }

    void runAndCheck()
    {
        for (int i = 0; i < 512; ++i)
            input[i] = 0.01f * std::sin (0.05f * (float) i);

        for (int block = 0; block < 3; ++block)
            descriptor->run (handle, 512);

        for (float v : output)
            require (std::isfinite (v));
    }

    std::map<std::string, LV2_URID> ids;
    LV2_URID_Map map {};
    LV2_Feature feature {};
    const LV2_Feature* features[2] {};
    const LV2_Descriptor* descriptor = nullptr;
    LV2_Handle handle = nullptr;
    const LV2_State_Interface* state = nullptr;
    float controls[ParamIds::count] {};
    float latency = 0.0f, input[512] {}, output[512] {};

    // The value the next restore hands out for the print key.
    const uint8_t* value = nullptr;
    size_t valueSize = 0;
    LV2_URID valueType = 0;
};

Host& host()
{
    static Host h;
    return h;
}

void fuzzFile (const uint8_t* data, size_t size)
{
    noiseprint::Points points;
    std::string name, error;

    if (! printhandoff::decode (reinterpret_cast<const char*> (data), size, points, name, error))
    {
        require (! error.empty());
        return;
    }

    require (name.size() <= printhandoff::maxNameBytes);

    for (float v : points)
        require (std::isfinite (v) && v >= 0.0f);

    noiseprint::Points again;
    std::string nameAgain;
    const auto text = printhandoff::encode (points, name);
    require (printhandoff::decode (text.data(), text.size(), again, nameAgain, error));
    require (again == points && nameAgain == name);
}

void fuzzState (const uint8_t* data, size_t size)
{
    auto& h = host();
    const LV2_URID types[] = { h.map.map (&h, LV2_ATOM__Vector), h.map.map (&h, LV2_ATOM__String),
                               h.map.map (&h, LV2_ATOM__Float), 0 };
    h.valueType = size > 0 ? types[data[0] % 4] : 0;
    h.value = size > 1 ? data + 1 : nullptr;
    h.valueSize = size > 1 ? size - 1 : 0;

    const auto retrieve = [] (LV2_State_Handle handle, uint32_t key, size_t* outSize, uint32_t* type, uint32_t* flags) -> const void* {
        auto& self = *static_cast<Host*> (handle);
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        *type = self.valueType;
        *outSize = self.valueSize;
        // The same bytes serve as the print and as the name, so both readers see them.
        return key != 0 ? self.value : nullptr;
    };

    require (h.state->restore (h.handle, retrieve, &h, 0, h.features) == LV2_STATE_SUCCESS);
    require (micInstanceOf (h.handle).presetName().size() <= printhandoff::maxNameBytes);
    h.runAndCheck();

    noiseprint::Points points;

    if (micInstanceOf (h.handle).currentPrint (points))
        for (float v : points)
            require (std::isfinite (v) && v >= 0.0f);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1 || size > 65536)
        return 0;

    if ((data[0] & 1) == 0)
        fuzzFile (data + 1, size - 1);
    else
        fuzzState (data + 1, size - 1);

    return 0;
}
