#include "RenderFiles.h"

#include "SndfileReader.h"

#include "presets/PresetManager.h"

#include "processor/InputGuard.h"

#include <array>
#include <cerrno>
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

// The longest file name the file system takes in the folder (or its nearest existing parent).
long longestFileName (const juce::File& folder)
{
    auto existing = folder;
    while (! existing.isDirectory() && existing.getParentDirectory() != existing)
        existing = existing.getParentDirectory();
    const long limit = ::pathconf (existing.getFullPathName().toRawUTF8(), _PC_NAME_MAX);
    return limit > 0 ? limit : 255;
}

// A name the file system cannot hold: the system says only "File name too long", or nothing.
juce::String whyTooLong (const juce::File& file)
{
    const auto pathBytes = (long) file.getFullPathName().getNumBytesAsUTF8();
    if (pathBytes >= PATH_MAX)
        return "is a path of " + juce::String (pathBytes) + " bytes, longer than the " + juce::String (PATH_MAX - 1)
               + " a path may have";
    const auto nameBytes = (long) file.getFileName().getNumBytesAsUTF8();
    const auto limit = longestFileName (file.getParentDirectory());
    if (nameBytes > limit)
        return "has a name of " + juce::String (nameBytes) + " bytes, longer than the " + juce::String (limit)
               + " the file system takes; give a shorter name";
    return {};
}

juce::String whyNotWritable (const juce::File& file)
{
    if (const auto tooLong = whyTooLong (file); tooLong.isNotEmpty())
        return tooLong;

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
bool isSameFile (const juce::File& a, const juce::File& b) { return sameFile (a, b); }

void checkPresetToSave (const juce::String& name)
{
    if (name.isEmpty())
        return;
    auto refuse = [&name] (const juce::String& why)
    { return RenderError { "cannot save preset \"" + name + "\": " + why, exitcodes::output }; };

    for (const auto& factory : PresetManager::embeddedFactoryPresets)
        if (name == factory.name)
            throw refuse ("a factory preset has that name");
    if (! PresetManager::isSafePresetName (name))
        throw refuse ("the name cannot be a file name (no / or control characters, not . or .., at most "
                      + juce::String ((int) PresetManager::maxPresetNameBytes) + " bytes)");

    // The folder is made when the preset library starts: it must be a folder already, or be
    // possible to make in the nearest folder that exists.
    const auto folder = PresetManager::getUserPresetFolder();
    auto existing = folder;
    while (! existing.exists() && existing.getParentDirectory() != existing)
        existing = existing.getParentDirectory();
    if (! existing.isDirectory())
        throw refuse ("the preset folder " + folder.getFullPathName() + " cannot be made: " + existing.getFullPathName()
                      + " is not a folder");
    if (::access (existing.getFullPathName().toRawUTF8(), W_OK) != 0)
        throw refuse ("the preset folder " + folder.getFullPathName() + " cannot be written to (" + existing.getFullPathName() + ")");
    if (const auto file = PresetManager::getUserPresetFile (name); file.exists() && ! file.existsAsFile())
        throw refuse (file.getFullPathName() + " is not a regular file");
}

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
        if (entry.given == juce::File() || (&entry.given == &options.output && options.outputDiscarded))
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
    // --png and --plot draw PNG images: a name that says another format would be a lie in the
    // file (checked after the names above, so a name that would replace an input says that).
    const juce::StringArray otherFormats { "jpg", "jpeg", "gif", "bmp", "tif", "tiff", "webp", "svg", "pdf", "eps",
                                           "wav", "flac", "aif", "aiff", "mp3", "ogg" };
    for (const auto& [option, file] : { std::pair<const char*, juce::File> { "--png", options.png }, { "--plot", options.plot } })
        if (otherFormats.contains (file.getFileExtension().trimCharactersAtStart ("."), true))
            throw RenderError { juce::String (option) + " writes a PNG image: name it .png, not \"" + file.getFileName() + "\"",
                                exitcodes::usage };

    checkPresetToSave (options.savePreset);
    return outputs;
}

namespace
{
AudioInput openWithJuce (const juce::File& file, juce::AudioFormatManager& formats)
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


// The format tag of a WAV file's "fmt " chunk (for WAVE_FORMAT_EXTENSIBLE, its sub-format's),
// or -1 when the file is no WAV or the chunk is not found in its first megabyte.
int wavFormatTag (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return -1;
    char id[4] = {};
    if (in.read (id, 4) != 4 || ! (std::memcmp (id, "RIFF", 4) == 0 || std::memcmp (id, "RF64", 4) == 0))
        return -1;
    in.skipNextBytes (4);
    if (in.read (id, 4) != 4 || std::memcmp (id, "WAVE", 4) != 0)
        return -1;
    while (in.getPosition() < (1 << 20) && in.read (id, 4) == 4)
    {
        const auto size = (juce::uint32) in.readInt();
        const auto next = in.getPosition() + size + (size & 1);
        if (std::memcmp (id, "fmt ", 4) == 0)
        {
            const int tag = (unsigned short) in.readShort();
            if (tag != 0xfffe || size < 40)
                return tag;
            in.skipNextBytes (22);
            return (unsigned short) in.readShort();
        }
        if (! in.setPosition (next))
            break;
    }
    return -1;
}

juce::String wavTagName (int tag)
{
    const std::pair<int, const char*> names[] { { 2, "Microsoft ADPCM" }, { 6, "A-law" },    { 7, "mu-law" },
                                                { 0x11, "IMA ADPCM" },      { 0x31, "GSM 6.10" }, { 0x50, "MPEG audio" },
                                                { 0x55, "MPEG Layer III" }, { 0x161, "Windows Media Audio" },
                                                { 0x2000, "AC-3" } };
    for (const auto& [t, name] : names)
        if (t == tag)
            return name;
    return "an encoding it does not know";
}

// JUCE's readers are exact for plain 8, 16, 24 and 32-bit PCM and 32-bit float in WAV and AIFF,
// and read other encodings (12-bit PCM, A-law, ...) as silence or noise without a word. They are
// trusted where libsndfile sees the same encoding, or, where libsndfile cannot open the file (a
// WAV streamed into a pipe with sizes it does not take), for a WAV whose format tag says PCM or
// float.
bool juceReadsExactly (const juce::AudioFormatReader& reader, const SndfileDescription& sf, const juce::File& file)
{
    const int bits = (int) reader.bitsPerSample;
    const auto format = reader.getFormatName();
    if (! (bits == 8 || bits == 16 || bits == 24 || bits == 32) || ! (format.startsWith ("WAV") || format.startsWith ("AIFF")))
        return false;
    if (sf.opened)
        return sf.plainBits() == bits && sf.isFloat32() == reader.usesFloatingPointData;
    const int tag = wavFormatTag (file);
    return format.startsWith ("WAV") && (tag == 1 || (tag == 3 && reader.usesFloatingPointData));
}
} // namespace

AudioInput openAudioInput (const juce::File& file, juce::AudioFormatManager& formats)
{
    const auto sf = describeWithSndfile (file);
    if (! (sf.opened && sf.isFlac()))
        if (auto input = openWithJuce (file, formats); input.reader != nullptr && juceReadsExactly (*input.reader, sf, file))
            return input;

    AudioInput input;
    if (! sf.opened)
    {
        const int tag = wavFormatTag (file);
        input.refusal = tag > 0 ? "it holds " + wavTagName (tag) + " (WAV format tag 0x" + juce::String::toHexString (tag).paddedLeft ('0', 4)
                                      + "), which the renderer does not read; convert it to PCM WAV, AIFF or FLAC"
                                : "it is not an audio file the renderer reads (" + sf.error.trimCharactersAtEnd (".") + "); use WAV, AIFF or FLAC";
        return input;
    }
    if (! sf.isContainerWeRead())
    {
        input.refusal = "it is " + sf.describe() + "; the renderer reads WAV, AIFF and FLAC";
        return input;
    }

    // Decoded once in full: the frames it really holds, and damage the decoder skipped over.
    const auto scan = sf.isFlac() ? scanFlac (file) : scanWithSndfile (file);
    if (scan.damaged)
    {
        input.refusal = "it is damaged: the decoder reported " + scan.decoderError + " and found more audio after it, so "
                        "audio in the middle is lost or wrong; repair or re-encode it";
        return input;
    }
    input.reader = openSndfileReader (file);
    if (input.reader == nullptr)
    {
        input.refusal = "it cannot be read";
        return input;
    }
    input.claimedFrames = scan.claimedFrames;
    input.frames = juce::jmin (scan.claimedFrames, scan.decodedFrames);
    input.decoderError = scan.decoderError;
    return input;
}

//==================================================================================================
namespace
{
// "<name>_temp<8 hex digits><extension>" beside the target, as JUCE names it, with the name
// shortened (whole characters) where that would not fit the file system: any name the file
// system takes can be written.
juce::File temporarySiblingOf (const juce::File& target)
{
    const auto extension = target.getFileExtension();
    const auto suffix = "_temp" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()).paddedLeft ('0', 8) + extension;
    const auto budget = (size_t) longestFileName (target.getParentDirectory()) - suffix.getNumBytesAsUTF8();
    juce::String stem;
    size_t used = 0;
    for (auto p = target.getFileNameWithoutExtension().getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        const auto bytes = juce::CharPointer_UTF8::getBytesRequiredFor (c);
        if (used + bytes > budget)
            break;
        stem += juce::String::charToString (c);
        used += bytes;
    }
    return target.getSiblingFile (stem + suffix).getNonexistentSibling (false);
}
} // namespace

TemporaryOutput::TemporaryOutput (const juce::File& target)
    : temp (target, temporarySiblingOf (target)), slot (registerTemporaryFile (temp.getFile()))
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

juce::String ScratchFile::whyNotWritable() const
{
    const int failure = errno;
    const auto folder = temp.getFile().getParentDirectory();
    const auto* given = std::getenv ("TMPDIR");
    const auto named = "the temporary folder " + folder.getFullPathName()
                       + (given != nullptr ? " (TMPDIR)" : "");
    juce::String why;
    if (! folder.exists())
        why = named + " does not exist";
    else if (! folder.isDirectory())
        why = named + " is not a folder";
    else if (::access (folder.getFullPathName().toRawUTF8(), W_OK | X_OK) != 0)
        why = named + " cannot be written to (" + juce::String (std::strerror (errno)) + ")";
    else
        return "in " + named + ": " + juce::String (std::strerror (failure));
    return why + "; set TMPDIR to a folder that can be written to";
}

bool wroteCompletely (juce::FileOutputStream& stream)
{
    stream.flush();
    return stream.openedOk() && stream.getStatus().wasOk() && stream.getFile().getSize() == stream.getPosition();
}
