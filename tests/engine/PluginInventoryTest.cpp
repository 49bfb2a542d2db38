/*
 * Writes a plug-in list and a preferences file to disk and checks what PluginInventory makes of
 * them. The helpers build descriptions and store them as XML; refresh() goes by modification times
 * to decide whether to read again, so a test that rewrites a file must also move its time. Menu
 * filtering and the text form of the format choice are static calls and touch no files here. The
 * relocation test asks about a plug-in at an old path and expects the path of the listed entry
 * that matches it.
 */
#include "engine/rig/PluginInventory.h"
#include "engine/rig/RigLibraryPaths.h"
#include "support/TestSupport.h"

namespace
{
// The location is derived from the name: "VST3" with "Amp" gives /plugins/Amp.vst3, while another
// format such as "LV2" gives urn:Amp. Both ids keep their defaults, so a test that depends on ids
// must set them itself.
juce::PluginDescription describe (const juce::String& format, const juce::String& name,
                                  const juce::String& maker, bool instrument = false)
{
    juce::PluginDescription description;
    description.name = name;
    description.manufacturerName = maker;
    description.pluginFormatName = format;
    description.isInstrument = instrument;
    description.fileOrIdentifier = format == "VST3" ? "/plugins/" + name + ".vst3" : "urn:" + name;
    return description;
}

// The format prefix keeps twins apart: without it, "Keys" as VST3 and "Keys" as LV2 would read the
// same in a failed comparison.
juce::StringArray names (const juce::Array<juce::PluginDescription>& list)
{
    juce::StringArray result;
    for (const auto& d : list)
        result.add (d.pluginFormatName + ":" + d.name);
    return result;
}

void writeList (const juce::Array<juce::PluginDescription>& plugins)
{
    juce::KnownPluginList list;
    for (const auto& d : plugins)
        list.addType (d);
    auto file = RigLibraryPaths::pluginListFile();
    file.getParentDirectory().createDirectory();
    // ASSERT_TRUE needs a function that returns void, and a failure ends just this helper, not the
    // test that called it.
    ASSERT_TRUE (file.replaceWithText (list.createXml()->toString()));
}

void writePrefs (const juce::String& text)
{
    auto file = RigLibraryPaths::pluginPrefsFile();
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithText (text));
}

// Modification times have a resolution of a second on some file systems.
void touchLater (const juce::File& file, int seconds = 2)
{
    file.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (seconds));
}
} // namespace

TEST (PluginInventory, MenusDropTheTwinOfTheFormatNotChosen)
{
    // The pairs differ in one respect each. "Crunch" and "crunch" are twins although the case of
    // name and maker differs; the two "Keys" are not, since one is an instrument; the last
    // "Crunch" has another maker.
    const juce::Array<juce::PluginDescription> list{
        describe ("VST3", "Crunch", "Acme"),     describe ("LV2", "crunch", "ACME"),
        describe ("LV2", "Only Lv2", "Acme"),    describe ("VST3", "Keys", "Acme", true),
        describe ("LV2", "Keys", "Acme", false), describe ("VST3", "Crunch", "Other Maker"),
    };

    EXPECT_EQ (names (PluginInventory::forMenus (list, PluginInventory::BothFormats::vst3)),
               juce::StringArray ({"VST3:Crunch", "LV2:Only Lv2", "VST3:Keys", "LV2:Keys", "VST3:Crunch"}));
    // LV2 takes the other side of the choice here: "au" drops the first VST3 Crunch and keeps its
    // LV2 twin. Plug-ins without a twin stay whatever their format, so five of six remain.
    EXPECT_EQ (names (PluginInventory::forMenus (list, PluginInventory::BothFormats::au)),
               juce::StringArray ({"LV2:crunch", "LV2:Only Lv2", "VST3:Keys", "LV2:Keys", "VST3:Crunch"}));
    EXPECT_EQ (PluginInventory::forMenus (list, PluginInventory::BothFormats::both).size(), list.size());
}

TEST (PluginInventory, BothFormatsText)
{
    using B = PluginInventory::BothFormats;
    EXPECT_EQ (PluginInventory::bothFormatsFromString ("au"), B::au);
    EXPECT_EQ (PluginInventory::bothFormatsFromString ("both"), B::both);
    // The match is exact, so "AU" in capitals falls back to vst3 just as an empty text does.
    EXPECT_EQ (PluginInventory::bothFormatsFromString ("AU"), B::vst3);
    EXPECT_EQ (PluginInventory::bothFormatsFromString (""), B::vst3);
    EXPECT_EQ (PluginInventory::toString (B::au), "au");
    EXPECT_EQ (PluginInventory::toString (B::both), "both");
    EXPECT_EQ (PluginInventory::toString (B::vst3), "vst3");
}

class PluginInventoryFiles : public TempHomeTest
{
};

TEST_F (PluginInventoryFiles, ReadsTheApplicationsFilesWhenTheyChange)
{
    PluginInventory inventory;
    inventory.refresh();
    EXPECT_EQ (inventory.getNumKnownPlugins(), 0);
    EXPECT_EQ (inventory.getBothFormats(), PluginInventory::BothFormats::vst3);

    const auto amp = describe ("VST3", "Amp", "Acme");
    writeList ({amp, describe ("LV2", "Verb", "Acme")});
    // The repeated Id and the foreign Other element must do no harm. The identifier goes into the
    // XML unescaped, so names used here must not contain characters such as & or <.
    writePrefs ("<PluginPrefs bothFormats=\"both\"><Disabled><Id>" + amp.createIdentifierString() +
                "</Id><Id>" + amp.createIdentifierString() +
                "</Id><Other>x</Other></Disabled></PluginPrefs>");
    inventory.refresh();
    EXPECT_EQ (names (inventory.getKnownPlugins()), juce::StringArray ({"VST3:Amp", "LV2:Verb"}));
    EXPECT_TRUE (inventory.isDisabled (amp));
    EXPECT_FALSE (inventory.isDisabled (describe ("LV2", "Verb", "Acme")));
    EXPECT_EQ (inventory.getBothFormats(), PluginInventory::BothFormats::both);

    // Unchanged times read nothing, even when the content changed behind the same time.
    const auto listTime = RigLibraryPaths::pluginListFile().getLastModificationTime();
    // The list on disk is now empty, but with its old time put back the two plug-ins read before
    // must remain.
    writeList ({});
    RigLibraryPaths::pluginListFile().setLastModificationTime (listTime);
    inventory.refresh();
    EXPECT_EQ (inventory.getNumKnownPlugins(), 2);

    // Touching the file rereads it.
    touchLater (RigLibraryPaths::pluginListFile());
    inventory.refresh();
    EXPECT_EQ (inventory.getNumKnownPlugins(), 0);

    // Files that go away drop what they said.
    RigLibraryPaths::pluginPrefsFile().deleteFile();
    inventory.refresh();
    EXPECT_FALSE (inventory.isDisabled (amp));
    EXPECT_EQ (inventory.getBothFormats(), PluginInventory::BothFormats::vst3);
}

TEST_F (PluginInventoryFiles, RefusesPreferencesItCannotTrust)
{
    const auto amp = describe ("VST3", "Amp", "Acme");
    const auto disabling = "<Disabled><Id>" + amp.createIdentifierString() + "</Id></Disabled>";
    // Three of the texts would disable the plug-in and choose "au" if they were believed, so
    // default answers show a refusal. In the last one the padding alone is 4 * 1024 * 1024 =
    // 4194304 bytes, and the tags around it push the file over that size.
    const std::vector<std::pair<const char*, juce::String>> cases{
        {"another root tag", "<Prefs bothFormats=\"au\">" + disabling + "</Prefs>"},
        {"not XML", "<PluginPrefs"},
        {"a document type", "<!DOCTYPE PluginPrefs [<!ENTITY x \"au\">]><PluginPrefs bothFormats=\"au\">" +
                                disabling + "</PluginPrefs>"},
        {"over 4 MiB", "<PluginPrefs bothFormats=\"au\">" + disabling +
                           juce::String::repeatedString (" ", 4194304) + "</PluginPrefs>"},
    };

    PluginInventory inventory;
    // Counts up with each write (2 and 3 in the first round, 8 and 9 in the last), so no two
    // writes share a modification time and each refresh() reads the file.
    int seconds = 2;
    for (const auto& [what, text] : cases)
    {
        // Valid preferences come first in each round, so the plug-in is disabled beforehand and
        // the later answer can come only from the refused text replacing that state.
        writePrefs ("<PluginPrefs bothFormats=\"au\">" + disabling + "</PluginPrefs>");
        touchLater (RigLibraryPaths::pluginPrefsFile(), seconds++);
        inventory.refresh();
        ASSERT_TRUE (inventory.isDisabled (amp));

        writePrefs (text);
        touchLater (RigLibraryPaths::pluginPrefsFile(), seconds++);
        inventory.refresh();
        EXPECT_FALSE (inventory.isDisabled (amp)) << what;
        EXPECT_EQ (inventory.getBothFormats(), PluginInventory::BothFormats::vst3) << what;
    }
}

TEST_F (PluginInventoryFiles, RelocatesAMovedPluginByIdAndName)
{
    const auto newPlace = home().getChildFile ("new/Amp.vst3");
    ASSERT_TRUE (newPlace.createDirectory());

    auto moved = describe ("VST3", "Amp", "Acme");
    moved.fileOrIdentifier = home().getChildFile ("old/Amp.vst3").getFullPathName();
    moved.uniqueId = 77;

    auto known = moved;
    known.fileOrIdentifier = newPlace.getFullPathName();
    // The name differs in case from the one looked up, so the match has to ignore case.
    known.name = "AMP";
    auto sameNameOtherId = known;
    sameNameOtherId.uniqueId = 78;
    auto lv2Twin = known;
    // Same name and id but another format: if it were taken, the result would be the home folder
    // instead of the new place.
    lv2Twin.pluginFormatName = "LV2";
    lv2Twin.fileOrIdentifier = home().getFullPathName();

    writeList ({sameNameOtherId, lv2Twin, known});
    PluginInventory inventory;
    inventory.refresh();
    EXPECT_EQ (inventory.relocate (moved).fileOrIdentifier, newPlace.getFullPathName());

    // The name fits but no listed entry has id 5, so the description comes back with its old path.
    auto nameOnly = moved;
    nameOnly.uniqueId = 5;
    EXPECT_EQ (inventory.relocate (nameOnly).fileOrIdentifier, moved.fileOrIdentifier);

    // With a uniqueId of 0 on both sides, the deprecated id has to make the match.
    auto byDeprecatedId = moved;
    byDeprecatedId.uniqueId = 0;
    byDeprecatedId.deprecatedUid = 9;
    writeList ({[&]
                {
                    auto k = known;
                    k.uniqueId = 0;
                    k.deprecatedUid = 9;
                    return k;
                }()});
    // The list was read once already, and the second write may fall within the same second.
    touchLater (RigLibraryPaths::pluginListFile());
    inventory.refresh();
    EXPECT_EQ (inventory.relocate (byDeprecatedId).fileOrIdentifier, newPlace.getFullPathName());

    // The location is no file path and the list holds no entry of this format, so it must come
    // back as given.
    auto audioUnit = moved;
    audioUnit.pluginFormatName = "AudioUnit";
    audioUnit.fileOrIdentifier = "AudioUnit:Effects/aufx,amp_,Acme";
    EXPECT_EQ (inventory.relocate (audioUnit).fileOrIdentifier, audioUnit.fileOrIdentifier);
}
