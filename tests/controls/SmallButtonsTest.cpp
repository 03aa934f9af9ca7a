/*
 * Tests LabelToggleButton's glow fade and the painting of both small buttons. Fade tests start the
 * timer only so that isTimerRunning reports true, then call timerCallback by hand and read
 * animationValue after each tick, so timing never depends on a real clock. Paint tests render each
 * button onto black and compare single pixels between states.
 */
#include "ControlTestSupport.h"
#include "controls/LabelToggleButton.h"
#include "controls/ScrewButton.h"

#include <gtest/gtest.h>

using namespace ControlTest;

namespace
{
// Ticks synchronously until the button stops its own timer and returns how many ticks that took.
// The cap of 100 ends the loop if the button never arrives.
int ticksUntilArrived (LabelToggleButton& button)
{
    button.startTimer (16);
    int ticks = 0;
    while (button.isTimerRunning() && ticks < 100)
    {
        button.timerCallback();
        ++ticks;
    }
    return ticks;
}
} // namespace

TEST (LabelToggleButton, StartsOffWithItsDefaults)
{
    LabelToggleButton b;
    EXPECT_FALSE (b.isOn);
    EXPECT_EQ (b.offText, "OFF");
    EXPECT_EQ (b.onText, "ON");
    EXPECT_EQ (b.onColour, juce::Colour (0xff4caf50));
    EXPECT_EQ (b.animationValue, 0.0f);
    EXPECT_EQ (b.targetValue, 0.0f);
    EXPECT_FALSE (b.isTimerRunning());
}

TEST (LabelToggleButton, EachTickMovesTheGlowBy015AndAFullFadeTakesSevenTicks)
{
    LabelToggleButton b;
    b.isOn = true;
    b.targetValue = 1.0f;
    b.startTimer (16);

    // Steps of 0.15 reach 0.9 after six ticks; the seventh would give 1.05 and is clamped to
    // exactly 1.0, which also stops the timer.
    const float expected[] = { 0.15f, 0.3f, 0.45f, 0.6f, 0.75f, 0.9f, 1.0f };
    for (int i = 0; i < 7; ++i)
    {
        ASSERT_TRUE (b.isTimerRunning()) << "stopped early, before tick " << i + 1;
        b.timerCallback();
        EXPECT_NEAR (b.animationValue, expected[i], 1e-5f) << "after tick " << i + 1;
    }
    EXPECT_FALSE (b.isTimerRunning()); // stopped itself on arrival
    EXPECT_EQ (b.animationValue, 1.0f);

    b.isOn = false;
    b.targetValue = 0.0f;
    // Fading down mirrors fading up: 1.0 falls by 0.15 six times to 0.1, and the seventh tick
    // clamps to 0.
    EXPECT_EQ (ticksUntilArrived (b), 7);
    EXPECT_EQ (b.animationValue, 0.0f);
}

TEST (LabelToggleButton, ReversingMidwayFadesBackFromWhereItWas)
{
    LabelToggleButton b;
    b.targetValue = 1.0f;
    b.startTimer (16);
    for (int i = 0; i < 3; ++i)
        b.timerCallback();
    ASSERT_NEAR (b.animationValue, 0.45f, 1e-5f);

    b.targetValue = 0.0f;
    // From 0.45 the fade goes 0.3, 0.15, then 0, so only the distance still to travel counts.
    EXPECT_EQ (ticksUntilArrived (b), 3);
    EXPECT_EQ (b.animationValue, 0.0f);
}

TEST (LabelToggleButton, AnArrivedAnimationStopsAtOnce)
{
    LabelToggleButton b;
    b.animationValue = 0.995f; // within 0.01 of the target
    b.targetValue = 1.0f;
    // A single tick snaps to the target and stops, rather than stepping 0.15 past it.
    EXPECT_EQ (ticksUntilArrived (b), 1);
    EXPECT_EQ (b.animationValue, 1.0f);
}

TEST (LabelToggleButton, SwitchedOffWhileFadingInDrawsTheDarkBodyWithTheGlowFadingAround)
{
    LabelToggleButton b;
    // Both states show the same text, so only colour and glow differ between the renders.
    b.offText = b.onText = "LINK";
    b.setBounds (0, 0, 32, 14);

    // Sets state and glow level, then paints the 32 x 14 button at offset (4, 4) in a 40 x 22
    // black image, leaving a 4-pixel border for the glow.
    const auto lit = [&] (bool on, float level)
    {
        b.isOn = on;
        b.animationValue = level;
        // Drawn with room around it, so the glow beyond the body shows.
        return render (40, 22, juce::Colours::black, [&] (juce::Graphics& g)
        {
            g.setOrigin (4, 4);
            b.paintButton (g, false, false);
        });
    };

    const auto fadingOut = lit (false, 0.6f);
    const auto dark = lit (false, 0.0f);
    const auto on = lit (true, 1.0f);

    // The body is the dark well at once...
    const int wellX = 4 + 3, wellY = 4 + 9;
    EXPECT_EQ (pixel (fadingOut, wellX, wellY), pixel (dark, wellX, wellY));
    EXPECT_LT (pixel (fadingOut, wellX, wellY).getBrightness(), 0.15f);
    // When on, the well takes the default green on colour: green exceeds red by more than 40.
    EXPECT_GT (pixel (on, wellX, wellY).getGreen(), pixel (on, wellX, wellY).getRed() + 40);

    // ...while the glow outside it fades out in the on colour.
    const auto glow = pixel (fadingOut, 4 - 2, 4 + 7);
    EXPECT_GT (glow.getGreen(), glow.getRed());
    EXPECT_GT (glow.getGreen(), 0);
    EXPECT_EQ (pixel (dark, 4 - 2, 4 + 7), juce::Colours::black);
}

TEST (ScrewButton, LitIsARedLampDarkIsAGreyScrewWithAnOrangeHoverGlow)
{
    ScrewButton lamp;
    lamp.setBounds (0, 0, 40, 40);

    // Repaints the same 40 x 40 lamp on black with the given lit state and hover flag.
    const auto draw = [&] (bool lit, bool hover)
    {
        lamp.lit = lit;
        return render (40, 40, juce::Colours::black, [&] (juce::Graphics& g) { lamp.paintButton (g, hover, false); });
    };

    const auto lit = draw (true, false);
    const auto centre = pixel (lit, 20, 20);
    EXPECT_GT (centre.getRed(), 200);
    EXPECT_LT (centre.getBlue(), 120);
    EXPECT_GT (pixel (lit, 20, 4).getRed(), 0); // the glow reaches 19.6 px out

    const auto dark = draw (false, false);
    const auto head = pixel (dark, 20, 20);
    // Red and blue within 4 of each other marks the dark head as neutral grey.
    EXPECT_LE (std::abs (head.getRed() - head.getBlue()), 4);
    EXPECT_LT (head.getRed(), 80);
    EXPECT_EQ (pixel (dark, 20, 11), juce::Colours::black); // nothing 9 px out without hover

    const auto hover = pixel (draw (false, true), 20, 11);
    EXPECT_GT (hover.getRed(), hover.getBlue());
    // Compared by exact colour, so hover must leave the lit centre pixel unchanged.
    EXPECT_EQ (draw (true, true).getPixelAt (20, 20), centre); // hover does not change the lamp
}
