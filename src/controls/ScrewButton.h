#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A button drawn as a screw head that turns into a glowing red lamp while `lit` is set. The
    owner sets `lit` and installs `onClick`; the button's own toggle state is not used.
*/
class ScrewButton : public juce::Button
{
public:
    ScrewButton() : juce::Button ({}) {}
    ~ScrewButton() override = default;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    bool lit = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScrewButton)
};
