#include "core/SaveFileName.h"

juce::File SaveFileName::withExtension (const juce::File& chosen, const juce::String& extension)
{
    if (chosen == juce::File())
        return {};
    const auto ending = extension.startsWithChar ('.') ? extension : "." + extension;
    const auto name = chosen.getFileName();
    if (name.endsWithIgnoreCase (ending) && name.length() > ending.length())
        return chosen;
    return chosen.getSiblingFile (name + ending);
}
