#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Opens the processor's editor off screen, lets its refresh timer run for a moment so it lays
    itself out and fetches the display data, and returns a picture of it. */
juce::Image snapshotEditor (juce::AudioProcessor& processor, int width = 900, int height = 720);
