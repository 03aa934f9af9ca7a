/*
 * Checks that a component given StillComponentCache paints the same as an identical component
 * without it, after each kind of change to its look. Each case builds two parents holding a label
 * and a Swatch that reads a shared outside int, attaches the cache to one pair only, and compares
 * snapshots channel by channel. A last test checks that a picture kept at one scale is not reused
 * when painting at another.
 */
#include "ControlTestSupport.h"
#include "controls/StillComponentCache.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// A component whose look follows an outside value without repainting itself.
struct Swatch : juce::Component
{
    // Keeps a reference to the caller's int and reads it on every paint, so changing the int
    // alters the next paint without any repaint call.
    explicit Swatch (const int& shadeToUse) : shade (shadeToUse) {}
    void paint (juce::Graphics& g) override
    {
        // Shade 1 gives grey level 0.25 and shade 4 gives white; disabling halves the alpha.
        g.setColour (juce::Colour::greyLevel ((float) shade / 4.0f).withAlpha (isEnabled() ? 1.0f : 0.5f));
        g.fillEllipse (getLocalBounds().toFloat().reduced (2.0f));
    }
    // A reference, so the int must outlive the swatch; here it is a local of the test body.
    const int& shade;
};

// Largest red, green or blue difference over every pixel, taking the size from a. Alpha is not
// compared.
int largestChannelDifference (const juce::Image& a, const juce::Image& b)
{
    int worst = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            worst = std::max ({ worst, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                std::abs (p.getBlue() - q.getBlue()) });
        }
    return worst;
}

// Two of the same component side by side in their parents: one keeps its picture, one paints
// itself every time. After each change both are painted again: the kept picture must follow.
struct Change
{
    const char* what;
    // Called once for each pair, so shade and inUse are set twice to the same values and both
    // pairs see identical changes.
    std::function<void (juce::Label&, int& shade, bool& inUse)> apply;
};

class StillComponentCacheFollows : public ::testing::TestWithParam<Change>
{
};

TEST_P (StillComponentCacheFollows, EveryChangeOfLook)
{
    // One shade and one inUse shared by both pairs, so the cached and direct swatches always read
    // the same outside value.
    int shade = 1;
    bool inUse = true;
    struct Pair
    {
        juce::Component parent;
        juce::Label label { {}, "GAIN" };
        Swatch swatch;
        explicit Pair (const int& s) : swatch (s)
        {
            parent.setSize (120, 40);
            label.setBounds (0, 0, 80, 40);
            label.setColour (juce::Label::textColourId, juce::Colours::white);
            label.setFont (juce::Font (18.0f));
            swatch.setBounds (80, 0, 40, 40);
            parent.addAndMakeVisible (label);
            parent.addAndMakeVisible (swatch);
        }
    };
    Pair kept (shade), direct (shade);
    // The label has no outside value to report, so it passes nullptr. The swatch's lambda returns
    // the shade its look depends on.
    StillComponentCache::attach (kept.label, [&inUse] { return inUse; }, nullptr);
    StillComponentCache::attach (kept.swatch, [&inUse] { return inUse; }, [&shade] { return shade; });

    const auto before = ControlTest::snapshot (kept.parent);
    // Before any change the cached pair must already match the direct one within 1 per channel.
    ASSERT_LE (largestChannelDifference (before, ControlTest::snapshot (direct.parent)), 1);

    const auto& change = GetParam();
    change.apply (kept.label, shade, inUse);
    change.apply (direct.label, shade, inUse);
    // The swatch follows the label's enabled state, so the disabled case changes both parts.
    kept.swatch.setEnabled (kept.label.isEnabled());
    direct.swatch.setEnabled (direct.label.isEnabled());

    const auto after = ControlTest::snapshot (kept.parent), expected = ControlTest::snapshot (direct.parent);
    // Confirms the change is large (over 40), so a stale kept picture would fail the next check.
    EXPECT_GT (largestChannelDifference (before, expected), 40) << change.what << ": the change shows";
    EXPECT_LE (largestChannelDifference (after, expected), 1) << change.what;
}

INSTANTIATE_TEST_SUITE_P (
    Controls, StillComponentCacheFollows,
    ::testing::Values (
        Change { "new text", [] (juce::Label& l, int&, bool&) { l.setText ("MIX", juce::dontSendNotification); } },
        Change { "new colour", [] (juce::Label& l, int&, bool&) { l.setColour (juce::Label::textColourId, juce::Colours::red); } },
        Change { "disabled", [] (juce::Label& l, int&, bool&) { l.setEnabled (false); } },
        Change { "outside look", [] (juce::Label&, int& shade, bool&) { shade = 4; } },
        Change { "not in use, outside look", [] (juce::Label&, int& shade, bool& inUse)
                 {
                     // inUse turns false in the same change as the shade, and the cached swatch
                     // must still show shade 3.
                     inUse = false;
                     shade = 3;
                 } }),
    [] (const auto& testInfo) { return "case" + std::to_string (testInfo.index); });

// Paints a cached label at scale 1 and then at 1.5, which must equal the uncached 1.5 rendering
// exactly.
TEST (StillComponentCache, PaintsItselfAtOtherPixelScales)
{
    juce::Component parent;
    juce::Label label { {}, "HOLD" };
    parent.setSize (60, 20);
    label.setBounds (parent.getLocalBounds());
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    parent.addAndMakeVisible (label);

    auto atScale = [&parent] (float scale)
    {
        // The image size follows the scale: 60 x 20 becomes 90 x 30 at 1.5.
        return ControlTest::render (juce::roundToInt (60 * scale), juce::roundToInt (20 * scale), juce::Colours::black,
                                    [&parent, scale] (juce::Graphics& g)
                                    {
                                        g.addTransform (juce::AffineTransform::scale (scale));
                                        parent.paintEntireComponent (g, false);
                                    });
    };
    // Rendered before attach, so this is the label painting itself.
    const auto direct = atScale (1.5f);
    StillComponentCache::attach (label, nullptr, nullptr);
    atScale (1.0f); // keeps a picture at scale 1
    EXPECT_EQ (largestChannelDifference (atScale (1.5f), direct), 0);
}
} // namespace
