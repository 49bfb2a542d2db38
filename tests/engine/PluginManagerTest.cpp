/*
 * Runs PluginManager against real files in a temporary home: the preferences, the known plug-in
 * list, the scan settings and the pedal file that names a plug-in being scanned. A manager reads
 * its files when constructed, writes preferences on each change, and stores the list both after
 * changes and on destruction. That is why many tests close one manager in an inner block before
 * they look at the disk or start the next. Several tests put damaged, oversized or special files
 * in place first and check that the manager neither stalls on them nor loses their content.
 */
#include "engine/PluginManager.h"
#include "storage/UserProfileManager.h"
#include "support/FifoWatch.h"
#include "support/TestSupport.h"

#include "../storage/helpers/ScopedTmpfs.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Both ids come from the hash of the name, so two calls with the same name give the same
// identifier string, and a plug-in built here matches one stored by an earlier manager. The maker
// does not enter the ids or the path.
juce::PluginDescription plugin (const juce::String& name, const juce::String& maker = "Tonvik Tests")
{
    juce::PluginDescription description;
    description.name = name;
    description.descriptiveName = name;
    description.manufacturerName = maker;
    description.pluginFormatName = "VST3";
    description.fileOrIdentifier = "/plugins/" + name + ".vst3";
    description.uniqueId = name.hashCode();
    description.deprecatedUid = name.hashCode();
    return description;
}

// The path is worked out on each call, so it follows the profile directory of the test that is
// running.
juce::File prefsFile()
{
    return UserProfileManager::currentDirectory().getChildFile ("plugin_prefs.xml");
}

juce::File listFile()
{
    return UserProfileManager::currentDirectory().getChildFile ("plugin_list.xml");
}

// A missing list and an empty one both give an empty array. A test that cares whether the element
// exists has to look at the child tags itself.
juce::StringArray idTexts (const juce::XmlElement& root, const char* listName)
{
    juce::StringArray ids;
    if (auto* list = root.getChildByName (listName))
        for (auto* id : list->getChildWithTagNameIterator ("Id"))
            ids.add (id->getAllSubText());
    return ids;
}

// Gives null when the file is missing or does not parse.
std::unique_ptr<juce::XmlElement> readPrefs()
{
    return juce::parseXML (prefsFile());
}
} // namespace

class PluginManagerTest : public TempHomeTest
{
};

TEST_F (PluginManagerTest, WithoutPrefsFileTheFirstChangeWritesAllFourLists)
{
    PluginManager manager;
    const auto amp = plugin ("Amp");
    EXPECT_TRUE (manager.isPrefsWritable());
    EXPECT_EQ (manager.getBothFormats(), PluginInventory::BothFormats::vst3);
    EXPECT_FALSE (manager.isFavorite (amp));
    // Constructing the manager and asking it questions must not create the file; the first change
    // does.
    EXPECT_FALSE (prefsFile().exists());

    manager.toggleFavorite (amp);

    const auto xml = readPrefs();
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PluginPrefs"));
    // The attribute is left out as long as no choice was made, although getBothFormats() already
    // answers vst3.
    EXPECT_FALSE (xml->hasAttribute ("bothFormats"));
    juce::StringArray children;
    for (auto* child : xml->getChildIterator())
        children.add (child->getTagName());
    // One favourite was set, yet the three empty lists are written too, in this fixed order.
    EXPECT_EQ (children, juce::StringArray ("Favorites", "Recents", "Disabled", "SmoothSceneChanges"));
    EXPECT_EQ (idTexts (*xml, "Favorites"), juce::StringArray (amp.createIdentifierString()));
}

TEST_F (PluginManagerTest, PrefsAreReadAsStoredWithTheirQuirks)
{
    const auto a = plugin ("A"), b = plugin ("B"), c = plugin ("C"), d = plugin ("D"), e = plugin ("E");
    juce::XmlElement root ("PluginPrefs");
    root.setAttribute ("bothFormats", "AU"); // other case: not the "au" choice
    // Five entries go in, more than the three the manager keeps, to show which ones survive.
    auto* recents = root.createNewChildElement ("Recents");
    for (auto* p : {&a, &b, &c, &d, &e})
        recents->createNewChildElement ("Id")->addTextElement (p->createIdentifierString());
    auto* smooth = root.createNewChildElement ("SmoothSceneChanges");
    smooth->createNewChildElement ("Id")->addTextElement (a.createIdentifierString()); // no "on": on
    auto* first = smooth->createNewChildElement ("Id");
    first->setAttribute ("on", "1");
    first->addTextElement (b.createIdentifierString());
    auto* later = smooth->createNewChildElement ("Id");
    later->setAttribute ("on", "0");
    later->addTextElement (b.createIdentifierString());             // the later one wins
    smooth->createNewChildElement ("Id")->setAttribute ("on", "1"); // empty text: ignored
    prefsFile().getParentDirectory().createDirectory();
    ASSERT_TRUE (root.writeTo (prefsFile()));

    PluginManager manager;
    // The file holds identifier texts; the known list supplies the descriptions whose names are
    // checked below.
    for (auto* p : {&a, &b, &c, &d, &e})
        manager.getKnownPluginList().addType (*p);

    EXPECT_TRUE (manager.isPrefsWritable());
    EXPECT_EQ (manager.getBothFormats(), PluginInventory::BothFormats::vst3);
    EXPECT_TRUE (manager.smoothsSceneChanges (a));
    EXPECT_FALSE (manager.smoothsSceneChanges (b));
    // The first three in file order remain, so A, B and C stay while D and E are dropped.
    ASSERT_EQ (manager.getRecents().size(), 3);
    EXPECT_EQ (manager.getRecents()[0].name, "A");

    // Moving the second one to the front keeps three, without a duplicate.
    manager.addRecent (b);
    const auto xml = readPrefs();
    ASSERT_NE (xml, nullptr);
    // Stored A, B, C, D, E has become B, A, C: the new entry leads, its old place closes up, and
    // the two beyond the limit are gone from the file as well.
    EXPECT_EQ (idTexts (*xml, "Recents"),
               juce::StringArray (b.createIdentifierString(), a.createIdentifierString(),
                                  c.createIdentifierString()));
}

TEST_F (PluginManagerTest, SmoothSceneChangeOverridesAreKeptOnlyWhileTheyDifferFromTheDefault)
{
    PluginManager manager;
    const auto amp = plugin ("Amp");
    const auto neural = plugin ("Plini", "Neural DSP Technologies");
    // The default follows from the description, here from the maker, since nothing else that
    // matters differs between the two. It is static, so stored overrides play no part in it.
    EXPECT_FALSE (PluginManager::smoothsSceneChangesByDefault (amp));
    EXPECT_TRUE (PluginManager::smoothsSceneChangesByDefault (neural));

    // Each call sets the opposite of that plug-in's default, so both need an entry, one for on and
    // one for off.
    manager.setSmoothsSceneChanges (amp, true);
    manager.setSmoothsSceneChanges (neural, false);
    auto xml = readPrefs();
    EXPECT_EQ (idTexts (*xml, "SmoothSceneChanges").size(), 2);

    // Back at its default, this plug-in loses its entry. The other one is still off against a
    // default of on, so its entry must stay.
    manager.setSmoothsSceneChanges (amp, false);
    xml = readPrefs();
    EXPECT_EQ (idTexts (*xml, "SmoothSceneChanges"), juce::StringArray (neural.createIdentifierString()));
    EXPECT_FALSE (manager.smoothsSceneChanges (amp));
    EXPECT_FALSE (manager.smoothsSceneChanges (neural));
}

TEST_F (PluginManagerTest, FavouriteOfAPluginNoLongerKnownStaysStoredButIsNotOffered)
{
    const auto gone = plugin ("Gone"), here = plugin ("Here");
    {
        PluginManager manager;
        manager.toggleFavorite (gone);
        manager.toggleFavorite (here);
        manager.setDisabled (here, true);
        // Setting the same value twice must leave it set; if the call toggled, the check after the
        // restart would fail.
        manager.setDisabled (here, true);
        manager.setBothFormats (PluginInventory::BothFormats::both);
    }
    PluginManager manager;
    // Only one of the two favourites is made known. getFavorites() returns descriptions from the
    // known list and so offers one, while isFavorite() goes by the stored identifier and still
    // answers for the other.
    manager.getKnownPluginList().addType (here);
    ASSERT_EQ (manager.getFavorites().size(), 1);
    EXPECT_EQ (manager.getFavorites()[0].name, "Here");
    EXPECT_TRUE (manager.isFavorite (gone));
    EXPECT_TRUE (manager.isDisabled (here));
    EXPECT_EQ (manager.getBothFormats(), PluginInventory::BothFormats::both);
    EXPECT_EQ (readPrefs()->getStringAttribute ("bothFormats"), "both");
}

TEST_F (PluginManagerTest, UnusablePrefsFileIsLeftAloneForTheRun)
{
    // The limit is exact: one byte more and the file is not even parsed.
    const auto limit = (int)PluginManager::maximumPrefsBytes;
    // Pads after the root element, where XML allows white space, so the text stays well formed at
    // any size. The head is plain ASCII, so its character count equals its byte count and the file
    // has exactly the requested size.
    auto prefsOfSize = [] (int size)
    {
        juce::String head = "<PluginPrefs bothFormats=\"au\"><Favorites/></PluginPrefs>";
        return head + juce::String::repeatedString (" ", size - head.length());
    };
    struct Case
    {
        const char* what;
        juce::String content;
        bool usable;
    };
    const Case cases[] = {
        {"at the limit", prefsOfSize (limit), true},
        {"one byte over", prefsOfSize (limit + 1), false},
        {"empty", "", false},
        {"other root", "<Prefs/>", false},
        {"entity", "<!DOCTYPE p [<!ENTITY x \"y\">]><PluginPrefs/>", false},
    };
    for (auto& c : cases)
    {
        prefsFile().getParentDirectory().createDirectory();
        ASSERT_TRUE (prefsFile().replaceWithText (c.content));
        // A new manager in each round reads the file just written. The one from the round before
        // is destroyed by then.
        PluginManager manager;
        EXPECT_EQ (manager.isPrefsWritable(), c.usable) << c.what;
        // For the oversized file this matters most: it does say "au", so an answer of vst3 shows
        // that its content was not used.
        EXPECT_EQ (manager.getBothFormats() == PluginInventory::BothFormats::au, c.usable) << c.what;

        manager.toggleFavorite (plugin ("Amp"));
        // A usable file must change when the favourite is added, and an unusable one must keep its
        // text. For "at the limit" the comparison is false and so is !usable; for "empty" both are
        // true.
        EXPECT_EQ (prefsFile().loadFileAsString() == c.content, !c.usable) << c.what;
    }
}

TEST_F (PluginManagerTest, UnreadablePluginListIsKeptAsideOnce)
{
    listFile().getParentDirectory().createDirectory();
    const auto aside = listFile().getSiblingFile ("plugin_list_unreadable.xml");

    // An empty file counts as unreadable. Its size also marks the first copy: the second bad list
    // has 13 bytes, so a size of 0 at the end proves that the first copy was kept.
    ASSERT_TRUE (listFile().replaceWithText (""));
    {
        PluginManager manager;
        EXPECT_EQ (manager.getKnownPluginList().getNumTypes(), 0);
    }
    EXPECT_TRUE (aside.existsAsFile());
    EXPECT_EQ (aside.getSize(), 0);

    // The destructor rewrote the list; a second bad one does not replace the first copy.
    ASSERT_TRUE (listFile().replaceWithText ("<KNOWNPLUGINS"));
    {
        PluginManager manager;
    }
    EXPECT_EQ (aside.getSize(), 0);
}

// Outside inputs that once froze or flooded the start: a FIFO waits for a writer that never comes,
// and a 2 GiB list of zeros was copied in full.
TEST_F (PluginManagerTest, AListThatIsNoFileOrTooLargeIsNeverCopied)
{
    listFile().getParentDirectory().createDirectory();
    const auto aside = listFile().getSiblingFile ("plugin_list_unreadable.xml");
    const auto fifo = listFile().getSiblingFile ("elsewhere.fifo");
    // The list path is first the FIFO itself and then a link to it, because a check that looks
    // just at the path's own type could miss the second case.
    for (const bool throughALink : {false, true})
    {
        SCOPED_TRACE (throughALink ? "a link to a FIFO" : "a FIFO");
        listFile().deleteFile();
        tonvik::test::FifoWatch watch (throughALink ? fifo : listFile());
        ASSERT_TRUE (watch.isMade());
        if (throughALink)
        {
            // The link is made at the list's path and points to the FIFO.
            ASSERT_TRUE (fifo.createSymbolicLink (listFile(), true));
        }
        {
            PluginManager manager;
            EXPECT_EQ (manager.getKnownPluginList().getNumTypes(), 0);
        }
        EXPECT_FALSE (watch.wasOpened());
        EXPECT_FALSE (aside.exists());
        // On destruction the manager put a regular list in place; if the FIFO were still there,
        // this read would block.
        EXPECT_EQ (juce::parseXML (listFile())->getTagName(), "KNOWNPLUGINS");
        fifo.deleteFile();
    }

    // Over the reader's limit the file itself is moved aside, so nothing is written out again.
    const juce::int64 huge = 2LL * 1024 * 1024 * 1024;
    ASSERT_TRUE (listFile().deleteFile() && listFile().create());
    // Extending a file with truncate leaves a hole that reads as zeros, so on file systems with
    // sparse files it takes hardly any disk space.
    ASSERT_EQ (::truncate (listFile().getFullPathName().toRawUTF8(), (off_t)huge), 0);
    struct stat before
    {
    };
    ASSERT_EQ (::stat (listFile().getFullPathName().toRawUTF8(), &before), 0);
    {
        PluginManager manager;
        EXPECT_EQ (manager.getKnownPluginList().getNumTypes(), 0);
    }
    struct stat kept
    {
    };
    ASSERT_EQ (::stat (aside.getFullPathName().toRawUTF8(), &kept), 0);
    // The inode number survives a rename but not a copy, so equal numbers prove that the file was
    // moved.
    EXPECT_EQ (kept.st_ino, before.st_ino);
    EXPECT_EQ ((juce::int64)kept.st_size, huge);
    EXPECT_LT (listFile().getSize(), 4096);
    EXPECT_EQ (juce::parseXML (listFile())->getTagName(), "KNOWNPLUGINS");
}

TEST_F (PluginManagerTest, KnownListChangesAreSavedAndReadBack)
{
    {
        PluginManager manager;
        manager.getKnownPluginList().addType (plugin ("Amp"));
        // The list announces changes through the message loop, so the save happens only once
        // messages are pumped. Checking inside the block shows that saving does not wait for the
        // destructor.
        tonvik::test::pumpUntil ([] { return listFile().loadFileAsString().contains ("Amp"); }, 2000);
        EXPECT_TRUE (listFile().loadFileAsString().contains ("Amp"));
    }
    PluginManager manager;
    EXPECT_EQ (manager.getKnownPluginList().getNumTypes(), 1);
    manager.getKnownPluginList().clear();
    // No messages are pumped after clear(), so the empty list has not been saved yet and the file
    // still holds the plug-in. Pumping in between could store the empty list and defeat the check.
    manager.reloadPluginList();
    EXPECT_EQ (manager.getKnownPluginList().getNumTypes(), 1);
}

TEST_F (PluginManagerTest, ScanCrashPedalBlacklistsItsFilesOnce)
{
    const auto crashed = juce::String ("/plugins/Crashy.vst3");
    {
        PluginManager manager;
        const auto pedal = manager.getDeadMansPedalFile();

        // Blank lines only: nothing is blacklisted and the file stays as it is.
        pedal.replaceWithText ("  \r\n\r\n");
        EXPECT_TRUE (manager.takeScanCrash().isEmpty());
        EXPECT_EQ (pedal.loadFileAsString(), "  \r\n\r\n");

        // JUCE's scanner writes the pedal as UTF-16 with a byte-order mark.
        pedal.replaceWithText (crashed + "\r\n", true, true);
        EXPECT_EQ (manager.takeScanCrash(), juce::StringArray (crashed));
        EXPECT_TRUE (manager.getKnownPluginList().getBlacklistedFiles().contains (crashed));
        EXPECT_TRUE (pedal.existsAsFile());
        // The file is emptied, not deleted, and the next call therefore reports nothing.
        EXPECT_EQ (pedal.getSize(), 0);
        EXPECT_TRUE (manager.takeScanCrash().isEmpty());
    }
    EXPECT_TRUE (listFile().loadFileAsString().contains ("BLACKLISTED"));
}

TEST_F (PluginManagerTest, AScanCrashStaysRecordedUntilTheBlacklistIsOnDisk)
{
    const auto crashed = juce::String ("/plugins/Crashy.vst3");
    {
        // The profile folder on a file system that turns read-only: the list cannot be saved.
        ScopedTmpfs profile (UserProfileManager::currentDirectory(), "1m");
        TONVIK_REQUIRE_TMPFS (profile);
        PluginManager manager;
        // The manager is constructed while the folder is still writable; only later saves are to
        // fail. The pedal lies outside the profile folder, so the write below still succeeds.
        ASSERT_TRUE (profile.makeReadOnly());
        const auto pedal = manager.getDeadMansPedalFile();
        ASSERT_TRUE (pedal.replaceWithText (crashed + "\n"));

        EXPECT_EQ (manager.takeScanCrash(), juce::StringArray (crashed));
        // The blacklist in memory takes effect even though it could not be stored.
        EXPECT_TRUE (manager.getKnownPluginList().getBlacklistedFiles().contains (crashed));
        EXPECT_EQ (pedal.loadFileAsString().trim(), crashed)
            << "emptied although the blacklist was not saved";
    }

    // The next start blacklists it again from the pedal, and this time the pedal is emptied.
    PluginManager manager;
    // This manager knows nothing of the entry from its list file, so the pedal is the one place
    // the crash can come from. Emptying it before a successful save would lose the crash for good.
    EXPECT_EQ (manager.takeScanCrash(), juce::StringArray (crashed));
    EXPECT_TRUE (listFile().loadFileAsString().contains ("BLACKLISTED"));
    EXPECT_EQ (manager.getDeadMansPedalFile().getSize(), 0);
}

TEST_F (PluginManagerTest, StoredVst3ScanPathGetsTheDefaultFoldersBack)
{
    const auto settings = UserProfileManager::settingsRoot().getChildFile ("plugin_scan.settings");
    {
        PluginManager manager;
        // When no path was stored, none may be written either; the repair concerns an existing
        // value.
        EXPECT_FALSE (manager.getScanProperties()->containsKey ("lastPluginScanPath_VST3"));
    }
    EXPECT_FALSE (settings.loadFileAsString().contains ("lastPluginScanPath_VST3"));

    const auto mine = home().getChildFile ("my-vst3");
    mine.createDirectory();
    {
        PluginManager manager;
        // Stores one folder of the user's own without the default ones. The value reaches the disk
        // when this manager is destroyed.
        manager.getScanProperties()->setValue ("lastPluginScanPath_VST3", mine.getFullPathName());
    }
    PluginManager manager;
    const juce::FileSearchPath repaired (manager.getScanProperties()->getValue ("lastPluginScanPath_VST3"));
    // The user's folder stays in front and the defaults follow it. The name my-vst3 does not
    // contain ".vst3", so that text has to come from a default folder.
    EXPECT_EQ (repaired[0], mine);
    EXPECT_TRUE (repaired.toString().contains (".vst3"));
    EXPECT_GT (repaired.getNumPaths(), 1);
}

TEST_F (PluginManagerTest, ReloadingTheProfileTakesItsPrefsInsteadOfWritingTheOldOnesBack)
{
    PluginManager manager;
    const auto amp = plugin ("Amp"), delay = plugin ("Delay");
    manager.toggleFavorite (amp);
    manager.setDisabled (amp, true);
    juce::MemoryBlock oldPrefs;
    ASSERT_TRUE (prefsFile().loadFileAsData (oldPrefs));

    // A backup restored into the profile brings other preferences.
    {
        // This second manager plays the part of the restore: it starts from the file just written,
        // takes the first plug-in off both lists and adds the other as favourite, while the first
        // manager still holds the old state in memory.
        PluginManager other;
        other.toggleFavorite (amp);
        other.setDisabled (amp, false);
        other.toggleFavorite (delay);
    }
    juce::MemoryBlock restored;
    ASSERT_TRUE (prefsFile().loadFileAsData (restored));
    // Guards the test itself: if both files were equal, the checks after the reload would prove
    // nothing.
    ASSERT_NE (restored, oldPrefs);

    manager.reloadPluginList();
    EXPECT_TRUE (manager.isFavorite (delay));
    EXPECT_FALSE (manager.isFavorite (amp));
    EXPECT_FALSE (manager.isDisabled (amp));
    manager.addRecent (delay); // the next write keeps what was restored
    const auto xml = readPrefs();
    ASSERT_NE (xml, nullptr);
    // Each write stores the complete lists, so old state left in memory would bring the first
    // plug-in back here.
    EXPECT_EQ (idTexts (*xml, "Favorites"), juce::StringArray (delay.createIdentifierString()));
    EXPECT_TRUE (idTexts (*xml, "Disabled").isEmpty());
}
