#include "EditorPaintSupport.h"

namespace
{
using juce::Colour;
using R = juce::Rectangle<int>;
using namespace PaintProbe;

juce::Image paintOnly (Editor& e)
{
    return ControlTest::render (e.getWidth(), e.getHeight(), juce::Colours::black, [&e] (juce::Graphics& g) { e.paint (g); });
}

juce::Image wholeEditor (Editor& e) { return ControlTest::snapshot (e); }

int differingPixels (const juce::Image& a, const juce::Image& b, R area)
{
    int n = 0;
    area = area.getIntersection (a.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return n;
}

TEST_F (EditorFixture, BeforeTheFirstTickOnlyTheBackgroundAndThePatch)
{
    auto& e = open();
    ASSERT_TRUE (e.imagesLoaded);
    auto before = paintOnly (e);
    EXPECT_EQ (before.getPixelAt (15, 12), Colour (0xff232d48));
    EXPECT_EQ (before.getPixelAt (450, 300), Colour (0xff1e2840)); // no display yet
    // No header image, no title: the header band is the plain base colour.
    EXPECT_EQ (count (before, { 0, 0, 900, 70 }, [] (Colour c) { return c != Colour (0xff232d48); }), 0);
    EXPECT_TRUE (e.clampToggleArea.isEmpty());
    EXPECT_TRUE (e.dirtToggleArea.isEmpty());

    tick();
    auto after = wholeEditor (e);
    EXPECT_GT (count (after, { 300, 5, 300, 22 }, bright), 50); // the title
    EXPECT_EQ (after.getPixelAt (300, 150), Colour (0xff1e1e1e)); // the display's background
    EXPECT_EQ (e.dirtToggleArea, R (12, 48, 65, 14));
}

TEST_F (EditorFixture, WornLookIsTheSameOnEveryRepaintAndAfterReopening)
{
    auto& e = open();
    tick();
    ASSERT_TRUE (e.showDirtEffectFlag);
    const auto first = wholeEditor (e);
    EXPECT_TRUE (ControlTest::sameImage (first, wholeEditor (e)));
    const auto panel = paintOnly (e);
    EXPECT_TRUE (ControlTest::sameImage (panel, paintOnly (e)));

    editor.reset();
    open();
    tick();
    EXPECT_TRUE (ControlTest::sameImage (first, wholeEditor (*editor)));

    // The grime sits around the knobs and the automatic threshold buttons.
    editor->showDirtEffectFlag = false;
    const auto clean = paintOnly (*editor);
    EXPECT_GT (differingPixels (panel, clean, { 553 - 45, 535 - 45, 90, 90 }), 200);  // KNEE row spot, intensity 4
    EXPECT_GT (differingPixels (panel, clean, { 788 - 45, 645 - 45, 90, 90 }), 200);  // lower row spot, intensity 4
    EXPECT_GT (differingPixels (panel, clean, { 745, 20, 75, 16 }), 20);              // above INT AUTO
    EXPECT_GT (differingPixels (panel, clean, { 200, 120, 500, 300 }), 0);            // white specks over the middle
}

TEST_F (EditorFixture, SpotDirtKeepsItsPlacesWhenTheEditorGrows)
{
    auto& e = open();
    tick();
    e.setSize (1350, 1080);
    const auto worn = paintOnly (e);
    e.showDirtEffectFlag = false;
    const auto clean = paintOnly (e);
    // The strongest spots stay at x = 553 and 788 (not 1.5 times further right), at h - 185 and h - 75.
    EXPECT_GT (differingPixels (worn, clean, { 553 - 40, 895 - 40, 80, 80 }), 200);
    EXPECT_GT (differingPixels (worn, clean, { 788 - 40, 1005 - 40, 80, 80 }), 200);
    EXPECT_LT (differingPixels (worn, clean, { 1182 - 20, 1005 - 20, 40, 40 }), 20);
}

TEST_F (EditorFixture, DirtSwitchReadsCleanUpWhileTheDirtShows)
{
    auto& e = open();
    tick();
    e.imagesLoaded = false; // a drawn header is the same all along a row, so the text stands out
    const auto area = R (12, 48, 65, 14);

    // Ink: pixels clearly brighter than the same row right of the text area.
    auto inkExtent = [area] (const juce::Image& image)
    {
        int right = -1;
        float brightest = 0.0f;
        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            const float background = image.getPixelAt (area.getRight() + 8, y).getBrightness();
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const float b = image.getPixelAt (x, y).getBrightness();
                brightest = std::max (brightest, b);
                if (b > background + 0.04f)
                    right = std::max (right, x);
            }
        }
        return std::make_pair (right, brightest);
    };

    const auto font = e.paintFonts.plain9;
    const auto [cleanUpRight, cleanUpBrightness] = inkExtent (paintOnly (e));
    EXPECT_NEAR (cleanUpRight, 12.0f + font.getStringWidthFloat ("CLEAN UP"), 2.5f);

    e.showDirtEffectFlag = false;
    const auto [wellUsedRight, wellUsedBrightness] = inkExtent (paintOnly (e));
    EXPECT_NEAR (wellUsedRight, 12.0f + font.getStringWidthFloat ("WELL-USED"), 2.5f);
    EXPECT_GT (wellUsedBrightness, cleanUpBrightness + 0.1f); // the invitation is the brighter text
}

TEST_F (EditorFixture, WithoutImagesThePanelIsDrawnAsBrushedMetal)
{
    auto& e = open();
    tick();
    e.imagesLoaded = false;
    e.showDirtEffectFlag = false;
    const auto image = paintOnly (e);
    // A drawn middle band instead of the flat fill; the gloss brightens the bottom panel's middle.
    EXPECT_NE (image.getPixelAt (56, 300), Colour (0xff1e2840));
    EXPECT_GT (image.getPixelAt (450, 720 - 125).getBrightness(), image.getPixelAt (450, 720 - 247).getBrightness() + 0.05f);
    EXPECT_GT (image.getPixelAt (450, 35).getBrightness(), image.getPixelAt (450, 68).getBrightness());
    // The displays are still drawn.
    EXPECT_EQ (image.getPixelAt (300, 150), Colour (0xff1e1e1e));
}
} // namespace
