#pragma once

#include "ParameterIds.h"

#include <juce_audio_processors/juce_audio_processors.h>

/**
    Typed handles to the parameters, looked up by id once at construction, so that no thread
    ever looks a parameter up by name again (a lookup builds strings, which allocates).

    Reading is real-time safe from any thread (a relaxed load of the tree's value). Writing goes
    through the parameter object, so the host records the change and the listeners run on the
    writing thread.
*/
class ParameterHandle
{
public:
    ParameterHandle (juce::AudioProcessorValueTreeState& tree, const char* id);

    /** The value in the parameter's own range. */
    float get() const noexcept { return value->load (std::memory_order_relaxed); }

    /** A switch counts as on above one half. */
    bool on() const noexcept { return get() > 0.5f; }

    /** A choice as its index. */
    int index() const noexcept { return (int) get(); }

    /** Sets the value in the parameter's own range, notifying the host and the listeners. */
    void set (float valueInRange) const;

    juce::RangedAudioParameter& parameter() const noexcept { return *param; }

private:
    juce::RangedAudioParameter* param;
    std::atomic<float>* value;
};

/** One handle per parameter the processor reads or writes. Owned by the processor; the handles
    never change after construction. */
struct ParameterHandles
{
    explicit ParameterHandles (juce::AudioProcessorValueTreeState& tree);

    const ParameterHandle threshold, ratio, attack, release, hold, holdBypass, knee, range, physicsMode,
        forceMultiplier, damping, bpmSync, bpmSyncMode, noteGrid, bypass, tilt, makeupGain, inputGain, outputGain,
        autoGain, mix, safety, stability, scHPF, oversampling, rangeOutputLink, autoThreshold, intAuto, lookahead;
};
