#include "EditorPaintSupport.h"

#include <functional>

namespace
{
using R = juce::Rectangle<int>;

// What the refresh timer repaints, recorded as a window would collect it.
class TickRepaint : public EditorFixture
{
protected:
    Editor& openShown (int width = 900)
    {
        auto& e = open();
        e.setVisible (true); // repaints of a hidden component go nowhere
        tick();
        e.setSize (width, width * 4 / 5);
        return e;
    }

    // What a tick repaints, and what `before` (a change between ticks) repaints on its own.
    juce::RectangleList<int> recordTick (const std::function<void()>& before = {})
    {
        juce::RectangleList<int> regions;
        editor->setCachedComponentImage (new RepaintRecorder (*editor, regions));
        regions.clear();
        if (before)
            before();
        tick();
        editor->setCachedComponentImage (nullptr);
        return regions;
    }

    // Paints `regions` of the editor over `picture`, as the window does after a tick.
    void paintOver (juce::Image& picture, const juce::RectangleList<int>& regions)
    {
        juce::Graphics g (picture);
        g.reduceClipRegion (regions);
        editor->paintEntireComponent (g, false);
    }

    // A display full of drum-like points (the host stopped keeps moving them in by four) and
    // meters high up in their orange band.
    void fillDisplayAndMeters()
    {
        auto& e = *editor;
        auto loud = harness->make (4 * 48000, [] (int i)
                                   { return (i % 12000 < 3000 ? 0.7f : 0.02f) * std::sin ((float) i * 0.05f); });
        harness->process (loud);
        proc().getTempo().setHostPlaying (true);
        tick();
        proc().getTempo().setHostPlaying (false);
        inspect (e).clipLatched() = false; // the loud stretch clipped
        ProcessorInspector (proc()).setClip (false);
        tick();
        inspect (e).meterInputDb() = -2.0f;
        inspect (e).meterGain() = 18.0f;
        inspect (e).meterPeak() = 19.0f;
        inspect (e).meterPeakHold() = 3;
    }

    // Counts the pixels that differ by more than a level: children cut by the edge of a repainted
    // area may round a level differently (the knobs' images), which no eye sees.
    static int differing (const juce::Image& a, const juce::Image& b, const char* what)
    {
        int n = 0;
        juce::RectangleList<int> where;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                if (std::abs (p.getRed() - q.getRed()) > 1 || std::abs (p.getGreen() - q.getGreen()) > 1
                    || std::abs (p.getBlue() - q.getBlue()) > 1)
                {
                    ++n;
                    where.add ({ x, y, 1, 1 });
                }
            }
        if (n != 0)
        {
            std::cout << "[ differ  ] " << what << " within " << where.getBounds().toString()
                      << " (both pictures in /tmp/tick-repaint-*.png)\n";
            for (auto [image, name] : { std::pair { &a, "tick" }, std::pair { &b, "full" } })
            {
                juce::File f ("/tmp/tick-repaint-" + juce::String (what) + "-" + name + ".png");
                f.deleteFile();
                juce::FileOutputStream out (f);
                juce::PNGImageFormat().writeImageToStream (*image, out);
            }
        }
        return n;
    }
};

struct TickCase
{
    const char* what;
    int width;
    std::function<void (Editor&)> setUp;
};

class TickRepaintCases : public TickRepaint, public ::testing::WithParamInterface<TickCase>
{
};

// After a tick the window shows what a full paint shows: everything that moved lies inside what
// the tick repainted, the meters' glow beside them included.
TEST_P (TickRepaintCases, LeavesTheWindowAsAFullPaintWould)
{
    const auto& c = GetParam();
    auto& e = openShown (c.width);
    fillDisplayAndMeters();
    c.setUp (e);
    auto picture = ControlTest::snapshot (e);

    for (int n = 0; n < 12; ++n) // the meters fall from orange through yellow
    {
        const auto regions = recordTick ([this, n]
                                         {
                                             if (n == 6) // the fader, the display's and the meter's marks move
                                                 set ("threshold", -30.0f);
                                         });
        paintOver (picture, regions);
    }
    EXPECT_LT (inspect (e).meterGain(), 18.0f * 0.3f);
    // Where a repainted area's edge cuts through a child (a button's anti-aliased corner) a few
    // pixels may round differently; a glow left behind at the meters' sides was 1,481 pixels.
    EXPECT_LE (differing (picture, ControlTest::snapshot (e), c.what), 8) << c.what;
}

INSTANTIATE_TEST_SUITE_P (
    Editor, TickRepaintCases,
    ::testing::Values (TickCase { "worn", 900, [] (Editor&) {} },
                       TickCase { "large", 1350, [] (Editor&) {} },
                       TickCase { "plain-unclamped", 900,
                                  [] (Editor& e)
                                  {
                                      inspect (e).showWaveformBarsFlag() = false;
                                      inspect (e).clampWaveformsFlag() = false;
                                      inspect (e).greenCurveOffset() = -150.0f;
                                  } },
                       TickCase { "eco-clean", 1000,
                                  [] (Editor& e)
                                  {
                                      inspect (e).viewOptions().ecoMode = true;
                                      inspect (e).showDirtEffectFlag() = false;
                                  } }),
    [] (const auto& testInfo) { return "case" + std::to_string (testInfo.index); });

TEST_F (TickRepaint, NothingIsRepaintedOnceNothingMoves)
{
    auto& e = openShown();
    fillDisplayAndMeters();

    // Stopped: the display stands (each tick shows the same copy, moved by four) and the meters
    // fall; they alone are repainted.
    const auto moving = recordTick();
    EXPECT_TRUE (moving.containsRectangle (inspect (e).inputMeterArea()));
    EXPECT_TRUE (moving.containsRectangle (inspect (e).outputMeterArea()));
    for (auto* c : std::initializer_list<juce::Component*> { &inspect (e).outputSlider(), &inspect (e).holdSlider(), &inspect (e).thresholdFader() })
        EXPECT_FALSE (moving.intersectsRectangle (c->getBounds())) << c->getName();
    EXPECT_FALSE (moving.intersectsRectangle (inspect (e).displayArea()));

    tick (120);
    ASSERT_EQ (inspect (e).meterGain(), 0.0f);
    ASSERT_EQ (inspect (e).meterInputDb(), -80.0f);
    EXPECT_TRUE (recordTick().isEmpty());
    EXPECT_TRUE (recordTick().isEmpty());

    // What does change is repainted on the next tick: a threshold moved by the host, a clip.
    set ("threshold", -12.0f);
    EXPECT_TRUE (recordTick().containsRectangle (inspect (e).displayArea()));
    EXPECT_TRUE (recordTick().isEmpty());

    ProcessorInspector (proc()).setClip (true);
    EXPECT_TRUE (recordTick().intersectsRectangle (inspect (e).outputSlider().getBounds()));
    ProcessorInspector (proc()).setClip (false);
    EXPECT_TRUE (recordTick().isEmpty()); // the latch holds, the knob stays red

    // The knee glow is drawn on the knee knob, so the knob follows it.
    proc().getViewOptions().kneeGlowEnabled = true;
    ProcessorInspector (proc()).setKneeGlow (0.8f);
    EXPECT_TRUE (recordTick().intersectsRectangle (inspect (e).kneeSlider().getBounds()));
    EXPECT_TRUE (recordTick().isEmpty());
}

TEST_F (TickRepaint, HoldKnobIsRepaintedWhenItsDimmingChanges)
{
    auto& e = openShown();
    tick (1024 / 4 + 60);
    ASSERT_TRUE (recordTick().isEmpty());

    // Changed from another thread, the change reaches the knob on the next tick.
    std::thread ([this] { set ("holdBypass", 1.0f); }).join();
    EXPECT_TRUE (recordTick().intersectsRectangle (inspect (e).holdSlider().getBounds()));
    EXPECT_TRUE (recordTick().isEmpty());
}
} // namespace
