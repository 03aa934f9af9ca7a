/*
 * Checks the rotary knobs drawn by the modern slider look. It covers the value ring, which
 * filmstrip frame is shown, the light fallback without a filmstrip, the knee glow and its shadow,
 * dimming of the hold knob, the wear marks chosen by name, and the value box styling. Filmstrips
 * made of solid-colour frames let one centre pixel reveal which frame or brightness was drawn.
 * CustomSlider fields such as glowMode, glowIntensity, toggleParameter and snapToNoteGrid are set
 * directly between draws. The last test repeats its comparison after each such change, between a
 * caching look and one with caching off.
 */
#include "ControlTestSupport.h"
#include "controls/CustomSlider.h"
#include "controls/ModernSliderLookAndFeel.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

using namespace ControlTest;

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
// The arc sweeps 1.6π from start to end. Position 0.5 therefore points at 2.0π and position 0.3 at
// 1.68π.
constexpr float start = 1.2f * pi, end = 2.8f * pi;

// Knobs are drawn at (10, 10, 80, 80) in a 100 x 100 picture, so their glow can reach outside:
// r = 36, centre (50, 50), ring at radius 34.5, filmstrip body 68 px (72 with the knee glow).
const juce::Point<float> centre (50.0f, 50.0f);

// Gives the knob the name that wear depends on, the accent fill colour and a 0 to 1 range.
void styleLikeTheEditor (juce::Slider& s, const juce::String& name)
{
    s.setName (name);
    s.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xff00a8ff));
    s.setRange (0.0, 1.0);
}

// The background is a parameter so the shadow test can draw over grey, where darkening shows.
juce::Image drawKnob (ModernSliderLookAndFeel& lf, juce::Slider& s, float pos, juce::Colour bg = juce::Colours::black)
{
    return render (100, 100, bg,
                   [&] (juce::Graphics& g) { lf.drawRotarySlider (g, 10, 10, 80, 80, pos, start, end, s); });
}

// Frame i is a solid colour whose red channel is 2 i, so the drawn frame can be read back.
juce::Image indexedFilmstrip()
{
    // Frame 127 gives red 254, so every index fits in one byte.
    return solidFilmstrip (128, 8, [] (int i) { return juce::Colour ((juce::uint8) (2 * i), 40, 90); });
}

bool isBlueRing (juce::Colour c)
{
    // Blue must exceed 100 and beat red by more than 60.
    return c.getBlue() > 100 && c.getBlue() > c.getRed() + 60;
}
} // namespace

TEST (ModernSliderKnob, NoRingAtTheStartAndARingUpToThePointerElsewhere)
{
    ModernSliderLookAndFeel lf;
    lf.setDirtEffectEnabled (false);
    juce::Slider knob;
    styleLikeTheEditor (knob, "RATIO");

    // Just outside the drawn body, on the ring's brighter strokes.
    const auto onRing = [] (float angle) { return polar (centre, 36.0f, angle); };

    const auto atStart = drawKnob (lf, knob, 0.0f);
    // At position 0 there is no arc, so a point just past the start stays unlit.
    EXPECT_FALSE (isBlueRing (pixel (atStart, onRing (start + 0.1f))));

    const auto half = drawKnob (lf, knob, 0.5f); // pointer at 2.0 pi, twelve o'clock
    EXPECT_TRUE (isBlueRing (pixel (half, onRing (start + 0.1f))));
    // 1.9π lies between the start and the pointer at 2.0π, so it is lit. 2.2π lies past the
    // pointer, so it is not.
    EXPECT_TRUE (isBlueRing (pixel (half, onRing (1.9f * pi))));
    EXPECT_FALSE (isBlueRing (pixel (half, onRing (2.2f * pi))));
}

struct FrameCase
{
    // Knob position passed to drawKnob.
    float pos;
    // Frame index expected for that position, read back as red / 2.
    int frame;
};

class ModernSliderFrames : public ::testing::TestWithParam<FrameCase>
{
};

TEST_P (ModernSliderFrames, TheFrameFollowsThePosition)
{
    ModernSliderLookAndFeel lf;
    lf.setFilmstrip (indexedFilmstrip(), 128);
    juce::Slider knob;
    styleLikeTheEditor (knob, "DAMPING"); // a clean knob: no dirt on the body

    const auto c = pixel (drawKnob (lf, knob, GetParam().pos), centre);
    // With the solid frames, the centre's red channel is twice the drawn frame's index.
    EXPECT_EQ (c.getRed(), 2 * GetParam().frame);
}

// The cases agree with truncating pos × 127: 0.004 × 127 ≈ 0.51 gives 0, 0.5 gives 63.5 and so 63,
// 0.999 gives 126.9 and so 126. Only exactly 1.0 reaches 127.
INSTANTIATE_TEST_SUITE_P (Filmstrip, ModernSliderFrames,
                          ::testing::Values (FrameCase { 0.0f, 0 }, FrameCase { 0.004f, 0 }, FrameCase { 0.5f, 63 },
                                             FrameCase { 0.999f, 126 }, FrameCase { 1.0f, 127 }));

TEST (ModernSliderKnob, WithoutAFilmstripTheKnobIsDrawnLight)
{
    ModernSliderLookAndFeel lf;
    lf.setDirtEffectEnabled (false);
    lf.setFilmstrip ({}, 128); // an invalid image installs nothing
    juce::Slider knob;
    styleLikeTheEditor (knob, "RATIO");

    // Off the pointer the face must be light. Fifteen pixels above the centre, on the twelve
    // o'clock pointer, it must be dark.
    const auto face = pixel (drawKnob (lf, knob, 0.5f), 40, 55); // off the pointer
    EXPECT_GT (face.getPerceivedBrightness(), 0.75f);
    const auto pointer = pixel (drawKnob (lf, knob, 0.5f), centre.translated (0.0f, -15.0f));
    EXPECT_LT (pointer.getPerceivedBrightness(), 0.3f);
}

//==================================================================================================
namespace
{
// Width of the solid filmstrip body along the row through the centre.
int bodyWidth (const juce::Image& image)
{
    // Position 0.5 shows frame 63, whose red is 126. Counting exact matches along row 50 measures
    // the body: 68 px plain, 72 px with glow.
    const auto frame63 = juce::Colour ((juce::uint8) 126, 40, 90);
    return countPixels (image, { 0, 50, 100, 1 }, [&] (juce::Colour c) { return c == frame63; });
}
} // namespace

TEST (ModernSliderKnob, KneeGlowEnlargesTheBodyWhateverItsLevelButColoursTheRingOnlyAbove002)
{
    ModernSliderLookAndFeel lf;
    lf.setDirtEffectEnabled (false);
    lf.setFilmstrip (indexedFilmstrip(), 128);
    CustomSlider knee;
    styleLikeTheEditor (knee, "KNEE");
    // Left of the body at nine o'clock, where only the wide glow strokes of the ring reach.
    const auto outsideRing = polar (centre, 39.5f, 1.5f * pi);

    const auto plain = drawKnob (lf, knee, 0.5f);
    EXPECT_EQ (bodyWidth (plain), 68);

    knee.glowMode = 2;
    knee.glowIntensity = 0.02f;
    const auto faint = drawKnob (lf, knee, 0.5f);
    EXPECT_EQ (bodyWidth (faint), 72);
    // An intensity of 0.02 already enlarges the body but must leave this ring pixel exactly as it
    // is without glow.
    EXPECT_EQ (pixel (faint, outsideRing), pixel (plain, outsideRing)); // ring as without glow

    knee.glowIntensity = 1.0f;
    const auto full = pixel (drawKnob (lf, knee, 0.5f), outsideRing);
    EXPECT_EQ (pixel (plain, outsideRing).getRed(), 0);
    EXPECT_GT (full.getRed(), 0);
    // The colour of 0xff91f0ff at low alpha over black.
    EXPECT_NEAR ((float) full.getRed() / (float) full.getBlue(), 145.0f / 255.0f, 0.08f);
    EXPECT_NEAR ((float) full.getGreen() / (float) full.getBlue(), 240.0f / 255.0f, 0.08f);

    knee.glowMode = 1; // only 2 means on
    EXPECT_TRUE (sameImage (drawKnob (lf, knee, 0.5f), plain));
}

TEST (ModernSliderKnob, KneeGlowCastsADropShadowUnderTheEnlargedBody)
{
    ModernSliderLookAndFeel lf;
    lf.setDirtEffectEnabled (false);
    lf.setFilmstrip (indexedFilmstrip(), 128);
    CustomSlider knee;
    styleLikeTheEditor (knee, "KNEE");
    knee.glowMode = 2;

    // Right of the enlarged body and beyond the track, where only the shadow falls.
    const juce::Point<float> p (86.5f, 66.5f);
    const auto grey = juce::Colour (0xff808080);
    // With glow on, the point must fall below 0.45 brightness. Without glow it must stay exactly
    // the grey background.
    EXPECT_LT (pixel (drawKnob (lf, knee, 0.0f, grey), p).getBrightness(), 0.45f);
    knee.glowMode = 0;
    EXPECT_EQ (pixel (drawKnob (lf, knee, 0.0f, grey), p), grey);
}

//==================================================================================================
TEST (ModernSliderKnob, HoldIsDrawnAt40PercentWhileBypassedOrOffOnTheGrid)
{
    ProcessorHarness harness;
    auto* holdBypass = dynamic_cast<juce::AudioParameterBool*> (harness.proc->getParameterTree().getParameter ("holdBypass"));
    ASSERT_NE (holdBypass, nullptr);

    ModernSliderLookAndFeel lf;
    lf.setDirtEffectEnabled (false);
    // White frames make the centre's red channel read the drawn brightness directly: 255 undimmed,
    // 0.4 × 255 = 102 dimmed.
    lf.setFilmstrip (solidFilmstrip (128, 8, [] (int) { return juce::Colours::white; }), 128);

    CustomSlider hold;
    styleLikeTheEditor (hold, "HOLD");
    hold.setRange (0.0, 300.0, 0.01);
    hold.toggleParameter = holdBypass;
    hold.setValue (50.0);

    // The position stays at 0.4 throughout. Only the parameter, the slider's value and the grid
    // flag change the result.
    const auto brightness = [&] { return pixel (drawKnob (lf, hold, 0.4f), centre).getRed(); };

    EXPECT_EQ (brightness(), 255);

    harness.set ("holdBypass", 1.0f);
    EXPECT_NEAR (brightness(), 102, 1); // 40 % of white over black
    harness.set ("holdBypass", 0.0f);

    // With the grid on, value 50 stays full brightness while value 0 is dimmed. Turning the grid
    // off restores full brightness even at value 0.
    hold.snapToNoteGrid = true;
    EXPECT_EQ (brightness(), 255);
    hold.setValue (0.0);
    EXPECT_NEAR (brightness(), 102, 1);
    hold.snapToNoteGrid = false;
    EXPECT_EQ (brightness(), 255);

    // A plain slider named HOLD is never dimmed.
    harness.set ("holdBypass", 1.0f);
    juce::Slider plain;
    styleLikeTheEditor (plain, "HOLD");
    // Without a toggleParameter, the bypass being on has no effect.
    EXPECT_EQ (pixel (drawKnob (lf, plain, 0.4f), centre).getRed(), 255);
}

//==================================================================================================
namespace
{
juce::Image dirtyKnob (ModernSliderLookAndFeel& lf, juce::Slider& knob, float pos, bool dirt)
{
    // Changes wear on the shared look before drawing, so callers compare a clean draw and a worn
    // draw of the same knob.
    lf.setDirtEffectEnabled (dirt);
    return drawKnob (lf, knob, pos);
}

// Angle (clockwise from twelve o'clock) of the darkening that the dirt adds, weighted by how dark.
float dirtCentroidAngle (const juce::Image& clean, const juce::Image& dirty)
{
    double sx = 0.0, sy = 0.0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
        {
            // d is positive where the worn picture is darker. Pixels that got lighter pull the
            // weighted sum the other way.
            const double d = clean.getPixelAt (x, y).getRed() - dirty.getPixelAt (x, y).getRed();
            sx += d * ((double) x + 0.5 - centre.x);
            sy += d * ((double) y + 0.5 - centre.y);
        }
    // Image y grows downward, so -sy points up. Darkening straight to the right of the centre
    // gives atan2(+, 0) = π/2, which is three o'clock.
    return (float) std::atan2 (sx, -sy);
}
} // namespace

// Parameter holds a knob name and whether wear is expected on it.
class ModernSliderDirt : public ::testing::TestWithParam<std::pair<const char*, bool>>
{
};

TEST_P (ModernSliderDirt, OnlyTheListedKnobsAreWorn)
{
    ModernSliderLookAndFeel lf;
    // Mid-grey frames leave room for the marks to darken.
    lf.setFilmstrip (solidFilmstrip (128, 8, [] (int) { return juce::Colour (0xff909090); }), 128);
    juce::Slider knob;
    styleLikeTheEditor (knob, GetParam().first);

    const auto clean = dirtyKnob (lf, knob, 0.3f, false);
    const auto worn = dirtyKnob (lf, knob, 0.3f, true);

    // The pictures must differ exactly when wear is expected.
    EXPECT_EQ (! sameImage (clean, worn), GetParam().second);
    EXPECT_TRUE (sameImage (worn, dirtyKnob (lf, knob, 0.3f, true))); // the same marks on every repaint
}

// THRESHOLD is unworn as a knob even though the fader of that name is worn. An empty name is
// unworn too.
INSTANTIATE_TEST_SUITE_P (
    KnobNames, ModernSliderDirt,
    ::testing::Values (std::pair { "KNEE", true }, std::pair { "MIX", true }, std::pair { "ATTACK", true },
                       std::pair { "HOLD", true }, std::pair { "RELEASE", true }, std::pair { "RANGE", true },
                       std::pair { "FORCE", true }, std::pair { "MAKEUP", true }, std::pair { "RATIO", true },
                       std::pair { "OUTPUT", true }, std::pair { "INPUT", true }, std::pair { "DAMPING", false },
                       std::pair { "TILT", false }, std::pair { "SAFETY", false }, std::pair { "THRESHOLD", false },
                       std::pair { "", false }));

TEST (ModernSliderKnob, TheMarksTurnWithThePointer)
{
    ModernSliderLookAndFeel lf;
    lf.setFilmstrip (solidFilmstrip (128, 8, [] (int) { return juce::Colour (0xff909090); }), 128);
    juce::Slider knob;
    styleLikeTheEditor (knob, "KNEE");

    const auto at = [&] (float pos)
    { return dirtCentroidAngle (dirtyKnob (lf, knob, pos, false), dirtyKnob (lf, knob, pos, true)); };

    // From position 0 to 0.5 the pointer turns 0.5 × 1.6π = 0.8π. remainder wraps the difference
    // into -π..π, so a centroid crossing the atan2 seam does not count as a full turn.
    const float turned = at (0.5f) - at (0.0f); // the pointer turns by 0.8 pi
    EXPECT_NEAR (std::remainder (turned - 0.8f * pi, 2.0f * pi), 0.0f, 0.05f);
}

TEST (ModernSliderKnob, StrongerWearDarkensMore)
{
    ModernSliderLookAndFeel lf;
    lf.setFilmstrip (solidFilmstrip (128, 8, [] (int) { return juce::Colour (0xff909090); }), 128);

    // Sums the darkening in red levels over the whole picture. Each call makes a fresh slider but
    // shares the look.
    const auto darkening = [&] (const char* name)
    {
        juce::Slider knob;
        styleLikeTheEditor (knob, name);
        const auto clean = dirtyKnob (lf, knob, 0.3f, false);
        const auto worn = dirtyKnob (lf, knob, 0.3f, true);
        double sum = 0.0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                sum += clean.getPixelAt (x, y).getRed() - worn.getPixelAt (x, y).getRed();
        return sum;
    };

    EXPECT_GT (darkening ("KNEE"), darkening ("ATTACK"));
    EXPECT_GT (darkening ("ATTACK"), darkening ("INPUT"));
    EXPECT_GT (darkening ("INPUT"), 0.0);
}

//==================================================================================================
TEST (ModernSliderKnob, ValueBoxesAndTheirEditorsGetTheMetallicLook)
{
    ModernSliderLookAndFeel lf;
    juce::Slider knob;
    // The value box is owned here. It must have transparent background and outline, light blue
    // text, an accent highlight and a bold 10 pt font, for the label and for its editor.
    std::unique_ptr<juce::Label> box (lf.createSliderTextBox (knob));

    EXPECT_EQ (box->findColour (juce::Label::textColourId), juce::Colour (0xffe0f0ff));
    EXPECT_EQ (box->findColour (juce::Label::backgroundColourId), juce::Colour (0x00000000));
    EXPECT_EQ (box->findColour (juce::Label::outlineColourId), juce::Colour (0x00000000));
    EXPECT_EQ (box->findColour (juce::TextEditor::textColourId), juce::Colour (0xffe0f0ff));
    EXPECT_EQ (box->findColour (juce::TextEditor::backgroundColourId), juce::Colour (0x00000000));
    EXPECT_EQ (box->findColour (juce::TextEditor::highlightColourId), juce::Colour (0xff00a8ff));
    EXPECT_FLOAT_EQ (box->getFont().getHeight(), 10.0f);
    EXPECT_TRUE (box->getFont().isBold());

    juce::TextEditor editor;
    editor.setBounds (0, 0, 60, 16);
    const auto field = render (60, 16, juce::Colours::black, [&] (juce::Graphics& g)
    {
        lf.fillTextEditorBackground (g, 60, 16, editor);
        lf.drawTextEditorOutline (g, 60, 16, editor);
    });
    const auto faceAt = [] (float y)
    { return juce::Colour (0xff1a2535).interpolatedWith (juce::Colour (0xff2a3a50), y / 16.0f); };
    // Rows 3 and 12, away from the edge lines, follow the 16 px gradient. Row 0 must be bluer than
    // row 3.
    EXPECT_LE (channelDistance (pixel (field, 30, 3), faceAt (3.5f)), 2);
    EXPECT_LE (channelDistance (pixel (field, 30, 12), faceAt (12.5f)), 2);
    EXPECT_GT (pixel (field, 30, 0).getBlue(), pixel (field, 30, 3).getBlue()); // the 0xff4a5a70 outline
}

//==================================================================================================
namespace
{
// The largest difference of any channel between two pictures, in levels.
int largestDifference (const juce::Image& a, const juce::Image& b)
{
    // b is read with a's bounds, so it must be at least as large as a.
    int largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            largest = std::max ({ largest, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                  std::abs (p.getBlue() - q.getBlue()) });
        }
    return largest;
}
} // namespace

// A knob of a laid-out slider is drawn once per look and copied from then on: the copy matches what
// is drawn directly (within the rounding of drawing over transparency first), and every change of
// the look makes a new picture, never a stale one.
TEST (ModernSliderKnob, CopiedPicturesFollowEveryChangeOfTheLook)
{
    ProcessorHarness harness;
    auto* holdBypass = dynamic_cast<juce::AudioParameterBool*> (harness.proc->getParameterTree().getParameter ("holdBypass"));
    ASSERT_NE (holdBypass, nullptr);

    ModernSliderLookAndFeel cached, direct;
    // This look draws every time and serves as the reference for the cached copies.
    direct.setKnobCaching (false);
    // Bright frames, so that the wear shows.
    const auto frames = solidFilmstrip (128, 8, [] (int i) { return juce::Colour (255, (juce::uint8) (255 - i), 200); });
    for (auto* lf : { &cached, &direct })
        lf->setFilmstrip (frames, 128);

    CustomSlider knob;
    styleLikeTheEditor (knob, "KNEE"); // the most worn
    knob.toggleParameter = holdBypass;
    // The bounds make the knob laid out, which is what lets its picture be copied.
    knob.setBounds (0, 0, 100, 100);

    float pos = 0.3f;
    juce::Image previous;
    auto check = [&] (const char* change)
    {
        const auto copy = drawKnob (cached, knob, pos, juce::Colour (0xff1e2840));
        const auto again = drawKnob (cached, knob, pos, juce::Colour (0xff1e2840));
        // All three draws share one background, so differences can only come from the look.
        const auto drawn = drawKnob (direct, knob, pos, juce::Colour (0xff1e2840));
        // Up to 4 levels where a dozen translucent glow strokes are layered over transparency first.
        EXPECT_LE (largestDifference (copy, drawn), 4) << change;
        EXPECT_TRUE (sameImage (copy, again)) << change;
        // The first call has no previous picture. After that, each change must move some channel
        // by more than 12 levels, or the cache served a stale copy.
        if (previous.isValid())
        {
            EXPECT_GT (largestDifference (previous, copy), 12) << change << " left the picture as it was";
        }
        previous = copy;
    };

    check ("first look");
    pos = 0.7f;
    check ("position");
    knob.setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::red);
    check ("fill colour");
    // Both looks are changed together so the reference stays comparable.
    for (auto* lf : { &cached, &direct })
        lf->setDirtEffectEnabled (false);
    check ("wear off");
    for (auto* lf : { &cached, &direct })
        lf->setDirtEffectEnabled (true);
    knob.setName ("RATIO"); // worn less
    check ("wear of another name");
    knob.glowMode = 2;
    knob.glowIntensity = 0.8f;
    check ("glow");
    knob.setName ("HOLD");
    // Under the name HOLD and with the parameter on, the knob is dimmed, which must produce a new
    // picture.
    harness.set ("holdBypass", 1.0f);
    check ("dimming");
}
