/*
 * Each rig holds up to four named scenes, and each slot keeps a plug-in state and a bypass flag
 * per scene. A switch stores what the chain plays under the scene being left, loads the target's
 * states and mirrors the result in a host parameter. A host's move of that parameter only leaves
 * an index, which the timer later passes to the same switch. Baselines, slot states taken after a
 * switch or a library save, show which plug-ins changed since.
 */
#include "fx/TonvikFxProcessor.h"

namespace
{
juce::String sceneNameAt (const RigPreset& rig, int scene)
{
    // Works on a copy, so completing the name list leaves the rig itself alone. An index outside 0
    // to 3 gives an empty string.
    auto names = rig.sceneNames;
    RigPreset::ensureSceneNameList (names);
    return juce::isPositiveAndBelow (scene, 4) ? names[scene] : juce::String();
}
} // namespace

bool TonvikFxProcessor::sceneIsNamed (int scene) const
{
    return juce::isPositiveAndBelow (scene, 4) &&
           RigPreset::isScenePopulated (sceneNameAt (rig, scene), scene);
}

bool TonvikFxProcessor::hasNamedScenes() const
{
    return RigPreset::hasPopulatedSceneNames (rig);
}

juce::String TonvikFxProcessor::getSceneLabel (int scene) const
{
    const auto name = sceneNameAt (rig, scene);
    return name.isNotEmpty() ? name : RigPreset::defaultSceneName (scene);
}

// With scenes 0, 1 and 3 named this gives 2; with all four named it gives -1.
int TonvikFxProcessor::getFirstUnnamedScene() const
{
    for (int scene = 0; scene < 4; ++scene)
        if (!sceneIsNamed (scene))
            return scene;
    return -1;
}

void TonvikFxProcessor::syncSceneParameter()
{
    if (sceneParameter->getIndex() == rig.activeScene)
        return;
    // Setting the value calls parameterValueChanged in turn. Without the flag, our own update
    // would be queued as a scene request from the host.
    ignoreSceneParameter = true;
    sceneParameter->setValueNotifyingHost (sceneParameter->convertTo0to1 ((float)rig.activeScene));
    ignoreSceneParameter = false;
}

void TonvikFxProcessor::parameterValueChanged (int, float)
{
    // Only the index is stored, because switchScene must run on the message thread. A second
    // change before the next timer tick replaces the first.
    if (!ignoreSceneParameter.load())
        pendingHostScene = sceneParameter->getIndex();
}

void TonvikFxProcessor::switchScene (int scene)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto from = rig.activeScene;
    // A refused request still syncs the parameter: if the host asks for unnamed scene 3 while 1 is
    // active, the parameter goes back to 1.
    if (!hasRig || !sceneIsNamed (scene) || scene == from)
    {
        syncSceneParameter();
        return;
    }

    const auto number = "#" + juce::String (instanceNumber);
    {
        const juce::ScopedLock lock (processorLock);
        const auto count = juce::jmin (rig.slots.size(), chain.getNumPlugins());
        for (int i = 0; i < count; ++i)
        {
            if (chain.isMissing (i) || chain.getPlugin (i) == nullptr)
                continue;
            auto& slot = rig.slots.getReference (i);
            slot.scenesEnabled = true;
            auto current = slotState (i);
            auto& fromState = slot.sceneStates[(size_t)from];
            // A plug-in that still matches its baseline keeps the state already stored for the old
            // scene; that state is filled in only when empty. A changed one, or one without a
            // baseline, overwrites it.
            const auto hasBaseline = i < baselineStates.size();
            if (!hasBaseline || current != baselineStates.getReference (i))
            {
                markSceneEdited (i);
                fromState = current;
            }
            else if (fromState.isEmpty())
            {
                fromState = current;
            }
            slot.sceneBypassed[(size_t)from] = chain.isBypassed (i);

            // On the first visit, the target scene starts as a copy of the one being left, so the
            // old scene's entry has to be up to date by now.
            if (slot.sceneStates[(size_t)scene].isEmpty())
            {
                slot.sceneStates[(size_t)scene] = fromState;
                slot.sceneBypassed[(size_t)scene] = slot.sceneBypassed[(size_t)from];
            }

            if (!chain.setPluginState (i, slot.sceneStates[(size_t)scene]))
            {
                // Slots 0 to i, the failing one included, go back to the old scene; later slots
                // were not touched yet. A failure at i = 2 restores 0, 1 and 2. The active scene
                // has not moved at this point.
                for (int j = 0; j <= i; ++j)
                {
                    if (chain.isMissing (j) || chain.getPlugin (j) == nullptr)
                        continue;
                    const auto& back = rig.slots.getReference (j);
                    if (!back.sceneStates[(size_t)from].isEmpty())
                        chain.setPluginState (j, back.sceneStates[(size_t)from]);
                    chain.setBypassed (j, back.sceneBypassed[(size_t)from]);
                }
                resetBaselines();
                syncSceneParameter();
                log (number + " scene " + getSceneLabel (scene) + " failed in slot " + juce::String (i + 1) +
                     "; stayed on " + getSceneLabel (from));
                changes.sendChangeMessage();
                return;
            }
            chain.setBypassed (i, slot.sceneBypassed[(size_t)scene]);
        }

        // The index moves only once every slot has been handled, and before the cached state is
        // refreshed, which would otherwise record the old scene.
        rig.activeScene = scene;
        resetBaselines();
        updateLatencyAndTail();
        refreshLastState();
    }
    syncSceneParameter();
    log (number + " scene " + getSceneLabel (scene));
    changes.sendChangeMessage();
}

juce::String TonvikFxProcessor::setSceneName (int scene, const juce::String& name)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!juce::isPositiveAndBelow (scene, 4) || !hasRig)
        return "Choose a preset first.";
    const auto trimmed = name.trim();
    if (trimmed.isEmpty())
        return "Give the scene a name.";
    // Measured after trimming: " SOL " passes with 3 characters, "LEAD" is refused with 4.
    if (trimmed.length() >= 4)
        return "Scene names are up to 3 characters (like VS, CH, SOL).";
    for (int other = 0; other < 4; ++other)
        if (other != scene && sceneIsNamed (other) && getSceneLabel (other).equalsIgnoreCase (trimmed))
            return "Another scene is already called \"" + trimmed + "\".";

    {
        const juce::ScopedLock lock (processorLock);
        // Has to be read before the name is set, or the new name would count itself. The first
        // scene named becomes the active one without loading any state, so the current sound
        // simply becomes that scene.
        const auto anyNamedBefore = hasNamedScenes();
        RigPreset::ensureSceneNameList (rig.sceneNames);
        rig.sceneNames.set (scene, RigPreset::sanitiseSceneName (trimmed));
        if (!anyNamedBefore || !sceneIsNamed (rig.activeScene))
            rig.activeScene = scene;
        edited = true;
        refreshLastState();
    }
    syncSceneParameter();
    log ("#" + juce::String (instanceNumber) + " scene " + RigPreset::defaultSceneName (scene) + " named " +
         trimmed);
    changes.sendChangeMessage();
    return {};
}

void TonvikFxProcessor::removeScene (int scene)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!sceneIsNamed (scene))
        return;
    // Leave the scene before clearing it: switchScene stores the current states under the scene it
    // leaves, and would fill the cleared entries again.
    if (scene == rig.activeScene)
        for (int other = 0; other < 4; ++other)
            if (other != scene && sceneIsNamed (other))
            {
                switchScene (other);
                break;
            }

    {
        const juce::ScopedLock lock (processorLock);
        RigPreset::ensureSceneNameList (rig.sceneNames);
        rig.sceneNames.set (scene, {});
        // With the states emptied, a scene named here later starts from a copy of the one being
        // left, not from the removed scene's sound.
        for (auto& slot : rig.slots)
        {
            slot.sceneStates[(size_t)scene].reset();
            slot.sceneBypassed[(size_t)scene] = false;
        }
        edited = true;
        refreshLastState();
    }
    syncSceneParameter();
    log ("#" + juce::String (instanceNumber) + " scene " + RigPreset::defaultSceneName (scene) + " removed");
    changes.sendChangeMessage();
}

bool TonvikFxProcessor::slotShowsSceneLetters (int index) const
{
    int named = 0;
    for (int scene = 0; scene < 4; ++scene)
        named += sceneIsNamed (scene) ? 1 : 0;
    return named >= 2 && chain.getNumPlugins() >= 2 && juce::isPositiveAndBelow (index, sceneEdited.size()) &&
           sceneEdited[index];
}

// Both lists get one entry per plug-in, in chain order. Without a reset after a switch, the newly
// loaded states would look like edits.
void TonvikFxProcessor::resetBaselines()
{
    baselineStates.clearQuick();
    editorWasShowing.clearQuick();
    for (int i = 0; i < chain.getNumPlugins(); ++i)
    {
        baselineStates.add (slotState (i));
        editorWasShowing.add (false);
    }
}

void TonvikFxProcessor::computeSceneEdited()
{
    sceneEdited.clearQuick();
    for (int i = 0; i < chain.getNumPlugins(); ++i)
    {
        bool differs = false;
        if (i < rig.slots.size())
        {
            const auto& slot = rig.slots.getReference (i);
            // Compares each pair of scenes until one differs. A scene without a state for this
            // slot is not compared; a different bypass flag alone is enough.
            for (size_t a = 0; a < 4 && !differs; ++a)
                for (size_t b = a + 1; b < 4 && !differs; ++b)
                    differs = !slot.sceneStates[a].isEmpty() && !slot.sceneStates[b].isEmpty() &&
                              (slot.sceneStates[a] != slot.sceneStates[b] ||
                               slot.sceneBypassed[a] != slot.sceneBypassed[b]);
        }
        sceneEdited.add (differs);
    }
}

void TonvikFxProcessor::markSceneEdited (int index)
{
    if (juce::isPositiveAndBelow (index, sceneEdited.size()) && hasNamedScenes())
        sceneEdited.set (index, true);
}
