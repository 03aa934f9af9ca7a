#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/**
    The rotary knob of ATTACK, HOLD, RELEASE, KNEE and RANGE: a juce::Slider with an Alt-click
    jump to a fixed value, snapping of dragged times (ms) to note lengths at a tempo, a double-click
    that flips a linked on/off parameter, and double-click actions chosen by where the click lands.

    It knows neither the processor nor parameter ids: the editor fills the public fields.
    Message thread only.
*/
class CustomSlider : public juce::Slider
{
public:
    CustomSlider() = default;
    ~CustomSlider() override = default;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    /** Snaps the current value once, e.g. after a dotted or triplet switch changed. */
    void reSnapToGrid();

    std::function<void()> onDoubleClick;       // general double-click action
    std::function<void()> onCentreDoubleClick; // double-click close to the dial centre
    std::function<void()> onRingDoubleClick;   // double-click on the ring around the centre zone

    float altClickValue = 0.0f;
    bool altClickEnabled = false;

    bool snapToNoteGrid = false;
    double gridTempo = 120.0; // beats per minute; one beat lasts 60000 / gridTempo ms
    bool gridDotted = false;
    bool gridTriplet = false;

    int glowMode = 0;           // 2 = knee glow on (drawn by ModernSliderLookAndFeel)
    float glowIntensity = 0.0f; // knee glow level, 0 to 1

    juce::AudioParameterBool* toggleParameter = nullptr; // flipped by a double-click; not owned

    /** Note lengths in beats, from 1/128 of a beat up to 4 beats. */
    std::vector<float> noteMultipliers { 0.0078125f, 0.015625f, 0.03125f, 0.0625f, 0.125f,
                                         0.25f,      0.5f,      1.0f,     2.0f,    4.0f };

private:
    /** The note length for v at gridTempo > 0, with this knob's dotted/triplet choice applied. */
    double snappedValueFor (double v) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomSlider)
};
