// sorvanel-render with files and command lines that are not what they claim to be: every one
// ends with a clear message and exit code, before anything is rendered, and nothing that was
// there before is replaced or destroyed.

#include "RenderToolSupport.h"
#include "support/FileSizeLimit.h"
#include "support/HostileInputs.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <optional>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

// The environment passed to posix_spawn, so each child inherits this process's variables,
// including the HOME and TMPDIR the fixtures set.
extern char** environ;

namespace
{
using namespace rendertest;

// Writes raw bytes. The length comes from the string's size, so embedded zero bytes are kept.
void writeBytes (const juce::File& file, const std::string& bytes)
{
    std::ofstream out (file.getFullPathName().toStdString(), std::ios::binary);
    out.write (bytes.data(), (std::streamsize) bytes.size());
}

// The file's bytes with the 32-bit little-endian word after the first `chunk` id replaced.
void patchChunkSize (const juce::File& file, const char* chunk, juce::uint32 size)
{
    // The id is found by a text search over the whole file, so the first place those four bytes
    // occur is patched. The file is not walked chunk by chunk.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto text = std::string (static_cast<const char*> (bytes.getData()), bytes.getSize());
    const auto at = text.find (chunk);
    ASSERT_NE (at, std::string::npos);
    for (int b = 0; b < 4; ++b)
        static_cast<unsigned char*> (bytes.getData())[at + 4 + (size_t) b] = (unsigned char) (size >> (8 * b));
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
}

// An RF64 file whose size table claims 2^40 bytes of samples but holds 1000 stereo 16-bit frames.
void writeLyingRf64 (const juce::File& file)
{
    // MemoryOutputStream writes its integers little-endian, as RIFF and RF64 expect.
    juce::MemoryOutputStream out;
    const juce::int64 claimed = (juce::int64) 1 << 40;
    out.write ("RF64", 4);
    // A RIFF size of -1 (all bits set) sends a reader to the ds64 chunk for the real sizes.
    out.writeInt (-1);
    out.write ("WAVE", 4);
    out.write ("ds64", 4);
    // ds64 is 28 bytes: the file size, the data size and the frame count at 8 bytes each, then a
    // table count of 0. The frame count is the claimed bytes divided by 4, the size of one stereo
    // 16-bit frame.
    out.writeInt (28);
    out.writeInt64 (claimed + 36);
    out.writeInt64 (claimed);
    out.writeInt64 (claimed / 4);
    out.writeInt (0);
    out.write ("fmt ", 4);
    // fmt is 16 bytes: PCM (format 1), 2 channels, 48000 Hz, 192000 bytes per second, 4-byte
    // frames, 16 bits.
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort (2);
    out.writeInt (48000);
    out.writeInt (48000 * 4);
    out.writeShort (4);
    out.writeShort (16);
    out.write ("data", 4);
    // The data chunk's own size is -1 too, so only ds64 states a length.
    out.writeInt (-1);
    // Only 1000 frames follow, each with the same sample on both channels.
    for (int i = 0; i < 1000; ++i)
    {
        const auto sample = (short) (8000.0 * std::sin (0.05 * i));
        out.writeShort (sample);
        out.writeShort (sample);
    }
    ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
}

// Entries directly in the folder, files and folders alike, sorted with case counted (sort(false)).
// This lets a test compare the result with an expected list.
juce::StringArray filesIn (const juce::File& dir)
{
    juce::StringArray names;
    for (const auto& f : dir.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        names.add (f.getFileName());
    names.sort (false);
    return names;
}

// The renderer started in the background: standard input from `inputPath`, standard output and
// error into `outputPath`, its address space capped at 4 GB so that a read without end fails the
// test instead of exhausting the machine.
pid_t spawnRender (const juce::StringArray& args, const juce::String& inputPath, const juce::String& outputPath)
{
    // `strings` owns the text and is complete before any pointer is taken, so the char* values in
    // argv stay valid until the spawn.
    std::vector<std::string> strings { SORVANEL_RENDER_BINARY };
    for (const auto& a : args)
        strings.push_back (a.toStdString());
    std::vector<char*> argv;
    for (auto& a : strings)
        argv.push_back (a.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // Descriptor 0 reads from inputPath. Descriptor 1 creates or truncates outputPath with mode
    // 0600, and descriptor 2 is a copy of 1, so both streams land in one file.
    posix_spawn_file_actions_addopen (&actions, 0, inputPath.toRawUTF8(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 1, outputPath.toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2 (&actions, 1, 2);
    pid_t pid = 0;
    // posix_spawn returns an error number; any non-zero result becomes -1.
    const int result = ::posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    if (result != 0)
        return -1;
    // 4 << 30 is 4 GiB, used as both the soft and the hard address-space limit.
    const rlimit memory { (rlim_t) 4 << 30, (rlim_t) 4 << 30 };
    ::prlimit (pid, RLIMIT_AS, &memory, nullptr);
    return pid;
}

// Waits for the process until it ends, `seconds` pass or `giveUp` says so; then it is killed.
// Returns the wait status, or nothing when it had to be killed.
std::optional<int> waitForRender (pid_t pid, double seconds, const std::function<bool()>& giveUp = {})
{
    // The deadline is in milliseconds on the high-resolution counter.
    const auto end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
    for (int status = 0;;)
    {
        // Polls with WNOHANG every 20 ms and returns the raw status for WIFEXITED, WIFSIGNALED and
        // the like.
        if (::waitpid (pid, &status, WNOHANG) == pid)
            return status;
        // On timeout or giveUp, SIGKILL is sent and a blocking waitpid then reaps the child, so no
        // zombie outlives the test.
        if (juce::Time::getMillisecondCounterHiRes() > end || (giveUp && giveUp()))
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, &status, 0);
            return std::nullopt;
        }
        juce::Thread::sleep (20);
    }
}

// Adds up the sizes of every file below the folder, at any depth.
juce::int64 bytesIn (const juce::File& folder)
{
    juce::int64 total = 0;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, true, "*"))
        total += f.getSize();
    return total;
}

class RenderToolSafety : public RenderTool
{
protected:
    // HOME is swapped for a folder of this test's own, so the renderer's preset library holds only
    // the files written here.
    void SetUp() override
    {
        RenderTool::SetUp();
        // The renderer's preset library lives under $HOME: a folder of this test's own.
        if (const char* h = std::getenv ("HOME"))
            savedHome = h;
        home = dir.getChildFile ("home");
        ASSERT_TRUE (home.createDirectory());
        // setenv changes this process's environment, which spawnRender passes on through environ.
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        // The user preset folder is created by hand, so hostile files can be put where the
        // renderer looks.
        userFolder = home.getChildFile (".config/Audio/Presets/SORVANEL_PROJECT/SorvanelExpander/User");
        ASSERT_TRUE (userFolder.createDirectory());
    }

    void TearDown() override
    {
        // HOME is put back before the base fixture tears down the folder.
        setenv ("HOME", savedHome.toRawUTF8(), 1);
        RenderTool::TearDown();
    }

    juce::String savedHome;
    juce::File home, userFolder;
};
} // namespace

TEST_F (RenderToolSafety, HostilePresetFilesAreSkippedAndSaidSo)
{
    // Each file is hostile in a different way: attributes claiming base64 data, deep nesting, a
    // document type with entities, a FIFO that would block an open, a link to an endless device,
    // and an out-of-range value.
    writeBytes (userFolder.getChildFile ("b64.svpreset"), hostile::base64Claim ("-1"));
    writeBytes (userFolder.getChildFile ("huge claim.svpreset"), hostile::base64Claim ("2000000000"));
    writeBytes (userFolder.getChildFile ("nested.svpreset"), hostile::deeplyNested (100000));
    writeBytes (userFolder.getChildFile ("entities.svpreset"), hostile::entityExpansion());
    // Opening a FIFO for reading blocks until a writer appears, so the renderer must refuse it by
    // type, not by reading.
    ASSERT_EQ (::mkfifo (userFolder.getChildFile ("fifo.svpreset").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_EQ (::symlink ("/dev/zero", userFolder.getChildFile ("zero.svpreset").getFullPathName().toRawUTF8()), 0);
    writeBytes (userFolder.getChildFile ("Wide.svpreset"),
                "<SorvanelExpander presetName=\"Wide\"><PARAM id=\"threshold\" value=\"-900\"/></SorvanelExpander>");

    // A factory preset, with the editor drawn: the bad files cost a warning each.
    const auto r = runRender ({ "--demo", "--preset", "01 Default", "-o", path ("o.wav"), "--png", path ("e.png"), "--quiet" });
    // The bad user files must not stop a render with a factory preset or the drawn editor. Each
    // costs a warning with its reason.
    EXPECT_EQ (r.exitCode, 0) << r.output;
    for (const char* reason : { "b64.svpreset skipped: it has a base64: attribute", "nested.svpreset skipped: it nests elements more than 8 deep",
                                "entities.svpreset skipped: it holds a document type", "fifo.svpreset skipped: it is a FIFO",
                                "zero.svpreset skipped: it is a symbolic link to a file outside" })
        EXPECT_TRUE (r.output.contains (reason)) << reason << "\n" << r.output;
    EXPECT_TRUE (dir.getChildFile ("e.png").existsAsFile());

    // A refused file asked for by name is an error with its reason; an out-of-range value is clamped and said.
    const auto refused = runRender ({ "--demo", "--preset", "b64", "-o", path ("p.wav"), "--quiet" });
    // Naming a refused preset is an error, code 4, and the message gives the preset's name.
    EXPECT_EQ (refused.exitCode, 4) << refused.output;
    EXPECT_TRUE (refused.output.contains ("preset \"b64\" cannot be loaded")) << refused.output;
    const auto wide = runRender ({ "--demo", "--preset", "Wide", "-o", path ("w.wav"), "--quiet" });
    // The out-of-range -900 is clamped and reported, and the run still succeeds.
    EXPECT_EQ (wide.exitCode, 0) << wide.output;
    EXPECT_TRUE (wide.output.contains ("preset \"Wide\": threshold -900 is outside")) << wide.output;
}

TEST_F (RenderToolSafety, AStateGoesThroughTheProcessorsRestoreAndARefusalIsAnError)
{
    // One root and 256 PARAM elements make 257 elements, one more than the 256 the message names.
    std::string tooMany = "<SorvanelExpander>";
    for (int i = 0; i < 256; ++i)
        tooMany += "<PARAM/>";
    tooMany += "</SorvanelExpander>";

    // Wraps XML in the state header from hostile::stateBlob and copies the bytes into a string,
    // embedded zeros included.
    const auto blob = [] (const std::string& text)
    {
        const auto b = hostile::stateBlob (text);
        return std::string (static_cast<const char*> (b.getData()), b.getSize());
    };
    // Each case pairs a state file's bytes with text its refusal message must contain. The first
    // two use explicit lengths so their zero bytes are kept.
    const std::pair<std::string, const char*> cases[] {
        // The fuzzer's processing-instruction-hang and nul-byte-hang, which once hung for ever.
        { std::string ("VC2!\xcf\x05\0\0<?\?><r p=\"\"><?\?>u", 25), "processing instruction" },
        { std::string ("VC2!\x84\x04\0\0<?\?><r>\xff\0\xab\x10<?\?>u", 24), "UTF-8" },
        { hostile::instructionHang(), "state header" },
        { blob (hostile::deeplyNested (100000)), "elements" },
        { blob (hostile::entityExpansion()), "document type" },
        { blob (tooMany), "more than 256 elements" },
        { blob ("<SorvanelExpander currentPresetName=\"&nbsp;\"/>"), "entity" },
        { blob (hostile::base64Claim ("-1")), "base64:" },
        { blob ("<OtherPlugin/>"), "<OtherPlugin>" },
    };
    const auto state = dir.getChildFile ("state.bin");
    // Each refusal must end with code 4 before rendering, so o.wav never appears.
    for (const auto& [bytes, reason] : cases)
    {
        writeBytes (state, bytes);
        const auto r = runRender ({ "--demo", "--state", state.getFullPathName(), "-o", path ("o.wav"), "--quiet" });
        EXPECT_EQ (r.exitCode, 4) << reason << "\n" << r.output;
        EXPECT_TRUE (r.output.contains (reason)) << reason << "\n" << r.output;
        EXPECT_FALSE (dir.getChildFile ("o.wav").exists()) << reason;
    }

    // A state file that is a FIFO or a device is not read at all.
    ASSERT_EQ (::mkfifo (path ("state.fifo").toRawUTF8(), 0600), 0);
    // A FIFO in the test folder and /dev/zero, one blocking and one endless to read.
    for (const char* file : { "state.fifo", "/dev/zero" })
    {
        // The relative name becomes a path in the test folder; /dev/zero is used as given.
        const auto r = runRender ({ "--demo", "--state", juce::File::isAbsolutePath (file) ? juce::String (file) : path (file),
                                    "-o", path ("o.wav"), "--quiet" });
        EXPECT_EQ (r.exitCode, 4) << file << "\n" << r.output;
        EXPECT_TRUE (r.output.contains ("FIFO") || r.output.contains ("device")) << r.output;
    }

    // A good state with an out-of-range value renders, clamped, and says so.
    auto good = hostile::stateBlob ("<SorvanelExpander pluginVersion=\"3.4.0\"><PARAM id=\"threshold\" value=\"-900\"/></SorvanelExpander>");
    // A state with a valid header whose one value is out of range.
    ASSERT_TRUE (state.replaceWithData (good.getData(), good.getSize()));
    const auto r = runRender ({ "--demo", "--state", state.getFullPathName(), "-o", path ("o.wav"), "--quiet" });
    EXPECT_EQ (r.exitCode, 0) << r.output;
    // A good state with a bad value renders, with a note that the value was clamped.
    EXPECT_TRUE (r.output.contains ("threshold -900 is outside")) << r.output;
}

TEST_F (RenderToolSafety, TheFrameCountComesFromWhatTheFileHolds)
{
    const auto claims = dir.getChildFile ("claims.wav");
    // 1000 real frames, but the data chunk claims 0xFFFFFFF0 bytes.
    writeWav (claims, drumLike (2, 1000), 48000.0, 16);
    patchChunkSize (claims, "data", 0xFFFFFFF0u);
    const auto rf64 = dir.getChildFile ("rf64.wav");
    writeLyingRf64 (rf64);
    const auto truncated = dir.getChildFile ("truncated.wav");
    // 48000 stereo 24-bit frames at 6 bytes each. Cutting the file at the first sample plus 24000
    // × 6 bytes leaves exactly 24000 frames.
    writeWav (truncated, drumLike (2, 48000), 48000.0, 24);
    juce::MemoryBlock whole;
    ASSERT_TRUE (truncated.loadFileAsData (whole));
    // The samples start 8 bytes after the first "data" id, past the id and its size word.
    const auto samplesStart = std::string (static_cast<const char*> (whole.getData()), whole.getSize()).find ("data") + 8;
    ASSERT_EQ (::truncate (truncated.getFullPathName().toRawUTF8(), (off_t) (samplesStart + 24000 * 6)), 0);

    // Each file names the frame count it really holds. The renderer must render that many and say
    // "but holds" with the number.
    const std::pair<juce::File, int> cases[] { { claims, 1000 }, { rf64, 1000 }, { truncated, 24000 } };
    for (const auto& [input, frames] : cases)
    {
        const auto out = dir.getChildFile ("out.wav");
        const auto r = runRender ({ input.getFullPathName(), "-o", out.getFullPathName(), "--quiet" });
        EXPECT_EQ (r.exitCode, 0) << input.getFileName() << "\n" << r.output;
        EXPECT_TRUE (r.output.contains ("but holds " + juce::String (frames))) << r.output;
        auto reader = openAudio (out);
        ASSERT_NE (reader, nullptr) << input.getFileName();
        EXPECT_EQ (reader->lengthInSamples, frames) << input.getFileName();
    }
}

TEST_F (RenderToolSafety, OutputsAreCheckedBeforeRenderingAndNothingIsReplacedWrongly)
{
    const auto input = dir.getChildFile ("in.wav");
    // A short stereo input whose bytes are kept, to prove later that no case touched it.
    writeWav (input, drumLike (2, 4800), 48000.0, 24);
    juce::MemoryBlock inputBytes;
    ASSERT_TRUE (input.loadFileAsData (inputBytes));
    const auto in = input.getFullPathName();

    const auto emptyDir = dir.getChildFile ("empty");
    ASSERT_TRUE (emptyDir.createDirectory());
    const auto fullDir = dir.getChildFile ("full");
    ASSERT_TRUE (fullDir.getChildFile ("keep.txt").create());
    ASSERT_EQ (::mkfifo (path ("out.fifo").toRawUTF8(), 0600), 0);
    // Creating a character device usually needs privileges. When mknod fails, the device case is
    // simply left out.
    const bool haveDevice = ::mknod (path ("null.dev").toRawUTF8(), S_IFCHR | 0600, makedev (1, 3)) == 0;
    // A link whose target's folder does not exist.
    ASSERT_EQ (::symlink (path ("nowhere/x.wav").toRawUTF8(), path ("dangling.wav").toRawUTF8()), 0);
    ASSERT_EQ (::mkfifo (path ("in.fifo").toRawUTF8(), 0600), 0);
    // A second name for the input, so refusing it needs more than comparing the path text.
    ASSERT_EQ (::symlink (in.toRawUTF8(), path ("to-input.wav").toRawUTF8()), 0);

    struct Case
    {
        juce::StringArray args;
        int exitCode;
        const char* message;
    };
    // Output problems must end with code 5 and input problems with code 3. Each case also names
    // text the message must contain.
    std::vector<Case> cases {
        { { in, "-o", path ("empty") }, 5, "is a directory" },
        { { in, "-o", path ("full") }, 5, "is a directory" },
        { { in, "-o", path ("out.fifo") }, 5, "is a FIFO" },
        { { in, "-o", in }, 5, "is the input file" },
        { { in, "-o", path ("to-input.wav") }, 5, "is the input file" },
        { { in, "-o", path ("o.wav"), "--png", in }, 5, "is the input file" },
        { { in, "-o", path ("o.wav"), "--plot", path ("o.wav") }, 5, "is the output file" },
        { { in, "-o", path ("o.wav"), "--png", path ("p.png"), "--plot", path ("p.png") }, 5, "is the --png file" },
        { { in, "-o", path ("o.wav"), "--png", path ("missing/p.png") }, 5, "does not exist" },
        { { in, "-o", path ("o.wav"), "--plot", path ("missing/p.png") }, 5, "does not exist" },
        { { in, "-o", path ("dangling.wav") }, 5, "link to nothing" },
        { { path ("in.fifo"), "-o", path ("o.wav") }, 3, "is a FIFO" },
        { { path ("empty"), "-o", path ("o.wav") }, 3, "is a directory" },
        { { "--demo", "--state", path ("o.wav"), "-o", path ("o.wav") }, 5, "is the state file" },
    };
    if (haveDevice)
        cases.push_back ({ { in, "-o", path ("null.dev") }, 5, "is a device" });

    for (const auto& c : cases)
    {
        // Every case must end within a minute, so a run that opened the FIFO and blocked would
        // fail rather than pass late.
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto r = runRender (c.args);
        EXPECT_EQ (r.exitCode, c.exitCode) << c.args.joinIntoString (" ") << "\n" << r.output;
        EXPECT_TRUE (r.output.contains (c.message)) << c.args.joinIntoString (" ") << "\n" << r.output;
        // No case may create o.wav, even those where only a --png, --plot or --state path is
        // wrong.
        EXPECT_FALSE (dir.getChildFile ("o.wav").exists()) << c.args.joinIntoString (" ");
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 60000.0);
    }

    // Nothing was replaced: the input, the folders, the FIFO and the device are as they were.
    juce::MemoryBlock after;
    ASSERT_TRUE (input.loadFileAsData (after));
    EXPECT_EQ (after, inputBytes);
    EXPECT_TRUE (emptyDir.isDirectory());
    EXPECT_TRUE (fullDir.getChildFile ("keep.txt").existsAsFile());
    struct stat info {};
    // The FIFO and the device keep their type, so none was replaced by a regular file.
    EXPECT_TRUE (::stat (path ("out.fifo").toRawUTF8(), &info) == 0 && S_ISFIFO (info.st_mode));
    if (haveDevice)
        EXPECT_TRUE (::stat (path ("null.dev").toRawUTF8(), &info) == 0 && S_ISCHR (info.st_mode));

    // A link to a file is written through: the link stays, its target gets the render.
    const auto target = dir.getChildFile ("target.wav");
    // The target starts as plain text. After the render it must open as audio of the input's 4800
    // frames while link.wav stays a link.
    ASSERT_TRUE (target.replaceWithText ("old"));
    ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), path ("link.wav").toRawUTF8()), 0);
    const auto r = runRender ({ in, "-o", path ("link.wav"), "--quiet" });
    ASSERT_EQ (r.exitCode, 0) << r.output;
    EXPECT_TRUE (dir.getChildFile ("link.wav").isSymbolicLink());
    auto reader = openAudio (target);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 4800);
}

TEST_F (RenderToolSafety, NumbersOnTheCommandLineAreWholeNumbersOrErrors)
{
    const auto out = path ("o.wav");
    // Bad --set values end with code 4, and bad --block and --tempo values with code 2. 4294967297
    // is 2^32 + 1, which would be 1 if cut to 32 bits.
    const std::pair<juce::StringArray, int> cases[] {
        { { "--set", "threshold=-3-0" }, 4 }, { { "--set", "threshold=+-3" }, 4 },   { { "--set", "threshold=-30-" }, 4 },
        { { "--set", "threshold=120..5" }, 4 }, { { "--set", "threshold=nan" }, 4 }, { { "--set", "threshold=" }, 4 },
        { { "--set", "physicsMode=1.5" }, 4 }, { { "--set", "physicsMode=99" }, 4 },  { { "--set", "lookahead=2" }, 4 },
        { { "--set", "lookahead=0.5" }, 4 },   { { "--block", "4294967297" }, 2 },   { { "--block", "64.5" }, 2 },
        { { "--block", "-3-0" }, 2 },          { { "--tempo", "120..5" }, 2 },       { { "--tempo", "+-3" }, 2 },
        { { "--tempo", "4294967297" }, 2 },
    };
    for (const auto& [extra, exitCode] : cases)
    {
        juce::StringArray args { "--demo", "-o", out, "--quiet" };
        args.addArray (extra);
        const auto r = runRender (args);
        EXPECT_EQ (r.exitCode, exitCode) << extra.joinIntoString (" ") << "\n" << r.output;
        // No refused number may leave an output behind.
        EXPECT_FALSE (juce::File (out).exists()) << extra.joinIntoString (" ");
    }

    // What stays accepted: a choice by index or name, a switch as 0/1 or on/off, a signed number.
    const auto r = runRender ({ "--demo", "-o", out, "--quiet", "--set", "threshold=-30.5", "--set", "lookahead=1",
                                "--set", "oversampling=off", "--set", "physicsMode=2", "--tempo", "97.5", "--block", "256" });
    // A choice given by index, a switch given as 1 or as off, a negative decimal and a fractional
    // tempo all pass.
    EXPECT_EQ (r.exitCode, 0) << r.output;
}

// Stopped by a signal mid-render, the renderer leaves no temporary file behind.
TEST_F (RenderToolSafety, ASignalMidRenderLeavesNoTemporaryFile)
{
    // Two minutes in blocks of one sample: far longer than the test waits.
    const auto input = home.getChildFile ("long.wav");
    // 48000 × 120 mono 16-bit frames. The file lives under home, so the folder listing later holds
    // only "home".
    writeWav (input, drumLike (1, 48000 * 120), 48000.0, 16);

    for (int signalNumber : { SIGINT, SIGTERM })
    {
        const auto out = dir.getChildFile ("stopped.wav").getFullPathName();
        // Spawned without file actions, so the renderer writes to the test's own standard output.
        std::vector<std::string> args { SORVANEL_RENDER_BINARY, input.getFullPathName().toStdString(), "--block", "1", "--quiet", "-o", out.toStdString() };
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back (a.data());
        argv.push_back (nullptr);
        pid_t pid = 0;
        ASSERT_EQ (::posix_spawn (&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);

        // Wait for the temporary file to appear, then stop the render.
        bool sawTemporary = false;
        // Checks up to 600 times at 50 ms, about 30 s, for a name containing "_temp" in the test
        // folder.
        for (int i = 0; i < 600 && ! sawTemporary; ++i)
        {
            juce::Thread::sleep (50);
            for (const auto& name : filesIn (dir))
                sawTemporary = sawTemporary || name.contains ("_temp");
        }
        EXPECT_TRUE (sawTemporary);
        ::kill (pid, signalNumber);
        int status = 0;
        ASSERT_EQ (::waitpid (pid, &status, 0), pid);
        // After cleaning up, the renderer must end by that very signal rather than with an exit
        // code.
        EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == signalNumber) << status;
        // Only "home" is left: neither the temporary file nor stopped.wav.
        EXPECT_EQ (filesIn (dir), juce::StringArray { "home" }) << signalNumber;
    }
}

// An automation file is read like every other file the renderer is given: a FIFO, a device or a
// file beyond the cap is refused at once, not read for ever.
TEST_F (RenderToolSafety, AnAutomationFileThatIsNoRegularFileOrTooLargeIsRefused)
{
    ASSERT_EQ (::mkfifo (path ("a.fifo").toRawUTF8(), 0600), 0);
    // A link named like a CSV file that leads to an endless device.
    ASSERT_EQ (::symlink ("/dev/zero", path ("zero.csv").toRawUTF8()), 0);
    {
        std::ofstream huge (path ("huge.csv").toRawUTF8());
        huge << "threshold,0,-30\n";
    }
    // 200 << 20 is 200 MiB. truncate extends the one-line file with zero bytes to that size.
    ASSERT_EQ (::truncate (path ("huge.csv").toRawUTF8(), 200 << 20), 0);

    const std::pair<juce::String, const char*> cases[] {
        { path ("a.fifo"), "is a FIFO" },
        { "/dev/zero", "is a device" },
        { path ("zero.csv"), "is a device" },
        { path ("huge.csv"), "is larger than" },
        { path ("missing.csv"), "does not exist" },
    };
    for (const auto& [file, reason] : cases)
    {
        const auto log = dir.getChildFile ("log.txt");
        // Standard input is /dev/null and all output goes to the log. The 60 s wait turns a read
        // that never ends into a test failure instead of a hang.
        const auto pid = spawnRender ({ "--demo", "--automate-file", file, "-o", path ("o.wav"), "--quiet" },
                                      "/dev/null", log.getFullPathName());
        ASSERT_GT (pid, 0);
        const auto status = waitForRender (pid, 60.0);
        ASSERT_TRUE (status.has_value()) << file << ": still reading after a minute";
        const auto output = log.loadFileAsString();
        // Each refusal ends with code 4, and the message reads "cannot read automation file
        // <path>: it <reason>".
        EXPECT_TRUE (WIFEXITED (*status) && WEXITSTATUS (*status) == 4) << file << " " << *status << "\n" << output;
        EXPECT_TRUE (output.contains ("cannot read automation file " + file + ": it " + reason)) << output;
        EXPECT_FALSE (dir.getChildFile ("o.wav").exists()) << file;
    }
    struct stat info {};
    // The FIFO is still a FIFO, so the refusal neither opened it for writing nor replaced it.
    EXPECT_TRUE (::stat (path ("a.fifo").toRawUTF8(), &info) == 0 && S_ISFIFO (info.st_mode));
}

// No output replaces a file the settings come from: the --preset-file and the --automate-file are
// refused as targets as the input and the --state file are.
TEST_F (RenderToolSafety, NoOutputReplacesThePresetFileOrTheAutomationFile)
{
    const auto input = dir.getChildFile ("in.wav");
    writeWav (input, drumLike (2, 4800), 48000.0, 16);
    const auto preset = dir.getChildFile ("p.svpreset");
    const auto automation = dir.getChildFile ("a.csv");
    const juce::String presetText =
        "<SorvanelExpander presetName=\"P\"><PARAM id=\"threshold\" value=\"-30\"/></SorvanelExpander>";
    const juce::String automationText = "threshold,0,-30\nthreshold,0.05,-20\n";

    // The tuple holds references to the two files, which outlive the loop.
    const std::tuple<const juce::File&, const char*, const char*> sources[] {
        { preset, "--preset-file", "the preset file" },
        { automation, "--automate-file", "the automation file" },
    };
    for (const auto& [source, option, what] : sources)
    {
        const juce::StringArray uses { option, source.getFullPathName() };
        // Four ways to aim an output at the source: --png, --plot, --save-state, and -o with
        // --format wav, since the .svpreset and .csv names give no audio format.
        const juce::StringArray targets[] {
            { "-o", path ("o.wav"), "--png", source.getFullPathName() },
            { "-o", path ("o.wav"), "--plot", source.getFullPathName() },
            { "-o", path ("o.wav"), "--save-state", source.getFullPathName() },
            { "-o", source.getFullPathName(), "--format", "wav" },
        };
        for (const auto& target : targets)
        {
            // Both files are rewritten before every run, so each run starts from the same content.
            // The automation is written without a byte-order mark and with "\n" line ends, so the
            // check below can compare the text exactly.
            ASSERT_TRUE (preset.replaceWithText (presetText));
            ASSERT_TRUE (automation.replaceWithText (automationText, false, false, "\n"));
            dir.getChildFile ("o.wav").deleteFile();
            juce::StringArray args { input.getFullPathName(), "--quiet" };
            args.addArray (uses);
            args.addArray (target);
            const auto r = runRender (args);
            // Each run must end with code 5 and say which settings file the target is, leaving
            // both files as they were.
            EXPECT_EQ (r.exitCode, 5) << args.joinIntoString (" ") << "\n" << r.output;
            EXPECT_TRUE (r.output.contains ("it is " + juce::String (what)))
                << args.joinIntoString (" ") << "\n" << r.output;
            EXPECT_FALSE (dir.getChildFile ("o.wav").exists()) << args.joinIntoString (" ");
            EXPECT_EQ (preset.loadFileAsString(), presetText);
            EXPECT_EQ (automation.loadFileAsString(), automationText);
        }
    }
}

// A --png, --plot or --save-state file that cannot be written whole (a full disk; here a file
// size limit, which fails the writes the same way) is an output error, and a file that was
// there keeps its content.
TEST_F (RenderToolSafety, AWriteThatFailsIsAnErrorAndLeavesTheOldFile)
{
    // An output small enough to be written whole under the limit: 100 mono frames at 16 bits.
    const auto input = dir.getChildFile ("in.wav");
    // 100 frames × 2 bytes is 200 bytes of samples, which with its header stays under the
    // 1024-byte limit below.
    writeWav (input, drumLike (1, 100), 48000.0, 16);
    const auto out = dir.getChildFile ("o.wav");
    const auto old = dir.getChildFile ("old");

    // Three options, each with and without a file already there: six runs.
    for (const char* option : { "--png", "--plot", "--save-state" })
        for (const bool existed : { true, false })
        {
            old.deleteFile();
            out.deleteFile();
            if (existed)
                ASSERT_TRUE (old.replaceWithText ("what was there before"));
            RunResult r;
            {
                // The braces end the limit object before the checks and the final run.
                FileSizeLimit limit (1024);
                ASSERT_TRUE (limit.ok);
                r = runRender ({ input.getFullPathName(), "-o", out.getFullPathName(), "--bits", "16", "--quiet",
                                 option, old.getFullPathName() });
            }
            // The failed write must be code 5, mention a full disk, and never claim that the file
            // was written.
            EXPECT_EQ (r.exitCode, 5) << option << "\n" << r.output;
            EXPECT_TRUE (r.output.contains ("failed (disk full?)")) << option << "\n" << r.output;
            EXPECT_FALSE (r.output.contains ("Wrote " + old.getFullPathName())) << option << "\n" << r.output;
            if (existed)
                EXPECT_EQ (old.loadFileAsString(), "what was there before") << option;
            else
                EXPECT_FALSE (old.exists()) << option;
            // A failed write leaves no "_temp" file behind in the folder.
            for (const auto& name : filesIn (dir))
                EXPECT_FALSE (name.contains ("_temp")) << option << ": " << name;
        }

    // With room to write, the same run writes the file (the limit, not the options, failed it).
    const auto r = runRender ({ input.getFullPathName(), "-o", out.getFullPathName(), "--bits", "16", "--quiet",
                                "--save-state", old.getFullPathName() });
    EXPECT_EQ (r.exitCode, 0) << r.output;
    // The saved state is larger than 1024 bytes, which is why it could not be written under the
    // limit.
    EXPECT_GT (old.getSize(), 1024);
}

// Standard input is copied into a temporary file up to a cap (the most a WAV header describes),
// and that file, like the one an output to standard output goes through, is removed when a
// signal stops the renderer.
class RenderToolStandardInput : public RenderToolSafety
{
protected:
    void SetUp() override
    {
        // TMPDIR points at a folder of this test's own, so the renderer's temporary files can be
        // counted and must be gone afterwards.
        RenderToolSafety::SetUp();
        if (const char* t = std::getenv ("TMPDIR"))
            savedTmp = t;
        tmp = dir.getChildFile ("tmp");
        ASSERT_TRUE (tmp.createDirectory());
        setenv ("TMPDIR", tmp.getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        // TMPDIR is restored if it was set, and unset otherwise.
        if (savedTmp.has_value())
            setenv ("TMPDIR", savedTmp->c_str(), 1);
        else
            unsetenv ("TMPDIR");
        RenderToolSafety::TearDown();
    }

    // The optional tells an unset TMPDIR apart from an empty one.
    std::optional<std::string> savedTmp;
    juce::File tmp;
};

TEST_F (RenderToolStandardInput, AnEndlessStandardInputStopsAtTheCapAndLeavesNothing)
{
    // The renderer takes a smaller cap from its environment, so the test copies 16 MiB, not 4 GiB.
    const juce::int64 cap = 16 << 20;
    const auto log = dir.getChildFile ("log.txt");
    ::setenv ("SORVANEL_RENDER_STDIN_CAP", juce::String (cap).toRawUTF8(), 1);
    const auto pid = spawnRender ({ "-", "-o", path ("o.wav"), "--quiet" }, "/dev/zero", log.getFullPathName());
    ::unsetenv ("SORVANEL_RENDER_STDIN_CAP");
    ASSERT_GT (pid, 0);
    juce::int64 largest = 0;
    // Waits up to 300 s, giving up once the temporary folder passes the cap plus 64 MiB. With a 16
    // MiB cap, that is 80 MiB. `largest` keeps the peak for the failure message.
    const auto status = waitForRender (pid, 300.0,
                                       [&]
                                       {
                                           largest = std::max (largest, bytesIn (tmp));
                                           return largest > cap + (64 << 20);
                                       });
    ASSERT_TRUE (status.has_value()) << "still copying; " << largest << " bytes in the temporary folder";
    const auto output = log.loadFileAsString();
    // Going past the cap is an input error, code 3. Afterwards the temporary folder is empty and
    // no output exists.
    EXPECT_TRUE (WIFEXITED (*status) && WEXITSTATUS (*status) == 3) << *status << "\n" << output;
    EXPECT_TRUE (output.contains ("standard input holds more than " + juce::String (cap) + " bytes")) << output;
    EXPECT_EQ (filesIn (tmp), juce::StringArray()) << bytesIn (tmp);
    EXPECT_FALSE (dir.getChildFile ("o.wav").exists());
}

TEST_F (RenderToolStandardInput, ASignalLeavesNoCopyOfStandardInputOrOfTheOutput)
{
    // Two minutes in blocks of one sample, far longer than the test waits; and /dev/zero, which
    // is still being copied when the signal comes.
    const auto input = home.getChildFile ("long.wav");
    writeWav (input, drumLike (1, 48000 * 120), 48000.0, 16);
    struct Case
    {
        juce::String standardInput;
        juce::StringArray args;
        int temporaries; // the copy of standard input, and the output's file when it goes to standard output
    };
    // A render to standard output leaves two temporaries, the stdin copy and the output. A render
    // to a file leaves only the stdin copy. With /dev/zero as input, the copy is still growing
    // when the signal comes.
    const Case cases[] {
        { input.getFullPathName(), { "-", "-o", "-", "--block", "1", "--quiet" }, 2 },
        { input.getFullPathName(), { "-", "-o", path ("o.wav"), "--block", "1", "--quiet" }, 1 },
        { "/dev/zero", { "-", "-o", path ("o.wav"), "--quiet" }, 1 },
    };
    for (const auto& c : cases)
        for (int signalNumber : { SIGINT, SIGTERM })
        {
            // Standard output and error go to stdout.wav in the test folder, outside the temporary
            // folder being counted.
            const auto pid = spawnRender (c.args, c.standardInput, path ("stdout.wav"));
            ASSERT_GT (pid, 0);
            bool sawTemporaries = false;
            for (int i = 0; i < 600 && ! sawTemporaries; ++i)
            {
                juce::Thread::sleep (50);
                // Waits up to about 30 s for the expected number of temporaries, holding at least
                // one byte between them.
                sawTemporaries = filesIn (tmp).size() >= c.temporaries && bytesIn (tmp) > 0;
            }
            EXPECT_TRUE (sawTemporaries) << c.args.joinIntoString (" ") << ": " << filesIn (tmp).joinIntoString (", ");
            ::kill (pid, signalNumber);
            const auto status = waitForRender (pid, 60.0);
            ASSERT_TRUE (status.has_value());
            EXPECT_TRUE (WIFSIGNALED (*status) && WTERMSIG (*status) == signalNumber) << *status;
            // After the signal, the temporary folder must be empty.
            EXPECT_EQ (filesIn (tmp), juce::StringArray())
                << c.standardInput << " " << c.args.joinIntoString (" ") << ", signal " << signalNumber;
            // The folder is recreated, so the next run's count starts from nothing.
            tmp.deleteRecursively();
            tmp.createDirectory();
            EXPECT_FALSE (dir.getChildFile ("o.wav").exists());
        }
}

// --preset-file says what it clamped, as --preset and --state do.
TEST_F (RenderToolSafety, APresetFileSaysWhatItClampedAndWhatWasNoNumber)
{
    const auto preset = dir.getChildFile ("wide.svpreset");
    ASSERT_TRUE (preset.replaceWithText ("<SorvanelExpander presetName=\"Wide\"><PARAM id=\"threshold\" value=\"999\"/>"
                                         "<PARAM id=\"ratio\" value=\"loud\"/></SorvanelExpander>"));
    // Both problems in the preset file become warnings, and the run still succeeds.
    const auto r = runRender ({ "--demo", "--preset-file", preset.getFullPathName(), "--print-settings" });
    EXPECT_EQ (r.exitCode, 0) << r.output;
    // Each warning names the file, the parameter, the bad value and what was done with it: clamped
    // to the range end or left as it was.
    for (const char* note : { "warning: wide.svpreset: threshold 999 is outside -60 to 0, clamped to 0",
                              "warning: wide.svpreset: ratio \"loud\" is not a number, kept at its current value" })
        EXPECT_TRUE (r.output.contains (note)) << note << "\n" << r.output;

    // The same words for a state, with the value the parameter kept.
    auto state = hostile::stateBlob ("<SorvanelExpander pluginVersion=\"3.4.0\">"
                                     "<PARAM id=\"ratio\" value=\"loud\"/></SorvanelExpander>");
    // A state with a valid header whose ratio is text.
    const auto stateFile = dir.getChildFile ("st.bin");
    ASSERT_TRUE (stateFile.replaceWithData (state.getData(), state.getSize()));
    const auto s = runRender ({ "--demo", "--state", stateFile.getFullPathName(), "-o", path ("o.wav"), "--quiet" });
    EXPECT_EQ (s.exitCode, 0) << s.output;
    // The state's warning uses the same words as the preset's, with the value ratio kept, here 2.
    EXPECT_TRUE (s.output.contains ("warning: st.bin: ratio \"loud\" is not a number, kept at 2")) << s.output;
}
