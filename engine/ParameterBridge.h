#pragma once

#include "base/ParameterTable.h"
#include "engine/EngineParams.h"

// The one way from the host parameters' real values (base/ParameterTable.h: dB, per cent, 0 or 1
// for a toggle, the choice index) to what the engine takes: its per-block snapshot and its
// latency mode. The processor, the microphone plug-ins and the renderer all go through here.
namespace parambridge
{
// Host indices of the parameters, fixed when compiling.
namespace index
{
inline constexpr int reduction = paramtable::indexOf (ParamIds::reduction);
inline constexpr int threshold = paramtable::indexOf (ParamIds::threshold);
inline constexpr int sensitivity = paramtable::indexOf (ParamIds::sensitivity);
inline constexpr int smooth = paramtable::indexOf (ParamIds::smooth);
inline constexpr int breath = paramtable::indexOf (ParamIds::breath);
inline constexpr int keepBreaths = paramtable::indexOf (ParamIds::keepBreaths);
inline constexpr int listen = paramtable::indexOf (ParamIds::listen);
inline constexpr int humCut = paramtable::indexOf (ParamIds::humCut);
inline constexpr int autoMode = paramtable::indexOf (ParamIds::autoMode);
inline constexpr int quality = paramtable::indexOf (ParamIds::quality);
}

// The latency mode of the `quality` parameter's real value (its choice index).
constexpr QualityMode qualityMode (float quality) noexcept
{
    return quality > 0.5f ? QualityMode::Studio : QualityMode::Live;
}

// The engine's snapshot from the real values; valueAt (i) gives the one of host index i.
template <typename ValueAt>
EngineParams engineParams (ValueAt&& valueAt) noexcept
{
    EngineParams p;
    p.reductionDb = valueAt (index::reduction);
    p.thresholdDb = valueAt (index::threshold);
    p.sensitivity = valueAt (index::sensitivity) * 0.01f;
    p.smoothing = valueAt (index::smooth) * 0.01f;
    p.breathLevel = valueAt (index::breath) * 0.01f;
    p.keepBreaths = valueAt (index::keepBreaths) > 0.5f;
    p.listen = valueAt (index::listen) > 0.5f;
    p.humCut = valueAt (index::humCut) > 0.5f;
    p.autoMode = valueAt (index::autoMode) > 0.5f;
    return p;
}
}
