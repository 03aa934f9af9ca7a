#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class PresetManager;

// What the renderer can tell about itself and the plug-in without rendering anything.

/** "sorvanel-render 3.4.0" with the plug-in and framework versions. */
juce::String versionText();

/** Every parameter: id, name, range, default, unit and choice names; as a table or as JSON. */
juce::String parameterListText (juce::AudioProcessor& processor, bool json);

/** Factory and user presets with their categories; as a table or as JSON. */
juce::String presetListText (const PresetManager& presets, bool json);

/** The effective value of every parameter, as lines `--set` accepts back, and the tempo. */
juce::String settingsText (juce::AudioProcessor& processor, double tempo, bool tempoGiven, bool json);

/** A parameter's value as text `--set` reads back: a number in its own units, a choice's name,
    or on/off. */
juce::String valueAsSettingText (juce::RangedAudioParameter& parameter, float value);
