#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A small rectangular text switch whose lit state fades in and out with a coloured glow.

    The owner switches it by setting `isOn` and `targetValue` (1 or 0) and starting the timer with
    its refresh interval unless it is running; each tick moves `animationValue` by 0.15 and the
    button stops its timer when it has arrived. The button's own toggle state is not used.
*/
class LabelToggleButton : public juce::Button,
                          public juce::Timer
{
public:
    LabelToggleButton() : juce::Button ({}) {}
    ~LabelToggleButton() override;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void timerCallback() override;

    bool isOn = false;
    juce::String offText { "OFF" };
    juce::String onText { "ON" };
    juce::Colour onColour { 0xff4caf50 };
    float animationValue = 0.0f; // current glow level, 0 to 1
    float targetValue = 0.0f;    // level the animation moves towards

    static constexpr float animationStep = 0.15f;

private:
    void paintLit (juce::Graphics& g, juce::Rectangle<float> body, float a);
    void paintDark (juce::Graphics& g, juce::Rectangle<float> body, bool highlighted);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabelToggleButton)
};
