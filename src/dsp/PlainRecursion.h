#pragma once

// The recursion of the common case (damping 1, safety off, force at most 1): the envelope, the
// spring and the transient state machine of two engines in lanes 0 and 1 of one register (a
// single engine fills both lanes with the same values). Each lane computes exactly what it would
// alone, in the same order of operations on every instruction set.
namespace plainrecursion
{
struct Pair
{
    // Per-lane factors.
    float attack[2], release[2];
    float speedPerError[2], movePerError[2], damping[2], movePerSpeed[2]; // the spring, see the kernel
    float band[2], leak[2];
    float retrigger[2]; // the level rise that ends a transient
    bool physics;       // the spring runs (the same for both lanes)

    // The recursive state, read and written back.
    float envelope[2], position[2], velocity[2], peak[2];
    float transientValue[2], transientLevel[2];
    bool transientActive[2];

    // Per computation: the targets and detector levels (dB) in, the gains out.
    const float* targets[2];
    const float* levels[2];
    float* gains[2];
};

/** Runs `count` steps. The widest instruction set the CPU offers is picked once, at load time. */
void run (Pair&, int count) noexcept;

/** The instruction set in use: "avx2" or "sse". */
const char* implementationName() noexcept;

namespace detail
{
void runSse (Pair&, int count) noexcept;
void runAvx2 (Pair&, int count) noexcept;
} // namespace detail
} // namespace plainrecursion
