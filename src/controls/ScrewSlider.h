#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A miniature trim control drawn as a slotted screw, with a caption on its left and its integer
    value on its right. Clicking the value opens an in-place numeric entry field.
    Message thread only.
*/
class ScrewSlider : public juce::Slider,
                    public juce::TextEditor::Listener
{
public:
    ScrewSlider();
    ~ScrewSlider() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;

    /** Reads the entry field as a number limited to the range; an empty entry changes nothing. */
    void applyEditorValue();

    juce::String labelText { "STB" };   // caption left of the screw
    juce::TextEditor valueEditor;        // in-place entry field, a hidden child
    juce::Rectangle<float> valueBounds;  // where the value text was last drawn: opens the field

private:
    void closeEditor (bool apply);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScrewSlider)
};
