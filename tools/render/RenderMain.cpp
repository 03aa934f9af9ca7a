// sorvanel-render: runs audio files through the plug-in's processor, offline.
#include "DemoLoop.h"
#include "EditorSnapshot.h"
#include "RenderOptions.h"
#include "RenderPlot.h"

#include "presets/PresetManager.h"
#include "processor/PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdio>
#include <iostream>
#include <unistd.h>

namespace
{
// The host transport the render runs under: a tempo, playing.
struct RenderPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (true);
        info.setTimeInSamples (samplePosition);
        return info;
    }

    double bpm = 120.0;
    juce::int64 samplePosition = 0;
};

// Where the audio comes from: a file reader or the built-in loop.
struct Source
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::AudioBuffer<float> demo;
    double sampleRate = 48000.0;
    int channels = 2;
    juce::int64 length = 0;

    void read (juce::AudioBuffer<float>& into, juce::int64 position, int count)
    {
        into.clear();
        const int available = (int) juce::jlimit<juce::int64> (0, count, length - position);
        if (available <= 0)
            return;
        if (reader != nullptr)
            reader->read (&into, 0, available, position, true, channels > 1);
        else
            for (int ch = 0; ch < channels; ++ch)
                into.copyFrom (ch, 0, demo, ch, (int) position, available);
    }
};

Source openSource (const RenderOptions& options, juce::AudioFormatManager& formats)
{
    Source source;
    if (options.demo)
    {
        source.demo = makeDemoLoop (source.sampleRate, options.tempo.value_or (120.0));
        source.length = source.demo.getNumSamples();
        return source;
    }

    if (! options.input.existsAsFile())
        throw RenderError { "cannot read input: " + options.input.getFullPathName() + " does not exist", exitcodes::input };
    if (! options.input.hasReadAccess())
        throw RenderError { "cannot read input: " + options.input.getFullPathName() + " is not readable", exitcodes::input };

    source.reader.reset (formats.createReaderFor (options.input));
    if (source.reader == nullptr)
        throw RenderError { "unsupported input format: " + options.input.getFileName() + " (use WAV, AIFF or FLAC)",
                            exitcodes::input };
    source.channels = (int) source.reader->numChannels;
    source.sampleRate = source.reader->sampleRate;
    source.length = source.reader->lengthInSamples;
    if (source.channels < 1 || source.channels > 2)
        throw RenderError { "unsupported channel count " + juce::String (source.channels) + " (mono or stereo only)",
                            exitcodes::input };
    if (source.length <= 0)
        throw RenderError { "the input " + options.input.getFileName() + " holds no audio", exitcodes::input };
    if (! (source.sampleRate >= 8000.0 && source.sampleRate <= 768000.0))
        throw RenderError { "unsupported sample rate " + juce::String (source.sampleRate), exitcodes::input };
    return source;
}

// A parameter value from text in the parameter's own units; choices also by name, switches as on/off.
float parseParameterValue (juce::RangedAudioParameter& param, const juce::String& id, const juce::String& text)
{
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&param))
        if (const int index = choice->choices.indexOf (text, true); index >= 0)
            return (float) index;
    if (dynamic_cast<juce::AudioParameterBool*> (&param) != nullptr)
    {
        if (text.equalsIgnoreCase ("on") || text.equalsIgnoreCase ("true"))
            return 1.0f;
        if (text.equalsIgnoreCase ("off") || text.equalsIgnoreCase ("false"))
            return 0.0f;
    }

    const auto trimmed = text.trim();
    const bool numeric = trimmed.isNotEmpty() && trimmed.containsOnly ("0123456789.-+eE")
                         && trimmed.retainCharacters ("0123456789").isNotEmpty();
    const float value = trimmed.getFloatValue();
    const auto& range = param.getNormalisableRange();
    if (! numeric || ! std::isfinite (value))
        throw RenderError { "not a value for " + id + ": \"" + text + "\"", exitcodes::setting };
    if (value < range.start || value > range.end)
        throw RenderError { "value out of range for " + id + ": " + text + " (accepts " + juce::String (range.start)
                                + " to " + juce::String (range.end) + (param.getLabel().isNotEmpty() ? " " + param.getLabel() : juce::String())
                                + ")",
                            exitcodes::setting };
    return value;
}

void configure (SorvanelExpanderAudioProcessor& processor, const RenderOptions& options)
{
    if (options.stateFile != juce::File())
    {
        juce::MemoryBlock state;
        if (! options.stateFile.loadFileAsData (state))
            throw RenderError { "cannot read state file " + options.stateFile.getFullPathName(), exitcodes::setting };
        const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        if (xml == nullptr || ! xml->hasTagName (processor.parameters.state.getType()))
            throw RenderError { options.stateFile.getFileName() + " is not a saved Sorvanel Expander state", exitcodes::setting };
        processor.setStateInformation (state.getData(), (int) state.getSize());
    }

    if (options.preset.isNotEmpty())
    {
        auto& presets = processor.getPresetManager();
        if (! presets.getAllPresetNames().contains (options.preset) || ! presets.loadPreset (options.preset))
            throw RenderError { "unknown preset \"" + options.preset + "\"; known presets:\n  "
                                    + presets.getAllPresetNames().joinIntoString ("\n  "),
                                exitcodes::setting };
    }

    for (const auto& [id, text] : options.settings)
    {
        auto* param = processor.parameters.getParameter (id);
        if (param == nullptr)
        {
            juce::StringArray ids;
            for (auto* p : processor.getParameters())
                if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p))
                    ids.add (withId->paramID);
            throw RenderError { "unknown parameter id \"" + id + "\"; known ids: " + ids.joinIntoString (", "), exitcodes::setting };
        }
        param->setValueNotifyingHost (param->convertTo0to1 (parseParameterValue (*param, id, text)));
    }
}

void showProgress (double fraction)
{
    const int width = 40;
    const int filled = (int) (fraction * width);
    std::fprintf (stderr, "\r[%s%s] %3d%%", std::string ((size_t) filled, '#').c_str(),
                  std::string ((size_t) (width - filled), '.').c_str(), (int) (fraction * 100.0));
    std::fflush (stderr);
}

float levelDb (const juce::AudioBuffer<float>& b, int start, int count)
{
    double sum = 0.0;
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = start; i < start + count; ++i)
            sum += (double) b.getSample (ch, i) * b.getSample (ch, i);
    const double rms = std::sqrt (sum / std::max (1, b.getNumChannels() * count));
    return (float) juce::Decibels::gainToDecibels (rms, -100.0);
}

void writePng (const juce::Image& image, const juce::File& file, const char* what)
{
    if (! image.isValid())
        throw RenderError { juce::String ("could not draw the ") + what, exitcodes::output };
    juce::TemporaryFile temp (file);
    {
        juce::FileOutputStream stream (temp.getFile());
        juce::PNGImageFormat png;
        if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
            throw RenderError { "cannot write " + file.getFullPathName(), exitcodes::output };
    }
    if (! temp.overwriteTargetFileWithTemporary())
        throw RenderError { "cannot write " + file.getFullPathName(), exitcodes::output };
}

int render (const RenderOptions& options)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto source = openSource (options, formats);

    if (! options.output.getParentDirectory().isDirectory())
        throw RenderError { "cannot write output: folder " + options.output.getParentDirectory().getFullPathName()
                                + " does not exist",
                            exitcodes::output };

    SorvanelExpanderAudioProcessor processor;
    if (source.channels == 1)
    {
        juce::AudioProcessor::BusesLayout mono;
        mono.inputBuses.add (juce::AudioChannelSet::mono());
        mono.outputBuses.add (juce::AudioChannelSet::mono());
        processor.setBusesLayout (mono);
    }
    RenderPlayHead playHead;
    playHead.bpm = options.tempo.value_or (120.0);
    processor.setPlayHead (&playHead);
    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (source.sampleRate, options.blockSize);
    // The settings come first, so the render starts at them (a mix of 50 % does not glide in
    // from 100 %).
    configure (processor, options);
    processor.prepareToPlay (source.sampleRate, options.blockSize);

    // The output appears only complete: it is written to a temporary file and renamed at the end.
    juce::TemporaryFile temp (options.output);
    std::unique_ptr<juce::AudioFormatWriter> writer;
    {
        auto stream = std::make_unique<juce::FileOutputStream> (temp.getFile());
        if (! stream->openedOk())
            throw RenderError { "cannot write output " + options.output.getFullPathName(), exitcodes::output };
        juce::WavAudioFormat wav;
        writer.reset (wav.createWriterFor (stream.get(), source.sampleRate, (unsigned int) source.channels,
                                           options.floatOutput ? 32 : 24, {}, 0));
        if (writer == nullptr)
            throw RenderError { "cannot write a WAV file with these settings", exitcodes::output };
        stream.release(); // the writer owns it now
    }

    const bool progress = ! options.quiet && isatty (fileno (stderr)) && source.length > (juce::int64) (5.0 * source.sampleRate);
    const int block = options.blockSize;
    juce::AudioBuffer<float> buffer (source.channels, block), input (source.channels, block);
    juce::MidiBuffer midi;

    RenderTrace trace;
    const int pointLength = std::max (1, (int) (source.sampleRate * trace.secondsPerPoint));
    juce::AudioBuffer<float> pointIn (source.channels, pointLength), pointOut (source.channels, pointLength);
    int pointFill = 0;

    // A host plays some silence before the music; so does the render: the plug-in's fade-in
    // after preparation passes there, and the file's first transient comes through whole.
    const int prerollBlocks = (int) std::ceil (0.05 * source.sampleRate / block);
    for (int i = 0; i < prerollBlocks; ++i)
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
    }

    // The latency is known after the first block; that many samples are dropped at the start
    // and rendered from silence after the end, so the output lines up with the input.
    int latency = -1;
    juce::int64 skipped = 0, written = 0;
    for (juce::int64 position = 0; written < source.length; position += block)
    {
        source.read (input, position, block);
        buffer.makeCopyOf (input, true);
        playHead.samplePosition = position;
        processor.processBlock (buffer, midi);
        if (latency < 0)
            latency = processor.getLatencySamples();

        int from = 0;
        if (skipped < latency)
        {
            from = (int) std::min<juce::int64> (block, latency - skipped);
            skipped += from;
        }
        const int count = (int) std::min<juce::int64> (block - from, source.length - written);
        if (count > 0 && ! writer->writeFromAudioSampleBuffer (buffer, from, count))
            throw RenderError { "writing the output failed (disk full?)", exitcodes::output };
        written += std::max (0, count);

        for (int i = 0; i < block; ++i, ++pointFill)
        {
            if (pointFill == pointLength)
            {
                trace.inputDb.push_back (levelDb (pointIn, 0, pointLength));
                trace.outputDb.push_back (levelDb (pointOut, 0, pointLength));
                trace.gainDb.push_back (processor.expanders.empty() ? 0.0f : processor.expanders[0]->currentGainDb.load());
                pointFill = 0;
            }
            for (int ch = 0; ch < source.channels; ++ch)
            {
                pointIn.setSample (ch, pointFill, input.getSample (ch, i));
                pointOut.setSample (ch, pointFill, buffer.getSample (ch, i));
            }
        }

        if (progress)
            showProgress ((double) written / (double) source.length);
    }
    if (progress)
        std::fprintf (stderr, "\n");

    writer.reset();
    if (! temp.overwriteTargetFileWithTemporary())
        throw RenderError { "cannot write output " + options.output.getFullPathName(), exitcodes::output };

    std::cout << "Wrote " << options.output.getFullPathName() << " (" << written << " samples, "
              << source.channels << (source.channels == 1 ? " channel" : " channels") << ", "
              << (options.floatOutput ? "32-bit float" : "24-bit") << ", latency of " << latency
              << " samples compensated)" << std::endl;

    if (options.plot != juce::File())
    {
        writePng (drawRenderPlot (trace, 1200, 520), options.plot, "plot");
        std::cout << "Wrote " << options.plot.getFullPathName() << std::endl;
    }
    if (options.png != juce::File())
    {
        writePng (snapshotEditor (processor), options.png, "editor");
        std::cout << "Wrote " << options.png.getFullPathName() << std::endl;
    }

    processor.setPlayHead (nullptr);
    processor.releaseResources();
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    try
    {
        const auto options = parseRenderOptions (args);
        if (! options)
        {
            std::cout << renderUsage();
            return 0;
        }
        juce::ScopedJuceInitialiser_GUI juce;
        return render (*options);
    }
    catch (const RenderError& e)
    {
        std::cerr << "sorvanel-render: " << e.message << std::endl;
        return e.exitCode;
    }
}
