#include "NoteValueSelector.h"
#include "PluginEditor.h"

#include <cmath>

void SorvanelExpanderAudioProcessorEditor::installNoteButtonHandlers()
{
    attackNoteButton.onClick = [this]
    { showNoteSelector (&attackNoteButton, [this] (float ms) { chooseNoteValue (attackSlider, ms); }); };
    holdNoteButton.onClick = [this]
    { showNoteSelector (&holdNoteButton, [this] (float ms) { chooseNoteValue (holdSlider, ms); }); };
    releaseNoteButton.onClick = [this]
    { showNoteSelector (&releaseNoteButton, [this] (float ms) { chooseNoteValue (releaseSlider, ms); }); };
}

void SorvanelExpanderAudioProcessorEditor::chooseNoteValue (juce::Slider& knob, float ms)
{
    // Synchronous, so the attachment writes the parameter now; the knob keeps it in its range.
    knob.setValue (ms, juce::sendNotificationSync);

    if (noteSelectorPopup == nullptr)
        return;

    // This runs inside the popup's own button click: the popup leaves the editor at once, but it
    // is destroyed only after that click has been dispatched completely.
    removeChildComponent (noteSelectorPopup.get());
    noteSelectorAnchor = nullptr;
    retiredNoteSelector = std::move (noteSelectorPopup);
    juce::MessageManager::callAsync ([editor = juce::Component::SafePointer<SorvanelExpanderAudioProcessorEditor> (this)]
                                     {
                                         if (editor != nullptr)
                                             editor->retiredNoteSelector.reset();
                                     });
}

void SorvanelExpanderAudioProcessorEditor::showNoteSelector (juce::Component* anchor, std::function<void (float)> onSelect)
{
    if (noteSelectorPopup != nullptr)
    {
        auto* previousAnchor = noteSelectorAnchor.getComponent();
        removeChildComponent (noteSelectorPopup.get());
        noteSelectorPopup.reset();
        noteSelectorAnchor = nullptr;

        if (previousAnchor == anchor)
            return; // a second click on the same button only closes the popup
    }

    // A stored state or preset may carry a tempo of 0; the popup then works at 120 BPM.
    auto tempo = (float) bridge.effectiveBpm();
    if (! (std::isfinite (tempo) && tempo > 0.0f))
        tempo = NoteValueSelector::fallbackBpm;

    noteSelectorPopup = std::make_unique<NoteValueSelector> (std::move (onSelect));
    noteSelectorPopup->bpm = tempo;
    noteSelectorPopup->updateButtonTexts();

    const int pw = 200, ph = 300;
    const auto a = anchor != nullptr ? anchor->getBoundsInParent() : juce::Rectangle<int>();
    const int x = a.getRight() + 5 + pw <= getWidth() ? a.getRight() + 5 : a.getX() - pw - 5;
    int y = a.getY() + ph <= getHeight() ? a.getY() : juce::jmax (getHeight() - ph, 0);
    y = juce::jmax (y, 0);
    noteSelectorPopup->setBounds (x, y, pw, ph);

    addAndMakeVisible (*noteSelectorPopup);
    noteSelectorPopup->toFront (false);
    noteSelectorAnchor = anchor;
}
