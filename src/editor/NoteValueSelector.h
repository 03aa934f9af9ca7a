#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

/**
    The note-value popup beside a time knob's "N" button: ten note values from 1/512 to 1/1, each
    on a button showing its length in milliseconds at the tempo the popup was opened with. Clicking
    one hands that length to onNoteSelected. It works in plain milliseconds; the knob's dotted,
    triplet and grid settings play no part here.
*/
class NoteValueSelector : public juce::Component,
                          public juce::Button::Listener
{
public:
    struct NoteValue
    {
        juce::String name;
        float multiplier; // length in beats (quarter notes)
    };

    explicit NoteValueSelector (std::function<void (float)> onSelect);
    ~NoteValueSelector() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void updateButtonTexts();

    /** The tempo the lengths are computed from: bpm, or 120 when bpm is not a usable tempo (zero,
        negative or not finite), so the popup never shows or hands out infinite lengths. */
    float tempoForDurations() const noexcept;

    /** The header's tempo line, "BPM: " and the tempo with one decimal place. */
    juce::String getTempoText() const;

    std::function<void (float)> onNoteSelected;
    std::vector<std::unique_ptr<juce::TextButton>> noteButtons;
    std::vector<NoteValue> noteValues;
    float bpm = 120.0f;

    static constexpr float fallbackBpm = 120.0f;

private:
    float durationMs (size_t index) const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoteValueSelector)
};
