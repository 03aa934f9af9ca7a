// sorvanel-render: runs audio files through the plug-in's processor, offline.
#include "DemoLoop.h"
#include "EditorSnapshot.h"
#include "LatencyAligner.h"
#include "RenderBatch.h"
#include "RenderFiles.h"
#include "RenderInfo.h"
#include "RenderOptions.h"
#include "RenderOutput.h"
#include "RenderPlot.h"
#include "RenderSetup.h"

#include "presets/PresetManager.h"
#include "processor/PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>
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
    juce::int64 framesProcessed = 0; // pre-roll included: the automatic features' clock
    double sampleRate = 48000.0;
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

// The input as messages name it: standard input is read through a temporary file whose name
// means nothing to the user.
juce::String inputName (const RenderOptions& options)
{
    return options.inputFromStdin ? juce::String ("standard input") : options.input.getFileName();
}

Source openSource (const RenderOptions& options, juce::AudioFormatManager& formats)
{
    Source source;
    if (options.demo)
    {
        source.demo = makeDemoLoop (source.sampleRate, options.tempo.value_or (120.0));
        source.length = source.demo.getNumSamples();
        return source;
    }

    auto input = openAudioInput (options.input, formats);
    source.reader = std::move (input.reader);
    if (source.reader == nullptr)
        throw RenderError { "cannot read input " + inputName (options) + ": "
                                + (input.refusal.isNotEmpty() ? input.refusal : juce::String ("it is not WAV, AIFF or FLAC")),
                            exitcodes::input };
    source.channels = (int) source.reader->numChannels;
    source.sampleRate = source.reader->sampleRate;
    source.length = input.frames;
    // A WAV streamed into a pipe cannot know its length; only files are held to their headers.
    if (input.frames < input.claimedFrames && input.frames > 0 && ! options.inputFromStdin)
        printWarning (inputName (options) + " claims " + juce::String (input.claimedFrames) + " sample frames but holds "
                      + juce::String (input.frames) + " (truncated?"
                      + (input.decoderError.isNotEmpty() ? "; the decoder reported " + input.decoderError : juce::String())
                      + "); rendering the " + juce::String (input.frames) + " it holds");
    if (source.channels < 1 || source.channels > 2)
        // A WAV header's 16-bit count can come back sign-extended (65535 as -1).
        throw RenderError { "unsupported channel count " + juce::String ((juce::int64) (source.reader->numChannels & 0xffffu))
                                + " in " + inputName (options) + " (mono or stereo only)",
                            exitcodes::input };
    if (source.length <= 0)
        throw RenderError { "the input " + inputName (options) + " holds no audio", exitcodes::input };
    if (! (source.sampleRate >= 8000.0 && source.sampleRate <= 768000.0))
        throw RenderError { "unsupported sample rate " + juce::String (source.sampleRate), exitcodes::input };
    return source;
}

// The bar is redrawn at most ten times a second: a redraw per block wrote megabytes to the
// terminal and, with small blocks, took longer than the render.
void showProgress (double fraction, bool last = false)
{
    static double lastDrawn = -1.0e9;
    const auto now = juce::Time::getMillisecondCounterHiRes();
    if (! last && now - lastDrawn < 100.0)
        return;
    lastDrawn = now;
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
    // The image goes into a temporary file that replaces the target only once all of it is there.
    TemporaryOutput temp (file);
    {
        juce::FileOutputStream stream (temp.getFile());
        juce::PNGImageFormat png;
        if (! stream.openedOk())
            throw RenderError { "cannot write " + file.getFullPathName(), exitcodes::output };
        if (! png.writeImageToStream (image, stream) || ! wroteCompletely (stream))
            throw RenderError { "writing " + file.getFullPathName() + " failed (disk full?)", exitcodes::output };
    }
    if (! temp.commit())
        throw RenderError { "cannot write " + file.getFullPathName(), exitcodes::output };
}

// What a render reports at its end.
struct RenderReport
{
    juce::int64 frames = 0;
    int channels = 0;
    int latency = 0;
    float samplePeak = 0.0f, truePeak = 0.0f;
    juce::int64 clipped = 0;
    OutputFormat format;
};

// Processors are built and configured one at a time: the preset library behind --preset reads
// and may create the user's folders, which several threads should not do at once.
std::mutex setupLock;

std::unique_ptr<SorvanelExpanderAudioProcessor> makeProcessor (const RenderOptions& options, int channels, double sampleRate,
                                                               RenderPlayHead& playHead)
{
    const std::lock_guard<std::mutex> lock (setupLock);
    auto processor = std::make_unique<SorvanelExpanderAudioProcessor>();
    if (channels == 1)
    {
        juce::AudioProcessor::BusesLayout mono;
        mono.inputBuses.add (juce::AudioChannelSet::mono());
        mono.outputBuses.add (juce::AudioChannelSet::mono());
        processor->setBusesLayout (mono);
    }
    playHead.bpm = options.tempo.value_or (120.0);
    playHead.sampleRate = sampleRate;
    processor->setPlayHead (&playHead);
    // The automatic makeup and threshold measure seconds of audio, not of the machine's time: a
    // render that runs faster than real time must come out as a host playing it would, and the
    // same every time.
    processor->setSecondsClock ([&playHead] { return (double) playHead.framesProcessed / playHead.sampleRate; });
    processor->setNonRealtime (true);
    processor->setRateAndBufferSizeDetails (sampleRate, options.blockSize);
    // The settings come first, so the render starts at them (a mix of 50 % does not glide in
    // from 100 %).
    configureProcessor (*processor, options);
    processor->prepareToPlay (sampleRate, options.blockSize);
    return processor;
}

// --save-state and --save-preset: the settings as they are now.
void saveRequested (SorvanelExpanderAudioProcessor& processor, const RenderOptions& options, const juce::File& stateFile,
                    std::ostream& log)
{
    if (stateFile != juce::File())
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        // File::replaceWithData reports success for a write that failed, so the bytes are
        // counted before the temporary file replaces the target.
        const auto name = options.saveState.getFullPathName();
        TemporaryOutput temp (stateFile);
        {
            juce::FileOutputStream stream (temp.getFile());
            if (! stream.openedOk())
                throw RenderError { "cannot write the state to " + name, exitcodes::output };
            if (! stream.write (state.getData(), state.getSize()) || ! wroteCompletely (stream))
                throw RenderError { "writing the state to " + name + " failed (disk full?)", exitcodes::output };
        }
        if (! temp.commit())
            throw RenderError { "cannot write the state to " + name, exitcodes::output };
        log << "Wrote " << name << " (plug-in state)" << std::endl;
    }
    if (options.savePreset.isNotEmpty())
    {
        const bool replacing = PresetManager::getUserPresetFile (options.savePreset).existsAsFile();
        const int result = processor.getPresetManager().savePreset (options.savePreset);
        if (result == PresetManager::factoryNameConflict)
            throw RenderError { "cannot save preset \"" + options.savePreset + "\": a factory preset has that name", exitcodes::output };
        if (result != PresetManager::presetSaved)
            throw RenderError { "cannot save preset \"" + options.savePreset + "\" (a name that cannot be a file name, or the "
                                    "preset folder cannot be written)",
                                exitcodes::output };
        log << (replacing ? "Replaced" : "Saved") << " user preset \"" << options.savePreset << "\" in "
            << PresetManager::getUserPresetFolder().getFullPathName() << std::endl;
    }
}

// The latency of the largest lookahead and oversampling the render will use (its settings, or
// what the automation moves them to), measured on a processor of its own; -1 when neither is
// automated and the latency stays what the settings give.
int largestAutomatedLatency (const RenderOptions& options, SorvanelExpanderAudioProcessor& processor,
                             const AutomationSchedule& automation, int channels, double sampleRate)
{
    juce::StringArray ids { "lookahead", "oversampling" };
    std::vector<std::pair<juce::String, juce::String>> settings;
    bool automated = false;
    for (const auto& id : ids)
    {
        auto* parameter = processor.getParameterTree().getParameter (id);
        if (parameter == nullptr)
            continue;
        const float now = parameter->convertFrom0to1 (parameter->getValue());
        const auto top = automation.largestValueOf (*parameter);
        automated = automated || top.has_value();
        settings.emplace_back (id, juce::String (juce::roundToInt (std::max (now, top.value_or (now)))));
    }
    if (! automated)
        return -1;

    RenderOptions probe;
    probe.blockSize = options.blockSize;
    probe.tempo = options.tempo;
    probe.settings = settings;
    RenderPlayHead playHead;
    auto measured = makeProcessor (probe, channels, sampleRate, playHead);
    juce::AudioBuffer<float> silence (channels, options.blockSize);
    silence.clear();
    juce::MidiBuffer midi;
    measured->processBlock (silence, midi);
    const int latency = measured->getLatencySamples();
    measured->setPlayHead (nullptr);
    measured->releaseResources();
    return latency;
}

// The output of a run for its report alone (-o /dev/null): counted, then dropped.
struct DiscardingStream : juce::OutputStream
{
    void flush() override {}
    bool setPosition (juce::int64 newPosition) override
    {
        position = newPosition;
        return true;
    }
    juce::int64 getPosition() override { return position; }
    bool write (const void*, size_t bytes) override
    {
        position += (juce::int64) bytes;
        return true;
    }

    juce::int64 position = 0;
};

// A reader that went away (| head) is said as such; SIGPIPE is ignored so that it shows here,
// where the temporary files are still removed on the way out.
RenderError standardOutputFailed()
{
    return { errno == EPIPE ? juce::String ("standard output was closed before the whole output was written (broken pipe)")
                            : "writing to standard output failed: " + juce::String (std::strerror (errno)),
             exitcodes::output };
}

RenderReport renderFile (const RenderOptions& options, std::ostream& log, std::atomic<juce::int64>* framesDone)
{
    // Every file is checked before anything is rendered.
    const auto outputs = checkRenderFiles (options);
    const auto format = chooseOutputFormat (options.format,
                                            options.outputToStdout || options.outputDiscarded ? juce::File ("-.wav") : options.output,
                                            options.bits, options.floatOutput, options.dither);
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto source = openSource (options, formats);

    RenderPlayHead playHead;
    auto processorOwner = makeProcessor (options, source.channels, source.sampleRate, playHead);
    auto& processor = *processorOwner;
    AutomationSchedule automation (options.automation, processor, source.sampleRate, parseParameterValue);

    // The output appears only complete: it is written to a temporary file and renamed at the end
    // (or, for standard output, copied there at the end: a WAV header is finished last).
    std::unique_ptr<TemporaryOutput> temp;
    std::unique_ptr<ScratchFile> pipeFile;
    juce::File target;
    std::unique_ptr<juce::OutputStream> stream;
    if (options.outputDiscarded)
        stream = std::make_unique<DiscardingStream>();
    else
    {
        if (options.outputToStdout)
        {
            pipeFile = std::make_unique<ScratchFile> (".wav");
            target = pipeFile->getFile();
        }
        else
        {
            temp = std::make_unique<TemporaryOutput> (outputs.wav);
            target = temp->getFile();
        }
        auto file = std::make_unique<juce::FileOutputStream> (target);
        if (! file->openedOk())
            throw RenderError { pipeFile != nullptr ? "cannot keep the output for standard output: " + pipeFile->whyNotWritable()
                                                    : "cannot write output " + options.output.getFullPathName() + ": "
                                                          + file->getStatus().getErrorMessage(),
                                exitcodes::output };
        stream = std::move (file);
    }
    AudioOutput output (std::move (stream), format, source.sampleRate, source.channels);

    const auto total = source.length + (juce::int64) std::llround (options.tailSeconds * source.sampleRate);
    for (const auto& late : automation.pointsFrom (total))
        printWarning ("automation of " + late.id + ": " + juce::String (late.count) + (late.count == 1 ? " point" : " points")
                      + " at or after the end of the render (" + juce::String ((double) total / source.sampleRate, 2)
                      + " s), the first at " + juce::String (late.firstSeconds) + " s; the render ends before "
                      + (late.count == 1 ? "it" : "them"));
    const bool progress = framesDone == nullptr && ! options.quiet && isatty (fileno (stderr))
                          && total > (juce::int64) (5.0 * source.sampleRate);
    const int block = options.blockSize;
    juce::AudioBuffer<float> buffer (source.channels, block), input (source.channels, block);
    juce::MidiBuffer midi;

    RenderTrace trace;
    const bool tracing = options.plot != juce::File();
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
        playHead.framesProcessed += block;
    }

    // The latency is known after the pre-roll; that many samples are dropped at the start and
    // rendered from silence after the end, so the output lines up with the input. Automated
    // lookahead or oversampling moves the latency during the render: the output is then held
    // back by the largest latency the render uses, and each stretch lined up on its own.
    const int latency = std::max (processor.getLatencySamples(),
                                  largestAutomatedLatency (options, processor, automation, source.channels, source.sampleRate));
    LatencyAligner aligner (source.channels, latency, block);
    juce::AudioBuffer<float> aligned (source.channels, block);
    juce::int64 written = 0;
    for (juce::int64 position = 0; written < total; position += block)
    {
        source.read (input, position, block);
        buffer.makeCopyOf (input, true);

        // Automation splits the block where a value changes, so each change lands on its sample.
        for (int done = 0; done < block;)
        {
            const int count = automation.empty() ? block : automation.samplesUntilNextChange (position + done, block - done);
            automation.applyAt (position + done);
            juce::AudioBuffer<float> part (buffer.getArrayOfWritePointers(), source.channels, done, count);
            playHead.samplePosition = position + done;
            processor.processBlock (part, midi);
            aligner.push (buffer, done, count, processor.getLatencySamples());
            playHead.framesProcessed += count;
            done += count;
        }

        const int count = (int) std::min<juce::int64> (aligner.ready(), total - written);
        aligner.pop (aligned, count);
        if (count > 0 && ! output.write (aligned, 0, count))
            throw RenderError { "writing the output failed (disk full?)", exitcodes::output };
        written += std::max (0, count);
        if (framesDone != nullptr)
            *framesDone += std::max (0, count);

        for (int i = 0; tracing && i < block; ++i, ++pointFill)
        {
            if (pointFill == pointLength)
            {
                trace.inputDb.push_back (levelDb (pointIn, 0, pointLength));
                trace.outputDb.push_back (levelDb (pointOut, 0, pointLength));
                trace.gainDb.push_back (processor.getDisplayFeeds().currentGainDb());
                pointFill = 0;
            }
            for (int ch = 0; ch < source.channels; ++ch)
            {
                pointIn.setSample (ch, pointFill, input.getSample (ch, i));
                pointOut.setSample (ch, pointFill, buffer.getSample (ch, i));
            }
        }

        if (progress)
            showProgress ((double) written / (double) total);
    }
    if (progress)
    {
        showProgress (1.0, true);
        std::fprintf (stderr, "\n");
    }

    output.finish();
    if (options.outputToStdout)
    {
        juce::FileInputStream in (target);
        juce::MemoryBlock chunk (1 << 16);
        while (! in.isExhausted())
        {
            const auto n = in.read (chunk.getData(), (int) chunk.getSize());
            if (n <= 0 || std::fwrite (chunk.getData(), 1, (size_t) n, stdout) != (size_t) n)
                throw standardOutputFailed();
        }
        if (std::fflush (stdout) != 0)
            throw standardOutputFailed();
    }
    else if (temp != nullptr && ! temp->commit())
        throw RenderError { "cannot write output " + options.output.getFullPathName(), exitcodes::output };

    RenderReport report { written, source.channels, latency, output.meter().samplePeak(), output.meter().truePeak(),
                          output.clippedSamples(), format };

    if (options.plot != juce::File())
    {
        writePng (drawRenderPlot (trace, 1200, 520), outputs.plot, "plot");
        log << "Wrote " << options.plot.getFullPathName() << std::endl;
    }
    if (options.png != juce::File())
    {
        const auto editor = snapshotEditor (processor);
        writePng (options.pngArea && editor.isValid() ? editor.getClippedImage (*options.pngArea) : editor, outputs.png, "editor");
        log << "Wrote " << options.png.getFullPathName() << std::endl;
    }
    saveRequested (processor, options, outputs.state, log);

    processor.setPlayHead (nullptr);
    processor.releaseResources();
    return report;
}

juce::String decibels (float gain)
{
    return gain > 0.0f ? juce::String (juce::Decibels::gainToDecibels (gain), 2) : juce::String ("-inf");
}

// The end-of-render report, and the warning that points at --float when integer output clipped.
void reportLevels (const RenderReport& r, const juce::String& name, std::ostream& log)
{
    log << "Peak " << decibels (r.samplePeak) << " dBFS, true peak " << decibels (r.truePeak) << " dBTP" << std::endl;
    if (r.clipped > 0)
        printWarning (name + ": " + juce::String (r.clipped) + " samples clipped at full scale in the " + juce::String (r.format.bits)
                      + "-bit output (peak " + decibels (r.samplePeak)
                      + " dBFS); render with --float to keep them, or lower outputGain");
}

int render (const RenderOptions& options)
{
    auto& log = options.outputToStdout ? std::cerr : std::cout;
    const auto report = renderFile (options, log, nullptr);
    log << (options.outputDiscarded ? "Rendered, wrote nothing" : "Wrote ")
        << (options.outputToStdout ? juce::String ("standard output") : options.outputDiscarded ? juce::String() : options.output.getFullPathName()) << " ("
        << report.frames << " samples, " << report.channels << (report.channels == 1 ? " channel" : " channels") << ", "
        << report.format.describe() << ", latency of " << report.latency << " samples compensated)" << std::endl;
    reportLevels (report, options.outputToStdout ? juce::String ("output") : options.output.getFileName(), log);
    return 0;
}

// A WAV's sizes are 32-bit numbers: no header describes more than 4 GiB of samples, and the
// reader takes no more than that from a stream whose length is unknown. A megabyte more leaves
// room for the chunks in front of the samples; anything beyond is not audio we would render,
// and copying an endless stream would fill the disk.
constexpr juce::int64 maxStandardInputBytes = ((juce::int64) 1 << 32) + (1 << 20);

// The cap, unless SORVANEL_RENDER_STDIN_CAP sets a smaller one (the tests try the cap with a few
// megabytes rather than copying 4 GiB).
juce::int64 standardInputCap()
{
    const auto given = juce::SystemStats::getEnvironmentVariable ("SORVANEL_RENDER_STDIN_CAP", {}).getLargeIntValue();
    return given > 0 && given < maxStandardInputBytes ? given : maxStandardInputBytes;
}

// Reads standard input into a temporary file, so it is checked and read like any input.
std::unique_ptr<ScratchFile> takeStandardInput (RenderOptions& options)
{
    const auto cap = standardInputCap();
    auto file = std::make_unique<ScratchFile> (".wav");
    juce::FileOutputStream out (file->getFile());
    if (! out.openedOk())
        throw RenderError { "cannot keep standard input in a temporary file: " + file->whyNotWritable(), exitcodes::input };
    std::vector<char> chunk (1 << 16);
    juce::int64 total = 0;
    for (size_t n; (n = std::fread (chunk.data(), 1, chunk.size(), stdin)) > 0;)
    {
        total += (juce::int64) n;
        if (total > cap)
            throw RenderError { "standard input holds more than "
                                    + (cap == maxStandardInputBytes ? juce::String ("4 GiB, more than a WAV file can describe")
                                                                    : juce::String (cap) + " bytes")
                                    + "; give a longer recording as a file (RF64 or FLAC)",
                                exitcodes::input };
        if (! out.write (chunk.data(), n))
            throw RenderError { "cannot keep standard input in a temporary file (disk full?)", exitcodes::input };
    }
    if (std::ferror (stdin))
        throw RenderError { "cannot read standard input", exitcodes::input };
    if (! wroteCompletely (out))
        throw RenderError { "cannot keep standard input in a temporary file (disk full?)", exitcodes::input };
    options.input = file->getFile();
    return file;
}

// Each input renders into the output folder under its own name, with the output's format.
int renderBatch (const RenderOptions& options)
{
    const int jobs = options.jobs > 0 ? options.jobs : (int) std::max (1u, std::thread::hardware_concurrency());
    std::vector<BatchItem> items;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    for (const auto& in : options.inputs)
    {
        BatchItem item { in, {}, 0 };
        const auto ext = options.format.isNotEmpty() ? chooseOutputFormat (options.format, {}, options.bits, options.floatOutput, true).extension()
                                                     : in.getFileExtension();
        item.output = options.output.getChildFile (in.getFileNameWithoutExtension() + ext);
        for (const auto& earlier : items)
            if (earlier.output == item.output)
                throw RenderError { earlier.input.getFullPathName() + " and " + in.getFullPathName() + " would both be written to "
                                        + item.output.getFullPathName() + "; render them into different folders",
                                    exitcodes::usage };
        if (std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (in)); reader != nullptr)
            item.frames = reader->lengthInSamples;
        items.push_back (item);
    }

    // No render may replace an input another render still reads; then the folder is made.
    for (const auto& item : items)
        for (const auto& in : options.inputs)
            if (isSameFile (item.output, in))
                throw RenderError { "cannot write " + item.output.getFullPathName() + ": it is one of the inputs", exitcodes::output };
    if (! options.output.isDirectory() && ! options.output.createDirectory())
        throw RenderError { "cannot make the folder " + options.output.getFullPathName(), exitcodes::output };

    const auto result = runBatch (items, jobs, ! options.quiet && isatty (fileno (stderr)),
                                  [&] (const BatchItem& item, std::atomic<juce::int64>& framesDone)
                                  {
                                      auto one = options;
                                      one.inputs = { item.input };
                                      one.input = item.input;
                                      one.output = item.output;
                                      try
                                      {
                                          std::ostringstream quiet;
                                          const auto report = renderFile (one, quiet, &framesDone);
                                          if (report.clipped > 0)
                                              reportLevels (report, item.output.getFileName(), quiet);
                                          return 0;
                                      }
                                      catch (const RenderError& e)
                                      {
                                          std::cerr << "\nsorvanel-render: " << item.input.getFullPathName() << ": " << e.message << std::endl;
                                          return e.exitCode;
                                      }
                                  });

    std::cout << "Rendered " << (items.size() - (size_t) result.failed) << " of " << items.size() << " files into "
              << options.output.getFullPathName() << " on " << std::min<int> (jobs, (int) items.size()) << " thread(s) in "
              << juce::String (result.seconds, 2) << " s" << std::endl;
    return result.exitCode;
}

// Every processor opens the preset library, which makes its folders under $HOME/.config (JUCE's
// folder for application data on Linux; XDG_CONFIG_HOME is not consulted, so the renderer and the
// plug-in in a host share one folder). An empty HOME would put them under /.config. (A relative
// HOME is taken from the current folder, as scripts and tests use it.)
void checkHomeFolder()
{
    const auto* home = std::getenv ("HOME");
    if (home == nullptr)
        return; // JUCE takes the home folder from the user database then
    const auto given = juce::String::fromUTF8 (home);
    if (given.isEmpty())
        throw RenderError { "HOME is empty: user presets live in $HOME/.config/Audio/Presets, and the renderer will not "
                            "make that folder under /.config; set HOME to your home folder",
                            exitcodes::usage };
}

int inform (const RenderOptions& options)
{
    if (options.info == RenderOptions::Info::version)
    {
        std::cout << versionText();
        return 0;
    }

    SorvanelExpanderAudioProcessor processor;
    if (options.info == RenderOptions::Info::listParams)
        std::cout << parameterListText (processor, options.json);
    else if (options.info == RenderOptions::Info::listPresets)
    {
        printSkippedPresetFiles (processor.getPresetManager());
        std::cout << presetListText (processor.getPresetManager(), options.json);
    }
    else
    {
        RenderPlayHead playHead;
        auto configured = makeProcessor (options, 2, 48000.0, playHead);
        std::cout << settingsText (*configured, options.tempo.value_or (120.0), options.tempo.has_value(), options.json);
        configured->setPlayHead (nullptr);
    }
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    std::signal (SIGPIPE, SIG_IGN);

    try
    {
        const auto options = parseRenderOptions (args);
        if (! options)
        {
            std::cout << renderUsage();
            return 0;
        }
        if (options->info != RenderOptions::Info::version)
            checkHomeFolder();
        juce::ScopedJuceInitialiser_GUI juce;
        if (options->info != RenderOptions::Info::none)
            return inform (*options);
        if (options->isBatch())
            return renderBatch (*options);
        auto single = *options;
        std::unique_ptr<ScratchFile> standardInput;
        if (single.inputFromStdin)
            standardInput = takeStandardInput (single);
        return render (single);
    }
    catch (const RenderError& e)
    {
        std::cerr << "sorvanel-render: " << e.message << std::endl;
        return e.exitCode;
    }
}
