#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class SorvanelExpanderAudioProcessor;

// The preset library (user preset files, factory presets, A/B record).
class PresetManager
{
public:
    PresetManager (juce::AudioProcessorValueTreeState& apvts, SorvanelExpanderAudioProcessor& owner)
        : parameters (apvts), processor (owner)
    {
    }

    juce::String getCurrentPresetName() const { return currentPresetName; }

private:
    juce::AudioProcessorValueTreeState& parameters;
    SorvanelExpanderAudioProcessor& processor;
    juce::String currentPresetName;
};
