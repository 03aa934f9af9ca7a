/*
 * Builds a popup with one text button per entry of notes::table. Each button shows the entry's
 * name and its length in milliseconds. The length is the entry's beats times 60000 divided by the
 * tempo from tempoForDurations, so an unusable bpm falls back to fallbackBpm. Clicking a button
 * finds its index in noteButtons and passes that length to onNoteSelected. Labels are only
 * rewritten in updateButtonTexts, so a caller that changes bpm must call it afterwards; paint
 * draws the header and its tempo line on each repaint.
 */
#include "NoteValueSelector.h"

#include "controls/FontHelpers.h"
#include "dsp/NoteValues.h"

#include <algorithm>
#include <cmath>

using SorvanelFonts::FontOptions;

NoteValueSelector::NoteValueSelector (std::function<void (float)> onSelect) : onNoteSelected (std::move (onSelect))
{
    // Set before updateButtonTexts runs below, so the first labels are computed at 120 BPM.
    bpm = 120.0f;
    for (const auto& note : notes::table)
        noteValues.push_back ({ juce::String (note.name), note.beats });

    // One button per note value, in the same order, so a button's index in noteButtons is its
    // note's index in noteValues; buttonClicked depends on this.
    for (size_t i = 0; i < noteValues.size(); ++i)
    {
        // Starts blank; updateButtonTexts at the end of the constructor fills in the label.
        auto button = std::make_unique<juce::TextButton> (juce::String());
        button->setSize (180, 28);
        button->addListener (this);
        button->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff3a4a5a));
        button->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff4a6a8a));
        button->setColour (juce::TextButton::textColourOffId, juce::Colour (0xffc0d8f0));
        button->setColour (juce::TextButton::textColourOnId, juce::Colours::white);
        addAndMakeVisible (*button);
        noteButtons.push_back (std::move (button));
    }

    updateButtonTexts();
    setSize (200, 300);
}

// Detaches this listener from every button before the buttons, which are members, are destroyed
// after this body.
NoteValueSelector::~NoteValueSelector()
{
    for (auto& button : noteButtons)
        button->removeListener (this);
}

float NoteValueSelector::tempoForDurations() const noexcept
{
    // Example: bpm of 0, -90 or NaN gives 120; bpm of 90 gives 90.
    return std::isfinite (bpm) && bpm > 0.0f ? bpm : fallbackBpm;
}

float NoteValueSelector::durationMs (size_t index) const noexcept
{
    // Example: 1 beat at 120 BPM is 1 * (60000 / 120) = 500 ms; 0.25 beats is 125 ms. The index is
    // not checked, so callers keep it below noteValues.size().
    return noteValues[index].multiplier * (60000.0f / tempoForDurations());
}

void NoteValueSelector::updateButtonTexts()
{
    // Bounded by both vectors, so a size mismatch cannot index past either one.
    for (size_t i = 0; i < noteValues.size() && i < noteButtons.size(); ++i)
    {
        // A 1-beat entry at 120 BPM reads as its name followed by " - 500.0 ms", with one decimal
        // place.
        const auto text = noteValues[i].name + " - " + juce::String ((double) durationMs (i), 1) + " ms";
        if (noteButtons[i]->getButtonText() != text) // unchanged buttons are not repainted
            noteButtons[i]->setButtonText (text);
    }
}

void NoteValueSelector::buttonClicked (juce::Button* button)
{
    // Matches the clicked pointer against the owned buttons to recover its index.
    const auto found = std::find_if (noteButtons.begin(), noteButtons.end(),
                                     [button] (const auto& b) { return b.get() == button; });
    // Clicks from unknown buttons, or with no handler set, do nothing.
    if (found == noteButtons.end() || ! onNoteSelected)
        return;

    const auto index = (size_t) std::distance (noteButtons.begin(), found);
    if (index >= noteValues.size())
        return;

    const float ms = durationMs (index);

    // The handler may close the popup; the editor defers destroying it until this click's
    // dispatch has returned, and nothing of this object is touched after the call anyway.
    onNoteSelected (ms);
}

juce::String NoteValueSelector::getTempoText() const
{
    return "BPM: " + juce::String ((double) tempoForDurations(), 1);
}

void NoteValueSelector::resized()
{
    // Rows are 24 px apart from y = 55, just under the divider paint draws at y = 48; each is 22
    // px tall, leaving a 2 px gap. Row 3 spans y 127 to 149.
    for (size_t i = 0; i < noteButtons.size(); ++i)
        noteButtons[i]->setBounds (8, 55 + 24 * (int) i, getWidth() - 16, 22);
}

void NoteValueSelector::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    // Drop shadow: the same rounded shape offset 3 px right and down, drawn first so the body
    // covers most of it.
    g.setColour (juce::Colour (0x80000000));
    g.fillRoundedRectangle (3.0f, 3.0f, w, h, 8.0f);

    juce::ColourGradient body (juce::Colour (0xff2a3a4a), 0.0f, 0.0f, juce::Colour (0xff1a2530), 0.0f, h, false);
    body.addColour (0.5, juce::Colour (0xff253545));
    g.setGradientFill (body);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 8.0f);

    g.setColour (juce::Colour (0x30ffffff));
    // Inner highlight inset by 1 px; the sizes are clamped at zero so a very small component never
    // gets a negative rectangle.
    g.drawRoundedRectangle (1.0f, 1.0f, std::max (w - 2.0f, 0.0f), std::max (h - 2.0f, 0.0f), 7.0f, 1.0f);

    g.setColour (juce::Colour (0xff0a1520));
    g.drawRoundedRectangle (0.0f, 0.0f, w, h, 8.0f, 2.0f);

    const auto hw = std::max (w - 8.0f, 0.0f);
    // The header band is the top 45 px minus an 8 px margin, so 37 px tall, or less when the
    // component is shorter.
    const auto hh = std::max (std::min (h, 45.0f) - 8.0f, 0.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff354555), 4.0f, 4.0f, juce::Colour (0xff253545), 4.0f,
                                             4.0f + hh, false));
    g.fillRoundedRectangle (4.0f, 4.0f, hw, hh, 5.0f);

    g.setFont (FontOptions (13.0f).withStyle ("Bold"));
    // The title is drawn twice, first dark and 1 px down-right, giving a shadow under the light
    // copy.
    g.setColour (juce::Colour (0x80000000));
    g.drawText ("NOTE VALUE", juce::Rectangle<float> (5.0f, 5.0f, hw, hh), juce::Justification::centred, true);
    g.setColour (juce::Colour (0xffc0d8f0));
    g.drawText ("NOTE VALUE", juce::Rectangle<float> (4.0f, 4.0f, hw, hh), juce::Justification::centred, true);

    g.setFont (FontOptions (10.0f).withStyle ("Bold"));
    g.setColour (juce::Colour (0xff00a8ff));
    // Uses tempoForDurations, so the shown tempo always matches the one the button lengths were
    // computed with.
    g.drawText (getTempoText(),
                juce::Rectangle<float> (10.0f, 28.0f, w - 20.0f, 14.0f), juce::Justification::centred, true);

    g.setColour (juce::Colour (0x40ffffff));
    g.drawLine (10.0f, 48.0f, w - 10.0f, 48.0f, 0.5f);
}
