// sorvanel-render's automation as scripts write it: a latency that moves during the render keeps
// the output in line with the input, and a time is read by one rule whichever way it comes in.

#include "RenderToolSupport.h"

namespace
{
using namespace rendertest;
} // namespace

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
