#pragma once

#include "platform/Trash.h"

#include <juce_core/juce_core.h>

namespace tonvik::test
{
// The copy of a file that a trash holds for its former place; none when it holds none. A drive's
// own trash records places relative to the drive's top folder: pass that folder as top.
inline juce::File trashedCopyOf (const juce::File& original, const juce::File& trash = Trash::homeTrash(),
                                 const juce::File& top = {})
{
    const auto recorded =
        top == juce::File() ? original.getFullPathName() : original.getRelativePathFrom (top);
    for (const auto& info :
         trash.getChildFile ("info").findChildFiles (juce::File::findFiles, false, "*.trashinfo"))
    {
        juce::StringArray lines;
        lines.addLines (info.loadFileAsString());
        for (const auto& line : lines)
            if (line.startsWith ("Path=") &&
                juce::URL::removeEscapeChars (line.fromFirstOccurrenceOf ("=", false, false)) == recorded)
                return trash.getChildFile ("files").getChildFile (info.getFileNameWithoutExtension());
    }
    return {};
}

// The bytes of a file, empty when it cannot be read.
inline juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}
} // namespace tonvik::test
