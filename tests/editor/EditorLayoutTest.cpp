/*
 * Checks the editor's layout and window limits against fixed pixel tables. Nothing is placed until
 * the first tick. The resize limits hold a 1.25 aspect ratio between 900 x 720 and 1350 x 1080.
 * Each control's bounds follow formulas in the width W and height H at both limit sizes. Tests
 * share EditorFixture: open() builds the editor, tick() triggers the first layout, and inspect()
 * reads the private parts, so most tests tick before reading bounds.
 */
#include "EditorTestSupport.h"

#include <vector>

namespace
{
using R = juce::Rectangle<int>;

// One window size with its expected knob-row spacing and the left x of each of the seven upper-row
// knobs.
struct SizeCase
{
    int width, height;
    int gap;
    // Listed in row order (ratio, attack, hold, release, knee, range, makeup); neighbours must
    // differ by 75 + gap.
    std::vector<int> knobX;
};

// Parameterised over SizeCase so the same layout formulas are checked at each instantiated size.
class EditorLayout : public EditorFixture, public ::testing::WithParamInterface<SizeCase>
{
};

TEST_F (EditorFixture, NothingIsLaidOutBeforeTheFirstTick)
{
    auto& e = open();
    EXPECT_EQ (e.getWidth(), 900);
    EXPECT_EQ (e.getHeight(), 720);
    EXPECT_FALSE (inspect (e).layoutReady());
    // Only JUCE's own corner resizer is placed, by the window itself.
    for (auto* child : e.getChildren())
    {
        // The corner resizer is skipped because the window places it, not the editor's layout.
        if (dynamic_cast<juce::ResizableCornerComponent*> (child) == nullptr)
        {
            EXPECT_TRUE (child->getBounds().isEmpty()) << child->getName() << " " << child->getBounds().toString();
        }
    }
    EXPECT_TRUE (inspect (e).displayArea().isEmpty());
    EXPECT_FALSE (inspect (e).displayImage().isValid());

    // The first tick is what runs the layout; the ratio knob then lands at y = 720 - 220 = 500.
    tick();
    EXPECT_TRUE (inspect (e).layoutReady());
    EXPECT_TRUE (inspect (e).firstTickDone());
    EXPECT_EQ (inspect (e).ratioSlider().getBounds(), R (58, 500, 75, 75));
}

TEST_F (EditorFixture, WindowLimitsKeepTheRatioOneAndAQuarter)
{
    auto& e = open();
    auto* constrainer = e.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_TRUE (e.isResizable());
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1.25);
    EXPECT_EQ (constrainer->getMinimumWidth(), 900);
    EXPECT_EQ (constrainer->getMinimumHeight(), 720);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1350);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1080);

    // Requests outside the limits or off the ratio come back inside them and on it.
    for (auto request : { R (0, 0, 2000, 900), R (0, 0, 500, 400), R (0, 0, 1100, 1000) })
    {
        auto bounds = request;
        // Asks the constrainer to correct each request. For example, 2000 x 900 is too wide and
        // off the ratio, so it must come back between 900 and 1350 wide at width / height of about
        // 1.25.
        constrainer->checkBounds (bounds, R (0, 0, 900, 720), {}, false, false, true, true);
        EXPECT_GE (bounds.getWidth(), 900);
        EXPECT_LE (bounds.getWidth(), 1350);
        EXPECT_NEAR ((double) bounds.getWidth() / bounds.getHeight(), 1.25, 0.01) << bounds.toString();
    }
    // The editor neither consumes ordinary key presses nor takes keyboard focus, so keys reach the
    // host.
    EXPECT_FALSE (e.keyPressed (juce::KeyPress ('a')));
    EXPECT_FALSE (e.getWantsKeyboardFocus());
}

TEST_P (EditorLayout, MatchesTheLayoutTablesAtEverySize)
{
    const auto& c = GetParam();
    auto& e = open();
    tick();
    // The first tick must come before the resize, or nothing would be laid out to compare.
    e.setSize (c.width, c.height);
    const int W = c.width, H = c.height;

    // The display keeps fixed margins: at 900 x 720 it is (110, 70, 735, 400), and its image must
    // match that size.
    EXPECT_EQ (inspect (e).displayArea(), R (110, 70, W - 165, H - 320));
    ASSERT_TRUE (inspect (e).displayImage().isValid());
    EXPECT_EQ (inspect (e).displayImage().getBounds(), R (0, 0, W - 165, H - 320));
    EXPECT_EQ (inspect (e).thresholdFader().getBounds(), R (63, 70, 39, H - 320));
    EXPECT_EQ (inspect (e).thresholdGrabArea(), R (100, 70, 12, H - 320));
    EXPECT_EQ (inspect (e).inputMeterArea(), R (8, 80, 39, H - 340));
    EXPECT_EQ (inspect (e).outputMeterArea(), R (W - 47, 80, 39, H - 340));
    EXPECT_EQ (inspect (e).gainReadout().getBounds(), R (W - 52, H - 240, 48, 16));
    EXPECT_EQ (inspect (e).autoThresholdButton().getBounds(), R (109, H - 240, 38, 17));

    // The knob row spreads by the gap; captions sit under the knobs.
    juce::Slider* knobs[] { &inspect (e).ratioSlider(), &inspect (e).attackSlider(), &inspect (e).holdSlider(), &inspect (e).releaseSlider(),
                            &inspect (e).kneeSlider(),  &inspect (e).rangeSlider(),  &inspect (e).makeupSlider() };
    juce::Label* captions[] { &inspect (e).ratioLabel(), &inspect (e).attackLabel(), &inspect (e).holdLabel(), &inspect (e).releaseLabel(),
                              &inspect (e).kneeLabel(),  &inspect (e).rangeLabel(),  &inspect (e).makeupLabel() };
    for (size_t i = 0; i < 7; ++i)
    {
        EXPECT_EQ (knobs[i]->getBounds(), R (c.knobX[i], H - 220, 75, 75)) << knobs[i]->getName();
        EXPECT_EQ (captions[i]->getBounds(), R (c.knobX[i], H - 145, 75, 14));
        if (i > 0)
        {
            // At 900 wide the gap is 43, so 176 - 58 = 118 = 75 + 43; at 1350 wide it is 99,
            // giving 174.
            EXPECT_EQ (c.knobX[i] - c.knobX[i - 1], 75 + c.gap);
        }
    }
    EXPECT_EQ (inspect (e).linkToggle().getBounds(), R (inspect (e).rangeLabel().getRight() + 2, H - 145, 32, 14));
    // a is the right edge of the attack knob's 57-pixel hint area; the note buttons are placed
    // relative to it.
    const int a = c.knobX[1] + 57;
    EXPECT_EQ (inspect (e).attackHintLabel().getBounds(), R (c.knobX[1], H - 130, 57, 12));
    EXPECT_EQ (inspect (e).attackNoteButton().getBounds(), R (a + 8, H - 146, 24, 24));
    EXPECT_EQ (inspect (e).attackDottedButton().getBounds(), R (a + 30, H - 160, 24, 24));
    EXPECT_EQ (inspect (e).releaseTripletButton().getBounds(), R (c.knobX[3] + 57 + 30, H - 132, 24, 24));

    // Lower row: left group fixed, right group follows the width.
    const std::pair<juce::Slider*, int> lower[] { { &inspect (e).forceSlider(), 15 },      { &inspect (e).dampingSlider(), 93 },
                                                  { &inspect (e).tiltSlider(), 171 },      { &inspect (e).safetySlider(), W - 309 },
                                                  { &inspect (e).inputSlider(), W - 231 }, { &inspect (e).mixSlider(), W - 153 },
                                                  { &inspect (e).outputSlider(), W - 75 } };
    // The left three knobs stay at 15, 93 and 171 at any width. The right four keep the same
    // 78-pixel step but are anchored to the right edge, so the output knob always ends at W - 15.
    for (auto [knob, x] : lower)
        EXPECT_EQ (knob->getBounds(), R (x, H - 110, 60, 70)) << knob->getName();
    EXPECT_EQ (inspect (e).outputLabel().getBounds(), R (W - 75, H - 37, 60, 14));
    EXPECT_EQ (inspect (e).oversamplingCaption().getBounds(), R (273, H - 39, 70, 18));
    EXPECT_EQ (inspect (e).physicsModeBox().getBounds(), R (346, H - 70, 125, 24));
    EXPECT_EQ (inspect (e).scHpfScrew().getBounds(), R (460, H - 37, 70, 18));
    EXPECT_EQ (inspect (e).stabilityScrew().getBounds(), R (534, H - 37, 70, 18));
    EXPECT_EQ (inspect (e).bpmSyncScrew().getBounds(), R (W - 40, H - 48, 40, 40));

    // Top row, right-aligned group.
    EXPECT_EQ (inspect (e).bpmEditor().getBounds(), R (W - 253, 35, 40, 20));
    EXPECT_EQ (inspect (e).lookaheadButton().getBounds(), R (W - 80, 35, 75, 20));
    EXPECT_EQ (inspect (e).presetComboBox().getBounds(), R (70, 5, 165, 20));
}

// The two sizes are the constrainer's minimum and maximum, where the knob row's spread is widest
// apart.
INSTANTIATE_TEST_SUITE_P (Sizes, EditorLayout,
                          ::testing::Values (SizeCase { 900, 720, 43, { 58, 176, 294, 412, 530, 648, 766 } },
                                             SizeCase { 1350, 1080, 99, { 114, 288, 462, 636, 810, 984, 1158 } }));

TEST_F (EditorFixture, DisplayImageIsReplacedOnlyWhenTheDisplayChangesSize)
{
    auto& e = open();
    tick();
    const auto* first = inspect (e).displayImage().getPixelData();
    // Rerunning the layout at an unchanged size must keep the same pixel buffer, not allocate a
    // new image.
    e.resized();
    EXPECT_EQ (inspect (e).displayImage().getPixelData(), first) << "same size must keep the image";
    // A new size does replace the image: 1000 - 165 = 835 wide and 800 - 320 = 480 high.
    e.setSize (1000, 800);
    EXPECT_EQ (inspect (e).displayImage().getBounds(), R (0, 0, 835, 480));
}

TEST_F (EditorFixture, AbControlsKeepTheirBoundsWhileHidden)
{
    auto& e = open();
    tick();
    EXPECT_FALSE (inspect (e).abSwapButton().isVisible());
    EXPECT_FALSE (inspect (e).abStatusLabel().isVisible());
    EXPECT_TRUE (inspect (e).abSwapButton().getBounds().isEmpty());
    // With the A/B mode flag set, the next resized() gives the swap button and status label fixed
    // bounds in the top row. Visibility is not checked again here.
    inspect (e).abModeEnabled() = true;
    e.resized();
    EXPECT_EQ (inspect (e).abSwapButton().getBounds(), R (311, 35, 40, 20));
    EXPECT_EQ (inspect (e).abStatusLabel().getBounds(), R (356, 35, 50, 20));
}
} // namespace

namespace
{
// Renders the whole editor at both sizes; SORVANEL_PNG_DIR keeps the pictures for looking at.
TEST_F (EditorFixture, RendersTheWholeWindowAtBothSizes)
{
    auto& e = open();
    tick();
    for (auto [w, h] : { std::pair (900, 720), std::pair (1350, 1080) })
    {
        // Tick again after resizing so anything driven by the timer is redrawn at the new size
        // before the snapshot.
        e.setSize (w, h);
        tick();
        auto image = e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
        ASSERT_EQ (image.getWidth(), w);
        ASSERT_EQ (image.getHeight(), h);

        // The knobs are drawn where the layout put them: the ratio knob's face differs from the
        // panel beside it.
        const auto knob = inspect (e).ratioSlider().getBounds();
        // Compares a pixel on the knob face with one 4 pixels left of the knob, at the same
        // height, to show a knob is drawn there.
        EXPECT_NE (image.getPixelAt (knob.getCentreX(), knob.getY() + 30), image.getPixelAt (knob.getX() - 4, knob.getY() + 30));

        if (auto* dir = std::getenv ("SORVANEL_PNG_DIR"))
        {
            juce::File file (juce::File (dir).getChildFile ("editor-" + juce::String (w) + "x" + juce::String (h) + ".png"));
            // Deleting first makes each run write a fresh picture instead of adding to an old
            // file.
            file.deleteFile();
            juce::FileOutputStream out (file);
            juce::PNGImageFormat().writeImageToStream (image, out);
        }
    }
}
} // namespace
