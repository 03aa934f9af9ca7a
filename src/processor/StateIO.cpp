#include "PluginProcessor.h"

#include "InputGuard.h"
#include "presets/PresetManager.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <optional>

namespace
{
const juce::Identifier pluginVersionAttribute { "pluginVersion" };
const juce::Identifier pluginVersionCodeAttribute { "pluginVersionCode" };
const juce::Identifier currentPresetNameAttribute { "currentPresetName" };

const juce::Identifier treeType { SorvanelExpanderAudioProcessor::stateTreeType };
const juce::Identifier paramType { "PARAM" };
const juce::Identifier idProperty { "id" };
const juce::Identifier valueProperty { "value" };


// A stored parameter value as a finite number, or nothing when the text is not one.
std::optional<double> readParameterValue (const juce::String& stored)
{
    const auto value = inputguard::parseNumber (stored, true);
    if (! value.has_value() || ! std::isfinite (*value))
        return std::nullopt;
    return value;
}

bool sameReleaseLine (const juce::StringArray& stored, const juce::StringArray& current)
{
    if (stored.size() >= 2 && current.size() >= 2)
        return stored[0] == current[0] && stored[1] == current[1];
    if (stored.size() == 1 && current.size() >= 1)
        return stored[0] == current[0];
    if (stored.size() >= 2 && current.size() == 1)
        return stored[0] == current[0];
    return false;
}

// Whether the parameter values of a state written by the given version are taken over.
bool takesOverParameters (const juce::String& storedVersion)
{
    const juce::String currentVersion (SorvanelExpanderAudioProcessor::pluginVersionString);
    if (storedVersion.isEmpty() || storedVersion == currentVersion)
        return true;

    juce::StringArray stored, current;
    stored.addTokens (storedVersion, ".", "");
    current.addTokens (currentVersion, ".", "");
    if (sameReleaseLine (stored, current))
        return true;

    // Across release lines only the 2.9 and 3.x states share this parameter set.
    return storedVersion.startsWith ("2.9") || storedVersion.startsWith ("3.");
}
} // namespace

//==================================================================================================
void SorvanelExpanderAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto xml = parameters.copyState().createXml();
    if (xml == nullptr)
    {
        destData.reset();
        return;
    }

    xml->setAttribute (pluginVersionAttribute, pluginVersionString);
    xml->setAttribute (pluginVersionCodeAttribute, pluginVersionCode);
    timing.writeTo (*xml);
    viewOptions.writeTo (*xml);

    if (auto* library = presetManagerForState.load (std::memory_order_acquire))
    {
        const auto name = library->getCurrentPresetName();
        if (name.isNotEmpty())
            xml->setAttribute (currentPresetNameAttribute, name);
    }

    copyXmlToBinary (*xml, destData);
}

std::unique_ptr<juce::XmlElement> SorvanelExpanderAudioProcessor::decodeStateBlob (const void* data, int sizeInBytes)
{
    return inputguard::parseStateBlob (data, (size_t) std::max (0, sizeInBytes)).xml;
}

void SorvanelExpanderAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    lastRestoreReport = {};
    auto document = inputguard::parseStateBlob (data, (size_t) std::max (0, sizeInBytes));
    if (! document)
    {
        lastRestoreReport.refusal = "the state " + document.refusal;
        return;
    }

    const auto xml = std::move (document.xml);
    const auto& root = *xml;
    const auto storedVersion = root.getStringAttribute (pluginVersionAttribute);

    timing.readFrom (root);

    viewOptions.readFrom (root);

    // Only our own tree type is installed (the tag may differ in case; the tree keeps our type).
    if (! root.getTagName().equalsIgnoreCase (treeType.toString()))
        lastRestoreReport.parametersKeptBecause = "the state is a <" + root.getTagName() + "> document, not a <"
                                                  + treeType.toString() + "> one";
    else if (! takesOverParameters (storedVersion))
        lastRestoreReport.parametersKeptBecause = "the state was saved by version " + storedVersion
                                                  + ", whose parameters this version does not take over";
    else
    {
        // A running analysis ends here without putting back its saved values, which would
        // otherwise overwrite the threshold, ratio and makeup this state brings.
        analysis.stop();
        installRestoredTree (root);
    }

    params.autoThreshold.set (0.0f);
    params.intAuto.set (0.0f);
    analysis.stop();

    // The engines take the restored tempo values and offsets even when no parameter changed.
    for (auto& expander : expanders)
        pushSettingsToExpander (*expander);

    auto presetName = root.getStringAttribute (currentPresetNameAttribute);
    {
        const juce::SpinLock::ScopedLockType lock (pendingPresetNameLock);
        pendingPresetName.swapWith (presetName);
    }
}

juce::String SorvanelExpanderAudioProcessor::takePendingPresetName()
{
    juce::String name;
    const juce::SpinLock::ScopedLockType lock (pendingPresetNameLock);
    name.swapWith (pendingPresetName);
    return name;
}

void SorvanelExpanderAudioProcessor::replaceStateHoldingReactionsBack (const juce::ValueTree& tree)
{
    // The editor's range-output link learns of the install before the values arrive.
    const auto range = tree.getChildWithProperty (idProperty, paramids::range);
    rangeOfLastInstall = range.isValid() ? (float) range.getProperty ("value") : params.range.get();
    treeInstallCount.fetch_add (1);

    restoringThread = juce::Thread::getCurrentThreadId();
    parameters.replaceState (tree);
    restoringThread = nullptr;
}

void SorvanelExpanderAudioProcessor::installPresetTree (const juce::ValueTree& tree)
{
    replaceStateHoldingReactionsBack (tree);
    timing.presetInstalled();
    engineAccess.takeSettings();
}

void SorvanelExpanderAudioProcessor::installRestoredTree (const juce::XmlElement& root)
{
    replaceStateHoldingReactionsBack (buildRestoredTree (root));
    timing.stateRestored();
}

juce::ValueTree SorvanelExpanderAudioProcessor::buildRestoredTree (const juce::XmlElement& root)
{
    // The root's attributes stay as text properties, in their order. The children are rebuilt:
    // one PARAM per parameter in creation order; a value that is missing or not a finite number
    // keeps the parameter's current value, and children that name no parameter are dropped.
    // The document is read directly rather than through ValueTree::fromXml, which decodes
    // "base64:" attributes with whatever size they claim (a negative one asks for an impossible
    // allocation, a small one is written past).
    juce::ValueTree tree (treeType);
    for (int i = 0; i < root.getNumAttributes(); ++i)
        tree.setProperty (root.getAttributeName (i), root.getAttributeValue (i), nullptr);

    // The stored value of each parameter, by parameter index; the first PARAM of an id counts.
    const auto& all = getParameters();
    std::vector<juce::String> storedValues ((size_t) all.size());
    std::vector<bool> found ((size_t) all.size(), false);
    for (auto* child : root.getChildIterator())
    {
        if (child->getTagName() != paramType.toString())
            continue;
        if (auto* param = parameters.getParameter (child->getStringAttribute (idProperty)))
        {
            const auto index = (size_t) param->getParameterIndex();
            if (index < found.size() && ! found[index])
            {
                found[index] = true;
                storedValues[index] = child->getStringAttribute (valueProperty);
            }
        }
    }

    for (auto* param : all)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        if (ranged == nullptr)
            continue;

        juce::var value;

        // The automatic threshold would start mid-restore and write other parameters; it is
        // switched off right after the tree is installed anyway.
        if (ranged == &params.autoThreshold.parameter() || ranged == &params.intAuto.parameter())
            value = 0.0f;
        else if (const auto number = readParameterValue (storedValues[(size_t) ranged->getParameterIndex()]))
            value = (double) inputguard::valueInRange (*ranged, *number, lastRestoreReport.clampedValues); // a number, never text to re-read
        else
        {
            value = ranged->convertFrom0to1 (ranged->getValue());
            const auto index = (size_t) ranged->getParameterIndex();
            if (found[index])
                lastRestoreReport.clampedValues.add (
                    inputguard::notANumberNote (ranged->paramID, storedValues[index], juce::String ((double) value)));
        }

        tree.appendChild (juce::ValueTree (paramType, { { idProperty, ranged->paramID }, { valueProperty, value } }),
                          nullptr);
    }

    return tree;
}
