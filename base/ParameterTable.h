#pragma once

// The ten host parameters as plain data: IDs, ranges, defaults, steps and units. The processor
// builds its parameter objects from this table, and the microphone plug-in builds its control
// ports and its description from it, so this header must stay free of JUCE.

/** The IDs of the ten host parameters, in host index order. They are the keys of the saved state,
    the presets, the widget attachments and the engine snapshot. */
namespace ParamIds
{
inline constexpr const char* reduction = "reduction";
inline constexpr const char* threshold = "threshold";
inline constexpr const char* sensitivity = "sensitivity";
inline constexpr const char* smooth = "smooth";
inline constexpr const char* breath = "breath";
inline constexpr const char* keepBreaths = "keepBreaths";
inline constexpr const char* listen = "listen";
inline constexpr const char* humCut = "humCut";
inline constexpr const char* autoMode = "auto";
inline constexpr const char* quality = "quality";

inline constexpr int count = 10;

/** All IDs in host index order. */
inline constexpr const char* all[count] = { reduction, threshold, sensitivity, smooth, breath,
                                            keepBreaths, listen, humCut, autoMode, quality };
}

namespace paramtable
{
enum class Kind
{
    continuous, // a float with a step
    toggle,     // off (0) or on (1)
    choice      // an index into choices
};

enum class Unit
{
    none,
    decibels,
    percent
};

struct Definition
{
    const char* id;
    const char* name;
    Kind kind;
    float minimum, maximum, defaultValue, step;
    Unit unit;
    const char* label;          // the unit label hosts show next to the value, or nullptr
    const char* const* choices; // kind choice only
    int numChoices;
};

inline constexpr const char* qualityChoices[] = { "LIVE", "STUDIO" };

inline constexpr Definition definitions[ParamIds::count] = {
    { ParamIds::reduction, "Reduction", Kind::continuous, 0.0f, 40.0f, 18.0f, 0.1f, Unit::decibels, "dB", nullptr, 0 },
    { ParamIds::threshold, "Threshold", Kind::continuous, -80.0f, -20.0f, -52.0f, 0.1f, Unit::decibels, nullptr, nullptr, 0 },
    { ParamIds::sensitivity, "Sensitivity", Kind::continuous, 0.0f, 100.0f, 60.0f, 0.1f, Unit::percent, nullptr, nullptr, 0 },
    { ParamIds::smooth, "Smooth", Kind::continuous, 0.0f, 100.0f, 35.0f, 0.1f, Unit::percent, nullptr, nullptr, 0 },
    { ParamIds::breath, "Breath", Kind::continuous, 0.0f, 100.0f, 80.0f, 0.1f, Unit::percent, nullptr, nullptr, 0 },
    { ParamIds::keepBreaths, "Keep Breaths", Kind::toggle, 0.0f, 1.0f, 1.0f, 1.0f, Unit::none, nullptr, nullptr, 0 },
    { ParamIds::listen, "Listen Noise", Kind::toggle, 0.0f, 1.0f, 0.0f, 1.0f, Unit::none, nullptr, nullptr, 0 },
    { ParamIds::humCut, "Low Hum Cut", Kind::toggle, 0.0f, 1.0f, 1.0f, 1.0f, Unit::none, nullptr, nullptr, 0 },
    { ParamIds::autoMode, "Auto", Kind::toggle, 0.0f, 1.0f, 1.0f, 1.0f, Unit::none, nullptr, nullptr, 0 },
    { ParamIds::quality, "Latency", Kind::choice, 0.0f, 1.0f, 0.0f, 1.0f, Unit::none, nullptr, qualityChoices, 2 },
};

constexpr bool sameText (const char* a, const char* b)
{
    while (*a != 0 && *a == *b)
    {
        ++a;
        ++b;
    }

    return *a == *b;
}

constexpr bool followsIdOrder()
{
    for (int i = 0; i < ParamIds::count; ++i)
        if (! sameText (definitions[i].id, ParamIds::all[i]))
            return false;

    return true;
}

static_assert (followsIdOrder(), "the table must list the parameters in host index order");

/** The host index of a parameter ID, or -1. */
constexpr int indexOf (const char* id)
{
    for (int i = 0; i < ParamIds::count; ++i)
        if (sameText (definitions[i].id, id))
            return i;

    return -1;
}

/** The table row of a parameter ID, or nullptr. */
inline const Definition* find (const char* id)
{
    for (const auto& d : definitions)
        if (sameText (d.id, id))
            return &d;

    return nullptr;
}
}
