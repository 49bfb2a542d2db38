#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

// Bytes from outside become text only after this check. The framework's own test accepts
// overlong forms (C0 AF decodes as '/'), surrogates and code points past U+10FFFF, which then
// change meaning on the way through a string: a name that passed a path check as one thing is
// written as another.
namespace StrictUtf8
{
// True when the bytes are UTF-8 as RFC 3629 defines it and hold no NUL.
bool isValid (const char* bytes, size_t size) noexcept;
bool isValid (const juce::MemoryBlock& bytes) noexcept;

// The text of bytes that pass the check; false, with out cleared, otherwise.
bool toString (const char* bytes, size_t size, juce::String& out);
} // namespace StrictUtf8
