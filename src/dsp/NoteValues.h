#pragma once

#include <array>

/** The note values of tempo sync, in one place for the engine, the processor and the editor.
    Lengths are in quarter notes (beats); a time in milliseconds is length x 60000 / BPM. */
namespace notes
{
struct NoteValue
{
    const char* name;
    float beats;
};

/** From a 1/512 note up to a whole 4/4 bar. */
inline constexpr std::array<NoteValue, 10> table { { { "1/512", 0.0078125f }, { "1/256", 0.015625f },
                                                      { "1/128", 0.03125f },  { "1/64", 0.0625f },
                                                      { "1/32", 0.125f },     { "1/16", 0.25f },
                                                      { "1/8", 0.5f },        { "1/4", 1.0f },
                                                      { "1/2", 2.0f },        { "1/1", 4.0f } } };

template <typename T>
struct Times
{
    T attack, hold, release;
};

/** The note times tempo sync runs on for a quarter note of `quarterMs`: mode 0 ("normal") and
    mode 1 ("advanced", shorter). A time that would be too long for its role takes the next
    shorter note. The same arithmetic in float (the engine) and double (the editor's labels). */
template <typename T>
constexpr Times<T> syncTimes (T quarterMs, int mode) noexcept
{
    const T q = quarterMs;
    if (mode == 0)
        return { q / T (16) > T (35) ? q / T (32) : q / T (16), q / T (4) > T (150) ? q / T (8) : q / T (4), q / T (2) };
    return { q / T (64) > T (10) ? q / T (64) : q / T (32), q / T (8) > T (150) ? q / T (16) : q / T (8), q / T (4) };
}

template <typename T>
constexpr T quarterNoteMs (T bpm) noexcept
{
    return T (60000) / bpm;
}
} // namespace notes
