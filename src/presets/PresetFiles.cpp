// Where preset files live, which names may become file names, and moving the old folder layout over.

#include "PresetManager.h"

#include "processor/InputGuard.h"

namespace
{
juce::File presetBaseFolder (const char* vendor, const char* folder)
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Audio")
        .getChildFile ("Presets")
        .getChildFile (vendor)
        .getChildFile ("SorvanelExpander")
        .getChildFile (folder);
}

// File::getChildFile reads a leading "~" or "." as a path of its own; a plain join does not.
juce::File childOf (const juce::File& folder, const juce::String& fileName)
{
    return juce::File (folder.getFullPathName() + juce::File::getSeparatorString() + fileName);
}

#if JUCE_WINDOWS
bool isReservedWindowsName (const juce::String& name)
{
    // Windows reserves these device names whatever extension follows them.
    const auto stem = name.upToFirstOccurrenceOf (".", false, false).trimEnd().toUpperCase();
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL")
        return true;

    return stem.length() == 4 && (stem.startsWith ("COM") || stem.startsWith ("LPT"))
           && stem.getLastCharacter() >= '1' && stem.getLastCharacter() <= '9';
}
#endif

// File::replaceWithData reports success for a buffered write that failed (a full disk), so the
// bytes are written, flushed and counted here.
bool writeWholeFile (const juce::File& file, const juce::MemoryBlock& bytes)
{
    juce::FileOutputStream out (file);
    if (! out.openedOk() || ! out.write (bytes.getData(), bytes.getSize()))
        return false;
    out.flush();
    return out.getStatus().wasOk() && file.getSize() == (juce::int64) bytes.getSize();
}
} // namespace

juce::File PresetManager::getUserPresetFolder() { return presetBaseFolder ("SORVANEL_PROJECT", "User"); }
juce::File PresetManager::getFactoryPresetFolder() { return presetBaseFolder ("SORVANEL_PROJECT", "Factory"); }
juce::File PresetManager::getLegacyUserPresetFolder() { return presetBaseFolder ("DRUN", "User"); }
juce::File PresetManager::getLegacyFactoryPresetFolder() { return presetBaseFolder ("DRUN", "Factory"); }
juce::File PresetManager::getPresetRootFolder() { return getUserPresetFolder().getParentDirectory(); }

bool PresetManager::isSafePresetName (const juce::String& name)
{
    // The name becomes a file name unchanged, so it must be exactly one name inside the folder.
    if (name.isEmpty() || name == "." || name == "..")
        return false;

    // Both separators everywhere: a backslash would address a subfolder on Windows.
    if (name.containsAnyOf ("/\\"))
        return false;

#if JUCE_WINDOWS
    if (name.containsAnyOf ("<>:\"|?*") || isReservedWindowsName (name))
        return false;
#endif

    for (auto p = name.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (c < 0x20 || c == 0x7f)
            return false;
    }

    return name.getNumBytesAsUTF8() <= maxPresetNameBytes;
}

juce::File PresetManager::getUserPresetFile (const juce::String& name)
{
    if (! isSafePresetName (name))
        return {};

    const auto folder = getUserPresetFolder();
    const auto file = childOf (folder, name + presetFileExtension);

    // Belt and braces: whatever the name, the file must sit directly in the User folder.
    return file.getParentDirectory() == folder ? file : juce::File();
}

void PresetManager::migrateLegacyFolder (const juce::File& legacyFolder, const juce::File& targetFolder)
{
    if (! legacyFolder.isDirectory() || ! targetFolder.isDirectory())
        return;

    const auto pattern = juce::String ("*") + presetFileExtension;

    for (const auto& source : legacyFolder.findChildFiles (juce::File::findFiles, false, pattern))
    {
        const auto target = childOf (targetFolder, source.getFileName());
        if (target.exists() || target.isSymbolicLink())
            continue; // never overwrite what the user already has

        // Only a regular file of a preset's size is copied, never through a link; anything else
        // stays where it is. The copy goes beside the target and is renamed: a failed or
        // interrupted copy never leaves a half file behind (the temporary file goes with it).
        juce::MemoryBlock bytes;
        const auto links = inputguard::Links::refused();
        if (inputguard::readFile (source, bytes, inputguard::maxDocumentBytes, links).isNotEmpty() || bytes.isEmpty())
            continue;

        juce::TemporaryFile temporary (target);
        if (writeWholeFile (temporary.getFile(), bytes))
            temporary.overwriteTargetFileWithTemporary();
    }
}
