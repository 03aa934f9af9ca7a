#include "NoteValueSelector.h"
#include "PluginEditor.h"

void SorvanelExpanderAudioProcessorEditor::showNoteSelector (juce::Component*, std::function<void (float)>) {}
