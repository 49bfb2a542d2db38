#pragma once

#include <juce_core/juce_core.h>

// A save killed between writing its temporary sibling and the rename leaves that sibling
// behind; nothing else ever removes it. At start-up, before any store saves, the siblings in the
// settings root and in every profile folder are removed. A sibling of the preset library is
// removed only under the library lock, because the FX plug-in may be saving it at that moment;
// every other store is written by this application alone, which holds the single-instance lock.
namespace StoreTemporaries
{
// The number of files removed. moreFolders are other folders of this application's stores
// (beats, caches). lockTimeoutMs bounds the wait for the library lock; when the lock is busy the
// library's siblings are left for the next start.
int removeStale (const juce::Array<juce::File>& moreFolders = {}, int lockTimeoutMs = 200);
} // namespace StoreTemporaries
