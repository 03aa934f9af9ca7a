#include "EditorPaintSupport.h"

namespace
{
using juce::Colour;
using R = juce::Rectangle<int>;
using namespace PaintProbe;

juce::Image paintOnly (Editor& e)
{
    return ControlTest::render (e.getWidth(), e.getHeight(), juce::Colours::black,
                                [&e] (juce::Graphics& g) { e.paint (g); });
}

juce::Image wholeEditor (Editor& e)
{
    return ControlTest::snapshot (e);
}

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
    ASSERT_TRUE (inspect (e).imagesLoaded());
    auto before = paintOnly (e);
    EXPECT_EQ (before.getPixelAt (15, 12), Colour (0xff232d48));
    EXPECT_EQ (before.getPixelAt (450, 300), Colour (0xff1e2840)); // no display yet
    // No header image, no title: the header band is the plain base colour.
    EXPECT_EQ (count (before, {0, 0, 900, 70}, [] (Colour c) { return c != Colour (0xff232d48); }), 0);
    EXPECT_TRUE (inspect (e).clampToggleArea().isEmpty());
    EXPECT_TRUE (inspect (e).dirtToggleArea().isEmpty());

    tick();
    auto after = wholeEditor (e);
    EXPECT_GT (count (after, {300, 5, 300, 22}, bright), 50);     // the title
    EXPECT_EQ (after.getPixelAt (300, 150), Colour (0xff1e1e1e)); // the display's background
    EXPECT_EQ (inspect (e).dirtToggleArea(), R (12, 48, 65, 14));
}

TEST_F (EditorFixture, WornLookIsTheSameOnEveryRepaintAndAfterReopening)
{
    auto& e = open();
    tick();
    ASSERT_TRUE (inspect (e).showDirtEffectFlag());
    const auto first = wholeEditor (e);
    EXPECT_TRUE (ControlTest::sameImage (first, wholeEditor (e)));
    const auto panel = paintOnly (e);
    EXPECT_TRUE (ControlTest::sameImage (panel, paintOnly (e)));

    editor.reset();
    open();
    tick();
    EXPECT_TRUE (ControlTest::sameImage (first, wholeEditor (*editor)));

    // The grime sits around the knobs and the automatic threshold buttons.
    inspect (*editor).showDirtEffectFlag() = false;
    const auto clean = paintOnly (*editor);
    EXPECT_GT (differingPixels (panel, clean, {553 - 45, 535 - 45, 90, 90}), 200); // KNEE row spot, intensity 4
    EXPECT_GT (differingPixels (panel, clean, {788 - 45, 645 - 45, 90, 90}), 200); // lower row spot, intensity 4
    EXPECT_GT (differingPixels (panel, clean, {745, 20, 75, 16}), 20);             // above INT AUTO
    EXPECT_GT (differingPixels (panel, clean, {200, 120, 500, 300}), 0);           // white specks over the middle
}

TEST_F (EditorFixture, SpotDirtKeepsItsPlacesWhenTheEditorGrows)
{
    auto& e = open();
    tick();
    e.setSize (1350, 1080);
    const auto worn = paintOnly (e);
    inspect (e).showDirtEffectFlag() = false;
    const auto clean = paintOnly (e);
    // The strongest spots stay at x = 553 and 788 (not 1.5 times further right), at h - 185 and h - 75.
    EXPECT_GT (differingPixels (worn, clean, {553 - 40, 895 - 40, 80, 80}), 200);
    EXPECT_GT (differingPixels (worn, clean, {788 - 40, 1005 - 40, 80, 80}), 200);
    EXPECT_LT (differingPixels (worn, clean, {1182 - 20, 1005 - 20, 40, 40}), 20);
}

TEST_F (EditorFixture, DirtSwitchReadsCleanUpWhileTheDirtShows)
{
    auto& e = open();
    tick();
    inspect (e).imagesLoaded() = false; // a drawn header is the same all along a row, so the text stands out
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

    const auto font = inspect (e).paintFonts().plain9;
    const auto [cleanUpRight, cleanUpBrightness] = inkExtent (paintOnly (e));
    EXPECT_NEAR (cleanUpRight, 12.0f + font.getStringWidthFloat ("CLEAN UP"), 2.5f);

    inspect (e).showDirtEffectFlag() = false;
    const auto [wellUsedRight, wellUsedBrightness] = inkExtent (paintOnly (e));
    EXPECT_NEAR (wellUsedRight, 12.0f + font.getStringWidthFloat ("WELL-USED"), 2.5f);
    EXPECT_GT (wellUsedBrightness, cleanUpBrightness + 0.1f); // the invitation is the brighter text
}

TEST_F (EditorFixture, WithoutImagesThePanelIsDrawnAsBrushedMetal)
{
    auto& e = open();
    tick();
    inspect (e).imagesLoaded() = false;
    inspect (e).showDirtEffectFlag() = false;
    const auto image = paintOnly (e);
    // A drawn middle band instead of the flat fill; the gloss brightens the bottom panel's middle.
    EXPECT_NE (image.getPixelAt (56, 300), Colour (0xff1e2840));
    EXPECT_GT (image.getPixelAt (450, 720 - 125).getBrightness(),
               image.getPixelAt (450, 720 - 247).getBrightness() + 0.05f);
    EXPECT_GT (image.getPixelAt (450, 35).getBrightness(), image.getPixelAt (450, 68).getBrightness());
    // The displays are still drawn.
    EXPECT_EQ (image.getPixelAt (300, 150), Colour (0xff1e1e1e));
}
} // namespace

namespace
{
// Painting takes shortcuts (narrowed clips, skipping what the second pass hides, the display drawn
// once for both passes, curves stroked as whole paths, bars filled as rectangles straight into the
// window, reused images, knobs copied from pictures drawn once per look);
// with them off it paints the straightforward way. Where the shortcuts draw the same shapes a
// little differently (the curves' joints, anti-aliased edges drawn once instead of twice) the eye
// must not tell: per channel the mean difference is at most 1 level of 255 over the picture, and
// at most 10 over any 8 x 8 block (what a few edge pixels at a curve's sharp tip add up to; a
// shape drawn visibly differently moves a block by far more).
constexpr double maxMeanLevels = 1.0, maxBlockMeanLevels = 10.0;
constexpr int block = 8;

struct PictureDifference
{
    double mean = 0.0, worstBlockMean = 0.0;
    int differing = 0;
    juce::Image amplified; // the difference, 8 times brighter
};

PictureDifference compare (const juce::Image& a, const juce::Image& b)
{
    PictureDifference d;
    const int w = a.getWidth(), h = a.getHeight();
    d.amplified = juce::Image (juce::Image::RGB, w, h, true);
    std::vector<double> blockSums ((size_t) (((w + block - 1) / block) * ((h + block - 1) / block) * 3), 0.0);
    double total = 0.0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            const int diffs[] { std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                std::abs (p.getBlue() - q.getBlue()) };
            const size_t cell = (size_t) ((y / block) * ((w + block - 1) / block) + x / block);
            for (size_t ch = 0; ch < 3; ++ch)
            {
                total += diffs[ch];
                blockSums[cell * 3 + ch] += diffs[ch];
            }
            d.differing += p != q ? 1 : 0;
            auto amp = [] (int v) { return (juce::uint8) std::min (255, 8 * v); };
            d.amplified.setPixelAt (x, y, juce::Colour (amp (diffs[0]), amp (diffs[1]), amp (diffs[2])));
        }
    d.mean = total / (3.0 * w * h);
    for (auto sum : blockSums)
        d.worstBlockMean = std::max (d.worstBlockMean, sum / (block * block));
    return d;
}

// With SORVANEL_EDITOR_PICTURES=<folder> the pictures and their difference are written there.
void savePictures (const juce::String& name, std::initializer_list<std::pair<const juce::Image*, const char*>> images)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("SORVANEL_EDITOR_PICTURES", {});
    if (folder.isEmpty())
        return;
    for (auto [image, suffix] : images)
    {
        const auto file = juce::File (folder).getChildFile (name + "-" + suffix + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (*image, out);
    }
}

struct ShortcutCase
{
    const char* what;
    int width;
    float scale;
    std::function<void (Editor&)> setUp;
};

class PaintShortcuts : public EditorFixture, public ::testing::WithParamInterface<ShortcutCase>
{
};

TEST_P (PaintShortcuts, LeaveNoDifferenceTheEyeCanTell)
{
    const auto& c = GetParam();
    auto& e = open();
    tick();
    e.setSize (c.width, c.width * 4 / 5);
    inspect (e).waveformBuffer().resize (1024);
    inspect (e).gainBuffer().resize (1024);
    for (int i = 0; i < 1024; ++i)
    {
        inspect (e).waveformBuffer()[(size_t) i] = 0.9f * std::exp (-(float) (i % 170) / 30.0f) + 0.003f;
        inspect (e).gainBuffer()[(size_t) i] = 14.0f * std::exp (-(float) ((i + 7) % 170) / 35.0f) - 3.0f;
    }
    inspect (e).meterInputDb() = -9.0f;
    inspect (e).meterGain() = 12.0f;
    inspect (e).meterPeak() = 15.0f;
    inspect (e).meterPeakHold() = 4;
    c.setUp (e);

    auto render = [&e, &c]
    {
        const int w = juce::roundToInt ((float) e.getWidth() * c.scale),
                  h = juce::roundToInt ((float) e.getHeight() * c.scale);
        return ControlTest::render (w, h, juce::Colours::black,
                                    [&e, &c] (juce::Graphics& g)
                                    {
                                        g.addTransform (juce::AffineTransform::scale (c.scale));
                                        e.paintEntireComponent (g, false);
                                    });
    };

    inspect (e).paintShortcuts() = false;
    inspect (e).modernSliderLookAndFeel().setKnobCaching (false);
    const auto plain = render();
    inspect (e).paintShortcuts() = true;
    inspect (e).modernSliderLookAndFeel().setKnobCaching (true);
    const auto quick = render();
    const auto again = render(); // the bar image is reused now

    const auto d = compare (plain, quick);
    std::cout << "[ picture ] " << c.what << ": " << d.differing << " pixels differ, mean " << d.mean
              << " levels per channel, worst 8 x 8 block " << d.worstBlockMean << "\n";
    EXPECT_LE (d.mean, maxMeanLevels) << c.what;
    EXPECT_LE (d.worstBlockMean, maxBlockMeanLevels) << c.what;
    savePictures ("shortcuts-" + juce::String (c.what).replaceCharacters (" ,", "--"),
                  {{&plain, "today"}, {&quick, "new"}, {&d.amplified, "difference-x8"}});
    EXPECT_TRUE (ControlTest::sameImage (quick, again)) << c.what;
}

INSTANTIATE_TEST_SUITE_P (
    Editor, PaintShortcuts,
    ::testing::Values (ShortcutCase{"bars, worn", 900, 1.0f, [] (Editor&) {}},
                       ShortcutCase{"plain view, unclamped, offset", 900, 1.0f,
                                    [] (Editor& e)
                                    {
                                        inspect (e).showWaveformBarsFlag() = false;
                                        inspect (e).clampWaveformsFlag() = false;
                                        inspect (e).greenCurveOffset() = -120.0f;
                                    }},
                       ShortcutCase{"frozen, clean, eco", 1000, 1.0f,
                                    [] (Editor& e)
                                    {
                                        inspect (e).frozenWaveform() = inspect (e).waveformBuffer();
                                        inspect (e).frozenGain().assign (1024, 25.0f);
                                        inspect (e).waveformFrozen() = true;
                                        inspect (e).showDirtEffectFlag() = false;
                                        inspect (e).viewOptions().ecoMode = true;
                                    }},
                       ShortcutCase{"drawn panel", 1350, 1.0f, [] (Editor& e) { inspect (e).imagesLoaded() = false; }},
                       ShortcutCase{"scaled by 1.5", 900, 1.5f, [] (Editor& e) { inspect (e).clampWaveformsFlag() = false; }},
                       ShortcutCase{"scaled by 2", 900, 2.0f, [] (Editor&) {}}),
    [] (const auto& testInfo) { return "case" + std::to_string (testInfo.index); });
} // namespace

namespace
{
TEST_F (EditorFixture, ResampledPanelIsReusedWithTheSamePixels)
{
    auto& e = open();
    tick();
    // The worn look over the panel comes from a kept layer of its own (compared in PaintShortcuts).
    inspect (e).showDirtEffectFlag() = false;
    auto band = [&e] (bool shortcuts)
    {
        inspect (e).paintShortcuts() = shortcuts;
        const int h = e.getHeight();
        return ControlTest::render (e.getWidth(), h, juce::Colours::black,
                                    [&e, h] (juce::Graphics& g)
                                    {
                                        g.reduceClipRegion (0, h - 253, e.getWidth(), 253);
                                        e.paint (g);
                                    });
    };
    // Widths where resampling at other coordinates would round a few pixels differently.
    for (int w : {900, 905, 995, 1000, 1120, 1350})
    {
        e.setSize (w, w * 4 / 5);
        ASSERT_EQ (e.getWidth(), w);
        const auto plain = band (false);
        const auto quick = band (true);
        // The meters' captions come from cached layers (within a level of what is drawn directly).
        int differing = 0;
        for (int y = 0; y < plain.getHeight(); ++y)
            for (int x = 0; x < plain.getWidth(); ++x)
                if (x >= inspect (e).inputMeterArea().getRight() + 6 && x < inspect (e).outputMeterArea().getX() - 6)
                    differing += plain.getPixelAt (x, y) != quick.getPixelAt (x, y) ? 1 : 0;
        ASSERT_EQ (differing, 0) << "width " << w;
        EXPECT_EQ (inspect (e).panelBandImage().getWidth(), w);
    }
}
} // namespace
