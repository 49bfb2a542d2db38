/*
 * Supplies the names used in the jams file and makes and checks storage ids. Both id functions
 * build on one prefix, so an id from newStorageId passes isStorageId.
 */
#include "jam/JamLibraryFile.h"

namespace
{
const juce::String storageIdPrefix{"entry-"};
} // namespace

namespace JamLibraryFile
{
juce::String fileName()
{
    return "jams.xml";
}

juce::String rootTag()
{
    return "JAMS";
}

juce::String jamTag()
{
    return "JAM";
}

juce::String storageIdAttribute()
{
    return "storageId";
}

juce::String newStorageId()
{
    return storageIdPrefix + juce::Uuid().toDashedString();
}

bool isStorageId (const juce::String& text)
{
    if (!text.startsWith (storageIdPrefix))
        return false;
    const auto uuid = text.substring (storageIdPrefix.length());
    // With the length fixed at 36, the loop accounts for the whole rest of the text, so path
    // separators, dots or trailing characters fail.
    if (uuid.length() != 36)
        return false;
    for (int i = 0; i < uuid.length(); ++i)
    {
        const bool dashPlace = i == 8 || i == 13 || i == 18 || i == 23;
        const auto c = uuid[i];
        if (dashPlace ? c != '-' : juce::CharacterFunctions::getHexDigitValue (c) < 0)
            return false;
    }
    return true;
}
} // namespace JamLibraryFile
