// sorvanel-render's automation as scripts write it: a latency that moves during the render keeps
// the output in line with the input, and a time is read by one rule whichever way it comes in.

#include "RenderToolSupport.h"

namespace
{
using namespace rendertest;

// White noise under a slow swell: a cross-correlation with one sharp peak, at the true lag.
juce::AudioBuffer<float> noiseSwell (int channels, int samples)
{
    juce::AudioBuffer<float> b (channels, samples);
    juce::Random random (23);
    for (int i = 0; i < samples; ++i)
    {
        const float envelope = 0.15f + 0.1f * std::sin ((float) i * 0.0005f);
        for (int ch = 0; ch < channels; ++ch)
            b.setSample (ch, i, envelope * (random.nextFloat() * 2.0f - 1.0f));
    }
    return b;
}

// The shift (output later than input, in samples) at which the two agree best over [from, to).
int bestLag (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, int from, int to, int maxLag)
{
    int best = 0;
    double bestScore = -1.0;
    for (int lag = -maxLag; lag <= maxLag; ++lag)
    {
        double sum = 0.0;
        for (int i = from; i < to; ++i)
            if (i - lag >= 0 && i - lag < input.getNumSamples())
                sum += (double) output.getSample (0, i) * input.getSample (0, i - lag);
        if (sum > bestScore)
        {
            bestScore = sum;
            best = lag;
        }
    }
    return best;
}
} // namespace

// Lookahead adds 20 ms of latency, oversampling 59 samples: switched during a render, each
// stretch between the switches must line up with the input as a render with that stretch's
// settings throughout does (the automated stretch came out 960 or 59 samples late).
TEST_F (RenderTool, AutomatedLatencyKeepsTheOutputInLine)
{
    const int rate = 48000, length = 3 * rate;
    const auto input = dir.getChildFile ("in.wav");
    writeWav (input, noiseSwell (1, length), rate, 32);
    const auto source = readAll (input);

    const auto render = [&] (const juce::StringArray& settings)
    {
        const auto out = dir.getChildFile ("out.wav");
        juce::StringArray args { input.getFullPathName(), "-o", out.getFullPathName(), "--float", "--quiet", "--block", "300" };
        args.addArray (settings);
        const auto r = runRender (args);
        EXPECT_EQ (r.exitCode, 0) << settings.joinIntoString (" ") << "\n" << r.output;
        return readAll (out);
    };

    struct Stretch
    {
        double from, to; // seconds
        juce::StringArray settings; // the same settings held throughout
    };
    struct Case
    {
        juce::StringArray automation;
        std::vector<Stretch> stretches;
    };
    const Case cases[] {
        { { "--automate", "lookahead=0:off,1:on,2:off" },
          { { 0.0, 1.0, { "--set", "lookahead=off" } }, { 1.0, 2.0, { "--set", "lookahead=on" } }, { 2.0, 3.0, { "--set", "lookahead=off" } } } },
        { { "--automate", "oversampling=0:Off,1:4x,2:Off" },
          { { 0.0, 1.0, { "--set", "oversampling=Off" } }, { 1.0, 2.0, { "--set", "oversampling=4x" } }, { 2.0, 3.0, { "--set", "oversampling=Off" } } } },
        { { "--set", "lookahead=on", "--automate", "lookahead=1.5:off", "--automate", "oversampling=0:4x,0.75:Off,2.25:8x" },
          { { 0.0, 0.75, { "--set", "lookahead=on", "--set", "oversampling=4x" } },
            { 0.75, 1.5, { "--set", "lookahead=on", "--set", "oversampling=Off" } },
            { 1.5, 2.25, { "--set", "lookahead=off", "--set", "oversampling=Off" } },
            { 2.25, 3.0, { "--set", "lookahead=off", "--set", "oversampling=8x" } } } },
    };
    for (const auto& c : cases)
    {
        const auto automated = render (c.automation);
        ASSERT_EQ (automated.getNumSamples(), length) << c.automation.joinIntoString (" ");
        for (const auto& stretch : c.stretches)
        {
            // A little away from the switches: the processor fades out and in around one.
            const int from = (int) ((stretch.from + 0.12) * rate), to = (int) ((stretch.to - 0.05) * rate);
            const auto held = render (stretch.settings);
            ASSERT_EQ (held.getNumSamples(), length);
            const int expected = bestLag (source, held, from, to, 1100);
            EXPECT_LE (std::abs (expected), 1) << stretch.settings.joinIntoString (" ");
            EXPECT_EQ (bestLag (source, automated, from, to, 1100), expected)
                << c.automation.joinIntoString (" ") << ", from " << stretch.from << " s";
        }
    }
}

// A time follows one rule whether it comes on the command line, in a CSV file or in a JSON file
// (as text or as a number): 1e15 was refused by two of them and taken by JSON, where it
// overflowed and the automation played the wrong value for the whole file.
TEST_F (RenderTool, AnAutomationTimeFollowsOneRuleEveryWayIn)
{
    const auto input = dir.getChildFile ("in.wav");
    writeWav (input, drumLike (1, 4800), 48000.0, 16);
    const auto out = dir.getChildFile ("o.wav");

    struct Case
    {
        const char* time;
        bool accepted;
    };
    const Case cases[] { { "0.05", true }, { "1e-2", true }, { "0.5e-1", true }, { "1e15", false }, { "1000001", false },
                         { "-1", false }, { "1e", false }, { ".", false } };
    for (const auto& c : cases)
    {
        const juce::String time (c.time);
        const bool numberInJson = juce::JSON::parse (time).isDouble() || juce::JSON::parse (time).isInt()
                                  || juce::JSON::parse (time).isInt64();
        ASSERT_TRUE (dir.getChildFile ("a.csv").replaceWithText ("threshold,0,-30\nthreshold," + time + ",-20\n"));
        ASSERT_TRUE (dir.getChildFile ("text.json").replaceWithText ("{\"threshold\": [[0, -30], [\"" + time + "\", -20]]}"));
        std::vector<juce::StringArray> ways { { "--automate", "threshold=0:-30," + time + ":-20" },
                                              { "--automate-file", path ("a.csv") },
                                              { "--automate-file", path ("text.json") } };
        if (numberInJson)
        {
            ASSERT_TRUE (dir.getChildFile ("number.json").replaceWithText ("{\"threshold\": [[0, -30], [" + time + ", -20]]}"));
            ways.push_back ({ "--automate-file", path ("number.json") });
        }
        for (const auto& way : ways)
        {
            out.deleteFile();
            juce::StringArray args { input.getFullPathName(), "-o", out.getFullPathName(), "--quiet" };
            args.addArray (way);
            const auto r = runRender (args);
            EXPECT_EQ (r.exitCode == 0, c.accepted) << time << " via " << way.joinIntoString (" ") << "\n" << r.output;
            EXPECT_EQ (out.existsAsFile(), c.accepted) << time << " via " << way.joinIntoString (" ");
            if (! c.accepted)
                EXPECT_TRUE (r.output.contains ("is not a time (seconds from 0 to 1000000")) << r.output;
        }
    }

    // A point after the render's end is said (in every way in), and the render still happens.
    ASSERT_TRUE (dir.getChildFile ("late.json").replaceWithText ("{\"threshold\": [[0, -30], [5, -20], [\"7s\", -10]]}"));
    for (const juce::StringArray& way : { juce::StringArray { "--automate", "threshold=0:-30,5:-20,7s:-10" },
                                          juce::StringArray { "--automate-file", path ("late.json") } })
    {
        juce::StringArray args { input.getFullPathName(), "-o", out.getFullPathName(), "--quiet" };
        args.addArray (way);
        const auto r = runRender (args);
        EXPECT_EQ (r.exitCode, 0) << r.output;
        EXPECT_TRUE (r.output.contains ("automation of threshold: 2 points at or after the end of the render (0.10 s), the first at 5 s"))
            << r.output;
    }
}

// Automation files as spreadsheets and editors write them (a byte order mark, CR LF line ends,
// quoted CSV fields, numbers with exponents, escapes) automate exactly as the command line does;
// a JSON file with a key given twice, a value that is none, or text after the document is
// refused where it goes wrong, not taken in part.
TEST_F (RenderTool, AutomationFilesAreReadAsWrittenAndRefusedWhereWrong)
{
    const auto input = dir.getChildFile ("in.wav");
    writeWav (input, drumLike (2, 9600), 48000.0, 16);
    const auto out = dir.getChildFile ("o.wav");
    const auto renderWith = [&] (const juce::StringArray& automation)
    {
        out.deleteFile();
        juce::StringArray args { input.getFullPathName(), "-o", out.getFullPathName(), "--quiet" };
        args.addArray (automation);
        return runRender (args);
    };
    ASSERT_EQ (renderWith ({ "--automate", "threshold=0:-30,0.05:-20", "--automate", "physicsMode=0:F=ma Heavy" }).exitCode, 0);
    juce::MemoryBlock expected;
    ASSERT_TRUE (out.loadFileAsData (expected));

    const char* bom = "\xef\xbb\xbf";
    const std::pair<const char*, juce::String> same[] {
        { "a.csv", juce::String::fromUTF8 (bom) + "id,time,value\r\n\"threshold\",\"0\",\"-30\"\r\n\"threshold\", \"0.05\" ,-20\r\n"
                                                  "\"physicsMode\",0,\"F=ma Heavy\"\r\n" },
        { "b.json", juce::String::fromUTF8 (bom) + "{\"threshold\": [[0, -30], [0.05, -20]],\r\n \"physicsMode\": [[0, \"F=ma Heavy\"]]}\r\n" },
        { "c.json", "{\"threshold\": [[0e0, -3e1], [\"50ms\", -2.0E1]], \"physics\\u004dode\": [[0, \"F=ma \\u0048eavy\"]]}" },
    };
    for (const auto& [name, text] : same)
    {
        const auto file = dir.getChildFile (name);
        ASSERT_TRUE (file.replaceWithText (text, false, false, nullptr));
        const auto r = renderWith ({ "--automate-file", file.getFullPathName() });
        ASSERT_EQ (r.exitCode, 0) << name << "\n" << r.output;
        juce::MemoryBlock rendered;
        ASSERT_TRUE (out.loadFileAsData (rendered));
        EXPECT_TRUE (rendered == expected) << name;
    }

    const std::pair<juce::String, const char*> refused[] {
        { "{\"threshold\": [[0, -30]], \"threshold\": [[0, -20]]}", "line 1, column 27: \"threshold\" appears twice" },
        { "{\"threshold\": [[0, -30]]} x", "text after the end of the document" },
        { "{\"threshold\": [[0, null]]}", "a value is a number, a name or true/false" },
        { "{\"threshold\": [[0, -30], [1, -20]\n", "line 2" },
        { "{\"threshold\": [[\"" + juce::String::repeatedString ("9", 5000) + "\", -30]]}", "is not a time" },
        { "threshold,\"0,-30\n", "line 1 is not id,time,value" },
    };
    for (const auto& [text, message] : refused)
    {
        const auto file = dir.getChildFile (text.startsWithChar ('{') ? "bad.json" : "bad.csv");
        ASSERT_TRUE (file.replaceWithText (text, false, false, nullptr));
        const auto r = renderWith ({ "--automate-file", file.getFullPathName() });
        EXPECT_EQ (r.exitCode, 4) << text.substring (0, 80) << "\n" << r.output;
        EXPECT_TRUE (r.output.contains (message)) << text.substring (0, 80) << "\n" << r.output;
        EXPECT_LT (r.output.length(), 400) << "the message quotes the file at length";
        EXPECT_FALSE (out.exists());
    }
}
