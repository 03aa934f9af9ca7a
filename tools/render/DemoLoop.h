#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Four bars of a drum loop with a bass line (kick, snare, hats, bass), stereo, synthesised in
    code and identical on every run. */
juce::AudioBuffer<float> makeDemoLoop (double sampleRate, double bpm);
