/*
 * Runs the built renderer as a child process and exchanges audio files with it. runRender returns
 * its exit code with stdout and stderr as one string, openAudio and readAll load what it wrote,
 * writeWav and drumLike make repeatable input, and the RenderTool fixture gives each test a
 * private temporary directory that is removed afterwards.
 */
#pragma once

// Shared by the tests that drive the built sorvanel-render program.

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace rendertest
{
struct RunResult
{
    int exitCode = -1;
    juce::String output;
};

inline RunResult runRender (const juce::StringArray& args)
{
    juce::StringArray command { SORVANEL_RENDER_BINARY };
    command.addArray (args);
    juce::ChildProcess process;
    RunResult r;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return r;
    r.output = process.readAllProcessOutput();
    // Output is read until the program closes it, and only then is the wait capped at 120000 ms.
    process.waitForProcessToFinish (120000);
    r.exitCode = (int) process.getExitCode();
    return r;
}

inline std::unique_ptr<juce::AudioFormatReader> openAudio (const juce::File& f)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (f));
}

inline juce::AudioBuffer<float> readAll (const juce::File& f)
{
    auto reader = openAudio (f);
    // An unreadable or unrecognised file gives an empty buffer with zero channels and zero
    // samples.
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> b ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&b, 0, b.getNumSamples(), 0, true, true);
    return b;
}

inline void writeWav (const juce::File& f, const juce::AudioBuffer<float>& b, double rate, int bits)
{
    // The file is removed first, since a FileOutputStream opened on an existing file would append
    // to it.
    f.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (f);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), rate, (unsigned int) b.getNumChannels(), bits, {}, 0));
    ASSERT_NE (writer, nullptr);
    // The writer takes the stream only once it exists. On a null writer the assertion returns and
    // the unique_ptr still deletes the stream.
    stream.release();
    writer->writeFromAudioSampleBuffer (b, 0, b.getNumSamples());
}

// Decaying bursts over a little noise, the kind of material an expander works on.
inline juce::AudioBuffer<float> drumLike (int channels, int samples)
{
    juce::AudioBuffer<float> b (channels, samples);
    juce::Random random (7);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
        {
            // Bursts restart every 9000 samples and decay by e over 900, so at n = 900 the
            // envelope is 0.6 × e^-1 ≈ 0.22. The fixed seed makes every call with the same sizes
            // identical.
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
        dir = juce::File::createTempFile ("sorvanel-render-test");
        dir.createDirectory();
    }
    void TearDown() override { dir.deleteRecursively(); }

    juce::String path (const char* name) const { return dir.getChildFile (name).getFullPathName(); }

    juce::File dir;
};
} // namespace rendertest
