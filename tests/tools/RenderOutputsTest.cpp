// Where sorvanel-render's output goes when scripts name it: batches whose outputs would collide,
// folders named with a trailing slash or --jobs, a pipe closed early, and preset names, all
// settled before anything is rendered, and nothing lost or left behind.

#include "RenderToolSupport.h"

#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
using namespace rendertest;

juce::StringArray filesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        names.add (f.getFileName());
    names.sort (false);
    return names;
}

// HOME (where user presets live) and TMPDIR (where standard input and output are kept while
// the renderer works) inside the test's folder.
class RenderOutputs : public RenderTool
{
protected:
    void SetUp() override
    {
        RenderTool::SetUp();
        for (const char* name : { "HOME", "TMPDIR" })
            if (const char* value = std::getenv (name))
                saved.emplace_back (name, value);
            else
                saved.emplace_back (name, std::nullopt);
        home = dir.getChildFile ("home");
        tmp = dir.getChildFile ("tmp");
        ASSERT_TRUE (home.createDirectory());
        ASSERT_TRUE (tmp.createDirectory());
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        ::setenv ("TMPDIR", tmp.getFullPathName().toRawUTF8(), 1);
        userFolder = home.getChildFile (".config/Audio/Presets/SORVANEL_PROJECT/SorvanelExpander/User");
        input = dir.getChildFile ("in.wav");
        writeWav (input, drumLike (2, 9600), 48000.0, 16);
    }

    void TearDown() override
    {
        for (const auto& [name, value] : saved)
            if (value)
                ::setenv (name, value->c_str(), 1);
            else
                ::unsetenv (name);
        RenderTool::TearDown();
    }

    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
    juce::File home, tmp, userFolder, input;
};
} // namespace

// Two inputs that map to one output name, or an output that is an input of the batch, are
// refused before anything is rendered (the second overwrote the first, and "Rendered 2 of 2").
TEST_F (RenderOutputs, BatchOutputsThatCollideAreRefusedBeforeRendering)
{
    const auto d = dir.getChildFile ("d");
    ASSERT_TRUE (d.createDirectory());
    for (const char* name : { "a.wav", "a.aiff", "b.flac" })
        ASSERT_TRUE (input.copyFileTo (d.getChildFile (name)));
    const auto out = dir.getChildFile ("out");

    struct Case
    {
        juce::StringArray args;
        int exitCode;
        const char* message;
    };
    const Case cases[] {
        { { "-o", out.getFullPathName(), "--format", "flac", d.getChildFile ("a.wav").getFullPathName(),
            d.getChildFile ("a.aiff").getFullPathName() },
          2, "would both be written to" },
        // The first would replace its own input; the second was rendered into d before that failed.
        { { "-o", d.getFullPathName(), d.getChildFile ("a.wav").getFullPathName(), dir.getChildFile ("in.wav").getFullPathName() },
          5, "is one of the inputs" },
    };
    for (const auto& c : cases)
    {
        const auto before = filesIn (d);
        auto args = c.args;
        args.add ("--quiet");
        const auto r = runRender (args);
        EXPECT_EQ (r.exitCode, c.exitCode) << args.joinIntoString (" ") << "\n" << r.output;
        EXPECT_TRUE (r.output.contains (c.message)) << r.output;
        EXPECT_FALSE (r.output.contains ("Rendered")) << r.output;
        EXPECT_EQ (filesIn (d), before);
        EXPECT_TRUE (! out.exists() || filesIn (out).isEmpty()) << filesIn (out).joinIntoString (", ");
    }
}

// -o with a trailing slash, or with --jobs, names a folder: made when its parent exists, said to
// be missing otherwise, and a single input renders into it under its own name (a trailing
// slash wrote a file called "new"; an existing folder was "a directory").
TEST_F (RenderOutputs, ATrailingSlashOrJobsMeansAFolder)
{
    const auto existing = dir.getChildFile ("existing");
    ASSERT_TRUE (existing.createDirectory());
    ASSERT_TRUE (dir.getChildFile ("plain.wav").replaceWithText ("a file"));
    struct Case
    {
        juce::StringArray args;
        int exitCode;
        juce::String written; // relative to the test folder, or a message
    };
    const Case cases[] {
        { { "-o", path ("new") + "/" }, 0, "new/in.wav" },
        { { "-o", existing.getFullPathName() + "/" }, 0, "existing/in.wav" },
        { { "-o", path ("jobs"), "--jobs", "2" }, 0, "jobs/in.wav" },
        { { "-o", path ("missing/deeper") + "/" }, 5, "does not exist" },
        { { "-o", path ("plain.wav") + "/" }, 5, "is a file" },
    };
    for (const auto& c : cases)
    {
        juce::StringArray args { input.getFullPathName(), "--quiet" };
        args.addArray (c.args);
        const auto r = runRender (args);
        EXPECT_EQ (r.exitCode, c.exitCode) << args.joinIntoString (" ") << "\n" << r.output;
        if (c.exitCode == 0)
        {
            auto reader = openAudio (dir.getChildFile (c.written));
            ASSERT_NE (reader, nullptr) << c.written << "\n" << r.output;
            EXPECT_EQ (reader->lengthInSamples, 9600);
        }
        else
            EXPECT_TRUE (r.output.contains (c.written)) << r.output;
    }
    EXPECT_EQ (dir.getChildFile ("plain.wav").loadFileAsString(), "a file");
    EXPECT_FALSE (dir.getChildFile ("missing").exists());
}

// A reader that stops early (| head -c 100) ends the render with a message and an output error,
// and the copies kept in the temporary folder go (they stayed, 159 MB for ten minutes, and the
// renderer died of SIGPIPE).
TEST_F (RenderOutputs, AClosedPipeEndsTheRenderAndLeavesNoTemporaryFile)
{
    const auto longInput = home.getChildFile ("long.wav");
    writeWav (longInput, drumLike (2, 48000 * 8), 48000.0, 16);
    const juce::StringArray variants[] { { "--demo", "-o", "-" }, { "-", "-o", "-" } };
    for (const auto& variant : variants)
    {
        std::vector<std::string> strings { SORVANEL_RENDER_BINARY, "--quiet" };
        for (const auto& a : variant)
            strings.push_back (a.toStdString());
        std::vector<char*> argv;
        for (auto& s : strings)
            argv.push_back (s.data());
        argv.push_back (nullptr);

        int pipeEnds[2];
        ASSERT_EQ (::pipe (pipeEnds), 0);
        const auto log = dir.getChildFile ("log.txt");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 0, longInput.getFullPathName().toRawUTF8(), O_RDONLY, 0);
        posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], 1);
        posix_spawn_file_actions_addclose (&actions, pipeEnds[0]);
        posix_spawn_file_actions_addopen (&actions, 2, log.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = 0;
        ASSERT_EQ (::posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy (&actions);
        ::close (pipeEnds[1]);

        // What `head -c 100` does: take 100 bytes and go.
        char first[100];
        size_t got = 0;
        while (got < sizeof (first))
        {
            const auto n = ::read (pipeEnds[0], first + got, sizeof (first) - got);
            if (n <= 0)
                break;
            got += (size_t) n;
        }
        ::close (pipeEnds[0]);
        EXPECT_EQ (got, sizeof (first));

        int status = 0;
        ASSERT_EQ (::waitpid (pid, &status, 0), pid);
        const auto output = log.loadFileAsString();
        EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 5) << variant.joinIntoString (" ") << ": " << status << "\n" << output;
        EXPECT_TRUE (output.contains ("standard output was closed")) << output;
        EXPECT_EQ (filesIn (tmp), juce::StringArray()) << variant.joinIntoString (" ");
    }
}

// --save-preset is an output like the others: its name and folder are checked before the render
// (a factory name failed after the output was written; "" did nothing, silently), and replacing
// a user preset says so.
TEST_F (RenderOutputs, APresetNameIsCheckedBeforeRendering)
{
    const auto out = dir.getChildFile ("o.wav");
    struct Case
    {
        juce::String name;
        int exitCode;
        const char* message;
    };
    const Case cases[] {
        { "", 2, "--save-preset needs a name" },
        { "01 Default", 5, "a factory preset has that name" },
        { "a/b", 5, "cannot be a file name" },
        { "..", 5, "cannot be a file name" },
    };
    for (const auto& c : cases)
    {
        // Through the shell, which passes an empty argument on as one.
        juce::String command = juce::String (SORVANEL_RENDER_BINARY).quoted ('\'');
        for (const auto& a : juce::StringArray { input.getFullPathName(), "-o", out.getFullPathName(), "--quiet", "--save-preset", c.name })
            command << " " << a.replace ("'", "'\\''").quoted ('\'');
        juce::ChildProcess process;
        ASSERT_TRUE (process.start (juce::StringArray { "/bin/sh", "-c", command + " 2>&1" }));
        RunResult r;
        r.output = process.readAllProcessOutput();
        process.waitForProcessToFinish (60000);
        r.exitCode = (int) process.getExitCode();
        EXPECT_EQ (r.exitCode, c.exitCode) << "\"" << c.name << "\"\n" << r.output;
        EXPECT_TRUE (r.output.contains (c.message)) << r.output;
        EXPECT_FALSE (out.exists()) << "\"" << c.name << "\"";
    }

    // A preset folder that cannot be made: its place is taken by a file.
    ASSERT_TRUE (userFolder.getParentDirectory().createDirectory());
    ASSERT_TRUE (userFolder.replaceWithText ("not a folder"));
    auto r = runRender ({ input.getFullPathName(), "-o", out.getFullPathName(), "--quiet", "--save-preset", "Mine" });
    EXPECT_EQ (r.exitCode, 5) << r.output;
    EXPECT_TRUE (r.output.contains ("preset folder")) << r.output;
    EXPECT_FALSE (out.exists());
    ASSERT_TRUE (userFolder.deleteFile());

    // Saved, then saved again over itself: the second time says what it replaced.
    r = runRender ({ input.getFullPathName(), "-o", out.getFullPathName(), "--quiet", "--save-preset", "Mine" });
    ASSERT_EQ (r.exitCode, 0) << r.output;
    EXPECT_FALSE (r.output.contains ("Replaced")) << r.output;
    r = runRender ({ input.getFullPathName(), "-o", out.getFullPathName(), "--quiet", "--save-preset", "Mine", "--set", "threshold=-20" });
    ASSERT_EQ (r.exitCode, 0) << r.output;
    EXPECT_TRUE (r.output.contains ("Replaced user preset \"Mine\"")) << r.output;
    EXPECT_TRUE (userFolder.getChildFile ("Mine.svpreset").loadFileAsString().contains ("-20")) << r.output;
}

// On a terminal the progress bar is redrawn at most about ten times a second (it was redrawn
// every block: 2.5 MB for a ten-minute file, and with --block 64 the drawing took longer than
// the render); off a terminal it is not drawn at all.
TEST_F (RenderOutputs, TheProgressBarIsDrawnOnATerminalOnlyAndAtMostTenTimesASecond)
{
    const auto longInput = dir.getChildFile ("long.wav");
    writeWav (longInput, drumLike (2, 48000 * 20), 48000.0, 16);
    const auto command = juce::String (SORVANEL_RENDER_BINARY).quoted ('\'') + " " + longInput.getFullPathName().quoted ('\'')
                         + " -o " + path ("o.wav").quoted ('\'') + " --block 64";

    // script(1) gives the renderer a terminal and copies what it writes there.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    juce::ChildProcess onTerminal;
    ASSERT_TRUE (onTerminal.start (juce::StringArray { "script", "-qfec", command, "/dev/null" }));
    const auto drawn = onTerminal.readAllProcessOutput();
    onTerminal.waitForProcessToFinish (120000);
    const double seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    ASSERT_EQ (onTerminal.getExitCode(), 0u) << drawn;
    // Each drawing starts with "\r[" (the terminal turns the report's line ends into "\r\n").
    int redraws = 0;
    for (int at = drawn.indexOf ("\r["); at >= 0; at = drawn.indexOf (at + 1, "\r["))
        ++redraws;
    EXPECT_GE (redraws, 1) << drawn;
    EXPECT_LE (redraws, (int) (10.0 * seconds) + 2) << seconds << " s";

    const auto offTerminal = runRender ({ longInput.getFullPathName(), "-o", path ("o.wav"), "--block", "64" });
    ASSERT_EQ (offTerminal.exitCode, 0) << offTerminal.output;
    EXPECT_FALSE (offTerminal.output.containsChar ('\r'));
}

// What people expect of a Unix audio tool: -- ends the options, -o /dev/null renders for the
// report alone, an output name that says no known format (or another one) is refused rather
// than written as something else, and --print-settings --json gives numbers as numbers.
TEST_F (RenderOutputs, UnixConventionsHold)
{
    const auto dashed = dir.getChildFile ("-take.wav");
    ASSERT_TRUE (input.copyFileTo (dashed));
    struct Case
    {
        juce::StringArray args;
        int exitCode;
        const char* message;
        const char* mustNotExist;
    };
    const Case cases[] {
        { { "-o", path ("o.wav"), "--", dashed.getFullPathName() }, 0, "Wrote", "" },
        { { input.getFullPathName(), "-o", "/dev/null" }, 0, "Peak", "" },
        { { input.getFullPathName(), "-o", path ("noext") }, 2, "cannot tell the output format", "noext" },
        { { input.getFullPathName(), "-o", path ("p.wav"), "--png", path ("x.jpg") }, 2, "name it .png", "x.jpg" },
        { { input.getFullPathName(), "-o", path ("p.wav"), "--plot", path ("x.svg") }, 2, "name it .png", "x.svg" },
    };
    for (const auto& c : cases)
    {
        const auto r = runRender (c.args);
        EXPECT_EQ (r.exitCode, c.exitCode) << c.args.joinIntoString (" ") << "\n" << r.output;
        EXPECT_TRUE (r.output.contains (c.message)) << r.output;
        if (juce::String (c.mustNotExist).isNotEmpty())
        {
            EXPECT_FALSE (dir.getChildFile (c.mustNotExist).exists()) << c.mustNotExist;
            EXPECT_FALSE (dir.getChildFile ("p.wav").exists());
        }
    }
    EXPECT_EQ (readAll (dir.getChildFile ("o.wav")).getNumSamples(), 9600);

    const auto json = runRender ({ "--print-settings", "--json", "--set", "threshold=-31.5" });
    ASSERT_EQ (json.exitCode, 0) << json.output;
    const auto settings = juce::JSON::parse (json.output);
    EXPECT_TRUE (settings["threshold"].isDouble() || settings["threshold"].isInt()) << json.output;
    EXPECT_EQ ((double) settings["threshold"], -31.5);
    EXPECT_EQ (settings["physicsMode"].toString(), "F=ma Medium");
}

// A user preset file carrying a factory preset's name does not replace it: --preset loads the
// factory preset, the file is listed under its own file name (and said to be), or skipped with
// the reason when its file name is a factory name too; --list-presets shows no name twice.
TEST_F (RenderOutputs, AUserPresetCannotTakeAFactoryName)
{
    auto presetText = [] (const juce::String& name, float threshold)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SorvanelExpander presetName=\"" + name
               + "\"><PARAM id=\"threshold\" value=\"" + juce::String (threshold) + "\"/></SorvanelExpander>\n";
    };
    ASSERT_TRUE (userFolder.createDirectory());
    ASSERT_TRUE (userFolder.getChildFile ("Mine.svpreset").replaceWithText (presetText ("01 Default", -41.0f)));
    ASSERT_TRUE (userFolder.getChildFile ("01 Default.svpreset").replaceWithText (presetText ("01 Default", -42.0f)));

    struct Case
    {
        juce::StringArray args;
        juce::StringArray expected; // each in the output
    };
    const Case cases[] {
        { { "--preset", "01 Default", "--print-settings" },
          { "threshold=-30.1 ", "Mine.svpreset carries the name \"01 Default\", which another preset holds; it is listed as \"Mine\"",
            "01 Default.svpreset skipped: it carries the name \"01 Default\", which a factory preset has" } },
        { { "--preset", "Mine", "--print-settings" }, { "threshold=-41 " } },
        { { "--list-presets" }, { "User        Mine\n", "01 Default.svpreset skipped" } },
    };
    for (const auto& c : cases)
    {
        const auto r = runRender (c.args);
        EXPECT_EQ (r.exitCode, 0) << c.args.joinIntoString (" ") << "\n" << r.output;
        for (const auto& text : c.expected)
            EXPECT_TRUE (r.output.contains (text)) << c.args.joinIntoString (" ") << ": " << text << "\n" << r.output;
    }

    // Every name once, in the table and in JSON.
    const auto list = runRender ({ "--list-presets", "--json" });
    ASSERT_EQ (list.exitCode, 0) << list.output;
    const auto entries = juce::JSON::parse (list.output.fromFirstOccurrenceOf ("[", true, false));
    ASSERT_TRUE (entries.isArray()) << list.output;
    juce::StringArray names;
    for (const auto& entry : *entries.getArray())
        names.add (entry["name"].toString());
    EXPECT_EQ (names.size(), 17) << names.joinIntoString (", ");
    auto unique = names;
    unique.removeDuplicates (false);
    EXPECT_EQ (unique, names);
}

// Where the renderer cannot keep a file it says why: a temporary folder (TMPDIR) that is missing,
// no folder or cannot be written to, an output name longer than the file system takes (a name
// that fits is written, though JUCE's temporary name beside it would not have fitted), and an
// empty HOME, under which the preset folders would be made in /.config.
TEST_F (RenderOutputs, AnEnvironmentOrNameItCannotUseIsSaidWithTheReason)
{
    const auto missing = dir.getChildFile ("missing");
    const auto notAFolder = dir.getChildFile ("a file");
    ASSERT_TRUE (notAFolder.replaceWithText ("not a folder"));
    const auto locked = dir.getChildFile ("locked");
    ASSERT_TRUE (locked.createDirectory());
    ASSERT_EQ (::chmod (locked.getFullPathName().toRawUTF8(), 0500), 0);
    const auto longest = ::pathconf (dir.getFullPathName().toRawUTF8(), _PC_NAME_MAX);
    ASSERT_GT (longest, 8);
    const auto fitting = dir.getChildFile (juce::String::repeatedString ("f", (int) longest - 4) + ".wav");
    const auto tooLong = dir.getChildFile (juce::String::repeatedString ("l", (int) longest - 3) + ".wav");
    const auto out = dir.getChildFile ("o.wav");

    struct Case
    {
        juce::String environment; // NAME=value words for env(1)
        juce::StringArray args;
        int exitCode;
        juce::String message;
        juce::File written; // must exist afterwards, or (when the render fails) none of the outputs
        bool onlyWithoutRoot = false; // root writes into any folder
    };
    const auto tmpdir = [] (const juce::File& f) { return "TMPDIR=" + f.getFullPathName(); };
    const Case cases[] {
        { tmpdir (missing), { "-", "-o", out.getFullPathName() }, 3,
          "cannot keep standard input in a temporary file: the temporary folder " + missing.getFullPathName() + " (TMPDIR) does not exist", {} },
        { tmpdir (missing), { "--demo", "-o", "-" }, 5,
          "cannot keep the output for standard output: the temporary folder " + missing.getFullPathName() + " (TMPDIR) does not exist", {} },
        { tmpdir (notAFolder), { "-", "-o", out.getFullPathName() }, 3, "(TMPDIR) is not a folder", {} },
        { tmpdir (locked), { "-", "-o", out.getFullPathName() }, 3, "(TMPDIR) cannot be written to", {}, true },
        { {}, { input.getFullPathName(), "-o", tooLong.getFullPathName() }, 5,
          "has a name of " + juce::String (longest + 1) + " bytes, longer than the " + juce::String (longest) + " the file system takes", {} },
        { {}, { input.getFullPathName(), "-o", out.getFullPathName(), "--png", tooLong.withFileExtension ("png").getFullPathName() }, 5,
          "cannot write --png", {} },
        { {}, { input.getFullPathName(), "-o", fitting.getFullPathName() }, 0, {}, fitting },
        { "HOME=", { input.getFullPathName(), "-o", out.getFullPathName() }, 2, "HOME is empty", {} },
        { "HOME=", { "--list-presets" }, 2, "HOME is empty", {} },
    };
    for (const auto& c : cases)
    {
        if (c.onlyWithoutRoot && ::geteuid() == 0)
            continue;
        // Through the shell: standard input from the input file, standard output thrown away.
        juce::String command = "cd " + dir.getFullPathName().quoted ('\'') + " && env "
                               + (c.environment.isEmpty() ? juce::String() : c.environment.quoted ('\'') + " ")
                               + juce::String (SORVANEL_RENDER_BINARY).quoted ('\'');
        for (const auto& a : c.args)
            command << " " << a.replace ("'", "'\\''").quoted ('\'');
        command << " --quiet < " << input.getFullPathName().quoted ('\'') << " 2>&1 >/dev/null";
        juce::ChildProcess process;
        ASSERT_TRUE (process.start (juce::StringArray { "/bin/sh", "-c", command }));
        const auto output = process.readAllProcessOutput();
        process.waitForProcessToFinish (60000);
        SCOPED_TRACE (command);
        EXPECT_EQ ((int) process.getExitCode(), c.exitCode) << output;
        EXPECT_TRUE (output.contains (c.message)) << output;
        EXPECT_LT (output.length(), 1000) << output;
        if (c.written != juce::File())
            EXPECT_TRUE (c.written.existsAsFile());
        else
            for (const auto& f : { out, tooLong, tooLong.withFileExtension ("png") })
                EXPECT_FALSE (f.exists()) << f.getFullPathName();
        EXPECT_EQ (filesIn (tmp), juce::StringArray());
        for (const auto& name : filesIn (dir))
            EXPECT_FALSE (name.contains ("_temp")) << name;
    }
    ::chmod (locked.getFullPathName().toRawUTF8(), 0700);
}
