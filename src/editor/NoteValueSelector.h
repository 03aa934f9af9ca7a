#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

/** The note-value popup beside a time knob's "N" button. */
class NoteValueSelector : public juce::Component,
                          public juce::Button::Listener
{
public:
    struct NoteValue
    {
        juce::String name;
        float multiplier;
    };

    explicit NoteValueSelector (std::function<void (float)> onSelect);
    ~NoteValueSelector() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void updateButtonTexts();

    std::function<void (float)> onNoteSelected;
    std::vector<std::unique_ptr<juce::TextButton>> noteButtons;
    std::vector<NoteValue> noteValues;
    float bpm = 120.0f;
};
