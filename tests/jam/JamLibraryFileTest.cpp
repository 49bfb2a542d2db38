/*
 * Pins down what a jam library file may hold: made ids must pass the validity check and malformed
 * ones fail it, and the starter library embedded in the binary must parse with the same tags,
 * attribute names and id rule.
 */
#include "support/TestSupport.h"

#include "jam/JamLibraryFile.h"

#include <TonvikBinaryData.h>

TEST (JamLibraryFileTest, StorageIdsAreOneSafeFolderName)
{
    const auto id = JamLibraryFile::newStorageId();
    EXPECT_TRUE (JamLibraryFile::isStorageId (id)) << id;
    EXPECT_NE (id, JamLibraryFile::newStorageId());

    // Each string breaks the form in its own way: no text, a prefix alone, parent folders, a last
    // group of 11 digits instead of 12, a trailing path, a capital E, a slash in place of a
    // hyphen.
    for (const char* bad :
         {"", "entry-", "entry-../../x", "entry-4f6c2a1e-8b3d-4c5e-9a7f-1b2c3d4e5f6",
          "entry-4f6c2a1e-8b3d-4c5e-9a7f-1b2c3d4e5f60/..", "Entry-4f6c2a1e-8b3d-4c5e-9a7f-1b2c3d4e5f60",
          "entry-4f6c2a1e/8b3d-4c5e-9a7f-1b2c3d4e5f60"})
        EXPECT_FALSE (JamLibraryFile::isStorageId (bad)) << bad;
}

TEST (JamLibraryFileTest, TheStarterJamLibraryUsesTheForm)
{
    int size = 0;
    const char* data = nullptr;
    // Resources are matched by their original file name; data stays null if none matches.
    for (int i = 0; i < TonvikBinaryData::namedResourceListSize; ++i)
        if (juce::String (TonvikBinaryData::originalFilenames[i]) == JamLibraryFile::fileName())
            data = TonvikBinaryData::getNamedResource (TonvikBinaryData::namedResourceList[i], size);
    ASSERT_NE (data, nullptr);

    auto xml = juce::parseXML (juce::String::fromUTF8 (data, size));
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName (JamLibraryFile::rootTag()));
    EXPECT_EQ (xml->getStringAttribute ("selected"), "0");
    int jams = 0;
    for (auto* jam : xml->getChildWithTagNameIterator (JamLibraryFile::jamTag()))
    {
        ++jams;
        EXPECT_TRUE (
            JamLibraryFile::isStorageId (jam->getStringAttribute (JamLibraryFile::storageIdAttribute())));
        EXPECT_EQ (jam->getStringAttribute ("loopMode"), "sync");
        // An exact count, so adding or dropping an attribute in the starter file must be matched
        // here.
        EXPECT_EQ (jam->getNumAttributes(), 35);
    }
    EXPECT_EQ (jams, 3);
}
