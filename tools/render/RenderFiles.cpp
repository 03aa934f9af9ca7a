#include "RenderFiles.h"

#include "processor/InputGuard.h"

#include <array>
#include <atomic>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
//==================================================================================================
// Output paths.

// The file a path names once a link in its place is followed (the path itself otherwise), or
// nothing for a link to nothing.
std::optional<juce::File> resolveOutput (const juce::File& given)
{
    if (! given.isSymbolicLink())
        return given;

    char resolved[PATH_MAX];
    if (::realpath (given.getFullPathName().toRawUTF8(), resolved) != nullptr)
        return juce::File (juce::String::fromUTF8 (resolved));

    // A link to a file not yet there: written through when its folder exists.
    const auto target = given.getLinkedTarget();
    if (target != given && target.getParentDirectory().isDirectory())
        return target;
    return std::nullopt;
}

// The same file: the same inode when both exist, else the same path once links are resolved.
bool sameFile (const juce::File& a, const juce::File& b)
{
    struct stat sa {}, sb {};
    if (::stat (a.getFullPathName().toRawUTF8(), &sa) == 0 && ::stat (b.getFullPathName().toRawUTF8(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return a.getFullPathName() == b.getFullPathName();
}

juce::String whyNotWritable (const juce::File& file)
{
    struct stat info {};
    if (::stat (file.getFullPathName().toRawUTF8(), &info) == 0)
    {
        if (S_ISDIR (info.st_mode))
            return "is a directory";
        if (S_ISFIFO (info.st_mode))
            return "is a FIFO";
        if (S_ISSOCK (info.st_mode))
            return "is a socket";
        if (S_ISCHR (info.st_mode) || S_ISBLK (info.st_mode))
            return "is a device";
        if (! S_ISREG (info.st_mode))
            return "is not a regular file";
    }

    const auto folder = file.getParentDirectory();
    if (! folder.isDirectory())
        return "is in a folder that does not exist (" + folder.getFullPathName() + ")";
    if (::access (folder.getFullPathName().toRawUTF8(), W_OK) != 0)
        return "is in a folder that cannot be written to (" + folder.getFullPathName() + ")";
    return {};
}

//==================================================================================================
// Temporary files removed when the process is stopped by a signal.

constexpr int maxTemporaryFiles = 4;
std::array<std::array<char, PATH_MAX>, maxTemporaryFiles> temporaryPaths {};
std::array<std::atomic<bool>, maxTemporaryFiles> temporaryInUse {};

void removeTemporaryFilesAndStop (int signalNumber)
{
    for (int i = 0; i < maxTemporaryFiles; ++i)
        if (temporaryInUse[(size_t) i].load())
            ::unlink (temporaryPaths[(size_t) i].data());

    std::signal (signalNumber, SIG_DFL);
    std::raise (signalNumber);
}

void installSignalHandlers()
{
    static const bool installed = []
    {
        std::signal (SIGINT, removeTemporaryFilesAndStop);
        std::signal (SIGTERM, removeTemporaryFilesAndStop);
        std::signal (SIGHUP, removeTemporaryFilesAndStop);
        return true;
    }();
    juce::ignoreUnused (installed);
}

int registerTemporaryFile (const juce::File& file)
{
    installSignalHandlers();
    const auto path = file.getFullPathName();
    for (int i = 0; i < maxTemporaryFiles; ++i)
    {
        auto& slot = temporaryPaths[(size_t) i];
        if (temporaryInUse[(size_t) i].load() || (size_t) path.getNumBytesAsUTF8() >= slot.size())
            continue;
        path.copyToUTF8 (slot.data(), slot.size());
        temporaryInUse[(size_t) i].store (true);
        return i;
    }
    return -1;
}

//==================================================================================================
// An input stream that remembers where the reader last positioned it: the start of the samples.
struct PositionRecordingStream : juce::InputStream
{
    explicit PositionRecordingStream (std::unique_ptr<juce::InputStream> s) : source (std::move (s)) {}

    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    bool isExhausted() override { return source->isExhausted(); }
    int read (void* dest, int bytes) override { return source->read (dest, bytes); }
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition (juce::int64 position) override
    {
        lastSetPosition = position;
        return source->setPosition (position);
    }

    std::unique_ptr<juce::InputStream> source;
    juce::int64 lastSetPosition = -1;
};
} // namespace

//==================================================================================================
RenderOutputs checkRenderFiles (const RenderOptions& options)
{
    if (! options.demo)
        if (const auto reason = inputguard::whyNotAReadableRegularFile (options.input); reason.isNotEmpty())
            throw RenderError { "cannot read input: " + options.input.getFullPathName() + " " + reason, exitcodes::input };

    RenderOutputs outputs;
    struct Entry
    {
        const char* what;
        const juce::File& given;
        juce::File& resolved;
    };
    const Entry entries[] { { "output", options.output, outputs.wav },
                            { "--png", options.png, outputs.png },
                            { "--plot", options.plot, outputs.plot },
                            { "--save-state", options.saveState, outputs.state } };

    // Files already spoken for, and what they are.
    std::vector<std::pair<juce::File, juce::String>> taken;
    if (! options.demo)
        taken.emplace_back (options.input, "the input file");
    if (options.stateFile != juce::File())
        taken.emplace_back (options.stateFile, "the state file");
    if (options.presetFile != juce::File())
        taken.emplace_back (options.presetFile, "the preset file");
    for (const auto& automationFile : options.automationFiles)
        taken.emplace_back (automationFile, "the automation file");

    for (const auto& entry : entries)
    {
        if (entry.given == juce::File())
            continue;

        const auto resolved = resolveOutput (entry.given);
        juce::String problem = resolved ? juce::String() : juce::String ("is a link to nothing");
        for (const auto& [other, what] : taken)
            if (problem.isEmpty() && sameFile (*resolved, other))
                problem = "is " + what;
        if (problem.isEmpty())
            problem = whyNotWritable (*resolved);
        if (problem.isNotEmpty())
            throw RenderError { juce::String ("cannot write ") + entry.what + " " + entry.given.getFullPathName() + ": it " + problem,
                                exitcodes::output };

        entry.resolved = *resolved;
        taken.emplace_back (*resolved, juce::String ("the ") + entry.what + " file");
    }
    return outputs;
}

AudioInput openAudioInput (const juce::File& file, juce::AudioFormatManager& formats)
{
    AudioInput input;
    auto stream = file.createInputStream();
    if (stream == nullptr)
        return input;

    auto recorder = std::make_unique<PositionRecordingStream> (std::move (stream));
    auto* positions = recorder.get();
    input.reader.reset (formats.createReaderFor (std::move (recorder)));
    if (input.reader == nullptr)
        return input;

    auto& reader = *input.reader;
    input.claimedFrames = input.frames = reader.lengthInSamples;

    // Uncompressed formats hold a fixed number of bytes per frame from where the samples start
    // (found by reading one frame) to the end of the file.
    const auto format = reader.getFormatName();
    const auto bytesPerFrame = (juce::int64) reader.numChannels * (juce::int64) (reader.bitsPerSample / 8);
    if ((format.startsWith ("WAV") || format.startsWith ("AIFF")) && bytesPerFrame > 0 && reader.lengthInSamples > 0)
    {
        int probe[2] = {};
        int* channels[] = { probe, probe + 1, nullptr };
        reader.read (channels, juce::jmin (2, (int) reader.numChannels), 0, 1, false);
        const auto dataStart = positions->lastSetPosition;
        const auto available = dataStart >= 0 ? juce::jmax<juce::int64> (0, positions->getTotalLength() - dataStart) / bytesPerFrame : 0;
        input.frames = juce::jmin (input.claimedFrames, available);
    }
    return input;
}

//==================================================================================================
TemporaryOutput::TemporaryOutput (const juce::File& target) : temp (target), slot (registerTemporaryFile (temp.getFile()))
{
}

TemporaryOutput::~TemporaryOutput()
{
    if (slot >= 0)
        temporaryInUse[(size_t) slot].store (false);
}

bool TemporaryOutput::commit()
{
    return temp.overwriteTargetFileWithTemporary();
}

ScratchFile::ScratchFile (const juce::String& suffix) : temp (suffix), slot (registerTemporaryFile (temp.getFile()))
{
}

ScratchFile::~ScratchFile()
{
    if (slot >= 0)
        temporaryInUse[(size_t) slot].store (false);
}

bool wroteCompletely (juce::FileOutputStream& stream)
{
    stream.flush();
    return stream.openedOk() && stream.getStatus().wasOk() && stream.getFile().getSize() == stream.getPosition();
}
