#pragma once

#include <cmath>

// 10 log10 (x), for powers and power ratios. Through the natural logarithm: glibc's logf is about
// twice as fast as its log10f, and the engine takes four of these every frame.
inline float powerToDb (float x) noexcept
{
    return 4.3429448190325175f * std::log (x);
}
