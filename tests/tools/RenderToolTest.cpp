// Drives the built sorvanel-render program as a user would: command lines in, exit codes, messages
// and audio files out.

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
struct RunResult
{
    int exitCode = -1;
    juce::String output;
};

// On a failed start the exit code stays -1 and the output stays empty. Stdout and stderr arrive as
// one string.
RunResult runRender (const juce::StringArray& args)
{
    juce::StringArray command { SORVANEL_RENDER_BINARY };
    command.addArray (args);
    juce::ChildProcess process;
    RunResult r;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return r;
    r.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (120000);
    r.exitCode = (int) process.getExitCode();
    return r;
}

std::unique_ptr<juce::AudioFormatReader> openAudio (const juce::File& f)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (f));
}

juce::AudioBuffer<float> readAll (const juce::File& f)
{
    auto reader = openAudio (f);
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> b ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&b, 0, b.getNumSamples(), 0, true, true);
    return b;
}

void writeWav (const juce::File& f, const juce::AudioBuffer<float>& b, double rate, int bits)
{
    // Deleted first so the stream overwrites a leftover file instead of appending to it.
    f.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (f);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), rate, (unsigned int) b.getNumChannels(), bits, {}, 0));
    ASSERT_NE (writer, nullptr);
    // Ownership of the stream passes to the writer only after the assertion has confirmed that a
    // writer was created.
    stream.release();
    writer->writeFromAudioSampleBuffer (b, 0, b.getNumSamples());
}

// Decaying bursts over a little noise, the kind of material an expander works on.
juce::AudioBuffer<float> drumLike (int channels, int samples)
{
    juce::AudioBuffer<float> b (channels, samples);
    juce::Random random (7);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
        {
            // A new burst every 9000 samples, decaying over about 900, over seed-7 noise, so each
            // call returns identical audio.
            const int n = i % 9000;
            b.setSample (ch, i, 0.6f * std::exp (-(float) n / 900.0f) * std::sin ((float) n * (0.04f + 0.01f * (float) ch))
                                    + 0.02f * (random.nextFloat() - 0.5f));
        }
    return b;
}

class RenderTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A unique temporary path, turned into a directory that TearDown deletes with all its
        // contents.
        dir = juce::File::createTempFile ("sorvanel-render-test");
        dir.createDirectory();
    }
    void TearDown() override { dir.deleteRecursively(); }

    juce::String path (const char* name) const { return dir.getChildFile (name).getFullPathName(); }

    juce::File dir;
};

TEST_F (RenderTool, FailuresHaveClearMessagesAndTheirExitCodes)
{
    const auto input = dir.getChildFile ("in.wav");
    writeWav (input, drumLike (2, 4800), 48000.0, 24);
    // A file named .wav that holds text, for the unreadable-input case and the bad-state case.
    dir.getChildFile ("text.wav").replaceWithText ("not audio at all");

    struct Case
    {
        juce::StringArray args;
        int exitCode;
        const char* message;
    };
    // Exit code 2 covers command-line misuse, 3 covers input files, 4 covers presets, parameter
    // values and state, and 5 covers the output location. An empty message always matches, so the
    // text.wav row checks only its exit code.
    const Case cases[] {
        { { input.getFullPathName() }, 2, "-o OUTPUT" },
        { { path ("missing.wav"), "-o", path ("o.wav") }, 3, "does not exist" },
        { { path ("text.wav"), "-o", path ("o.wav") }, 3, "" },
        { { "--demo", "--preset", "No Such Preset", "-o", path ("o.wav") }, 4, "No Such Preset" },
        { { "--demo", "--set", "loudness=3", "-o", path ("o.wav") }, 4, "unknown parameter id" },
        { { "--demo", "--set", "threshold=+900", "-o", path ("o.wav") }, 4, "threshold" },
        { { "--demo", "--set", "threshold=abc", "-o", path ("o.wav") }, 4, "threshold" },
        { { "--demo", "--block", "0", "-o", path ("o.wav") }, 2, "--block" },
        { { "--demo", "--tempo", "-5", "-o", path ("o.wav") }, 2, "--tempo" },
        { { "--demo", "--frobnicate", "-o", path ("o.wav") }, 2, "unknown option" },
        { { "--demo", "-o", path ("no/such/folder/o.wav") }, 5, "does not exist" },
        { { "--demo", "--state", path ("text.wav"), "-o", path ("o.wav") }, 4, "state" },
    };
    for (const auto& c : cases)
    {
        const auto r = runRender (c.args);
        EXPECT_EQ (r.exitCode, c.exitCode) << c.args.joinIntoString (" ") << "\n" << r.output;
        EXPECT_TRUE (r.output.contains (c.message)) << c.args.joinIntoString (" ") << "\n" << r.output;
        // Every failing row names the same o.wav, so a row that left a file behind would also fail
        // the check in all later rows.
        EXPECT_FALSE (dir.getChildFile ("o.wav").exists()) << c.args.joinIntoString (" ");
    }
    // --help alone exits 0, so printing usage is not treated as an error.
    EXPECT_EQ (runRender ({ "--help" }).exitCode, 0);
}

TEST_F (RenderTool, AFailedRenderLeavesAnExistingOutputUntouched)
{
    const auto out = dir.getChildFile ("keep.wav");
    out.replaceWithText ("previous render");
    // mix=250 is rejected with exit 4 while keep.wav already exists. The file must keep its text,
    // and the directory must still hold just that one file, counting files only.
    const auto r = runRender ({ "--demo", "--set", "mix=250", "-o", out.getFullPathName() });
    EXPECT_EQ (r.exitCode, 4);
    EXPECT_EQ (out.loadFileAsString(), "previous render");
    EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFiles), 1) << "no temporary file may be left behind";
}

TEST_F (RenderTool, TheDemoIsDeterministicAndExpands)
{
    const auto a = dir.getChildFile ("a.wav"), b = dir.getChildFile ("b.wav");
    // Two renders of the same preset must be byte for byte equal, so any varying content in the
    // file, such as unseeded noise, would fail here.
    ASSERT_EQ (runRender ({ "--demo", "--preset", "08 DYNAMIC DRUMBUS ADV", "-o", a.getFullPathName(), "--quiet" }).exitCode, 0);
    ASSERT_EQ (runRender ({ "--demo", "--preset", "08 DYNAMIC DRUMBUS ADV", "-o", b.getFullPathName(), "--quiet" }).exitCode, 0);
    juce::MemoryBlock ma, mb;
    a.loadFileAsData (ma);
    b.loadFileAsData (mb);
    EXPECT_EQ (ma, mb);

    auto reader = openAudio (a);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    // The render must last more than four seconds at its own rate, for example over 192000 samples
    // at 48000 Hz.
    EXPECT_GT (reader->lengthInSamples, (juce::int64) (reader->sampleRate * 4)) << "a few bars";

    // The same loop rendered dry (mix 0) differs from the expanded one, and the expanded one is
    // not silent.
    const auto dry = dir.getChildFile ("dry.wav");
    ASSERT_EQ (runRender ({ "--demo", "--set", "mix=0", "-o", dry.getFullPathName(), "--quiet" }).exitCode, 0);
    const auto wet = readAll (a), plain = readAll (dry);
    // Equal lengths are asserted first because the loop below indexes both buffers with the same
    // i.
    ASSERT_EQ (wet.getNumSamples(), plain.getNumSamples());
    EXPECT_GT (wet.getMagnitude (0, wet.getNumSamples()), 0.05f);
    double difference = 0.0;
    for (int i = 0; i < wet.getNumSamples(); ++i)
        difference = std::max (difference, (double) std::abs (wet.getSample (0, i) - plain.getSample (0, i)));
    EXPECT_GT (difference, 0.01);
}

// With the wet path muted the plug-in passes the input through its latency-compensated dry path, so
// the render must null against the input, whatever latency lookahead and oversampling add.
TEST_F (RenderTool, OutputLinesUpWithTheInput)
{
    const auto input = dir.getChildFile ("in.wav");
    const auto source = drumLike (2, 48000);
    // One second of stereo at 48000 Hz is written at 32 bits, so the file's own quantisation stays
    // far below the 1e-4 tolerance.
    writeWav (input, source, 48000.0, 32);

    // Each variant is appended after the shared arguments, so its --set values apply on top of
    // mix=0.
    const juce::StringArray variants[] { { "--set", "lookahead=0" },
                                         { "--set", "lookahead=1" },
                                         { "--set", "lookahead=1", "--set", "oversampling=1" } };
    for (const auto& variant : variants)
    {
        const auto out = dir.getChildFile ("out.wav");
        juce::StringArray args { input.getFullPathName(), "-o", out.getFullPathName(), "--float", "--quiet",
                                 "--set", "mix=0", "--block", "333" };
        args.addArray (variant);
        const auto r = runRender (args);
        ASSERT_EQ (r.exitCode, 0) << r.output;
        const auto rendered = readAll (out);
        ASSERT_EQ (rendered.getNumChannels(), 2);
        // Latency compensation must neither lengthen nor shorten the file: exactly 48000 samples
        // come back.
        ASSERT_EQ (rendered.getNumSamples(), source.getNumSamples());
        // From the first sample on: the plug-in's fade-in after preparation passes in the
        // render's pre-roll, and the mix starts where --set puts it.
        float worst = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < source.getNumSamples(); ++i)
                worst = std::max (worst, std::abs (rendered.getSample (ch, i) - source.getSample (ch, i)));
        // The tolerance 1e-4 is -80 dBFS. Shifting a burst by one sample changes samples near its
        // start by about 0.6 × 0.04 ≈ 0.024, far above it.
        EXPECT_LT (worst, 1.0e-4f) << variant.joinIntoString (" ") << "\n" << r.output;
    }
}

TEST_F (RenderTool, MonoInputGivesMonoOutputAndPicturesAreDrawn)
{
    const auto input = dir.getChildFile ("mono.wav");
    // Mono at 44100 Hz and 16 bits differs from the other cases, so channel count, rate and length
    // must all follow the input.
    writeWav (input, drumLike (1, 44100), 44100.0, 16);
    const auto out = dir.getChildFile ("mono-out.wav");
    const auto png = dir.getChildFile ("editor.png"), plot = dir.getChildFile ("plot.png");
    const auto r = runRender ({ input.getFullPathName(), "-o", out.getFullPathName(), "--png", png.getFullPathName(),
                                "--plot", plot.getFullPathName(), "--tempo", "90", "--quiet" });
    ASSERT_EQ (r.exitCode, 0) << r.output;
    auto reader = openAudio (out);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->lengthInSamples, 44100);

    const auto editorImage = juce::ImageFileFormat::loadFrom (png);
    // The editor snapshot must be exactly 900 by 720 pixels, while the plot only has to load as a
    // valid image.
    EXPECT_EQ (editorImage.getWidth(), 900);
    EXPECT_EQ (editorImage.getHeight(), 720);
    EXPECT_TRUE (juce::ImageFileFormat::loadFrom (plot).isValid());
}
} // namespace
