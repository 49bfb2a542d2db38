/*
 * Converts rig presets to and from XML and keeps the scene rules that both directions share.
 * writeXml and readXml go through the PRESET attributes, the scenes, the guitar slots and then the
 * instrument part, and hand each slot to writeSlot or readSlot. Plug-in states travel as base64
 * text; a small per-thread cache of block and text pairs lets a repeated state skip the conversion
 * in either direction. A value that breaks a limit fails the whole preset, while a missing
 * attribute gets a default.
 */
#include "engine/rig/RigPreset.h"

#include <cmath>
#include <vector>

namespace
{
constexpr size_t maxCacheBytes = 33554432; // 32 MiB per thread
constexpr size_t maxCacheEntries = 32;

struct EncodedState
{
    juce::MemoryBlock block;
    juce::String text;
    // Bytes of the block plus bytes of its text, as counted against maxCacheBytes.
    size_t cost = 0;
};

// Each thread keeps its own recent (block, text) pairs so that no lock is ever needed.
struct StateCache
{
    std::vector<EncodedState> encodedStates;
    // The sum of the cost of all entries; it must change together with the list.
    size_t encodedBytes = 0;
};

StateCache& threadCache()
{
    thread_local StateCache cache;
    return cache;
}

void cacheState (const juce::MemoryBlock& block, const juce::String& text)
{
    // A 3 MiB state has about 4 MiB of text and costs about 7 MiB, so four fit and a fifth pushes
    // out the oldest.
    const auto cost = block.getSize() + text.getNumBytesAsUTF8();
    if (cost > maxCacheBytes)
        return;

    auto& cache = threadCache();
    auto& entries = cache.encodedStates;
    // The oldest entry goes first, however recently it was used. As cost alone fits the limit, the
    // loop ends at the latest with an empty cache.
    while (!entries.empty() &&
           (cache.encodedBytes + cost > maxCacheBytes || entries.size() >= maxCacheEntries))
    {
        cache.encodedBytes -= entries.front().cost;
        entries.erase (entries.begin());
    }
    entries.push_back ({block, text, cost});
    cache.encodedBytes += cost;
}

juce::String encodeCached (const juce::MemoryBlock& block)
{
    // The whole block is compared, so a hit is exact and there is no key that could collide.
    for (const auto& entry : threadCache().encodedStates)
        if (entry.block == block)
            return entry.text;

    auto text = block.toBase64Encoding();
    cacheState (block, text);
    return text;
}

// JUCE's decoder allocates whatever size the text declares before it reads a character, so the
// declared size is checked first: plain digits, within the state limit, and no larger than the
// characters that follow can fill (JUCE's own encoder always writes them all).
bool declaredSizeIsPlausible (const juce::String& text, size_t maxStateBytes)
{
    const auto dot = text.indexOfChar ('.');
    // A missing dot gives -1 and a leading one 0, so both are refused here. Ten digits at most
    // keep the number well inside 64 bits.
    if (dot <= 0 || dot > 10)
        return false;

    const auto digits = text.substring (0, dot);
    if (!digits.containsOnly ("0123456789"))
        return false;

    const auto declared = (juce::uint64)digits.getLargeIntValue();
    const auto payloadChars = (juce::uint64) (text.length() - dot - 1);
    // Each character carries 6 bits, rounded up to whole bytes: 4 characters give (24 + 7) / 8 =
    // 3, so "3." with 4 characters passes and "4." with 4 does not.
    return declared <= maxStateBytes && declared <= (payloadChars * 6 + 7) / 8;
}

bool readState (const juce::XmlElement* element, juce::MemoryBlock& block,
                const RigPreset::StateLimits& limits)
{
    // No element leaves the block as it was and is not an error; an element without text empties
    // it.
    if (element == nullptr)
        return true;

    const auto text = element->getAllSubText();
    if (text.isEmpty())
    {
        block.reset();
        return true;
    }

    if (text.length() > limits.maxTextChars)
        return false;

    for (const auto& entry : threadCache().encodedStates)
    {
        if (entry.text == text)
        {
            // Checked on a hit too, because the entry may have been cached under a larger limit.
            if (entry.block.getSize() > limits.maxBytes)
                return false;
            block = entry.block;
            return true;
        }
    }

    if (!declaredSizeIsPlausible (text, limits.maxBytes))
        return false;

    // Decoding goes into a local block, so a failure leaves the caller's block unchanged.
    juce::MemoryBlock decoded;
    if (!decoded.fromBase64Encoding (text) || decoded.getSize() > limits.maxBytes)
        return false;

    cacheState (decoded, text);
    block = std::move (decoded);
    return true;
}

// Missing gains read as 0 dB; present ones must be finite and inside the valid range.
bool readGain (const juce::XmlElement& element, const char* attribute, float& gainDb)
{
    const auto value = element.getDoubleAttribute (attribute, 0.0);
    // The finite test is needed because NaN compares false with both bounds and would pass the
    // range test.
    if (!std::isfinite (value) || value < RigPreset::minGainDb || value > RigPreset::maxGainDb)
        return false;
    gainDb = (float)value;
    return true;
}

void writeSlot (juce::XmlElement& parent, const RigPreset::Slot& slot, bool guitarSlot,
                const RigPreset::StateEncoder& encodeState)
{
    auto* slotXml = parent.createNewChildElement ("SLOT");
    slotXml->setAttribute ("bypassed", slot.bypassed ? 1 : 0);
    slotXml->setAttribute ("displayName", slot.displayName);
    if (slot.icon.isNotEmpty())
        slotXml->setAttribute ("icon", slot.icon);
    slotXml->setAttribute ("midiRouted", slot.midiRouted ? 1 : 0);
    // Instrument slots have no scenes, so the attribute is left out, and readSlot sets it to false
    // for them.
    if (guitarSlot)
        slotXml->setAttribute ("scenesEnabled", slot.scenesEnabled ? 1 : 0);

    slotXml->addChildElement (slot.description.createXml().release());

    if (!slot.state.isEmpty())
        slotXml->createNewChildElement ("STATE")->addTextElement (encodeState (slot.state));

    if (guitarSlot && slot.scenesEnabled)
    {
        // All four scenes are written, even those without a state, so that each bypass flag is
        // kept.
        for (int scene = 0; scene < 4; ++scene)
        {
            auto* sceneXml = slotXml->createNewChildElement ("SCENE_STATE");
            sceneXml->setAttribute ("index", scene);
            sceneXml->setAttribute ("bypassed", slot.sceneBypassed[(size_t)scene] ? 1 : 0);
            if (!slot.sceneStates[(size_t)scene].isEmpty())
                sceneXml->addTextElement (encodeState (slot.sceneStates[(size_t)scene]));
        }
    }
}

bool readSlot (const juce::XmlElement& slotXml, bool guitarSlot, RigPreset::Slot& slot,
               const RigPreset::StateLimits& limits)
{
    const auto* pluginXml = slotXml.getChildByName ("PLUGIN");
    if (pluginXml == nullptr)
        return false;

    // On failure the slot may be half filled; readXml passes a local one and drops it.
    slot.bypassed = slotXml.getBoolAttribute ("bypassed", false);
    slot.midiRouted = slotXml.getBoolAttribute ("midiRouted", false);
    // A guitar slot without the attribute counts as having scenes enabled.
    slot.scenesEnabled = guitarSlot && slotXml.getBoolAttribute ("scenesEnabled", true);
    slot.displayName = slotXml.getStringAttribute ("displayName");
    slot.icon = slotXml.getStringAttribute ("icon");

    if (!slot.description.loadFromXml (*pluginXml))
        return false;

    if (!readState (slotXml.getChildByName ("STATE"), slot.state, limits))
        return false;

    if (guitarSlot)
    {
        for (auto* sceneXml : slotXml.getChildWithTagNameIterator ("SCENE_STATE"))
        {
            const auto index = sceneXml->getIntAttribute ("index", -1);
            // An index outside 0 to 3 is skipped without failing the slot. If an index occurs
            // twice, the later element wins.
            if (index < 0 || index > 3)
                continue;
            slot.sceneBypassed[(size_t)index] = sceneXml->getBoolAttribute ("bypassed", false);
            if (!readState (sceneXml, slot.sceneStates[(size_t)index], limits))
                return false;
        }
    }
    return true;
}

juce::String sceneNameFromXml (const juce::XmlElement& sceneXml, int index)
{
    // Without the "named" mark, a name equal to the default is taken as no name: "b" at index 1
    // becomes empty, but "B" at index 2 stays. With the mark, "B" at index 1 stays too.
    const auto name = RigPreset::sanitiseSceneName (sceneXml.getStringAttribute ("name"));
    if (sceneXml.getBoolAttribute ("named", false))
        return name;
    if (name.equalsIgnoreCase (RigPreset::defaultSceneName (index)))
        return {};
    return name;
}
} // namespace

const juce::MemoryBlock& RigPreset::Slot::stateForScene (int scene) const
{
    // A scene without a state of its own uses the slot's main state, as does a scene number
    // outside 0 to 3. The returned reference points into this slot and lives no longer than it.
    if (scenesEnabled && scene >= 0 && scene <= 3 && !sceneStates[(size_t)scene].isEmpty())
        return sceneStates[(size_t)scene];
    return state;
}

bool RigPreset::Slot::bypassedForScene (int scene) const
{
    // The same condition as in stateForScene, so state and bypass come from the same source. A
    // scene's bypass flag has no effect while its state is empty.
    if (scenesEnabled && scene >= 0 && scene <= 3 && !sceneStates[(size_t)scene].isEmpty())
        return sceneBypassed[(size_t)scene];
    return bypassed;
}

juce::String RigPreset::defaultSceneName (int scene)
{
    if (scene < 0 || scene > 3)
        return {};
    // Scenes 0 to 3 become A to D.
    return juce::String::charToString ((juce::juce_wchar) ('A' + scene));
}

juce::String RigPreset::sanitiseSceneName (const juce::String& name)
{
    auto result = name.trim();
    // The second trim matters when the cut falls after a space: "AB CD" becomes "AB " and then
    // "AB".
    if (result.length() > 3)
        result = result.substring (0, 3).trim();
    return result;
}

void RigPreset::ensureSceneNameList (juce::StringArray& names)
{
    while (names.size() < 4)
        names.add ({});
    // Six names lose the last two; with exactly four the range is empty and nothing happens.
    names.removeRange (4, names.size() - 4);
    for (auto& name : names)
        name = sanitiseSceneName (name);
}

void RigPreset::ensureSceneNames (RigPreset& preset)
{
    ensureSceneNameList (preset.sceneNames);
    preset.activeScene = juce::jlimit (0, 3, preset.activeScene);
}

bool RigPreset::isScenePopulated (const juce::String& name, int)
{
    return name.trim().isNotEmpty();
}

bool RigPreset::hasPopulatedSceneNames (const RigPreset& preset)
{
    // Works on a copy because the preset is const. Names after the fourth are cut off and do not
    // count.
    auto names = preset.sceneNames;
    ensureSceneNameList (names);
    for (int scene = 0; scene < 4; ++scene)
        if (isScenePopulated (names[scene], scene))
            return true;
    return false;
}

bool RigPreset::usesScenes (const RigPreset& preset)
{
    for (const auto& slot : preset.slots)
        if (slot.scenesEnabled)
            return true;
    return false;
}

void RigPreset::writeXml (juce::XmlElement& parent, const RigPreset& preset, const StateEncoder& encodeState)
{
    auto* xml = parent.createNewChildElement ("PRESET");
    xml->setAttribute ("name", preset.name);
    xml->setAttribute ("group", preset.group);
    xml->setAttribute ("inputGainDb", (double)preset.inputGainDb);
    xml->setAttribute ("outputGainDb", (double)preset.outputGainDb);
    xml->setAttribute ("guitarGainDb", (double)preset.guitarGainDb);
    xml->setAttribute ("guitarBypassed", preset.guitarBypassed ? 1 : 0);

    // A preset with neither scenes nor scene names gets no scene data, not even activeScene, which
    // then reads back as 0.
    if (usesScenes (preset) || hasPopulatedSceneNames (preset))
    {
        xml->setAttribute ("activeScene", preset.activeScene);
        auto names = preset.sceneNames;
        ensureSceneNameList (names);
        auto* scenesXml = xml->createNewChildElement ("SCENES");
        for (int scene = 0; scene < 4; ++scene)
        {
            auto* sceneXml = scenesXml->createNewChildElement ("SCENE");
            sceneXml->setAttribute ("index", scene);
            sceneXml->setAttribute ("name", names[scene]);
            // The mark lets a name the user typed survive even when it equals the default, such as
            // "A" for the first scene.
            if (names[scene].isNotEmpty())
                sceneXml->setAttribute ("named", 1);
        }
    }

    for (const auto& slot : preset.slots)
        writeSlot (*xml, slot, true, encodeState);

    // Without slots, device or gain the element is left out, and the reader keeps the default
    // instrument values.
    if (!preset.instrumentSlots.isEmpty() || preset.instrumentDevice.isNotEmpty() ||
        preset.instrumentGainDb != 0.0f)
    {
        auto* instrumentXml = xml->createNewChildElement ("INSTRUMENT");
        instrumentXml->setAttribute ("enabled", preset.instrumentEnabled ? 1 : 0);
        instrumentXml->setAttribute ("device", preset.instrumentDevice);
        instrumentXml->setAttribute ("channel", preset.instrumentChannel);
        instrumentXml->setAttribute ("gainDb", (double)preset.instrumentGainDb);
        for (const auto& slot : preset.instrumentSlots)
            writeSlot (*instrumentXml, slot, false, encodeState);
    }
}

void RigPreset::writeXml (juce::XmlElement& parent, const RigPreset& preset)
{
    // Uses the calling thread's cache, so states that this thread has just read or written need no
    // new encoding.
    writeXml (parent, preset, encodeCached);
}

bool RigPreset::readXml (const juce::XmlElement& element, RigPreset& out)
{
    return readXml (element, out, StateLimits{});
}

bool RigPreset::readXml (const juce::XmlElement& element, RigPreset& out, const StateLimits& limits)
{
    if (element.getNumChildElements() > maxChildElements)
        return false;

    float inputGain = 0.0f, outputGain = 0.0f, guitarGain = 0.0f;
    if (!readGain (element, "inputGainDb", inputGain) || !readGain (element, "outputGainDb", outputGain) ||
        !readGain (element, "guitarGainDb", guitarGain))
        return false;

    // Failures up to here leave out untouched. From here on it is reset and filled in steps, so
    // after a false result its content must not be used.
    out = RigPreset();
    out.name = element.getStringAttribute ("name").trim();
    out.group = element.getStringAttribute ("group").trim();
    out.inputGainDb = inputGain;
    out.outputGainDb = outputGain;
    out.guitarGainDb = guitarGain;
    out.guitarBypassed = element.getBoolAttribute ("guitarBypassed", false);

    if (const auto* scenesXml = element.getChildByName ("SCENES"))
    {
        for (auto* sceneXml : scenesXml->getChildWithTagNameIterator ("SCENE"))
        {
            const auto index = sceneXml->getIntAttribute ("index", -1);
            if (index < 0 || index > 3)
                continue;
            // set appends when the index is past the end, so the list is padded first: a lone
            // scene 2 would otherwise land at position 0.
            while (out.sceneNames.size() <= index)
                out.sceneNames.add ({});
            out.sceneNames.set (index, sceneNameFromXml (*sceneXml, index));
        }
    }
    ensureSceneNameList (out.sceneNames);
    // An activeScene of 7 becomes 3, and a negative one 0.
    out.activeScene = juce::jlimit (0, 3, element.getIntAttribute ("activeScene", 0));

    for (auto* slotXml : element.getChildWithTagNameIterator ("SLOT"))
    {
        // Too many slots fail the preset instead of being cut off, which would silently change the
        // rig. The instrument list has the same limit, counted separately.
        if (out.slots.size() >= maxSlots)
            return false;
        Slot slot;
        if (!readSlot (*slotXml, true, slot, limits))
            return false;
        out.slots.add (std::move (slot));
    }

    if (const auto* instrumentXml = element.getChildByName ("INSTRUMENT"))
    {
        if (!readGain (*instrumentXml, "gainDb", out.instrumentGainDb))
            return false;
        out.instrumentEnabled = instrumentXml->getBoolAttribute ("enabled", false);
        out.instrumentDevice = instrumentXml->getStringAttribute ("device");
        // Clamped, not refused: a channel of 20 reads as 16.
        out.instrumentChannel = juce::jlimit (0, 16, instrumentXml->getIntAttribute ("channel", 0));

        for (auto* slotXml : instrumentXml->getChildWithTagNameIterator ("SLOT"))
        {
            if (out.instrumentSlots.size() >= maxSlots)
                return false;
            Slot slot;
            if (!readSlot (*slotXml, false, slot, limits))
                return false;
            out.instrumentSlots.add (std::move (slot));
        }
    }
    return true;
}
