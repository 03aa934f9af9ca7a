#pragma once

#include <cmath>

namespace timing
{
/** The tempo-sync offset a time knob shows against its note-value base. The knobs step by
    0.01 ms, so a difference below that is the knob's rounding of the note value, not an offset. */
inline float offsetFromKnob (float shownMs, float baseMs) noexcept
{
    const float offset = shownMs - baseMs;
    return std::abs (offset) < 0.01f ? 0.0f : offset;
}
} // namespace timing
