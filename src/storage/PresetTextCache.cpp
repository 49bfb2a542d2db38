/*
 * Turns presets into their single-line XML text and keeps each result under the preset's name, so
 * that unchanged presets need no second encoding. A lookup first builds a skeleton, the XML with
 * its state blocks swapped for short marks, and compares it and the raw blocks with the stored
 * entry; only a mismatch leads to the full encoding and a new stamped entry. A low-priority thread
 * can fill the entries ahead of time through the same lookup. One lock guards the entries and a
 * second one the starting and stopping of that thread.
 */
#include "storage/PresetTextCache.h"

#include <atomic>
#include <cstring>
#include <functional>
#include <set>
#include <string_view>

// Works on its own copy of the presets and discards the texts, since the entries that textFor
// stores are the result. The destructor waits without a time limit, but run checks for the exit
// signal before each preset, so the wait lasts for one preset at most.
class PresetTextCache::Prefill : public juce::Thread
{
public:
    Prefill (PresetTextCache& owner, juce::Array<RigPreset> toFill)
        : juce::Thread ("Preset text cache"), cache (owner), presets (std::move (toFill))
    {
        startThread (juce::Thread::Priority::low);
    }

    ~Prefill() override
    {
        signalThreadShouldExit();
        stopThread (-1);
    }

    void run() override
    {
        for (const auto& preset : presets)
        {
            if (threadShouldExit())
                return;
            cache.textFor (preset);
        }
    }

private:
    PresetTextCache& cache;
    juce::Array<RigPreset> presets;
};

PresetTextCache::PresetTextCache() = default;

PresetTextCache::~PresetTextCache()
{
    // Stops the thread while the entries and both locks it may depend on still exist.
    const juce::ScopedLock guard (prefillLock);
    running.reset();
}

const juce::XmlElement::TextFormat& PresetTextCache::elementFormat()
{
    static const auto format = juce::XmlElement::TextFormat().singleLine().withoutHeader();
    return format;
}

// The first state block becomes "#0", the second "#1", and states receives their addresses in that
// order. The addresses are borrowed, so the preset must outlive the list and stay unchanged while
// it is used.
juce::String PresetTextCache::skeletonOf (const RigPreset& preset, StateList& states)
{
    states.clear();
    juce::XmlElement wrapper ("SKELETON");
    RigPreset::writeXml (wrapper, preset,
                         [&states] (const juce::MemoryBlock& block)
                         {
                             states.push_back (&block);
                             return "#" + juce::String ((int)states.size() - 1);
                         });
    auto* child = wrapper.getFirstChildElement();
    return child != nullptr ? child->toString (elementFormat()) : juce::String();
}

// Produces the full text, states included, and returns it only if readXml accepts the element; an
// empty string thus means that the preset must not be written in this form.
juce::String PresetTextCache::encode (const RigPreset& preset)
{
    juce::XmlElement wrapper ("PRESETS");
    RigPreset::writeXml (wrapper, preset);
    auto* child = wrapper.getFirstChildElement();
    if (child == nullptr)
        return {};

    RigPreset readBack;
    if (!RigPreset::readXml (*child, readBack))
        return {};
    return child->toString (elementFormat());
}

juce::uint64 PresetTextCache::contentHash (const juce::String& skeleton, const StateList& states)
{
    const std::hash<std::string_view> hashOf;
    const auto* text = skeleton.toRawUTF8();
    auto hash = (juce::uint64)hashOf ({text, std::strlen (text)});
    // Multiplying before each XOR makes the order of the blocks count. std::hash need only be
    // stable within one run of the program, so these values are for comparison in memory and not
    // for a file.
    for (auto* block : states)
        hash = (hash * 1099511628211ull) ^
               (juce::uint64)hashOf ({static_cast<const char*> (block->getData()), block->getSize()});
    return hash;
}

juce::uint64 PresetTextCache::contentHashOf (const RigPreset& preset)
{
    StateList states;
    const auto skeleton = skeletonOf (preset, states);
    return contentHash (skeleton, states);
}

// Compares the full content and not the hash, so a hash collision cannot bring back another
// preset's text. The block counts are compared first, which keeps the indexing below in range.
bool PresetTextCache::matches (const Entry& entry, const juce::String& skeleton, const StateList& states)
{
    if (entry.text.isEmpty() || entry.skeleton != skeleton || entry.states.size() != (int)states.size())
        return false;
    for (size_t i = 0; i < states.size(); ++i)
        if (entry.states.getReference ((int)i) != *states[i])
            return false;
    return true;
}

juce::uint64 PresetTextCache::store (const RigPreset& preset, const juce::String& skeleton,
                                     const StateList& states, const juce::String& text, juce::uint64 hash)
{
    // Unique across every cache, so that a stamp kept by one store never names another's entry.
    static std::atomic<juce::uint64> lastStamp{0};
    Entry entry;
    entry.stamp = ++lastStamp;
    entry.skeleton = skeleton;
    // Copies the blocks, because the list only borrows them from a preset that may change or go
    // away.
    for (auto* block : states)
        entry.states.add (*block);
    entry.text = text;
    entry.contentHash = hash;

    const auto stamp = entry.stamp;
    const juce::ScopedLock guard (lock);
    entries[preset.name] = std::move (entry);
    return stamp;
}

juce::String PresetTextCache::textFor (const RigPreset& preset)
{
    juce::uint64 stamp = 0;
    return textFor (preset, stamp);
}

// Skips the skeleton altogether, which is what makes it cheap. Stamps start at 1, so a stamp of 0
// finds nothing.
juce::String PresetTextCache::textIfStamped (const juce::String& name, juce::uint64 stamp)
{
    const juce::ScopedLock guard (lock);
    const auto found = entries.find (name);
    return found != entries.end() && found->second.stamp == stamp ? found->second.text : juce::String();
}

juce::String PresetTextCache::textFor (const RigPreset& preset, juce::uint64& stamp, juce::uint64* hash)
{
    stamp = 0;
    StateList states;
    const auto skeleton = skeletonOf (preset, states);
    {
        // Held for the comparison only. The encoding below runs unlocked, so two threads may
        // encode the same preset at once; the later store then replaces the earlier entry.
        const juce::ScopedLock guard (lock);
        const auto found = entries.find (preset.name);
        if (found != entries.end() && matches (found->second, skeleton, states))
        {
            stamp = found->second.stamp;
            if (hash != nullptr)
                *hash = found->second.contentHash;
            return found->second.text;
        }
    }

    const auto text = encode (preset);
    const auto contentHashValue = contentHash (skeleton, states);
    // A preset that cannot be encoded gets no entry and keeps stamp 0, but its hash is still
    // handed out.
    if (text.isNotEmpty())
        stamp = store (preset, skeleton, states, text, contentHashValue);
    if (hash != nullptr)
        *hash = contentHashValue;
    return text;
}

void PresetTextCache::prefill (juce::Array<RigPreset> presets)
{
    // Not the entries' lock: reset waits for the old thread, which may itself need that lock to
    // finish its preset.
    const juce::ScopedLock guard (prefillLock);
    running.reset();
    if (!presets.isEmpty())
        running = std::make_unique<Prefill> (*this, std::move (presets));
}

void PresetTextCache::retainOnly (const juce::StringArray& names)
{
    const std::set<juce::String> keep (names.begin(), names.end());
    const juce::ScopedLock guard (lock);
    for (auto it = entries.begin(); it != entries.end();)
    {
        if (keep.count (it->first) != 0)
            ++it;
        else
            it = entries.erase (it);
    }
}
