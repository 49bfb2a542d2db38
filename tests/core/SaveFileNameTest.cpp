#include "core/SaveFileName.h"

#include "support/TestSupport.h"

// The name a save really writes: ".wav" added to the whole typed name unless it ends with it.
TEST (SaveFileName, TheExtensionIsAddedToTheWholeNameUnlessItEndsWithIt)
{
    const juce::File folder ("/tmp/takes");
    const struct
    {
        const char* typed;
        const char* written;
    } cases[] = {
        {"Take 1", "Take 1.wav"},
        {"Take 1.wav", "Take 1.wav"},
        {"Take 1.WAV", "Take 1.WAV"},
        {".hidden mix", ".hidden mix.wav"},
        {"Take 1.mp3", "Take 1.mp3.wav"},
        {"Song v1.2", "Song v1.2.wav"},
        {".wav", ".wav.wav"},
        {"mix.", "mix..wav"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        EXPECT_EQ (SaveFileName::withExtension (folder.getChildFile (c.typed), "wav"),
                   folder.getChildFile (c.written));
        EXPECT_EQ (SaveFileName::withExtension (folder.getChildFile (c.typed), ".wav"),
                   folder.getChildFile (c.written));
    }
    EXPECT_EQ (SaveFileName::withExtension (juce::File(), "wav"), juce::File());
}
