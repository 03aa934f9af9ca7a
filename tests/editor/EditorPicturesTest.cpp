#include "DrumLoop.h"
#include "EditorPaintSupport.h"
#include "support/TestPlayHead.h"

#include <algorithm>
#include <deque>

namespace
{
using R = juce::Rectangle<int>;
using namespace PaintProbe;

// Pictures of the whole editor after a drum loop has run through the processor. With
// SORVANEL_EDITOR_PICTURES=<folder> in the environment they are written there as editor-*.png.
class EditorPictures : public EditorFixture
{
protected:
    // Display points as the processor's feed records them (about 300 per second: the channel mean
    // every rate/300 samples with a 0.95 peak decay, and the gain reached by the previous block),
    // kept here so the pictures show a running display also where the feed is not yet published.
    struct FeedRecorder
    {
        std::deque<float> waveform, gain;
        float envelope = 0.0f;

        void record (const juce::AudioBuffer<float>& input, int step, float gainDb)
        {
            for (int s = 0; s < input.getNumSamples(); s += step)
            {
                float sum = 0.0f;
                for (int ch = 0; ch < input.getNumChannels(); ++ch)
                    sum += input.getSample (ch, s);
                const float a = std::abs (sum / (float) input.getNumChannels());
                envelope = envelope > a ? std::max (a, 0.95f * envelope) : a;
                push (waveform, envelope);
                push (gain, gainDb);
            }
        }

        static void push (std::deque<float>& ring, float v)
        {
            ring.push_back (v);
            if (ring.size() > 1024)
                ring.pop_front();
        }
    };

    void runDrums (double seconds)
    {
        playHead.playing = true;
        proc().setPlayHead (&playHead);
        auto drums = DrumLoop::make (harness->rate, seconds);
        const int block = harness->block;
        const int step = std::max (1, (int) (harness->rate / 300.0));
        const int samplesPerTick = (int) (harness->rate * 0.016);
        int sinceTick = 0;
        juce::MidiBuffer midi;
        for (int start = 0; start + block <= drums.getNumSamples(); start += block)
        {
            juce::AudioBuffer<float> view (drums.getArrayOfWritePointers(), 2, start, block);
            recorder.record (view, step,
                             (ProcessorInspector (proc()).engineCount() == 0) ? 0.0f : ProcessorInspector (proc()).engine (0).currentGainDb.load());
            proc().processBlock (view, midi);
            if ((sinceTick += block) >= samplesPerTick)
            {
                sinceTick -= samplesPerTick;
                tick();
            }
        }

        // Where the processor publishes no feed yet, the display shows the recorded points.
        auto& e = *editor;
        if (std::all_of (inspect (e).waveformBuffer().begin(), inspect (e).waveformBuffer().end(), [] (float v) { return v == 0.0f; }))
        {
            inspect (e).waveformBuffer().assign (recorder.waveform.begin(), recorder.waveform.end());
            inspect (e).gainBuffer().assign (recorder.gain.begin(), recorder.gain.end());
            usedRecorder = true;
        }
    }

    static void save (const juce::Image& image, const juce::String& name)
    {
        const auto folder = juce::SystemStats::getEnvironmentVariable ("SORVANEL_EDITOR_PICTURES", {});
        if (folder.isEmpty())
            return;
        const auto file = juce::File (folder).getChildFile ("editor-" + name + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

    TestPlayHead playHead;
    FeedRecorder recorder;
    bool usedRecorder = false;
};

TEST_F (EditorPictures, RunningFrozenWornAndClean)
{
    auto& e = open();
    tick();
    set ("threshold", -24.0f);
    set ("ratio", 3.0f);
    set ("range", 12.0f);
    set ("knee", 6.0f);
    set ("mix", 60.0f); // at full mix the OUT curve lies on the EXP curve
    runDrums (4.0);
    ASSERT_EQ (inspect (e).waveformBuffer().size(), 1024u);

    const auto running = ControlTest::snapshot (e);
    save (running, "running");
    if (usedRecorder)
        std::cout << "[ picture ] the display shows points recorded by the test (the processor's feed is silent)\n";
    const auto [lowest, highest] = std::minmax_element (inspect (e).gainBuffer().begin(), inspect (e).gainBuffer().end());
    std::cout << "[ picture ] gain points from " << *lowest << " to " << *highest << " dB\n";

    // Hits above the threshold draw yellow bars; quieter stretches blue ones; the gain curve is orange.
    const R display (115 + 50, 80, 715 - 80, 380);
    EXPECT_GT (count (running, display, yellow), 200);
    EXPECT_GT (count (running, display, blue), 200);
    const int thresholdRow = 460 - 2 - (int) (0.6f * 380.0f);
    EXPECT_GT (count (running, display.withBottom (thresholdRow - 4), orange) +
                   count (running, display.withTop (thresholdRow + 4), orange),
               100);
    EXPECT_GT (inspect (e).meterInputDb(), -40.0f); // the input meter shows the loop

    // Frozen: the same points with the PAUSE badge.
    inspect (e).frozenWaveform() = inspect (e).waveformBuffer();
    inspect (e).frozenGain() = inspect (e).gainBuffer();
    inspect (e).waveformFrozen() = true;
    const auto frozen = ControlTest::snapshot (e);
    save (frozen, "frozen");
    EXPECT_GT (count (frozen, {125, 90, 50, 20}, cyan), 10);
    EXPECT_EQ (count (running, {125, 90, 50, 20}, cyan), 0);

    // Clean: no worn look on the panel or the knobs.
    inspect (e).showDirtEffectFlag() = false;
    inspect (e).modernSliderLookAndFeel().setDirtEffectEnabled (false);
    const auto clean = ControlTest::snapshot (e);
    save (clean, "clean");
    EXPECT_FALSE (ControlTest::sameImage (clean, frozen));

    // Plain view at the largest size, without the drawn images.
    inspect (e).waveformFrozen() = false;
    inspect (e).showWaveformBarsFlag() = false;
    e.setSize (1350, 1080);
    save (ControlTest::snapshot (e), "large-plain");
    inspect (e).imagesLoaded() = false;
    inspect (e).showDirtEffectFlag() = true;
    inspect (e).modernSliderLookAndFeel().setDirtEffectEnabled (true);
    save (ControlTest::snapshot (e), "drawn-panel");
}
} // namespace
