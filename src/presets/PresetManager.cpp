#include "PresetManager.h"

#include "processor/PluginProcessor.h"
#include "processor/InputGuard.h"

#include <cmath>
#include <map>
#include <vector>

namespace
{
const juce::Identifier paramType { "PARAM" };
const juce::Identifier idProperty { "id" };
const juce::Identifier valueProperty { "value" };

const juce::Identifier presetNameAttribute { "presetName" };
const juce::Identifier categoryAttribute { "category" };
const juce::Identifier versionAttribute { "version" };
const juce::Identifier isFactoryAttribute { "isFactory" };
const juce::Identifier savedBPMAttribute { "savedBPM" };

const juce::Identifier treeType { "SorvanelExpander" };

// Our own root attributes are short; a longer one is not kept in the list.
constexpr size_t maxStoredAttributeBytes = 256;
} // namespace

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& apvts, SorvanelExpanderAudioProcessor& owner)
    : parameters (apvts), processor (owner)
{
    // Failures here are ignored: a missing User folder only means no user presets and failed saves.
    getUserPresetFolder().createDirectory();
    getFactoryPresetFolder().createDirectory();

    migrateLegacyFolder (getLegacyUserPresetFolder(), getUserPresetFolder());
    migrateLegacyFolder (getLegacyFactoryPresetFolder(), getFactoryPresetFolder());

    scanForPresets();

    for (int i = presets.size(); --i >= 0;)
        if (presets.getReference (i).isFactory)
            presets.remove (i);

    for (const auto& record : embeddedFactoryPresets)
        addEmbeddedFactoryPreset (record);
}

PresetManager::~PresetManager() = default;

//==================================================================================================
void PresetManager::scanForPresets()
{
    const juce::ScopedLock lock (presetLock);

    for (int i = presets.size(); --i >= 0;)
        if (! presets.getReference (i).isFactory)
            presets.remove (i);

    refusedFiles.clearQuick();

    const auto folder = getUserPresetFolder();
    if (! folder.isDirectory())
        return;

    // One bad file costs nothing beyond itself: it is left out with its reason and the scan goes on.
    // File-name order, so that which file keeps a name two of them carry does not depend on the
    // order the folder lists them in.
    auto files = folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + presetFileExtension);
    files.sort();
    std::vector<Preset> read;
    for (const auto& file : files)
    {
        Preset preset;
        if (auto reason = readPresetFile (file, preset); reason.isNotEmpty())
            refusedFiles.add ({ file, reason });
        else
            read.push_back (std::move (preset));
    }

    // Who holds each name: an empty file name for a factory preset.
    std::map<juce::String, juce::String> holders;
    for (const auto& record : embeddedFactoryPresets)
        holders.emplace (juce::String::fromUTF8 (record.name), juce::String());
    auto heldBy = [&holders] (const juce::String& name)
    {
        const auto holder = holders.find (name);
        return holder == holders.end() ? juce::String()
               : holder->second.isEmpty() ? juce::String ("a factory preset")
                                          : "the user preset file " + holder->second;
    };

    std::vector<bool> listed (read.size(), false);
    auto list = [&] (size_t index)
    {
        auto& preset = read[index];
        if (holders.emplace (preset.name, preset.file.getFileName()).second)
        {
            listed[index] = true;
            return;
        }
        const auto fileName = preset.file.getFileNameWithoutExtension();
        if (fileName != preset.name && holders.emplace (fileName, preset.file.getFileName()).second)
        {
            preset.nameInFile = preset.name;
            preset.name = fileName;
            listed[index] = true;
            return;
        }
        refusedFiles.add ({ preset.file, "carries the name \"" + preset.name + "\", which " + heldBy (preset.name) + " has, and its file name "
                                             + (fileName == preset.name ? juce::String ("is that name too")
                                                                        : "\"" + fileName + "\" is held by " + heldBy (fileName))
                                             + "; rename the file to list it" });
    };

    // A file named after the name it carries claims it first: saving under a name writes that file.
    for (size_t i = 0; i < read.size(); ++i)
        if (read[i].name == read[i].file.getFileNameWithoutExtension())
            list (i);
    for (size_t i = 0; i < read.size(); ++i)
        if (read[i].name != read[i].file.getFileNameWithoutExtension())
            list (i);

    for (size_t i = 0; i < read.size(); ++i)
        if (listed[i])
            presets.add (read[i]);
}

juce::String PresetManager::readPresetFile (const juce::File& file, Preset& preset, bool fromAnywhere)
{
    const auto document = inputguard::parseFile (file, fromAnywhere ? inputguard::Links::followed()
                                                                     : inputguard::Links::inside (getPresetRootFolder()));
    if (! document)
        return document.refusal;
    const auto& root = *document.xml;

    // A foreign document would replace the parameter tree with one that no state restore or
    // preset load recognises any more, so only our own tree type is listed.
    if (root.getTagName() != treeType.toString())
        return "is a <" + root.getTagName() + "> document, not a preset";

    auto name = root.getStringAttribute (presetNameAttribute);
    if (name.isEmpty() || name.getNumBytesAsUTF8() > maxPresetNameBytes)
        name = file.getFileNameWithoutExtension();

    auto category = root.getStringAttribute (categoryAttribute);
    if (category.isEmpty())
        category = userCategory;

    // Whatever a file's "isFactory" claims, only compiled-in presets are factory presets.

    // A scan only reads: the "savedBPM" a file carries is not the host's tempo, and taking it
    // would look like a tempo change to tempo sync.

    // The tree is built from the document rather than by ValueTree::fromXml: root attributes as
    // text (short ones only: the list keeps every preset in memory), then one PARAM per parameter
    // the file gives a finite number for, in range. The first PARAM of an id counts; other
    // children and values that are no number count as missing.
    juce::ValueTree tree (treeType);
    for (int i = 0; i < root.getNumAttributes(); ++i)
        if (root.getAttributeValue (i).getNumBytesAsUTF8() <= maxStoredAttributeBytes)
            tree.setProperty (root.getAttributeName (i), root.getAttributeValue (i), nullptr);

    juce::StringArray clamped;
    juce::StringPairArray notNumbers { false }; // id, the first text given for it that is no number
    for (auto* child : root.getChildWithTagNameIterator (paramType.toString()))
    {
        const auto id = child->getStringAttribute (idProperty);
        auto* param = parameters.getParameter (id);
        if (param == nullptr || tree.getChildWithProperty (idProperty, id).isValid())
            continue;
        const auto text = child->getStringAttribute (valueProperty);
        const auto value = inputguard::parseNumber (text, true);
        if (! value.has_value() || ! std::isfinite (*value))
        {
            if (! notNumbers.containsKey (id))
                notNumbers.set (id, text);
            continue;
        }
        const auto inRange = inputguard::valueInRange (*param, *value, clamped);
        tree.appendChild (juce::ValueTree (paramType, { { idProperty, id }, { valueProperty, (double) inRange } }), nullptr);
    }

    // Left out of the tree, so a load keeps the parameter where it is; said, as a clamp is.
    for (const auto& id : notNumbers.getAllKeys())
        if (! tree.getChildWithProperty (idProperty, id).isValid())
            clamped.add (inputguard::notANumberNote (id, notNumbers[id], "its current value"));

    preset = { name, category, tree, false, clamped, file, {} };
    return {};
}

void PresetManager::addEmbeddedFactoryPreset (const EmbeddedFactoryPreset& preset)
{
    juce::ValueTree tree (treeType);

    for (int i = 0; i < numFactoryPresetValues; ++i)
    {
        juce::ValueTree param (paramType);
        param.setProperty (idProperty, factoryPresetParameterIds[i], nullptr);
        param.setProperty (valueProperty, static_cast<double> (preset.values[i]), nullptr);
        tree.appendChild (param, nullptr);
    }

    presets.add ({ preset.name, preset.category, tree, true, {}, {}, {} });
}

//==================================================================================================
int PresetManager::savePreset (const juce::String& nameToSave)
{
    const auto name = nameToSave; // the caller's string may live in the list the rescan rebuilds

    for (const auto& preset : presets)
        if (preset.isFactory && preset.name == name)
            return factoryNameConflict;

    const auto file = getUserPresetFile (name);
    if (file == juce::File())
        return nothingWritten;

    // copyState first writes the parameters' current values into the tree, which otherwise
    // lags behind them until the tree's own timer catches up.
    const auto xml = parameters.copyState().createXml();
    if (xml == nullptr)
        return nothingWritten;

    xml->setAttribute (presetNameAttribute, name);
    xml->setAttribute (categoryAttribute, userCategory);
    xml->setAttribute (versionAttribute, presetFormatVersion);
    xml->setAttribute (isFactoryAttribute, "0");
    xml->setAttribute (savedBPMAttribute, processor.getTempo().hostBpm());

    // The folder is created only at construction; writeTo replaces the target atomically
    // through a temporary file beside it.
    if (! file.getParentDirectory().isDirectory() || ! xml->writeTo (file))
        return nothingWritten;

    scanForPresets();
    setCurrentPresetName (name);
    notifyPresetListChanged();
    notifyPresetLoaded (name);
    return presetSaved;
}

bool PresetManager::loadPreset (const juce::String& nameToLoad)
{
    const auto name = nameToLoad; // listeners may rebuild the list the caller's string lives in
    const auto index = findPreset (name, false);
    if (index < 0)
        return false;

    processor.installPresetTree (withUnsetParametersKept (presets.getReference (index).state));
    setCurrentPresetName (name);
    notifyPresetLoaded (name);
    return true;
}

juce::String PresetManager::loadPresetFile (const juce::File& file, juce::StringArray& notes)
{
    // Read and installed; the list holds the library's presets only.
    Preset preset;
    if (auto reason = readPresetFile (file, preset, true); reason.isNotEmpty())
        return reason;
    notes = preset.clampedValues;

    // The same install as a load by name: a file and the library's copy of it sound the same.
    processor.installPresetTree (withUnsetParametersKept (preset.state));
    setCurrentPresetName (preset.name);
    notifyPresetLoaded (preset.name);
    return {};
}

bool PresetManager::deleteUserPreset (const juce::String& nameToDelete)
{
    const auto name = nameToDelete;
    if (findPreset (name, true) < 0)
        return false;

    // A file may carry any "presetName"; only names that stay inside the User folder are used.
    const auto file = getUserPresetFile (name);
    if (file == juce::File() || ! file.deleteFile())
        return false;

    scanForPresets();
    notifyPresetListChanged();
    return true;
}

juce::ValueTree PresetManager::withUnsetParametersKept (const juce::ValueTree& presetState)
{
    // Installing a tree resets every parameter it has no child for to its default, so a preset
    // that sets only some parameters (the factory ones set 26) carries the current values of
    // the others along.
    auto tree = presetState.createCopy();

    for (const auto& current : parameters.copyState())
        if (current.hasType (paramType) && ! tree.getChildWithProperty (idProperty, current[idProperty]).isValid())
            tree.appendChild (current.createCopy(), nullptr);

    return tree;
}

int PresetManager::findPreset (const juce::String& name, bool userOnly) const
{
    for (int i = 0; i < presets.size(); ++i)
    {
        const auto& preset = presets.getReference (i);
        if (preset.name == name && ! (userOnly && preset.isFactory))
            return i;
    }

    return -1;
}

juce::StringArray PresetManager::getAllPresetNames() const
{
    juce::StringArray factoryNames, userNames;

    for (const auto& preset : presets)
        (preset.isFactory ? factoryNames : userNames).add (preset.name);

    userNames.sort (true);
    factoryNames.addArray (userNames);
    return factoryNames;
}

//==================================================================================================
void PresetManager::addListener (Listener* listener) { listeners.add (listener); }
void PresetManager::removeListener (Listener* listener) { listeners.remove (listener); }

// GCC 12 misreads ListenerList's iterator bookkeeping (a stack iterator it unregisters again
// before returning) as a dangling pointer.
#if JUCE_GCC && __GNUC__ >= 12
    #pragma GCC diagnostic push
    #pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif

void PresetManager::notifyPresetLoaded (const juce::String& presetName)
{
    listeners.call ([&presetName] (Listener& l) { l.presetLoaded (presetName); });
}

void PresetManager::notifyPresetListChanged()
{
    listeners.call ([] (Listener& l) { l.presetListChanged(); });
}

#if JUCE_GCC && __GNUC__ >= 12
    #pragma GCC diagnostic pop
#endif

juce::String PresetManager::getCurrentPresetName() const
{
    const juce::SpinLock::ScopedLockType lock (currentPresetNameLock);
    return currentPresetName;
}

void PresetManager::setCurrentPresetName (const juce::String& newName)
{
    auto replacement = newName;
    {
        const juce::SpinLock::ScopedLockType lock (currentPresetNameLock);
        currentPresetName.swapWith (replacement);
    }
}

//==================================================================================================
void PresetManager::beginAbComparison()
{
    auto& ab = abTestState;
    ab.active = true;
    ab.currentSlot = 0;
    // copyState brings the parameters' latest values into the tree first; the tree alone lags
    // behind them until its own timer catches up.
    ab.slotAState = parameters.copyState();
    const auto current = getCurrentPresetName();
    ab.slotAName = current.isNotEmpty() ? current : juce::String ("Current State");
    ab.hasSlotA = true;
    ab.hasSlotB = false;
}

void PresetManager::endAbComparison()
{
    auto& ab = abTestState;
    ab.active = false;
    ab.currentSlot = 0;
    ab.slotAState = juce::ValueTree();
    ab.slotBState = juce::ValueTree();
    ab.slotAName.clear();
    ab.slotBName.clear();
    ab.hasSlotA = false;
    ab.hasSlotB = false;
}

int PresetManager::swapAbSlots (int shownSlot)
{
    auto& ab = abTestState;
    if (shownSlot == 1)
    {
        if (ab.hasSlotA)
            activateAbSlot (0);
    }
    else
    {
        if (! ab.hasSlotB)
        {
            ab.slotBState = parameters.copyState(); // with the latest values, as for slot A
            ab.slotBName = "Slot B";
            ab.hasSlotB = true;
            ab.currentSlot = 1;
        }
        activateAbSlot (1);
    }
    return 1 - shownSlot;
}

void PresetManager::activateAbSlot (int slot)
{
    auto& ab = abTestState;
    const auto& tree = slot == 0 ? ab.slotAState : ab.slotBState;
    if (! tree.isValid())
        return;

    ab.currentSlot = slot;
    const auto name = slot == 0 ? ab.slotAName : ab.slotBName;
    setCurrentPresetName (name);

    // The live tree is the outgoing slot's own tree: bring the latest parameter values into it
    // before it is replaced, or the last changes made on that slot would be lost.
    [[maybe_unused]] const auto flushed = parameters.copyState();

    // The slot's own tree becomes the live one, so changes made from now on are kept in the slot.
    processor.installPresetTree (tree);
    notifyPresetLoaded (name);
}
