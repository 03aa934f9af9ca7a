#pragma once

#include "RenderOptions.h"

#include "processor/PluginProcessor.h"

class PresetManager;

// Bringing the processor into the state the command line asks for. Each throws RenderError
// (exit 4) with the reason for what it cannot do, and prints a warning for what it adjusted.

/** Reads a saved state file (a regular file of at most a state's size) and hands it to the
    processor's own restore; a state the processor refuses, or whose parameters it does not take
    over, is an error; values it clamped are reported. */
void restoreStateFile (SorvanelExpanderAudioProcessor& processor, const juce::File& file);

/** A parameter value from text in the parameter's own units: a number; a choice by its index or
    name; a switch as 0/1, on/off or true/false. Throws RenderError (exit 4). */
float parseParameterValue (juce::RangedAudioParameter& param, const juce::String& id, const juce::String& text);

/** Warns, on standard error, of every file in the user preset folder the library left out, with
    its reason. */
void printSkippedPresetFiles (const PresetManager& presets);

/** The state file, then the preset, then the preset file, then the --set values, in that order. */
void configureProcessor (SorvanelExpanderAudioProcessor& processor, const RenderOptions& options);
