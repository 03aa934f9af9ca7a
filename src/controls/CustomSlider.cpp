/*
 * Extends the stock slider's mouse handling: Alt-click jumps to altClickValue, drags snap the
 * value to note lengths at gridTempo, and a double-click either flips toggleParameter or runs a
 * callback chosen by distance from the dial centre. Snapping reads the public grid fields on each
 * call, and reSnapToGrid applies changed settings to the current value.
 */
#include "CustomSlider.h"

#include <cmath>
#include <limits>

void CustomSlider::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isAltDown() && altClickEnabled)
    {
        // Returning here skips the base mouseDown, so no drag begins from an Alt-click.
        setValue (altClickValue, juce::sendNotificationSync);
        return;
    }

    juce::Slider::mouseDown (e);
}

void CustomSlider::mouseDrag (const juce::MouseEvent& e)
{
    // The base drag sets the raw value first, and the snapped value then overwrites it.
    juce::Slider::mouseDrag (e);

    if (! snapToNoteGrid)
        return;

    const auto v = getValue();

    // Dragging to the bottom end must stay reachable: on HOLD it switches the hold stage off.
    if (v <= getMinimum() + 0.1)
    {
        setValue (getMinimum(), juce::sendNotificationSync);
        return;
    }

    // A tempo of zero or less gives no usable beat length, so the value stays raw.
    setValue (gridTempo <= 0.0 ? v : snappedValueFor (v), juce::sendNotificationSync);
}

void CustomSlider::reSnapToGrid()
{
    if (! snapToNoteGrid)
        return;

    const auto v = getValue();
    setValue (gridTempo <= 0.0 ? v : snappedValueFor (v), juce::sendNotificationSync);
}

double CustomSlider::snappedValueFor (double v) const
{
    const double beat = 60000.0 / gridTempo;

    // Every multiplier is weighed by its plain, dotted and triplet lengths, but the winner is set
    // as its plain length, changed only by this knob's own dotted/triplet switches.
    float best = noteMultipliers.empty() ? 1.0f : noteMultipliers.front();
    double bestDistance = std::numeric_limits<double>::max();

    for (const float l : noteMultipliers)
    {
        const double plain = l * beat;
        const double dotted = (double) (1.5f * l) * beat;
        const double triplet = (double) (0.6666667f * l) * beat;
        const double d = std::min ({ std::abs (v - plain), std::abs (v - dotted), std::abs (v - triplet) });

        // Strict less-than keeps the earlier, shorter multiplier on a tie.
        if (d < bestDistance)
            best = l;

        bestDistance = std::min (bestDistance, d);
    }

    // Example at 120 bpm (beat 500 ms), v = 375: multiplier 0.5 wins through its dotted length of
    // 375, so the result is 250 ms plain, or 375 ms if gridDotted alone is on; with both switches
    // on, neither applies.
    float g = best;

    if (gridDotted && ! gridTriplet)
        g *= 1.5f;
    else if (gridTriplet && ! gridDotted)
        g *= 0.6666667f;

    return beat * g;
}

void CustomSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (toggleParameter != nullptr)
    {
        toggleParameter->setValueNotifyingHost (toggleParameter->get() ? 0.0f : 1.0f);
        repaint();
        return;
    }

    if (onCentreDoubleClick != nullptr || onRingDoubleClick != nullptr)
    {
        // The centre sits 8 px above the middle; for an 80x96 slider r is 40, the centre zone
        // reaches 7.8 px and the ring reaches 14 px.
        const float r = (float) juce::jmin (getWidth(), getHeight()) * 0.5f;
        const juce::Point<float> centre ((float) getWidth() * 0.5f, (float) getHeight() * 0.5f - 8.0f);
        const float d = e.position.getDistanceFrom (centre);
        const float centreZone = 0.12f * r + 3.0f;

        if (onCentreDoubleClick != nullptr && d <= centreZone)
        {
            onCentreDoubleClick();
            return;
        }

        if (d > centreZone && d <= 0.35f * r && onRingDoubleClick != nullptr)
        {
            onRingDoubleClick();
            return;
        }
    }

    if (onDoubleClick != nullptr)
        onDoubleClick();
    else
        juce::Slider::mouseDoubleClick (e);
}

void CustomSlider::paint (juce::Graphics& g)
{
    juce::Slider::paint (g);
}
