#pragma once

#include <array>

// The grid-independent form of a noise print: 128 powers at 20 * 1000^((i + 0.5) / 128) Hz.
namespace noiseprint
{
static constexpr int numPoints = 128;
using Points = std::array<float, numPoints>;

// Every print value lies in floor..ceiling: a zero (or non-finite) value would leave its
// bins unsuppressed, an infinite one would silence them for good.
static constexpr float floor = 1.0e-12f;
static constexpr float ceiling = 1.0e12f;

inline float floored (float x) noexcept { return x > floor ? (x < ceiling ? x : ceiling) : floor; }

// Samples a per-bin print (numBins bins of binHz) at the 128 points, interpolating linearly.
void toPoints (const float* print, int numBins, float binHz, Points& points) noexcept;

// Rebuilds a per-bin print on a grid from the 128 points (linear in log frequency).
void toBins (const Points& points, int numBins, float binHz, float* print) noexcept;
}
