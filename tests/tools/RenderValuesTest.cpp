// Values the renderer prints are values it takes back, and its own demo renders cleanly.

#include "RenderToolSupport.h"

namespace
{
using namespace rendertest;

// Each float parameter's limits as --list-params prints them, in its table and its JSON.
struct Limits
{
    juce::String id, min, max;
};

std::vector<Limits> printedLimits (bool json)
{
    std::vector<Limits> limits;
    const auto r = runRender (json ? juce::StringArray { "--list-params", "--json" } : juce::StringArray { "--list-params" });
    if (json)
    {
        const auto parsed = juce::JSON::parse (r.output);
        if (parsed.getArray() == nullptr)
            return limits;
        for (const auto& p : *parsed.getArray())
            if (p["kind"].toString() == "float")
                limits.push_back ({ p["id"].toString(), p["min"].toString(), p["max"].toString() });
        return limits;
    }
    for (const auto& line : juce::StringArray::fromLines (r.output))
        if (line.contains (" to ") && line.contains (" step "))
        {
            const auto words = juce::StringArray::fromTokens (line, " ", "");
            const int to = words.indexOf ("to");
            limits.push_back ({ words[0], words[to - 1], words[to + 1] });
        }
    return limits;
}
} // namespace

// Every limit --list-params prints is accepted by --set and --automate (attack=0.1 and
// forceMultiplier=0.1 were "out of range (accepts 0.1 to ...)"), and every value
// --print-settings prints is accepted back.
TEST_F (RenderTool, EveryPrintedLimitAndSettingIsAcceptedBack)
{
    const auto input = dir.getChildFile ("in.wav");
    writeWav (input, drumLike (1, 2400), 48000.0, 16);
    for (const bool json : { false, true })
    {
        const auto limits = printedLimits (json);
        ASSERT_GE (limits.size(), 10u);
        for (const bool top : { false, true })
        {
            juce::StringArray sets { "--print-settings" }, automation { input.getFullPathName(), "-o", path ("o.wav"), "--quiet" };
            for (const auto& l : limits)
            {
                const auto& value = top ? l.max : l.min;
                sets.addArray ({ "--set", l.id + "=" + value });
                automation.addArray ({ "--automate", l.id + "=0:" + value + ",0.02:" + (top ? l.min : l.max) });
            }
            const auto printed = runRender (sets);
            EXPECT_EQ (printed.exitCode, 0) << (json ? "JSON " : "table ") << (top ? "max" : "min") << "\n" << printed.output;
            const auto automated = runRender (automation);
            EXPECT_EQ (automated.exitCode, 0) << (json ? "JSON " : "table ") << (top ? "max" : "min") << "\n" << automated.output;

            // What --print-settings printed goes back in as it is.
            juce::StringArray again { "--print-settings" };
            for (const auto& line : juce::StringArray::fromLines (printed.output))
                if (line.containsChar ('=') && ! line.startsWithChar ('#'))
                    again.addArray ({ "--set", line.upToFirstOccurrenceOf ("#", false, false).trim() });
            ASSERT_GT (again.size(), 20);
            const auto back = runRender (again);
            EXPECT_EQ (back.exitCode, 0) << back.output;
            EXPECT_EQ (back.output, printed.output);
        }
    }
}

// The README's first example renders the built-in loop at the defaults: it must not clip (it
// clipped 1,199 samples, +2.38 dBFS), nor with the preset the README's next example uses.
TEST_F (RenderTool, TheDemoDoesNotClip)
{
    for (const juce::StringArray& extra : { juce::StringArray(), juce::StringArray { "--preset", "08 DYNAMIC DRUMBUS ADV" } })
    {
        juce::StringArray args { "--demo", "-o", path ("demo.wav"), "--quiet" };
        args.addArray (extra);
        const auto r = runRender (args);
        ASSERT_EQ (r.exitCode, 0) << r.output;
        EXPECT_FALSE (r.output.contains ("clipped")) << r.output;
        const auto rendered = readAll (dir.getChildFile ("demo.wav"));
        const float peak = rendered.getMagnitude (0, rendered.getNumSamples());
        EXPECT_LT (peak, 0.9f) << extra.joinIntoString (" ");
        EXPECT_GT (peak, 0.1f) << extra.joinIntoString (" ");
    }
}

// Messages say what went wrong in words a reader can use: a WAV claiming 65535 channels is not
// "channel count -1", and a bad value is quoted in part, not as the megabyte a file held.
TEST_F (RenderTool, MessagesNameTheRealCountAndQuoteValuesInPart)
{
    juce::MemoryOutputStream wav;
    wav.write ("RIFF", 4);
    wav.writeInt (4 + 24 + 8 + 4);
    wav.write ("WAVEfmt ", 8);
    wav.writeInt (16);
    wav.writeShort (1);
    wav.writeShort ((short) 0xffff);
    wav.writeInt (48000);
    wav.writeInt (48000 * 2);
    wav.writeShort (2);
    wav.writeShort (16);
    wav.write ("data", 4);
    wav.writeInt (4);
    wav.writeInt (0);
    const auto many = dir.getChildFile ("many.wav");
    ASSERT_TRUE (many.replaceWithData (wav.getData(), wav.getDataSize()));
    auto r = runRender ({ many.getFullPathName(), "-o", path ("o.wav"), "--quiet" });
    EXPECT_EQ (r.exitCode, 3) << r.output;
    EXPECT_FALSE (r.output.contains ("-1")) << r.output;
    EXPECT_TRUE (r.output.contains ("65535")) << r.output;

    const auto huge = juce::String::repeatedString ("x", 100000);
    const auto json = dir.getChildFile ("a.json");
    ASSERT_TRUE (json.replaceWithText ("{\"threshold\": [[0, \"" + huge + "\"]]}"));
    for (const juce::StringArray& way : { juce::StringArray { "--set", "threshold=" + huge },
                                          juce::StringArray { "--automate-file", json.getFullPathName() } })
    {
        juce::StringArray args { "--demo", "-o", path ("o.wav"), "--quiet" };
        args.addArray (way);
        r = runRender (args);
        EXPECT_EQ (r.exitCode, 4) << r.output.substring (0, 200);
        EXPECT_TRUE (r.output.contains ("not a value for threshold")) << r.output.substring (0, 200);
        EXPECT_LT (r.output.length(), 300) << r.output.substring (0, 200);
    }
}
