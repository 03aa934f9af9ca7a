// sorvanel-render with the sample encodings and damaged files people hand it: every input it
// accepts renders its real samples, and what it cannot read exactly is refused with the reason.

#include "RenderToolSupport.h"

#include <fstream>

namespace
{
using namespace rendertest;

void writeBytes (const juce::File& file, const juce::MemoryBlock& bytes)
{
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
}

// Integer samples as `bits`-bit PCM, left-justified in `containerBytes` per sample, the way WAV
// and AIFF hold widths that are not whole bytes.
juce::MemoryBlock pcmSamples (const std::vector<std::vector<int>>& channels, int bits, int containerBytes, bool bigEndian)
{
    juce::MemoryOutputStream out;
    const int shift = containerBytes * 8 - bits;
    for (size_t i = 0; i < channels[0].size(); ++i)
        for (const auto& channel : channels)
        {
            const auto word = (juce::uint32) ((juce::int64) channel[i] * (1 << shift));
            for (int b = 0; b < containerBytes; ++b)
            {
                const int byte = bigEndian ? containerBytes - 1 - b : b;
                out.writeByte ((char) ((word >> (8 * byte)) & 0xff));
            }
        }
    return out.getMemoryBlock();
}

juce::MemoryBlock wavFile (int formatTag, int channels, int bitsField, int blockAlign, const juce::MemoryBlock& samples)
{
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt ((int) (4 + 24 + 8 + samples.getSize()));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort ((short) formatTag);
    out.writeShort ((short) channels);
    out.writeInt (48000);
    out.writeInt (48000 * blockAlign);
    out.writeShort ((short) blockAlign);
    out.writeShort ((short) bitsField);
    out.write ("data", 4);
    out.writeInt ((int) samples.getSize());
    out.write (samples.getData(), samples.getSize());
    return out.getMemoryBlock();
}

juce::MemoryBlock aiffFile (int channels, int bitsField, const juce::MemoryBlock& samples, int frames)
{
    juce::MemoryOutputStream out;
    out.write ("FORM", 4);
    out.writeIntBigEndian ((int) (4 + 8 + 18 + 8 + 8 + samples.getSize()));
    out.write ("AIFFCOMM", 8);
    out.writeIntBigEndian (18);
    out.writeShortBigEndian ((short) channels);
    out.writeIntBigEndian (frames);
    out.writeShortBigEndian ((short) bitsField);
    const unsigned char rate48k[10] { 0x40, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0 }; // 48000 as an 80-bit float
    out.write (rate48k, 10);
    out.write ("SSND", 4);
    out.writeIntBigEndian ((int) (8 + samples.getSize()));
    out.writeIntBigEndian (0);
    out.writeIntBigEndian (0);
    out.write (samples.getData(), samples.getSize());
    return out.getMemoryBlock();
}

// Drum-like material quantised to `bits`: the same numbers fit a wider container exactly.
std::vector<std::vector<int>> quantised (int channels, int frames, int bits)
{
    const auto source = drumLike (channels, frames);
    std::vector<std::vector<int>> out ((size_t) channels, std::vector<int> ((size_t) frames));
    const double scale = std::ldexp (1.0, bits - 1) - 1.0;
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i)
            out[(size_t) ch][(size_t) i] = (int) std::lround (source.getSample (ch, i) * scale);
    return out;
}

std::vector<std::vector<int>> widened (std::vector<std::vector<int>> samples, int fromBits, int toBits)
{
    for (auto& channel : samples)
        for (auto& s : channel)
            s *= 1 << (toBits - fromBits);
    return samples;
}

class RenderInputFormats : public RenderTool
{
protected:
    // Renders `input` with the expander at work (a low threshold) into a float WAV.
    RunResult renderOf (const juce::File& input, const juce::File& out)
    {
        return runRender ({ input.getFullPathName(), "-o", out.getFullPathName(), "--float", "--quiet", "--set", "threshold=-40" });
    }
};
} // namespace

// A 12-bit or 20-bit PCM file, or 64-bit floats, holds the same numbers as the 16-bit, 24-bit or
// 32-bit float file beside it: both renders must be the same, sample for sample (they were
// silence, at the wrong length, with exit 0).
TEST_F (RenderInputFormats, EveryEncodingItAcceptsRendersItsRealSamples)
{
    const int frames = 24000;
    const auto twelve = quantised (1, frames, 12);
    const auto twenty = quantised (2, frames, 20);

    juce::MemoryOutputStream doubles, floats;
    const auto source = drumLike (1, frames);
    for (int i = 0; i < frames; ++i)
    {
        doubles.writeDouble ((double) source.getSample (0, i));
        floats.writeFloat (source.getSample (0, i));
    }

    struct Case
    {
        const char* name;
        juce::MemoryBlock unusual, plain; // the encoding under test, and the same samples in a plain one
    };
    const Case cases[] {
        { "12-bit WAV", wavFile (1, 1, 12, 2, pcmSamples (twelve, 12, 2, false)), wavFile (1, 1, 16, 2, pcmSamples (widened (twelve, 12, 16), 16, 2, false)) },
        { "20-bit WAV", wavFile (1, 2, 20, 6, pcmSamples (twenty, 20, 3, false)), wavFile (1, 2, 24, 6, pcmSamples (widened (twenty, 20, 24), 24, 3, false)) },
        { "12-bit AIFF", aiffFile (1, 12, pcmSamples (twelve, 12, 2, true), frames), aiffFile (1, 16, pcmSamples (widened (twelve, 12, 16), 16, 2, true), frames) },
        { "64-bit float WAV", wavFile (3, 1, 64, 8, doubles.getMemoryBlock()), wavFile (3, 1, 32, 4, floats.getMemoryBlock()) },
    };
    for (const auto& c : cases)
    {
        const bool aiff = juce::String (c.name).contains ("AIFF");
        const auto unusual = dir.getChildFile (aiff ? "unusual.aiff" : "unusual.wav");
        const auto plain = dir.getChildFile (aiff ? "plain.aiff" : "plain.wav");
        writeBytes (unusual, c.unusual);
        writeBytes (plain, c.plain);

        const auto a = renderOf (unusual, dir.getChildFile ("a.wav"));
        const auto b = renderOf (plain, dir.getChildFile ("b.wav"));
        ASSERT_EQ (a.exitCode, 0) << c.name << "\n" << a.output;
        ASSERT_EQ (b.exitCode, 0) << c.name << "\n" << b.output;
        const auto fromUnusual = readAll (dir.getChildFile ("a.wav"));
        const auto fromPlain = readAll (dir.getChildFile ("b.wav"));
        ASSERT_EQ (fromUnusual.getNumSamples(), frames) << c.name;
        ASSERT_EQ (fromPlain.getNumSamples(), frames) << c.name;
        EXPECT_GT (fromUnusual.getMagnitude (0, frames), 0.1f) << c.name;
        float worst = 0.0f;
        for (int ch = 0; ch < fromPlain.getNumChannels(); ++ch)
            for (int i = 0; i < frames; ++i)
                worst = std::max (worst, std::abs (fromUnusual.getSample (ch, i) - fromPlain.getSample (ch, i)));
        EXPECT_EQ (worst, 0.0f) << c.name;
    }
}

// An encoding no reader here decodes is refused with its name, before anything is written.
TEST_F (RenderInputFormats, AnEncodingItCannotReadIsRefusedByName)
{
    const auto samples = pcmSamples (quantised (1, 4800, 16), 16, 2, false);
    const std::pair<int, const char*> cases[] { { 0x55, "MPEG Layer III (WAV format tag 0x0055)" },
                                                { 0x1234, "(WAV format tag 0x1234)" } };
    for (const auto& [tag, named] : cases)
    {
        const auto input = dir.getChildFile ("odd.wav");
        writeBytes (input, wavFile (tag, 1, 16, 2, samples));
        const auto r = runRender ({ input.getFullPathName(), "-o", path ("o.wav"), "--quiet" });
        EXPECT_EQ (r.exitCode, 3) << tag << "\n" << r.output;
        EXPECT_TRUE (r.output.contains (named)) << r.output;
        EXPECT_FALSE (dir.getChildFile ("o.wav").exists());
    }
}

// A FLAC cut short renders what it holds and says so, as a truncated WAV does; one with nothing
// after its header holds no audio; one damaged in the middle (where the decoder would drop
// frames and move everything after them earlier) is refused. All of them rendered silence or
// garbage with exit 0 and no word.
TEST_F (RenderInputFormats, ADamagedFlacIsSaidOrRefused)
{
    const int frames = 96000;
    const auto flac = dir.getChildFile ("good.flac");
    {
        auto stream = std::make_unique<juce::FileOutputStream> (flac);
        juce::FlacAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), 48000.0, 2, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        writer->writeFromAudioSampleBuffer (drumLike (2, frames), 0, frames);
    }
    juce::MemoryBlock whole;
    ASSERT_TRUE (flac.loadFileAsData (whole));
    const auto* bytes = static_cast<const unsigned char*> (whole.getData());
    size_t firstFrame = 4;
    while (firstFrame + 1 < whole.getSize() && ! (bytes[firstFrame] == 0xff && (bytes[firstFrame + 1] & 0xfe) == 0xf8))
        ++firstFrame;
    ASSERT_LT (firstFrame + 1, whole.getSize());

    juce::MemoryBlock damaged (whole);
    for (size_t i = whole.getSize() / 2; i < whole.getSize() / 2 + 300; ++i)
        static_cast<unsigned char*> (damaged.getData())[i] ^= 0x5a;

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        int exitCode;
        const char* message;
    };
    const Case cases[] {
        { "cut in half", juce::MemoryBlock (whole.getData(), whole.getSize() / 2), 0, "claims 96000 sample frames but holds" },
        { "header only", juce::MemoryBlock (whole.getData(), firstFrame), 3, "holds no audio" },
        { "damaged in the middle", damaged, 3, "is damaged" },
    };
    for (const auto& c : cases)
    {
        const auto input = dir.getChildFile ("in.flac");
        writeBytes (input, c.bytes);
        const auto out = dir.getChildFile ("o.wav");
        out.deleteFile();
        const auto r = runRender ({ input.getFullPathName(), "-o", out.getFullPathName(), "--quiet" });
        EXPECT_EQ (r.exitCode, c.exitCode) << c.name << "\n" << r.output;
        EXPECT_TRUE (r.output.contains (c.message)) << c.name << "\n" << r.output;
        if (c.exitCode != 0)
        {
            EXPECT_FALSE (out.exists()) << c.name;
            continue;
        }
        // What it holds, and no more: the samples before the cut, as the whole file has them.
        auto reader = openAudio (out);
        ASSERT_NE (reader, nullptr) << c.name;
        EXPECT_GT (reader->lengthInSamples, frames / 4) << c.name;
        EXPECT_LT (reader->lengthInSamples, frames) << c.name;
    }
}
