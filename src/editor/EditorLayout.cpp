/*
 * Lays out every child with fixed pixel sizes, anchoring each one to the top-left or to the
 * current width W and height H. It also sets the plain rectangles that painting and the mouse
 * handlers use, namely the display, the threshold grab strip and the meters, and it rebuilds the
 * display's offscreen image only when the display's size changes. The seven main knobs share a gap
 * that grows with the width. The time knobs' extra buttons are placed from those knobs' final
 * positions, so that loop must run after the knob loop.
 */
#include "PluginEditor.h"

void SorvanelExpanderAudioProcessorEditor::resized()
{
    // Nothing is laid out before the first refresh tick.
    if (! layoutReady)
        return;

    // Offsets written as W - n or H - n keep a control at a fixed distance from the right or
    // bottom edge.
    const int W = getWidth(), H = getHeight();

    // Top rows.
    presetLabel.setBounds (10, 5, 60, 20);
    presetComboBox.setBounds (70, 5, 165, 20);
    previousPresetButton.setBounds (70, 35, 30, 20);
    nextPresetButton.setBounds (105, 35, 30, 20);
    savePresetButton.setBounds (150, 35, 55, 20);
    deletePresetButton.setBounds (208, 35, 55, 20);
    abCompareButton.setBounds (271, 35, 35, 20);
    // When A/B mode is off, the swap button and status label get no new bounds here and keep the
    // ones they had.
    if (abModeEnabled)
    {
        abSwapButton.setBounds (311, 35, 40, 20);
        abStatusLabel.setBounds (356, 35, 50, 20);
    }
    bpmLabel.setBounds (W - 291, 35, 35, 20);
    bpmEditor.setBounds (W - 253, 35, 40, 20);
    tempoSourceButton.setBounds (W - 209, 35, 53, 20);
    intAutoButton.setBounds (W - 153, 35, 70, 20);
    lookaheadButton.setBounds (W - 80, 35, 75, 20);

    // Display column and meters.
    thresholdFader.setBounds (63, 70, 39, H - 320);
    // These are rectangles, not components: the grab strip spans x 100 to 112 and so overlaps the
    // display's first 2 pixels.
    displayArea = { 110, 70, W - 165, H - 320 };
    thresholdGrabArea = { 100, 70, 12, H - 320 };
    inputMeterArea = { 8, 80, 39, H - 340 };
    outputMeterArea = { W - 47, 80, 39, H - 340 };
    inputReadout.setBounds (3, H - 240, 48, 16);
    thresholdReadout.setBounds (58, H - 240, 48, 16);
    autoThresholdButton.setBounds (109, H - 240, 38, 17);
    gainReadout.setBounds (W - 52, H - 240, 48, 16);

    // The display's offscreen image is replaced only when the display's size changes.
    if (displayArea.getWidth() > 0 && displayArea.getHeight() > 0
        && (! displayImage.isValid() || displayImage.getWidth() != displayArea.getWidth()
            || displayImage.getHeight() != displayArea.getHeight()))
        displayImage = juce::Image (juce::Image::ARGB, displayArea.getWidth(), displayArea.getHeight(), true);

    // Knob row: fixed sizes, the gaps grow with the width.
    const int gap = std::max (8, (W - 555) / 8);
    juce::Slider* knobs[] { &ratioSlider, &attackSlider, &holdSlider, &releaseSlider, &kneeSlider, &rangeSlider, &makeupSlider };
    juce::Label* captions[] { &ratioLabel, &attackLabel, &holdLabel, &releaseLabel, &kneeLabel, &rangeLabel, &makeupLabel };
    for (int i = 0; i < 7; ++i)
    {
        // For example, W = 700 gives gap (700 - 555) / 8 = 18, so knob i starts at 33 + 93i and
        // the last knob spans 591 to 666. Any width of 619 or less keeps the minimum gap of 8.
        const int x = 15 + gap + i * (75 + gap);
        knobs[i]->setBounds (x, H - 220, 75, 75);
        captions[i]->setBounds (x, H - 145, 75, 14);
    }
    // This uses rangeLabel's bounds, so it must come after the loop.
    linkToggle.setBounds (rangeLabel.getRight() + 2, H - 145, 32, 14);

    struct TimeControls
    {
        juce::Slider& knob;
        juce::Label& hint;
        juce::TextButton& note;
        juce::TextButton& dotted;
        juce::TextButton& triplet;
    };
    const TimeControls times[] { { attackSlider, attackHintLabel, attackNoteButton, attackDottedButton, attackTripletButton },
                                 { holdSlider, holdHintLabel, holdNoteButton, holdDottedButton, holdTripletButton },
                                 { releaseSlider, releaseHintLabel, releaseNoteButton, releaseDottedButton,
                                   releaseTripletButton } };
    for (const auto& t : times)
    {
        const int x = t.knob.getX();
        // The note button starts 65 pixels into the knob, and the dotted and triplet buttons are
        // stacked at x + 87, reaching x + 111, past the 75-pixel knob into the following gap.
        const int a = x + 57;
        t.hint.setBounds (x, H - 130, 57, 12);
        t.note.setBounds (a + 8, H - 146, 24, 24);
        t.dotted.setBounds (a + 30, H - 160, 24, 24);
        t.triplet.setBounds (a + 30, H - 132, 24, 24);
    }

    // Lower row: small knobs and their captions.
    const std::pair<juce::Slider*, juce::Label*> lower[] { { &forceSlider, &forceLabel }, { &dampingSlider, &dampingLabel },
                                                           { &tiltSlider, &tiltLabel },   { &safetySlider, &safetyLabel },
                                                           { &inputSlider, &inputLabel }, { &mixSlider, &mixLabel },
                                                           { &outputSlider, &outputLabel } };
    // The first three knobs are anchored left and the last four right, each 78 pixels apart; the
    // output knob ends 15 pixels from the right edge.
    const int lowerX[] { 15, 93, 171, W - 309, W - 231, W - 153, W - 75 };
    for (int i = 0; i < 7; ++i)
    {
        lower[i].first->setBounds (lowerX[i], H - 110, 60, 70);
        lower[i].second->setBounds (lowerX[i], H - 37, 60, 14);
    }

    bypassButton.setBounds (251, H - 105, 18, 18);
    bypassCaption.setBounds (273, H - 105, 70, 18);
    autoGainButton.setBounds (251, H - 83, 18, 18);
    autoGainCaption.setBounds (273, H - 83, 70, 18);
    noteGridButton.setBounds (251, H - 61, 18, 18);
    noteGridCaption.setBounds (273, H - 61, 70, 18);
    oversamplingButton.setBounds (251, H - 39, 18, 18);
    oversamplingCaption.setBounds (273, H - 39, 70, 18);
    physicsModeBox.setBounds (346, H - 70, 125, 24);
    physicsModeLabel.setBounds (346, H - 43, 125, 14);
    // The assist button and the two mode buttons share the same rectangle, 476 to 588.
    assistButton.setBounds (476, H - 70, 112, 20);
    normalModeButton.setBounds (476, H - 70, 55, 20);
    advancedModeButton.setBounds (533, H - 70, 55, 20);
    scHpfScrew.setBounds (460, H - 37, 70, 18);
    stabilityScrew.setBounds (534, H - 37, 70, 18);
    bpmSyncScrew.setBounds (W - 40, H - 48, 40, 40);
}
