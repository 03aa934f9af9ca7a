#pragma once

#include <array>
#include <cstddef>
#include <vector>

// Counts what the current thread does that a real-time thread must not: heap allocations
// (malloc and friends, which operator new uses) and mutex locks, while a ScopedRealtimeProbe is
// alive. The executable that links RealtimeProbe.cpp interposes the C library's functions, so
// allocations and locks made inside a dynamically loaded plug-in are seen too.
//
// Sanitizer builds interpose these functions themselves; there the probe sees nothing and
// isAvailable() is false.
namespace realtimeprobe
{
bool isAvailable() noexcept;

// The return addresses of one allocation's call stack, innermost first.
using Stack = std::array<void*, 24>;

class ScopedRealtimeProbe
{
public:
    // With recordStacks set, the call stack of every allocation (up to a fixed number) is kept
    // for attribution.
    explicit ScopedRealtimeProbe (bool recordStacks = false);
    ~ScopedRealtimeProbe();

    std::size_t allocations() const noexcept;
    std::size_t locks() const noexcept;
    std::vector<Stack> allocationStacks() const;

    ScopedRealtimeProbe (const ScopedRealtimeProbe&) = delete;
    ScopedRealtimeProbe& operator= (const ScopedRealtimeProbe&) = delete;
};
} // namespace realtimeprobe
