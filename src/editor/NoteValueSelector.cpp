#include "NoteValueSelector.h"

NoteValueSelector::NoteValueSelector (std::function<void (float)> onSelect) : onNoteSelected (std::move (onSelect)) {}
NoteValueSelector::~NoteValueSelector() = default;
void NoteValueSelector::paint (juce::Graphics&) {}
void NoteValueSelector::resized() {}
void NoteValueSelector::buttonClicked (juce::Button*) {}
void NoteValueSelector::updateButtonTexts() {}
