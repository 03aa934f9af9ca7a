#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A host transport for tests: a tempo (or none) and a playing flag.
struct TestPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        if (bpm > 0.0 || reportAnyBpm)
            info.setBpm (bpm);
        info.setIsPlaying (playing);
        return info;
    }

    double bpm = 120.0;
    bool playing = true;
    bool reportAnyBpm = false; // also a tempo of 0 or below, not a number or endless, as a broken host might
};
