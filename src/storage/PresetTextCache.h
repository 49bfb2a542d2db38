#pragma once

#include "engine/rig/RigPreset.h"

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <vector>

// The finished single-line PRESET text of every library preset, with what it was made from, so
// that a library save re-encodes only presets whose content changed. Shared by the live preset
// store, its save snapshots and the prefill thread; it guards itself.
class PresetTextCache
{
public:
    struct Entry
    {
        juce::String skeleton; // the element with each state text replaced by "#" and its ordinal
        juce::Array<juce::MemoryBlock> states;
        juce::String text;
        juce::uint64 stamp = 0; // new for every stored entry, so a replaced entry never matches
        juce::uint64 contentHash = 0;
    };

    using StateList = std::vector<const juce::MemoryBlock*>;

    PresetTextCache();
    ~PresetTextCache();

    // The preset's single-line element, from the cache when still valid; empty when the preset
    // cannot be written and read back.
    juce::String textFor (const RigPreset& preset);
    // The same, with the stamp of the entry that text came from (0 when none was stored) and, when
    // asked, the preset's content hash.
    juce::String textFor (const RigPreset& preset, juce::uint64& stamp, juce::uint64* contentHash = nullptr);
    // The entry's text when the name's entry is still the one with this stamp, else empty. The
    // caller vouches that the preset has not changed since that entry was made from it.
    juce::String textIfStamped (const juce::String& name, juce::uint64 stamp);
    // Stops any running prefill and starts one over these presets (none for an empty array).
    void prefill (juce::Array<RigPreset> presets);
    // Drops every entry whose name is not in the list.
    void retainOnly (const juce::StringArray& names);

    static juce::String skeletonOf (const RigPreset& preset, StateList& states);
    static juce::String encode (const RigPreset& preset);
    // Equal for presets that would be written as the same text: their skeleton and state bytes.
    static juce::uint64 contentHash (const juce::String& skeleton, const StateList& states);
    static juce::uint64 contentHashOf (const RigPreset& preset);
    static bool matches (const Entry& entry, const juce::String& skeleton, const StateList& states);

    // The single-line form without declaration that the library file holds.
    static const juce::XmlElement::TextFormat& elementFormat();

private:
    class Prefill;

    juce::uint64 store (const RigPreset& preset, const juce::String& skeleton, const StateList& states,
                        const juce::String& text, juce::uint64 contentHash);

    juce::CriticalSection lock;
    std::map<juce::String, Entry> entries;
    std::unique_ptr<Prefill> running;
    juce::CriticalSection prefillLock;

    JUCE_DECLARE_NON_COPYABLE (PresetTextCache)
};
