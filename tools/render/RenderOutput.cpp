/*
 * Turns the format flags into an OutputFormat and writes rendered blocks through a JUCE audio
 * format writer. chooseOutputFormat settles the container and the sample type, and AudioOutput
 * then builds the matching writer. Every write call first passes the block through a PeakMeter
 * that keeps its state across blocks. For integer formats the block is then quantised and counted
 * for clipping before the writer sees it. finish closes the file, and no write may follow it
 * because the writer is then null.
 */
#include "RenderOutput.h"

#include "RenderOptions.h"

#include <cmath>

juce::String OutputFormat::describe() const
{
    // Indexed by the Container value, so the order must match the enum: wav, flac, aiff. A 24-bit
    // dithered WAV reads "WAV, 24-bit, TPDF dither", and a float one "WAV, 32-bit float" with no
    // dither part.
    const char* names[] = { "WAV", "FLAC", "AIFF" };
    return juce::String (names[(int) container]) + ", " + (isFloat ? juce::String ("32-bit float") : juce::String (bits) + "-bit")
           + (isFloat ? juce::String() : (dither ? ", TPDF dither" : ", no dither"));
}

juce::String OutputFormat::extension() const
{
    const char* extensions[] = { ".wav", ".flac", ".aiff" };
    return extensions[(int) container];
}

OutputFormat chooseOutputFormat (const juce::String& formatText, const juce::File& output, const juce::String& bitsText,
                                 bool floatFlag, bool dither)
{
    OutputFormat f;
    f.dither = dither;

    // An explicit format wins. Otherwise the extension is used without its dot and in lower case,
    // so "mix.FLAC" gives "flac".
    const auto name = (formatText.isNotEmpty() ? formatText : output.getFileExtension().trimCharactersAtStart (".")).toLowerCase();
    if (name == "flac")
        f.container = OutputFormat::Container::flac;
    else if (name == "aiff" || name == "aif")
        f.container = OutputFormat::Container::aiff;
    else if (name == "wav" || name == "wave")
        f.container = OutputFormat::Container::wav;
    else if (formatText.isNotEmpty())
        throw RenderError { "unknown --format \"" + formatText + "\" (use wav, flac or aiff)", exitcodes::usage };
    else
        throw RenderError { "cannot tell the output format from \"" + output.getFileName()
                                + "\": name it .wav, .flac or .aiff, or give --format",
                            exitcodes::usage };

    // --float only agrees with an empty --bits or "32f". For example, --float with --bits 24 is
    // refused.
    if (floatFlag && bitsText.isNotEmpty() && bitsText != "32f")
        throw RenderError { "--float and --bits " + bitsText + " disagree", exitcodes::usage };
    const auto bits = floatFlag ? juce::String ("32f") : bitsText;
    // A plain "32" also selects float, since only float exists at 32 bits. An empty text gives 24.
    if (bits == "32f" || bits == "32")
    {
        f.bits = 32;
        f.isFloat = true;
    }
    else if (bits == "16" || bits == "24" || bits.isEmpty())
        f.bits = bits.isEmpty() ? 24 : bits.getIntValue();
    else
        throw RenderError { "--bits must be 16, 24 or 32f, got \"" + bitsText + "\"", exitcodes::usage };

    // Float output is checked after the container is chosen, so "x.flac --float" fails here rather
    // than at the writer.
    if (f.isFloat && f.container != OutputFormat::Container::wav)
        throw RenderError { juce::String (f.container == OutputFormat::Container::flac ? "FLAC" : "AIFF")
                                + " holds 16 or 24 bits only; 32-bit float needs WAV",
                            exitcodes::usage };
    return f;
}

//==================================================================================================
PeakMeter::PeakMeter (int channels) : history ((size_t) channels)
{
    for (auto& h : history)
        h.fill (0.0f);

    // Windowed-sinc interpolation at 1/4, 2/4 and 3/4 of a sample between the middle two of
    // `taps` samples.
    for (int p = 0; p < 3; ++p)
    {
        // The three phases interpolate at 0.25, 0.5 and 0.75. With taps = 8, tap k sits at
        // distance k - 3 - frac, so for frac 0.25 taps 3 and 4 sit at -0.25 and 0.75, the two
        // samples around the point.
        const double frac = (p + 1) / 4.0;
        double sum = 0.0;
        for (int k = 0; k < taps; ++k)
        {
            const double x = (double) (k - (taps / 2 - 1)) - frac; // distance from the sample point
            const double sinc = std::abs (x) < 1.0e-9 ? 1.0 : std::sin (juce::MathConstants<double>::pi * x) / (juce::MathConstants<double>::pi * x);
            // A raised-cosine window reaches zero at a distance of 4 samples (taps / 2), which
            // tapers the sinc to the eight taps.
            const double window = 0.5 + 0.5 * std::cos (juce::MathConstants<double>::pi * x / (taps / 2.0));
            phases[(size_t) p][(size_t) k] = (float) (sinc * window);
            sum += sinc * window;
        }
        // Each phase is scaled so its taps sum to 1. A constant signal therefore reads back at its
        // own level and does not inflate the true peak.
        for (auto& c : phases[(size_t) p])
            c = (float) (c / sum);
    }
}

void PeakMeter::process (const juce::AudioBuffer<float>& buffer, int start, int count)
{
    // peak and interPeak are shared by every channel, so both values are the maximum over all
    // channels. history is kept per channel and continues from the previous block.
    for (int ch = 0; ch < (int) history.size(); ++ch)
    {
        auto& h = history[(size_t) ch];
        const float* in = buffer.getReadPointer (ch, start);
        for (int i = 0; i < count; ++i)
        {
            // Shifts the window one sample and puts the newest at the end. The interpolated points
            // lie between history[3] and history[4], about four samples behind the input. The
            // zero-filled start reads as silence.
            std::copy (h.begin() + 1, h.end(), h.begin());
            h[taps - 1] = in[i];
            peak = std::max (peak, std::abs (in[i]));
            for (const auto& c : phases)
            {
                float y = 0.0f;
                for (int k = 0; k < taps; ++k)
                    y += c[(size_t) k] * h[(size_t) k];
                interPeak = std::max (interPeak, std::abs (y));
            }
        }
    }
}

//==================================================================================================
AudioOutput::AudioOutput (std::unique_ptr<juce::OutputStream> stream, const OutputFormat& f, double sampleRate, int channels)
    : format (f), peaks (channels), channelPointers ((size_t) channels + 1, nullptr)
{
    std::unique_ptr<juce::AudioFormat> container;
    switch (f.container)
    {
        case OutputFormat::Container::wav: container = std::make_unique<juce::WavAudioFormat>(); break;
        case OutputFormat::Container::flac: container = std::make_unique<juce::FlacAudioFormat>(); break;
        case OutputFormat::Container::aiff: container = std::make_unique<juce::AiffAudioFormat>(); break;
    }
    // If no writer can be made, stream still owns the output stream and deletes it when the
    // exception leaves the constructor.
    writer.reset (container->createWriterFor (stream.get(), sampleRate, (unsigned int) channels, f.bits, {}, 0));
    if (writer == nullptr)
        throw RenderError { "cannot write " + f.describe() + " at " + juce::String (sampleRate, 0) + " Hz with "
                                + juce::String (channels) + " channel(s)",
                            exitcodes::output };
    // Released only after success: from here the writer deletes the stream when finish or the
    // destructor resets it.
    stream.release(); // the writer owns it now
}

AudioOutput::~AudioOutput() = default;

bool AudioOutput::write (const juce::AudioBuffer<float>& buffer, int start, int count)
{
    if (count <= 0)
        return true;
    peaks.process (buffer, start, count);

    // channelPointers holds one more entry than there are channels; the last stays nullptr, which
    // ends the array for AudioFormatWriter::write.
    const int channels = (int) channelPointers.size() - 1;
    if (format.isFloat)
    {
        // Float output hands the buffer's own samples over unchanged, cast to the int pointer type
        // that the writer interface takes.
        for (int ch = 0; ch < channels; ++ch)
            channelPointers[(size_t) ch] = reinterpret_cast<int*> (const_cast<float*> (buffer.getReadPointer (ch, start)));
        return writer->write (const_cast<const int**> (channelPointers.data()), count);
    }

    // The scratch buffer only grows. Channel ch starts at ch * capacity, and the old contents need
    // not survive because every call refills them.
    if (count > capacity)
    {
        capacity = count;
        quantised.allocate ((size_t) (capacity * channels), false);
    }

    // To the integer grid with TPDF dither (two uniform variables, +-1 LSB), then left-justified
    // into 32 bits as the writers expect.
    const double scale = std::ldexp (1.0, format.bits - 1);
    // For 24 bits scale is 8388608, so samples land in -8388608 to 8388607. For 16 bits the range
    // is -32768 to 32767.
    const double top = scale - 1.0, bottom = -scale;
    const int shift = 32 - format.bits;
    for (int ch = 0; ch < channels; ++ch)
    {
        const float* in = buffer.getReadPointer (ch, start);
        int* out = quantised.get() + ch * capacity;
        channelPointers[(size_t) ch] = out;
        for (int i = 0; i < count; ++i)
        {
            const double exact = (double) in[i] * scale;
            // Clipping is judged on the undithered value. A sample counts only when plain rounding
            // would fall outside the grid, for example 1.0 at 16 bits gives 32768, which is more
            // than 32767.5.
            if (exact > top + 0.5 || exact < bottom - 0.5)
                ++clipped;
            // The difference of two uniform values in [0, 1) is triangular over (-1, 1) LSB. The
            // fixed seed of random makes repeated renders give identical files.
            const double noise = format.dither ? (double) random.nextFloat() - (double) random.nextFloat() : 0.0;
            const double q = juce::jlimit (bottom, top, std::floor (exact + noise + 0.5));
            // The value is shifted left by 32 - bits, for example 16384 << 16 = 1073741824. The
            // 64-bit product keeps -32768 << 16 = -2^31 from overflowing before it is narrowed.
            out[i] = (int) ((juce::int64) q * (juce::int64 (1) << shift));
        }
    }
    return writer->write (const_cast<const int**> (channelPointers.data()), count);
}

// Deleting the writer is what finishes the file and frees the stream.
void AudioOutput::finish() { writer.reset(); }
