// The renderer as people script it: information commands, output formats and sample types with
// dither and clip reports, automation, pipes, tails, saved states and presets, and batches.

#include "RenderToolSupport.h"

#include <juce_graphics/juce_graphics.h>

namespace
{
using rendertest::openAudio;
using rendertest::readAll;

using rendertest::RunResult;

// Through the shell: HOME in the test's folder (user presets never touch the real ones), pipes.
RunResult shell (const juce::String& command)
{
    // The command runs through /bin/sh -c, so a test can use redirections, pipes and a HOME=
    // prefix. If the shell cannot be started, the RunResult is returned as default-constructed,
    // with no output read.
    juce::ChildProcess process;
    RunResult r;
    if (! process.start (juce::StringArray { "/bin/sh", "-c", command }))
        return r;
    // The output is collected before the wait, so the exit code is read once the child has
    // finished writing.
    r.output = process.readAllProcessOutput();
    // The wait is capped at 120000 ms, two minutes per run.
    process.waitForProcessToFinish (120000);
    r.exitCode = (int) process.getExitCode();
    return r;
}

// Builds one shell word per argument. Each ' inside an argument becomes '\'' (close quote, escaped
// quote, reopen), and the whole argument is then single-quoted. For example, It's becomes
// 'It'\''s', which the shell passes on unchanged as one argument.
RunResult runIn (const juce::File& home, const juce::StringArray& args)
{
    juce::String command = "HOME=" + home.getFullPathName().quoted ('\'') + " " + juce::String (SORVANEL_RENDER_BINARY).quoted ('\'');
    for (const auto& a : args)
        command << " " << a.replace ("'", "'\\''").quoted ('\'');
    // Standard error is merged into the output, so warnings and error messages are in the text the
    // tests search.
    return shell (command + " 2>&1");
}

// Every input these tests write is stored at 32 bits per sample.
void writeWav (const juce::File& f, const juce::AudioBuffer<float>& b, double rate) { rendertest::writeWav (f, b, rate, 32); }

// Every channel gets the same sine, starting at phase zero. The default 0.01 cycles per sample
// gives a period of 100 samples, which is 480 Hz at 48 kHz.
juce::AudioBuffer<float> sine (int channels, int samples, float amplitude, float cyclesPerSample = 0.01f)
{
    juce::AudioBuffer<float> b (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            b.setSample (ch, i, amplitude * std::sin (juce::MathConstants<float>::twoPi * cyclesPerSample * (float) i));
    return b;
}

// Each test gets a fresh folder with a home folder inside it. TearDown deletes the folder
// recursively, so presets saved under that home go with it.
class RenderShipping : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // createTempFile only picks an unused name; the next line turns that name into a folder.
        dir = juce::File::createTempFile ("sorvanel-render-shipping");
        dir.createDirectory();
        home = dir.getChildFile ("home");
        home.createDirectory();
    }
    void TearDown() override { dir.deleteRecursively(); }

    // Every run sees the fixture's home folder as HOME, so --save-preset and --list-presets use a
    // preset library of this test's own.
    RunResult render (const juce::StringArray& args) const { return runIn (home, args); }
    // Gives an absolute path inside the test folder without creating the file.
    juce::String path (const char* name) const { return dir.getChildFile (name).getFullPathName(); }

    juce::File dir, home;
};

TEST_F (RenderShipping, InformationCommandsDescribeThePlugIn)
{
    // Checks that --version exits with 0 and that its output starts with the renderer's name and
    // version.
    const auto version = render ({ "--version" });
    EXPECT_EQ (version.exitCode, 0);
    EXPECT_TRUE (version.output.startsWith ("sorvanel-render 3.4.0")) << version.output;

    // The plain table must name threshold, show its range with the step, and list the four
    // physicsMode choices separated by " | ".
    const auto table = render ({ "--list-params" });
    ASSERT_EQ (table.exitCode, 0) << table.output;
    EXPECT_TRUE (table.output.contains ("threshold")) << table.output;
    EXPECT_TRUE (table.output.contains ("-60 to 0 step 0.1"));
    EXPECT_TRUE (table.output.contains ("Standard | F=ma Light | F=ma Medium | F=ma Heavy"));

    const auto json = render ({ "--list-params", "--json" });
    ASSERT_EQ (json.exitCode, 0);
    const auto parsed = juce::JSON::parse (json.output);
    ASSERT_TRUE (parsed.isArray()) << json.output;
    // The JSON array has 31 entries. Indices 0, 8 and 30 pin the order: threshold first,
    // physicsMode ninth, lookahead last.
    ASSERT_EQ (parsed.size(), 31);
    EXPECT_EQ (parsed[0]["id"].toString(), "threshold");
    EXPECT_EQ ((double) parsed[0]["min"], -60.0);
    EXPECT_EQ (parsed[0]["unit"].toString(), "dB");
    EXPECT_EQ ((double) parsed[0]["default"], -20.0);
    EXPECT_EQ (parsed[8]["id"].toString(), "physicsMode");
    EXPECT_EQ (parsed[8]["default"].toString(), "F=ma Medium");
    EXPECT_EQ (parsed[8]["choices"].size(), 4);
    EXPECT_EQ (parsed[30]["id"].toString(), "lookahead");

    // The help must state the sample-rate range, the default tempo and the order in which settings
    // apply.
    const auto help = render ({ "--help" });
    EXPECT_TRUE (help.output.contains ("8000 to 768000 Hz")) << help.output;
    EXPECT_TRUE (help.output.contains ("120 BPM"));
    EXPECT_TRUE (help.output.contains ("--state, then --preset"));
}

// The order the help promises: state, then preset, then --set; automation after all of them.
TEST_F (RenderShipping, SettingsApplyInTheirDocumentedOrderAndRoundTripThroughFiles)
{
    // The first run renders the demo and saves a state holding threshold -33 and ratio 5.
    const auto state = path ("s.state");
    auto r = render ({ "--demo", "--set", "threshold=-33", "--set", "ratio=5", "--save-state", state, "-o", path ("a.wav"), "-q" });
    ASSERT_EQ (r.exitCode, 0) << r.output;

    // The preset sets its own threshold over the state's; --set wins over both.
    r = render ({ "--state", state, "--preset", "08 DYNAMIC DRUMBUS ADV", "--set", "ratio=7", "--print-settings" });
    ASSERT_EQ (r.exitCode, 0) << r.output;
    // The trailing space in "ratio=7 " keeps a longer value, such as 7.5 or 70, from matching.
    EXPECT_TRUE (r.output.contains ("ratio=7 ")) << r.output;
    EXPECT_TRUE (r.output.contains ("physicsMode=F=ma Heavy"));
    EXPECT_TRUE (r.output.contains ("threshold=-26.8"));

    // With the state alone, both values come back as saved, so the state file round-trips.
    r = render ({ "--state", state, "--print-settings" });
    EXPECT_TRUE (r.output.contains ("threshold=-33 ")) << r.output;
    EXPECT_TRUE (r.output.contains ("ratio=5 "));

    // A preset saved from the command line is listed as a user preset and loads back, also by file.
    r = render ({ "--demo", "--set", "knee=7.5", "--save-preset", "My Knee", "-o", path ("b.wav"), "-q" });
    // The saved preset has to exist before --list-presets can show it.
    ASSERT_EQ (r.exitCode, 0) << r.output;
    r = render ({ "--list-presets" });
    // The listing pads the kind column, so "User" is followed by spaces before the preset name.
    EXPECT_TRUE (r.output.contains ("User        My Knee")) << r.output;
    EXPECT_TRUE (r.output.contains ("08 DYNAMIC DRUMBUS ADV"));
    EXPECT_TRUE (render ({ "--preset", "My Knee", "--print-settings" }).output.contains ("knee=7.5 "));

    // The search is recursive under home because the renderer picks the subfolder. Exactly one
    // file with that name must exist.
    const auto presetFile = home.findChildFiles (juce::File::findFiles, true, "My Knee.svpreset");
    ASSERT_EQ (presetFile.size(), 1);
    EXPECT_TRUE (render ({ "--preset-file", presetFile[0].getFullPathName(), "--print-settings" }).output.contains ("knee=7.5 "));
}

TEST_F (RenderShipping, OutputFormatFollowsTheExtensionOrFormatOption)
{
    // Each case pairs an output name and extra options with the format name, bit depth and float
    // flag a reader must find.
    struct Case
    {
        const char* name;
        juce::StringArray extra;
        const char* formatName;
        unsigned int bits;
        bool isFloat;
    };
    // The cases are FLAC at its default of 24-bit integer, AIFF forced to 16 bits, WAV as 32-bit
    // float, and an .out name made FLAC by --format.
    const Case cases[] {
        { "a.flac", {}, "FLAC file", 24, false },
        { "a.aiff", { "--bits", "16" }, "AIFF file", 16, false },
        { "a.wav", { "--bits", "32f" }, "WAV file", 32, true },
        { "a.out", { "--format", "flac", "--bits", "16" }, "FLAC file", 16, false },
    };
    for (const auto& c : cases)
    {
        juce::StringArray args { "--demo", "-q", "-o", path (c.name) };
        args.addArray (c.extra);
        const auto r = render (args);
        ASSERT_EQ (r.exitCode, 0) << c.name << "\n" << r.output;
        // By content, not by name: "a.out" holds FLAC.
        juce::AudioFormatManager formats;
        // The reader is chosen by what the stream holds, so the file's extension plays no part.
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (dir.getChildFile (c.name).createInputStream()));
        ASSERT_NE (reader, nullptr) << c.name;
        EXPECT_EQ (reader->getFormatName(), juce::String (c.formatName)) << c.name;
        EXPECT_EQ (reader->bitsPerSample, c.bits) << c.name;
        EXPECT_EQ (reader->usesFloatingPointData, c.isFloat) << c.name;
    }

    // Each refused combination ends with exit code 2: float in FLAC, an .mp3 name, and 20 bits.
    // The existence check on x.flac shows that a refused run writes nothing.
    EXPECT_EQ (render ({ "--demo", "-o", path ("x.flac"), "--bits", "32f" }).exitCode, 2);
    EXPECT_EQ (render ({ "--demo", "-o", path ("x.mp3") }).exitCode, 2);
    EXPECT_EQ (render ({ "--demo", "-o", path ("x.wav"), "--bits", "20" }).exitCode, 2);
    EXPECT_FALSE (dir.getChildFile ("x.flac").exists());
}

// A full-scale square raised by the output gain clips in integer output: counted, reported and
// pointed at --float; the float output keeps the overs.
TEST_F (RenderShipping, ClippingIsReportedAndFloatKeepsTheOvers)
{
    // A stereo square at full scale, ±1, with a period of 100 samples: 50 high, then 50 low.
    juce::AudioBuffer<float> square (2, 48000);
    for (int i = 0; i < square.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            square.setSample (ch, i, (i / 50) % 2 == 0 ? 1.0f : -1.0f);
    writeWav (dir.getChildFile ("square.wav"), square, 48000.0);

    // With outputGain=6 the ±1 square would reach about ±2 (6 dB is a gain of about 1.995). An
    // integer file cannot hold that, so the run must report clipping, suggest --float and name the
    // true peak.
    auto r = render ({ path ("square.wav"), "-o", path ("int.wav"), "--set", "mix=0", "--set", "outputGain=6", "-q" });
    ASSERT_EQ (r.exitCode, 0) << r.output;
    EXPECT_TRUE (r.output.contains ("clipped")) << r.output;
    EXPECT_TRUE (r.output.contains ("--float")) << r.output;
    EXPECT_TRUE (r.output.contains ("true peak")) << r.output;

    r = render ({ path ("square.wav"), "-o", path ("float.wav"), "--set", "mix=0", "--set", "outputGain=6", "--float", "-q" });
    ASSERT_EQ (r.exitCode, 0) << r.output;
    // A float output cannot clip, so it must not suggest --float.
    EXPECT_FALSE (r.output.contains ("--float")) << r.output;
    // A magnitude above 1.5 over all 48000 samples of channel 0 shows that values past full scale
    // survived in the float file.
    EXPECT_GT (readAll (dir.getChildFile ("float.wav")).getMagnitude (0, 0, 48000), 1.5f);

    // Quiet material does not clip, and says so.
    r = render ({ "--demo", "-o", path ("quiet.wav"), "--set", "outputGain=-20", "-q" });
    // At -20 dB the demo stays below full scale, so no clipping is reported.
    EXPECT_FALSE (r.output.contains ("clipped")) << r.output;
}

// Without dither the 16-bit output is the input rounded to the grid; with dither it differs
// from that by at most one step and not always in the same direction.
TEST_F (RenderShipping, DitherOnlyWhereAskedAndWithinOneStep)
{
    // A mono sine with amplitude 0.3 at 48 kHz is processed three ways with the same settings.
    writeWav (dir.getChildFile ("in.wav"), sine (1, 48000, 0.3f), 48000.0);
    ASSERT_EQ (render ({ path ("in.wav"), "-o", path ("plain.wav"), "--set", "mix=0", "--bits", "16", "--no-dither", "-q" }).exitCode, 0);
    ASSERT_EQ (render ({ path ("in.wav"), "-o", path ("dither.wav"), "--set", "mix=0", "--bits", "16", "-q" }).exitCode, 0);
    // The float render is the exact processed signal that both 16-bit files are measured against.
    ASSERT_EQ (render ({ path ("in.wav"), "-o", path ("reference.wav"), "--set", "mix=0", "--float", "-q" }).exitCode, 0);

    const auto plain = readAll (dir.getChildFile ("plain.wav")), dithered = readAll (dir.getChildFile ("dither.wav")),
               reference = readAll (dir.getChildFile ("reference.wav"));
    ASSERT_EQ (plain.getNumSamples(), reference.getNumSamples());
    int differing = 0, worstSteps = 0;
    for (int i = 0; i < reference.getNumSamples(); ++i)
    {
        // Rounds half up onto the 16-bit grid. For example, 12.5 steps becomes 13 and -12.5
        // becomes -12. The undithered file must match this for every sample.
        const int exact = (int) std::floor (reference.getSample (0, i) * 32768.0f + 0.5f); // ties round up
        EXPECT_EQ ((int) std::lround (plain.getSample (0, i) * 32768.0f), exact) << i;
        // d is the dithered sample's distance from the exact grid value, counted in 16-bit steps.
        const int d = (int) std::lround (dithered.getSample (0, i) * 32768.0f) - exact;
        differing += d != 0 ? 1 : 0;
        worstSteps = std::max (worstSteps, std::abs (d));
    }
    // More than 1000 of the 48000 samples must move, yet none by more than one step.
    EXPECT_GT (differing, 1000);
    EXPECT_LE (worstSteps, 1);
}

// The output gain steps at its exact sample, wherever the block boundaries fall, and ramps
// linearly (in dB) between points.
TEST_F (RenderShipping, AutomationLandsOnItsSampleAndRamps)
{
    // 144000 samples at 48 kHz is three seconds of a mono sine with amplitude 0.5.
    writeWav (dir.getChildFile ("in.wav"), sine (1, 144000, 0.5f), 48000.0);
    const auto in = readAll (dir.getChildFile ("in.wav"));

    // 30001 samples at 48 kHz is 625.0208 ms; blocks of 512 put it inside a block. Two points at
    // one time make a step.
    auto r = render ({ path ("in.wav"), "-o", path ("step.wav"), "--set", "mix=0", "--float", "-q", "--automate",
                       "outputGain=0:0,625.02083333ms:0,625.02083333ms:-20" });
    // Each automation point is time:value. Two points share the step time, so the value jumps
    // there from 0 to -20 dB.
    ASSERT_EQ (r.exitCode, 0) << r.output;
    auto out = readAll (dir.getChildFile ("step.wav"));
    float before = 0.0f, after = 0.0f;
    // From sample 2000 until the step, the output must match the input within 1e-6. In the 32
    // samples from 30001 on, it must already differ.
    for (int i = 2000; i < 30001; ++i)
        before = std::max (before, std::abs (out.getSample (0, i) - in.getSample (0, i)));
    for (int i = 30001; i < 30033; ++i)
        after = std::max (after, std::abs (out.getSample (0, i) - in.getSample (0, i)));
    EXPECT_LT (before, 1.0e-6f);
    EXPECT_GT (after, 1.0e-5f);

    // A ramp from 0 dB at 1 s to -20 dB at 2 s is about -10 dB half-way, from a CSV file.
    dir.getChildFile ("auto.csv").replaceWithText ("id,time,value\noutputGain,1s,0\noutputGain,2s,-20\n");
    r = render ({ path ("in.wav"), "-o", path ("ramp.wav"), "--set", "mix=0", "--float", "-q", "--automate-file", path ("auto.csv") });
    ASSERT_EQ (r.exitCode, 0) << r.output;
    out = readAll (dir.getChildFile ("ramp.wav"));
    // Compares peak magnitudes in a 480-sample window centred on `at`. That is 4.8 periods of the
    // 0.01 cycles-per-sample sine. Sample 72000 is 1.5 s, half-way along the ramp; 40000 comes
    // before it; 120000 (2.5 s) comes after it.
    const auto ratioDb = [&] (int at)
    { return juce::Decibels::gainToDecibels (out.getMagnitude (0, at - 240, 480) / in.getMagnitude (0, at - 240, 480)); };
    EXPECT_NEAR (ratioDb (72000), -10.0f, 0.6f);
    EXPECT_NEAR (ratioDb (40000), 0.0f, 0.1f);
    EXPECT_NEAR (ratioDb (120000), -20.0f, 0.1f);

    // The same as JSON, and the errors a user can make.
    dir.getChildFile ("auto.json").replaceWithText (R"({"outputGain": [[1, 0], ["2s", -20]]})");
    EXPECT_EQ (render ({ path ("in.wav"), "-o", path ("j.wav"), "-q", "--automate-file", path ("auto.json") }).exitCode, 0);
    // 100000 opening brackets are nested far too deep to parse; the test expects exit code 4.
    dir.getChildFile ("deep.json").replaceWithText (juce::String::repeatedString ("[", 100000));
    EXPECT_EQ (render ({ path ("in.wav"), "-o", path ("x.wav"), "--automate-file", path ("deep.json") }).exitCode, 4);
    // An out-of-range value and an unknown parameter end with code 4. A time that is not a number
    // ends with code 2, and no run writes x.wav.
    EXPECT_EQ (render ({ path ("in.wav"), "-o", path ("x.wav"), "--automate", "outputGain=1:+90" }).exitCode, 4);
    EXPECT_EQ (render ({ path ("in.wav"), "-o", path ("x.wav"), "--automate", "nothing=1:1" }).exitCode, 4);
    EXPECT_EQ (render ({ path ("in.wav"), "-o", path ("x.wav"), "--automate", "outputGain=soon:1" }).exitCode, 2);
    EXPECT_FALSE (dir.getChildFile ("x.wav").exists());
}

TEST_F (RenderShipping, AnEditorCloseUpIsThePartAskedFor)
{
    // --png-area is x,y,width,height, and the saved image has exactly the requested size.
    const auto r = render ({ "--demo", "-q", "-o", path ("a.wav"), "--png", path ("part.png"), "--png-area", "10,480,300,240" });
    ASSERT_EQ (r.exitCode, 0) << r.output;
    const auto part = juce::ImageFileFormat::loadFrom (dir.getChildFile ("part.png"));
    EXPECT_EQ (part.getWidth(), 300);
    EXPECT_EQ (part.getHeight(), 240);

    // Each of these areas, and --png-area given without --png, must end with exit code 2.
    for (const char* area : { "0,0,901,10", "10,700,20,21", "1,2,3", "a,b,c,d" })
        EXPECT_EQ (render ({ "--demo", "-o", path ("b.wav"), "--png", path ("b.png"), "--png-area", area }).exitCode, 2) << area;
    EXPECT_EQ (render ({ "--demo", "-o", path ("b.wav"), "--png-area", "0,0,10,10" }).exitCode, 2);
}

TEST_F (RenderShipping, PipesAndTails)
{
    // A stereo sine with amplitude 0.25, one second long, used for both the pipe and the tail
    // runs.
    writeWav (dir.getChildFile ("in.wav"), sine (2, 48000, 0.25f), 48000.0);
    const auto binary = juce::String (SORVANEL_RENDER_BINARY).quoted ('\'');
    // "-" as input and as output means standard input and standard output. The cd makes HOME=home
    // and the redirections relative to the test folder. Standard error goes to log.txt, so
    // piped.wav holds only audio.
    const auto r = shell ("cd " + dir.getFullPathName().quoted ('\'') + " && HOME=home " + binary
                          + " - -o - --set mix=0 --float < in.wav > piped.wav 2> log.txt");
    ASSERT_EQ (r.exitCode, 0) << r.output;
    const auto piped = readAll (dir.getChildFile ("piped.wav"));
    ASSERT_EQ (piped.getNumSamples(), 48000);
    // Sample 30000 of channel 1 must come through the pipe within 1e-5 of the input.
    EXPECT_NEAR (piped.getSample (1, 30000), readAll (dir.getChildFile ("in.wav")).getSample (1, 30000), 1.0e-5f);

    ASSERT_EQ (render ({ path ("in.wav"), "-o", path ("tail.wav"), "--tail", "1.5", "-q" }).exitCode, 0);
    // A 1.5 s tail at 48 kHz adds 72000 samples to the 48000 input.
    EXPECT_EQ (readAll (dir.getChildFile ("tail.wav")).getNumSamples(), 48000 + 72000);
    // A negative tail is refused with code 2.
    EXPECT_EQ (render ({ path ("in.wav"), "-o", path ("x.wav"), "--tail", "-1" }).exitCode, 2);
}

TEST_F (RenderShipping, ABatchRendersEachFileAsARenderOfItsOwnWould)
{
    const juce::StringArray names { "one.wav", "two.wav", "three.wav" };
    // In a batch, -o names a folder and --jobs 2 lets two files render at once.
    juce::StringArray args { "-o", path ("out"), "--jobs", "2", "--set", "threshold=-30", "-q" };
    for (int i = 0; i < names.size(); ++i)
    {
        // File i has 24000 + 1000·i frames and 0.003·(i + 1) cycles per sample, so the three
        // inputs differ in both length and pitch.
        writeWav (dir.getChildFile (names[i]), sine (2, 24000 + 1000 * i, 0.4f, 0.003f * (float) (i + 1)), 48000.0);
        args.add (dir.getChildFile (names[i]).getFullPathName());
    }
    // The output folder is created before the batch writes into it.
    ASSERT_TRUE (dir.getChildFile ("out").createDirectory());
    auto r = render (args);
    ASSERT_EQ (r.exitCode, 0) << r.output;

    for (const auto& name : names)
    {
        // Each batch output must equal, byte for byte, a render of that file on its own with the
        // same setting.
        ASSERT_EQ (render ({ dir.getChildFile (name).getFullPathName(), "-o", path ("single.wav"), "--set", "threshold=-30", "-q" }).exitCode, 0);
        juce::MemoryBlock batch, single;
        ASSERT_TRUE (dir.getChildFile ("out").getChildFile (name).loadFileAsData (batch)) << name;
        dir.getChildFile ("single.wav").loadFileAsData (single);
        EXPECT_EQ (batch, single) << name;
    }

    // One bad file fails the batch with its code and its name; the others are still written.
    dir.getChildFile ("bad.wav").replaceWithText ("not audio");
    dir.getChildFile ("out").deleteRecursively();
    dir.getChildFile ("out").createDirectory();
    // The output folder is emptied first, so one.wav can only come from this run.
    r = render ({ "-o", path ("out"), "-q", path ("bad.wav"), path ("one.wav") });
    EXPECT_EQ (r.exitCode, 3) << r.output;
    EXPECT_TRUE (r.output.contains ("bad.wav")) << r.output;
    EXPECT_TRUE (dir.getChildFile ("out").getChildFile ("one.wav").existsAsFile());

    // Two inputs with the same name would write one output twice.
    dir.getChildFile ("sub").createDirectory();
    dir.getChildFile ("one.wav").copyFileTo (dir.getChildFile ("sub").getChildFile ("one.wav"));
    // Both inputs map to out/one.wav, so the batch is refused with code 2.
    EXPECT_EQ (render ({ "-o", path ("out"), path ("one.wav"), path ("sub/one.wav") }).exitCode, 2);
}
} // namespace
