#include "editor/PluginEditor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
using Editor = SorvanelExpanderAudioProcessorEditor;

// A processor with its editor open at the given width, laid out, with the display buffers full of
// drum-like points (hits decaying over a floor, the gain riding on them) and the meters showing.
struct OpenEditor
{
    OpenEditor (int width, bool worn)
    {
        processor = std::make_unique<SorvanelExpanderAudioProcessor>();
        processor->setRateAndBufferSizeDetails (48000.0, 512);
        processor->prepareToPlay (48000.0, 512);
        editor.reset (static_cast<Editor*> (processor->createEditor()));
        editor->stopTimer();
        editor->timerCallback(); // lays the editor out
        editor->setSize (width, width * 4 / 5);

        auto& e = *editor;
        e.waveformBuffer.resize (1024);
        e.gainBuffer.resize (1024);
        for (int i = 0; i < 1024; ++i)
        {
            const int sinceHit = i % 150;
            e.waveformBuffer[(size_t) i] = 0.8f * std::exp (-(float) sinceHit / 25.0f) + 0.01f;
            e.gainBuffer[(size_t) i] = 10.0f * std::exp (-(float) ((i + 5) % 150) / 40.0f);
        }
        e.meterInputDb = -12.0f;
        e.meterGain = 7.5f;
        e.meterPeak = 9.0f;
        e.meterPeakHold = 10;
        e.showDirtEffectFlag = worn;
        e.modernSliderLookAndFeel.setDirtEffectEnabled (worn);
        image = juce::Image (juce::Image::ARGB, e.getWidth(), e.getHeight(), true, juce::SoftwareImageType());
    }

    std::unique_ptr<SorvanelExpanderAudioProcessor> processor;
    std::unique_ptr<Editor> editor;
    juce::Image image;
};

// One full paint of the editor, children included, into an image of the editor's size.
void paintWholeEditor (benchmark::State& state)
{
    OpenEditor open ((int) state.range (0), state.range (1) != 0);
    open.editor->paintShortcuts = state.range (2) != 0; // off: the straightforward way, for comparison
    for (auto _ : state)
    {
        juce::Graphics g (open.image);
        open.editor->paintEntireComponent (g, false);
        benchmark::DoNotOptimize (open.image.getPixelData());
    }
}

// What the refresh timer repaints on every tick: the meters and the display (the union the timer
// invalidates), with the editor's paint clipped to it and the children that overlap it.
void paintRefreshRegion (benchmark::State& state)
{
    OpenEditor open ((int) state.range (0), state.range (1) != 0);
    auto& e = *open.editor;
    e.paintShortcuts = state.range (2) != 0;
    const auto region =
        e.inputMeterArea.getUnion (e.displayArea).getUnion (e.outputMeterArea).getIntersection (e.getLocalBounds());
    for (auto _ : state)
    {
        juce::Graphics g (open.image);
        g.reduceClipRegion (region);
        e.paintEntireComponent (g, false);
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
                e.drawInputMeter (g, e.inputMeterArea.toFloat());
                e.drawMeter (g, e.outputMeterArea.toFloat(), e.meterGain);
                break;
            case 4:
                e.paintDirtEffect (g, e.getWidth(), e.getHeight());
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

BENCHMARK (paintWholeEditor)
    ->ArgNames ({"width", "worn", "shortcuts"})
    ->Args ({900, 0, 1})
    ->Args ({900, 1, 1})
    ->Args ({1350, 0, 1})
    ->Args ({1350, 1, 1})
    ->Args ({900, 1, 0})
    ->Args ({1350, 1, 0})
    ->Unit (benchmark::kMillisecond)
    ->Repetitions (9)
    ->ReportAggregatesOnly (true);

BENCHMARK (paintRefreshRegion)
    ->ArgNames ({"width", "worn", "shortcuts"})
    ->Args ({900, 1, 1})
    ->Args ({900, 1, 0})
    ->Args ({1350, 1, 1})
    ->Args ({1350, 1, 0})
    ->Unit (benchmark::kMillisecond)
    ->Repetitions (9)
    ->ReportAggregatesOnly (true);

BENCHMARK (paintPart)
    ->ArgName ("part") // 0 panel, 1 display, 2 transfer curve, 3 meters, 4 worn look, 5 children
    ->DenseRange (0, 5)
    ->Unit (benchmark::kMillisecond);
