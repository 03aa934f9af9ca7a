#include "../tests/editor/EditorInspector.h"
#include "../tests/support/RepaintRecorder.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
using Editor = SorvanelExpanderAudioProcessorEditor;

// A host transport that is playing or stopped.
struct BenchPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setIsPlaying (playing);
        return info;
    }

    bool playing = true;
};

// A processor playing a drum-like loop, its editor open and laid out at the given width. One
// block is one refresh tick's worth of audio: at 300 display points per second and a point every
// 160 samples, 640 samples move the display by 4 points, as 16 ms of a running host do.
struct OpenEditor
{
    static constexpr int block = 640;

    OpenEditor (int width, bool worn)
    {
        processor = std::make_unique<SorvanelExpanderAudioProcessor>();
        processor->setRateAndBufferSizeDetails (48000.0, block);
        processor->prepareToPlay (48000.0, block);
        processor->setPlayHead (&playHead);
        editor.reset (static_cast<Editor*> (processor->createEditor()));
        editor->stopTimer();
        editor->setVisible (true); // repaints of invisible components go nowhere
        editor->timerCallback();   // lays the editor out
        editor->setSize (width, width * 4 / 5);
        inspect (*editor).showDirtEffectFlag() = worn;
        inspect (*editor).modernSliderLookAndFeel().setDirtEffectEnabled (worn);
        image = juce::Image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true,
                             juce::SoftwareImageType());

        // Fill the display's history (1024 points) and let the meters settle.
        for (int n = 0; n < 1100 / 4; ++n)
            tick();
        juce::Graphics g (image);
        editor->paintEntireComponent (g, false);
    }

    ~OpenEditor()
    {
        editor.reset();
        processor->setPlayHead (nullptr);
    }

    // A kick every 0.5 s and a hat between, as noise bursts decaying over a quiet floor.
    void playBlock()
    {
        juce::AudioBuffer<float> buffer (2, block);
        for (int s = 0; s < block; ++s, ++sample)
        {
            const int sinceKick = sample % 24000, sinceHat = (sample + 12000) % 24000;
            const float kick = 0.8f * std::exp (-(float) sinceKick / 3000.0f) * std::sin ((float) sinceKick * 0.012f);
            const float hat = 0.2f * std::exp (-(float) sinceHat / 900.0f) * (random.nextFloat() * 2.0f - 1.0f);
            const float floor = 0.003f * (random.nextFloat() * 2.0f - 1.0f);
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, s, kick + hat + floor);
        }
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
    }

    // One refresh tick: a block of audio, then the timer; returns what the timer asked to repaint.
    const juce::RectangleList<int>& tick (bool playAudio = true)
    {
        if (playAudio)
            playBlock();
        editor->setCachedComponentImage (new RepaintRecorder (*editor, repaintRegions));
        repaintRegions.clear();
        editor->timerCallback();
        editor->setCachedComponentImage (nullptr);
        return repaintRegions;
    }

    // Paints what the last tick asked for, as the window would. (Never inlined, so that callgrind
    // can count this alone: --toggle-collect='*paintRegions*'.)
    __attribute__ ((noinline)) void paintRegions()
    {
        if (repaintRegions.isEmpty())
            return;
        juce::Graphics g (image);
        g.reduceClipRegion (repaintRegions);
        editor->paintEntireComponent (g, false);
    }

    // The whole editor, children included (callgrind: --toggle-collect='*paintWhole*').
    __attribute__ ((noinline)) void paintWhole()
    {
        juce::Graphics g (image);
        editor->paintEntireComponent (g, false);
    }

    BenchPlayHead playHead;
    juce::Random random { 77 };
    int sample = 0;
    std::unique_ptr<SorvanelExpanderAudioProcessor> processor;
    std::unique_ptr<Editor> editor;
    juce::Image image;
    juce::RectangleList<int> repaintRegions;
};

void reportRegion (benchmark::State& state, const OpenEditor& open)
{
    double pixels = 0.0;
    for (auto r : open.repaintRegions)
        pixels += (double) r.getWidth() * r.getHeight();
    state.counters["repaintedPixels"] = pixels;
    state.counters["rectangles"] = open.repaintRegions.getNumRectangles();
}

// A real tick while the host plays: the display moves 4 points and the meters move; only the
// repaint of what the timer invalidated is timed (the audio and the timer itself are not).
void paintTick (benchmark::State& state)
{
    OpenEditor open ((int) state.range (0), state.range (1) != 0);
    for (auto _ : state)
    {
        state.PauseTiming();
        open.tick();
        state.ResumeTiming();
        open.paintRegions();
        benchmark::DoNotOptimize (open.image.getPixelData());
    }
    reportRegion (state, open);
}

// A tick with the host stopped long enough that nothing on screen moves any more: the timer and
// whatever it repaints, both timed.
void idleTick (benchmark::State& state)
{
    OpenEditor open ((int) state.range (0), true);
    open.playHead.playing = false;
    for (int n = 0; n < 400; ++n) // the display scrolls out, the meters fall
        open.tick();
    open.paintRegions();
    for (auto _ : state)
    {
        open.tick (false);
        open.paintRegions();
        benchmark::DoNotOptimize (open.image.getPixelData());
    }
    reportRegion (state, open);
}

// One full paint of the editor, children included, with the display moved by a tick before each.
void paintWholeEditor (benchmark::State& state)
{
    OpenEditor open ((int) state.range (0), state.range (1) != 0);
    for (auto _ : state)
    {
        state.PauseTiming();
        open.tick();
        state.ResumeTiming();
        open.paintWhole();
        benchmark::DoNotOptimize (open.image.getPixelData());
    }
}

// The parts of one paint at 900 x 720 with the worn look: where the time goes.
void paintPart (benchmark::State& state)
{
    OpenEditor open (900, true);
    auto& e = *open.editor;
    const juce::Rectangle<float> display (115.0f, 80.0f, 715.0f, 380.0f);
    const int part = (int) state.range (0);
    for (auto _ : state)
    {
        state.PauseTiming();
        open.tick();
        state.ResumeTiming();
        juce::Graphics g (open.image);
        switch (part)
        {
            case 0:
                e.paint (g);
                break; // the panel without the children
            case 1:
                e.drawWaveform (g, display);
                break;
            case 2:
                e.drawExpansionCurve (g, display);
                break;
            case 3:
                e.drawInputMeter (g, inspect (e).inputMeterArea().toFloat());
                e.drawMeter (g, inspect (e).outputMeterArea().toFloat(), inspect (e).meterGain());
                break;
            case 4:
                inspect (e).paintDirtEffect (g, e.getWidth(), e.getHeight());
                break;
            default:
                for (auto* child : e.getChildren())
                    if (child->isVisible())
                        child->paintEntireComponent (g, false);
                break;
        }
        benchmark::DoNotOptimize (open.image.getPixelData());
    }
}
} // namespace

BENCHMARK (paintTick)
    ->ArgNames ({"width", "worn"})
    ->Args ({900, 1})
    ->Args ({1350, 1})
    ->Unit (benchmark::kMillisecond)
    ->Repetitions (5)
    ->ReportAggregatesOnly (true);

BENCHMARK (idleTick)->ArgName ("width")->Arg (900)->Arg (1350)->Unit (benchmark::kMillisecond);

BENCHMARK (paintWholeEditor)
    ->ArgNames ({"width", "worn"})
    ->Args ({900, 0})
    ->Args ({900, 1})
    ->Args ({1350, 0})
    ->Args ({1350, 1})
    ->Unit (benchmark::kMillisecond)
    ->Repetitions (5)
    ->ReportAggregatesOnly (true);

BENCHMARK (paintPart)
    ->ArgName ("part") // 0 panel, 1 display, 2 transfer curve, 3 meters, 4 worn look, 5 children
    ->DenseRange (0, 5)
    ->Unit (benchmark::kMillisecond);
