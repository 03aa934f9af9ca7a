#pragma once

#include "RenderOptions.h"

#include "processor/PluginProcessor.h"

// Bringing the processor into the state the command line asks for. Each throws RenderError
// (exit 4) with the reason for what it cannot do, and prints a warning for what it adjusted.

/** Reads a saved state file (a regular file of at most a state's size) and hands it to the
    processor's own restore; a state the processor refuses, or whose parameters it does not take
    over, is an error; values it clamped are reported. */
void restoreStateFile (SorvanelExpanderAudioProcessor& processor, const juce::File& file);

/** The state file, then the preset, then the --set values, in that order. */
void configureProcessor (SorvanelExpanderAudioProcessor& processor, const RenderOptions& options);
