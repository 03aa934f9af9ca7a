#pragma once

#include "RenderOptions.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// The files a render reads and writes, all checked before any audio is processed.

/** The files to write: each is the path given, or the target of the link given there. */
struct RenderOutputs
{
    juce::File wav, png, plot, state;
};

/** Refuses (exit 3) an input that is not a regular file that can be read, and (exit 5) an
    output, --png, --plot or --save-state path that is the input, the state, preset or
    automation file or another of the outputs, an existing directory, device, FIFO or socket, a
    link to nothing, a name or path longer than the file system takes, or in a folder that does not exist or cannot be written to; and a
    --save-preset name as checkPresetToSave does. */
RenderOutputs checkRenderFiles (const RenderOptions& options);

/** Refuses (exit 5) a --save-preset name that a factory preset has, that cannot be a file name,
    or whose folder cannot be made or written to. */
void checkPresetToSave (const juce::String& name);

/** The same file: the same inode when both exist, else the same path once links are resolved. */
bool isSameFile (const juce::File& a, const juce::File& b);

/** An audio file opened for reading with the number of sample frames it really holds: a WAV,
    RF64 or AIFF header that claims more than the file holds is not believed, and a FLAC is
    decoded in full first. Plain PCM and float WAV and AIFF go through JUCE's readers, every other
    encoding (12 or 20-bit PCM, A-law, ADPCM, 64-bit float, FLAC) through libsndfile. No reader,
    and the reason in `refusal`, for a file neither reads exactly or a damaged one. */
struct AudioInput
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::int64 frames = 0;
    juce::int64 claimedFrames = 0;
    juce::String refusal;
    juce::String decoderError; // what the decoder reported at a file's cut-off end, if anything
};

AudioInput openAudioInput (const juce::File& file, juce::AudioFormatManager& formats);

/** Writes `file` through a temporary file beside it ("<name>_temp<hex>", the name shortened
    where the whole would be too long for the file system) that is renamed over it on commit(); the
    temporary file is removed when this object goes, and also when the process is stopped by
    SIGINT or SIGTERM before that. */
class TemporaryOutput
{
public:
    explicit TemporaryOutput (const juce::File& target);
    ~TemporaryOutput();

    const juce::File& getFile() const noexcept { return temp.getFile(); }
    bool commit();

private:
    juce::TemporaryFile temp;
    int slot = -1;

    JUCE_DECLARE_NON_COPYABLE (TemporaryOutput)
};

/** A file in the system's temporary folder (standard input kept for reading, a WAV on its way
    to standard output): removed when this object goes, and also when the process is stopped by
    SIGINT, SIGTERM or SIGHUP before that. */
class ScratchFile
{
public:
    explicit ScratchFile (const juce::String& suffix);
    ~ScratchFile();

    const juce::File& getFile() const noexcept { return temp.getFile(); }

    /** Why the file cannot be made, for a message (a temporary folder that is missing, no
        folder or cannot be written to; otherwise what the system said). Call right after the
        failure: the system's reason is read from errno. */
    juce::String whyNotWritable() const;

private:
    juce::TemporaryFile temp;
    int slot = -1;

    JUCE_DECLARE_NON_COPYABLE (ScratchFile)
};

/** Flushes the stream and says whether every byte written to it reached its file. A full disk
    shows only here: the stream buffers, and a short write sets no error status. */
bool wroteCompletely (juce::FileOutputStream& stream);
