#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Every settings or library file is replaced through a hidden temporary sibling that is flushed,
// fsynced and renamed over the target in one step: a reader, or a crash, sees the old or the new
// file, never a part of one.
namespace AtomicFile
{
// The writer returns false to give up; on every failure the target is untouched and false returned.
bool replace (const juce::File& target, const std::function<bool (juce::OutputStream&)>& write,
              int bufferSize = 16384);
// The same for a text, written as UTF-8 without a byte-order mark.
bool replaceWithText (const juce::File& target, const juce::String& text);
} // namespace AtomicFile
