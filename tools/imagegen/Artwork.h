#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// The editor's 25 images, in the editor's index order, each with its file name under src/resources.
struct NamedImage
{
    juce::String fileName;
    juce::Image image;
};

// Face states, in the order the editor installs them.
enum FaceState
{
    faceOff = 0,
    faceOn = 1,
    faceHover = 2
};

std::vector<NamedImage> renderAllImages();

// The individual pieces, one file of artwork each.
juce::Image renderHeader();                                                 // 900 x 70
juce::Image renderPanel();                                                  // 900 x 250
juce::Image renderKnobFilmstrip (int frames, int frameSize);                // frameSize x frames * frameSize
juce::Image renderRoundFace (const juce::String& letter, juce::Colour lit, FaceState state); // 24 x 24
juce::Image renderSwitchFace (juce::Colour lit, FaceState state);                 // 18 x 18
juce::Image renderLogo();                                                   // 76 x 40

// Not part of the editor: the desktop icon of the Standalone application, size x size.
juce::Image renderAppIcon (int size);
