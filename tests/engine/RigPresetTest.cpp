/*
 * Builds rig presets in memory, turns them into XML and back, and checks what survives, what is
 * corrected and what is refused. One fixture rig feeds the round-trip, ordering and repeated-write
 * tests, passing through a helper that serialises it and hands back a detached element.
 * Hand-written XML goes the other way, through a helper that parses the text and then reads it as
 * a preset. Out-of-range scene and channel numbers are clamped or ignored, while a bad gain, count
 * or state makes the whole read return false.
 */
#include "engine/rig/RigPreset.h"
#include "support/TestSupport.h"

namespace
{
// The identifier is built from the name because uniqueId is 42 for every description; without it,
// isDuplicateOf could not tell two fixture plug-ins apart.
juce::PluginDescription describe (const juce::String& name)
{
    juce::PluginDescription description;
    description.name = name;
    description.descriptiveName = name;
    description.pluginFormatName = "LV2";
    description.fileOrIdentifier = "urn:example:" + name;
    description.manufacturerName = "Maker";
    description.numInputChannels = 1;
    description.numOutputChannels = 2;
    description.uniqueId = 42;
    return description;
}

// Copies the UTF-8 bytes without the terminating zero, so "base state" gives a block of exactly 10
// bytes.
juce::MemoryBlock bytes (const juce::String& text)
{
    return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// The slots differ on purpose: the amp carries scene data, the delay has a bypass flag but no
// state, and the synth sits in the separate instrument list.
RigPreset fullRig()
{
    RigPreset rig;
    rig.name = "Lead";
    rig.group = "Live";
    rig.inputGainDb = -3.5f;
    rig.outputGainDb = 2.25f;
    rig.guitarGainDb = 36.0f;
    rig.guitarBypassed = true;
    rig.instrumentGainDb = -6.0f;
    rig.instrumentEnabled = true;
    // The outer spaces must come back from a round trip, as must those in the amp's displayName.
    // Scene names, by contrast, are trimmed.
    rig.instrumentDevice = " Keys ";
    rig.instrumentChannel = 5;
    // One entry per scene, with blanks holding the positions so that "Sol" stays at index 1. Three
    // characters is the longest name that sanitising leaves whole.
    rig.sceneNames = {"", "Sol", "", ""};
    rig.activeScene = 2;

    RigPreset::Slot amp;
    amp.description = describe ("Amp");
    amp.displayName = " My amp ";
    amp.icon = "amp";
    amp.state = bytes ("base state");
    amp.midiRouted = true;
    amp.scenesEnabled = true;
    // Only scene 1 gets bytes, while the bypass flags below are set for scenes 1 and 2. Scene 2's
    // flag therefore has to survive the round trip without any state beside it.
    amp.sceneStates[1] = bytes ("scene B");
    amp.sceneBypassed = {false, true, true, false};
    rig.slots.add (amp);

    RigPreset::Slot delay;
    delay.description = describe ("Delay");
    delay.bypassed = true;
    rig.slots.add (delay);

    RigPreset::Slot synth;
    synth.description = describe ("Synth");
    synth.state = bytes ("synth");
    rig.instrumentSlots.add (synth);
    return rig;
}

// writeXml appends the preset as a child of the element it is given, so a temporary parent is
// needed to receive it.
std::unique_ptr<juce::XmlElement> written (const RigPreset& rig)
{
    juce::XmlElement parent ("ROOT");
    RigPreset::writeXml (parent, rig);
    // The deep copy is required: the parent owns its children and destroys them when this function
    // returns.
    return std::make_unique<juce::XmlElement> (*parent.getFirstChildElement());
}

// A size mismatch ends only this helper, because ASSERT_EQ returns from the function it stands in;
// the calling test carries on.
void expectSameSlots (const juce::Array<RigPreset::Slot>& a, const juce::Array<RigPreset::Slot>& b)
{
    ASSERT_EQ (a.size(), b.size());
    for (int i = 0; i < a.size(); ++i)
    {
        // isDuplicateOf compares identifiers and not names, which is why the name gets its own
        // check.
        EXPECT_TRUE (a[i].description.isDuplicateOf (b[i].description));
        EXPECT_EQ (a[i].description.name, b[i].description.name);
        EXPECT_EQ (a[i].displayName, b[i].displayName);
        EXPECT_EQ (a[i].icon, b[i].icon);
        EXPECT_EQ (a[i].state, b[i].state);
        EXPECT_EQ (a[i].bypassed, b[i].bypassed);
        EXPECT_EQ (a[i].midiRouted, b[i].midiRouted);
        EXPECT_EQ (a[i].scenesEnabled, b[i].scenesEnabled);
        for (size_t s = 0; s < 4; ++s)
        {
            EXPECT_EQ (a[i].sceneStates[s], b[i].sceneStates[s]);
            EXPECT_EQ (a[i].sceneBypassed[s], b[i].sceneBypassed[s]);
        }
    }
}

// False means either malformed XML or a refused preset. A test that expects a refusal must
// therefore pass well-formed text, or it proves nothing about the reader.
bool readsFrom (const juce::String& xmlText, RigPreset& out)
{
    auto xml = juce::parseXML (xmlText);
    return xml != nullptr && RigPreset::readXml (*xml, out);
}

const juce::String pluginXml = "<PLUGIN name='X' format='LV2' file='urn:x' uniqueId='1'/>";

// Lets a test stand exactly on a count limit and one past it, such as 64 and 65 slots.
juce::String repeated (const juce::String& element, int count)
{
    juce::String text;
    for (int i = 0; i < count; ++i)
        text << element;
    return text;
}
} // namespace

TEST (RigPreset, RoundTripKeepsEveryField)
{
    const auto rig = fullRig();
    RigPreset back;
    // The temporary element lives until the end of this statement, so everything checked below
    // must be held by the preset itself.
    ASSERT_TRUE (RigPreset::readXml (*written (rig), back));

    EXPECT_EQ (back.name, "Lead");
    EXPECT_EQ (back.group, "Live");
    EXPECT_FLOAT_EQ (back.inputGainDb, -3.5f);
    EXPECT_FLOAT_EQ (back.outputGainDb, 2.25f);
    EXPECT_FLOAT_EQ (back.guitarGainDb, 36.0f);
    EXPECT_TRUE (back.guitarBypassed);
    EXPECT_FLOAT_EQ (back.instrumentGainDb, -6.0f);
    EXPECT_TRUE (back.instrumentEnabled);
    EXPECT_EQ (back.instrumentDevice, " Keys ");
    EXPECT_EQ (back.instrumentChannel, 5);
    EXPECT_EQ (back.sceneNames, juce::StringArray ({"", "Sol", "", ""}));
    EXPECT_EQ (back.activeScene, 2);
    expectSameSlots (back.slots, rig.slots);
    expectSameSlots (back.instrumentSlots, rig.instrumentSlots);

    // Writing what was read gives the same document.
    EXPECT_TRUE (written (back)->isEquivalentTo (written (rig).get(), false));
}

TEST (RigPreset, WritesElementsAndAttributesInOrder)
{
    const auto xml = written (fullRig());
    juce::StringArray attributes;
    for (int i = 0; i < xml->getNumAttributes(); ++i)
        attributes.add (xml->getAttributeName (i));
    // XmlElement keeps attributes in the order they were set, so this pins the writer's order. The
    // instrument settings are absent here because they do not belong to the root element.
    EXPECT_EQ (attributes.joinIntoString (","),
               "name,group,inputGainDb,outputGainDb,guitarGainDb,guitarBypassed,activeScene");

    juce::StringArray children;
    for (auto* child : xml->getChildIterator())
        children.add (child->getTagName());
    EXPECT_EQ (children.joinIntoString (","), "SCENES,SLOT,SLOT,INSTRUMENT");

    // getChildByName returns the first match, which is the amp because slots are written in array
    // order.
    const auto* amp = xml->getChildByName ("SLOT");
    juce::StringArray slotAttributes, slotChildren;
    for (int i = 0; i < amp->getNumAttributes(); ++i)
        slotAttributes.add (amp->getAttributeName (i));
    for (auto* child : amp->getChildIterator())
        slotChildren.add (child->getTagName());
    // bypassed is written although the amp never sets it, and the list below holds four
    // SCENE_STATE elements although only scene 1 has bytes.
    EXPECT_EQ (slotAttributes.joinIntoString (","), "bypassed,displayName,icon,midiRouted,scenesEnabled");
    EXPECT_EQ (slotChildren.joinIntoString (","),
               "PLUGIN,STATE,SCENE_STATE,SCENE_STATE,SCENE_STATE,SCENE_STATE");
    // JUCE's encoding starts with the decimal byte count and a dot, then uses six bits per
    // character: these 10 bytes become "10." and 14 characters.
    EXPECT_EQ (amp->getChildByName ("STATE")->getAllSubText(), bytes ("base state").toBase64Encoding());

    const auto* keys = xml->getChildByName ("INSTRUMENT")->getChildByName ("SLOT");
    EXPECT_FALSE (keys->hasAttribute ("scenesEnabled"));
    EXPECT_EQ (keys->getChildByName ("SCENE_STATE"), nullptr);
}

// The instrument settings are set here without any instrument slot. No INSTRUMENT element is
// written, so enabled and channel 3 are dropped and read back as false and 0.
TEST (RigPreset, PlainRigHasNoScenesAndNoInstrument)
{
    RigPreset rig;
    rig.name = "Clean";
    rig.instrumentEnabled = true;
    rig.instrumentChannel = 3;
    RigPreset::Slot slot;
    slot.description = describe ("Comp");
    rig.slots.add (slot);

    const auto xml = written (rig);
    EXPECT_FALSE (xml->hasAttribute ("activeScene"));
    EXPECT_EQ (xml->getChildByName ("SCENES"), nullptr);
    EXPECT_EQ (xml->getChildByName ("INSTRUMENT"), nullptr);

    RigPreset back;
    ASSERT_TRUE (RigPreset::readXml (*xml, back));
    EXPECT_EQ (back.activeScene, 0);
    // The reader fills the list up to four blank names even when there is no SCENES element.
    EXPECT_EQ (back.sceneNames, juce::StringArray ({"", "", "", ""}));
    EXPECT_FALSE (back.instrumentEnabled);
    EXPECT_EQ (back.instrumentChannel, 0);
}

TEST (RigPreset, SceneRuleFallsBackToBaseWhenSceneHasNoState)
{
    RigPreset::Slot slot;
    slot.state = bytes ("base");
    slot.bypassed = false;
    slot.scenesEnabled = true;
    slot.sceneStates[1] = bytes ("b");
    // Every scene flag is the opposite of the base flag, so each result below shows which of the
    // two was used.
    slot.sceneBypassed = {true, true, true, true};

    EXPECT_EQ (slot.stateForScene (1), bytes ("b"));
    EXPECT_TRUE (slot.bypassedForScene (1));
    // Scenes 0, 2 and 3 have no state, so their own bypass flag is ignored along with it. Indexes
    // 4 and -1 are out of range and also give the base values.
    for (int scene : {0, 2, 3, 4, -1})
    {
        EXPECT_EQ (slot.stateForScene (scene), bytes ("base")) << scene;
        EXPECT_FALSE (slot.bypassedForScene (scene)) << scene;
    }
    // Switching scenes off hides the stored scene state without erasing it.
    slot.scenesEnabled = false;
    EXPECT_EQ (slot.stateForScene (1), bytes ("base"));
    EXPECT_FALSE (slot.bypassedForScene (1));
}

TEST (RigPreset, SceneNameHelpers)
{
    EXPECT_EQ (RigPreset::defaultSceneName (0), "A");
    EXPECT_EQ (RigPreset::defaultSceneName (3), "D");
    EXPECT_EQ (RigPreset::defaultSceneName (4), "");
    EXPECT_EQ (RigPreset::sanitiseSceneName ("  Chorus "), "Cho");
    // The cut to three characters leaves "Ab ", so the name has to be trimmed after the cut as
    // well as before it.
    EXPECT_EQ (RigPreset::sanitiseSceneName ("Ab cd"), "Ab");
    // The limit counts characters, not bytes: four two-byte letters become three, which is six
    // bytes.
    EXPECT_EQ (RigPreset::sanitiseSceneName (juce::String::fromUTF8 ("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9")),
               juce::String::fromUTF8 ("\xc3\xa9\xc3\xa9\xc3\xa9"));

    // The fifth name is dropped to leave four, and the rest are sanitised in place.
    juce::StringArray names{" x ", "Verse", "", "", "extra"};
    RigPreset::ensureSceneNameList (names);
    EXPECT_EQ (names, juce::StringArray ({"x", "Ver", "", ""}));

    RigPreset rig;
    // Scene 7 is clamped to 3, the last index, and the empty name list grows to four entries.
    rig.activeScene = 7;
    RigPreset::ensureSceneNames (rig);
    EXPECT_EQ (rig.sceneNames.size(), 4);
    EXPECT_EQ (rig.activeScene, 3);
    EXPECT_FALSE (RigPreset::hasPopulatedSceneNames (rig));
    EXPECT_EQ (rig.sceneNames.size(), 4);
    rig.sceneNames.set (2, "  ");
    EXPECT_FALSE (RigPreset::hasPopulatedSceneNames (rig));
    EXPECT_TRUE (RigPreset::isScenePopulated (" q ", 9));
}

TEST (RigPreset, ReadsDocumentsByTheRules)
{
    struct Case
    {
        const char* what;
        juce::String body;
        std::function<void (const RigPreset&)> check;
    };

    const auto slot = "<SLOT>" + pluginXml + "</SLOT>";
    // A scene name equal to its default letter, ignoring case, is stored as blank unless named='1'
    // marks it as chosen. A SCENE with index 7 is skipped and does not refuse the preset.
    const std::vector<Case> cases{
        {"lower-case default letter is the default name",
         "<PRESET><SCENES><SCENE index='1' name='b'/></SCENES></PRESET>",
         [] (const RigPreset& r) { EXPECT_EQ (r.sceneNames[1], ""); }},
        {"named keeps the letter", "<PRESET><SCENES><SCENE index='1' name='b' named='1'/></SCENES></PRESET>",
         [] (const RigPreset& r) { EXPECT_EQ (r.sceneNames[1], "b"); }},
        {"long scene name keeps three letters",
         "<PRESET><SCENES><SCENE index='3' name='Chorus'/><SCENE index='7' name='no'/></SCENES></PRESET>",
         [] (const RigPreset& r) {
             EXPECT_EQ (r.sceneNames, juce::StringArray ({"", "", "", "Cho"}));
         }},
        {"slot without scenesEnabled has scenes on", "<PRESET>" + slot + "</PRESET>",
         [] (const RigPreset& r) { EXPECT_TRUE (r.slots[0].scenesEnabled); }},
        {"empty STATE and stray SCENE_STATE",
         "<PRESET><SLOT><STATE></STATE><SCENE_STATE "
         "index='4'>3.abcd</SCENE_STATE><SCENE_STATE>x</SCENE_STATE>" +
             pluginXml + "</SLOT></PRESET>",
         [] (const RigPreset& r)
         {
             // The stray scene states have index 4 or no index, so they are skipped; a valid index
             // with text that does not decode would refuse the preset.
             EXPECT_TRUE (r.slots[0].state.isEmpty());
             for (auto& s : r.slots[0].sceneStates)
                 EXPECT_TRUE (s.isEmpty());
         }},
        {"gain bounds are valid, missing gain is 0", "<PRESET inputGainDb='36' outputGainDb='-120'/>",
         [] (const RigPreset& r)
         {
             // Both gain bounds are inclusive.
             EXPECT_EQ (r.inputGainDb, 36.0f);
             EXPECT_EQ (r.outputGainDb, -120.0f);
             EXPECT_EQ (r.guitarGainDb, 0.0f);
         }},
        {"channel and scene are clamped", "<PRESET activeScene='9'><INSTRUMENT channel='-3'/></PRESET>",
         [] (const RigPreset& r)
         {
             EXPECT_EQ (r.activeScene, 3);
             EXPECT_EQ (r.instrumentChannel, 0);
         }},
        {"channel above 16", "<PRESET><INSTRUMENT channel='40'/></PRESET>",
         [] (const RigPreset& r) { EXPECT_EQ (r.instrumentChannel, 16); }},
        {"keys slots ignore scenes",
         "<PRESET><INSTRUMENT><SLOT scenesEnabled='1'>" + pluginXml +
             "<SCENE_STATE index='0'>1.A</SCENE_STATE></SLOT></INSTRUMENT></PRESET>",
         [] (const RigPreset& r)
         {
             ASSERT_EQ (r.instrumentSlots.size(), 1);
             // The scenesEnabled='1' in the XML is overridden, because instrument slots never take
             // part in scenes.
             EXPECT_FALSE (r.instrumentSlots[0].scenesEnabled);
             EXPECT_TRUE (r.instrumentSlots[0].sceneStates[0].isEmpty());
         }},
        {"64 guitar slots", "<PRESET>" + repeated (slot, 64) + "</PRESET>",
         [] (const RigPreset& r) { EXPECT_EQ (r.slots.size(), 64); }},
        {"160 children", "<PRESET>" + repeated ("<OTHER/>", 160) + "</PRESET>",
         [] (const RigPreset& r) { EXPECT_TRUE (r.slots.isEmpty()); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        RigPreset rig;
        // A refused document ends the test here, since checking a preset that was not read would
        // mean nothing.
        ASSERT_TRUE (readsFrom (c.body, rig));
        c.check (rig);
    }
}

TEST (RigPreset, RefusesWholePresetOnAnyLimit)
{
    const auto slot = "<SLOT>" + pluginXml + "</SLOT>";
    // 128 MiB is 134217728 bytes, so 134217729 is one too many. The 100000000 case is under that
    // limit, but its four characters can hold only 3 bytes. Unknown elements count towards the 160
    // children.
    const std::vector<std::pair<const char*, juce::String>> cases{
        {"gain above 36", "<PRESET inputGainDb='36.5'/>"},
        {"gain below -120", "<PRESET guitarGainDb='-121'/>"},
        {"gain not finite", "<PRESET outputGainDb='inf'/>"},
        {"keys gain out of range", "<PRESET><INSTRUMENT gainDb='40'/></PRESET>"},
        {"161 children", "<PRESET>" + repeated ("<OTHER/>", 161) + "</PRESET>"},
        {"65 guitar slots", "<PRESET>" + repeated (slot, 65) + "</PRESET>"},
        {"65 keys slots", "<PRESET><INSTRUMENT>" + repeated (slot, 65) + "</INSTRUMENT></PRESET>"},
        {"slot without plug-in", "<PRESET><SLOT/></PRESET>"},
        {"keys slot without plug-in", "<PRESET><INSTRUMENT><SLOT/></INSTRUMENT></PRESET>"},
        {"state without size", "<PRESET><SLOT>" + pluginXml + "<STATE>abcd</STATE></SLOT></PRESET>"},
        {"state declaring a negative size",
         "<PRESET><SLOT>" + pluginXml + "<STATE>-5.abcd</STATE></SLOT></PRESET>"},
        {"state declaring more than 128 MiB",
         "<PRESET><SLOT>" + pluginXml + "<STATE>134217729.abcd</STATE></SLOT></PRESET>"},
        {"state declaring more bytes than its text holds",
         "<PRESET><SLOT>" + pluginXml + "<STATE>100000000.abcd</STATE></SLOT></PRESET>"},
        {"scene state that does not decode",
         "<PRESET><SLOT>" + pluginXml + "<SCENE_STATE index='2'>zz</SCENE_STATE></SLOT></PRESET>"},
    };

    for (const auto& [what, body] : cases)
    {
        RigPreset rig;
        EXPECT_FALSE (readsFrom (body, rig)) << what;
    }
}

// The state limits hold at their edge, for a slot's state and a scene's: one character of text
// or one decoded byte more than allowed refuses the preset.
TEST (RigPreset, StateLimitsRefuseTheFirstCharacterOrByteTooMany)
{
    // 96 bytes are 768 bits, or exactly 128 characters; with the leading "96." the text is 131
    // long.
    juce::MemoryBlock state (96);
    state.fillWith (5);
    const auto text = state.toBase64Encoding();
    // The byte limit comes first and the character limit second.
    const RigPreset::StateLimits atTheLimits{96, text.length()};

    struct Case
    {
        const char* what;
        RigPreset::StateLimits limits;
        bool accepted;
    };
    const Case cases[] = {
        {"at both limits", atTheLimits, true},
        {"one character too many", {96, text.length() - 1}, false},
        {"one byte too many", {95, text.length()}, false},
        {"the built-in limits", {}, true},
    };
    for (const auto* tag : {"STATE", "SCENE_STATE"})
    {
        juce::XmlElement preset ("PRESET");
        auto* slotXml = preset.createNewChildElement ("SLOT");
        // release() hands the parsed element to the slot, which then owns and deletes it.
        slotXml->addChildElement (juce::parseXML (pluginXml).release());
        auto* stateXml = slotXml->createNewChildElement (tag);
        // A SCENE_STATE without a valid index is skipped, so its limits would never be tested.
        stateXml->setAttribute ("index", 0);
        stateXml->addTextElement (text);
        for (const auto& c : cases)
        {
            RigPreset rig;
            EXPECT_EQ (RigPreset::readXml (preset, rig, c.limits), c.accepted) << tag << ": " << c.what;
        }
    }
}

TEST (RigPreset, RepeatedWritesGiveIdenticalTextsAndReadBack)
{
    auto rig = fullRig();
    juce::MemoryBlock big (4 * 1024 * 1024);
    big.fillWith (7);
    // getReference is needed to change the stored slot, because operator[] returns a copy.
    rig.slots.getReference (0).state = big;

    int encoded = 0;
    juce::XmlElement counted ("ROOT");
    RigPreset::writeXml (counted, rig,
                         [&] (const juce::MemoryBlock& b)
                         {
                             ++encoded;
                             return b.toBase64Encoding();
                         });
    // Only states with bytes reach the encoder: the amp's base state, its scene 1 and the synth.
    // The delay's empty state and the three empty scenes do not.
    EXPECT_EQ (encoded, 3);

    juce::XmlElement first ("ROOT"), second ("ROOT");
    RigPreset::writeXml (first, rig);
    RigPreset::writeXml (second, rig);
    EXPECT_EQ (first.toString(), second.toString());
    // The default encoder must produce the same text as the callback passed in above.
    EXPECT_EQ (first.toString(), counted.toString());

    RigPreset back;
    ASSERT_TRUE (RigPreset::readXml (*first.getFirstChildElement(), back));
    EXPECT_EQ (back.slots[0].state, big);
}
