// The main component's start-up notices, status line and crash-report context, in a real window
// over a real engine (with no device running) and real plug-ins.
#include "MainHarness.h"

#include "help/FeedbackPrompt.h"
#include "look/ComponentIds.h"
#include "look/ThemedDialogs.h"
#include "main/AppModes.h"
#include "main/StatusLine.h"

using tonvik::test::pumpMessages;

// Each case takes its own copy of one set of inputs and applies its change to that copy, so no
// case can affect the next. Two cases set two problems at once to pin the order of precedence; the
// others set at most one, or add detail to it.
TEST (StatusLineTest, TheFirstProblemThatHoldsIsShown)
{
    StatusLine::Inputs fine;
    fine.deviceRunning = true;
    fine.activeOutputChannels = 2;
    // The chosen and the open device get different names so that the fallback tooltip can be
    // checked for putting each in its place: "Studio Interface isn't available, so Tonvik is using
    // Built-in".
    fine.chosenDeviceName = "Studio Interface";
    fine.openDeviceName = "Built-in";
    fine.deviceTypeName = "ALSA";
    fine.mediaRootPath = "/media/disk/Tonvik";

    const struct
    {
        std::function<void (StatusLine::Inputs&)> change;
        const char* text;
        const char* tooltipStart;
    } cases[] = {
        {[] (StatusLine::Inputs&) {}, "", ""},
        {[] (StatusLine::Inputs& in) { in.deviceRunning = false; }, "NO AUDIO DEVICE",
         "No audio device is running."},
        {[] (StatusLine::Inputs& in)
         {
             // An error text from the device takes the place of the general "No audio device is
             // running." sentence, while the status text and the closing "Click to open audio
             // settings." stay the same.
             in.deviceRunning = false;
             in.deviceError = "The device went away.";
         },
         "NO AUDIO DEVICE", "The device went away. Click to open audio settings."},
        // Low memory wins over a missing interface.
        {[] (StatusLine::Inputs& in)
         {
             in.looperAllocationFailed = true;
             in.usingFallbackDevice = true;
         },
         "LOW MEMORY", "Not enough memory for Recorder/Jam buffers"},
        {[] (StatusLine::Inputs& in) { in.usingFallbackDevice = true; }, "INTERFACE MISSING",
         "Studio Interface isn't available, so Tonvik is using Built-in. Output is muted"},
        {[] (StatusLine::Inputs& in)
         {
             // With no name for the open device, the tooltip falls back to the words "another
             // device" instead of leaving a gap in the sentence.
             in.usingFallbackDevice = true;
             in.openDeviceName = {};
         },
         "INTERFACE MISSING", "Studio Interface isn't available, so Tonvik is using another device."},
        {[] (StatusLine::Inputs& in)
         {
             // Both problems hold here and the missing output is the one reported. The last case
             // sets the missing folder alone, which shows that it does get reported once nothing
             // ranks above it.
             in.activeOutputChannels = 0;
             in.mediaFolderMissing = true;
         },
         "NO AUDIO OUTPUT",
         "Your interface is open but no output is switched on. Choose an OUTPUT, or open Audio Settings. "
         "Click to open audio settings."},
        {[] (StatusLine::Inputs& in) { in.mediaFolderMissing = true; }, "MEDIA FOLDER MISSING",
         "/media/disk/Tonvik isn't available. Jams and riffs are not saved"},
    };
    for (const auto& c : cases)
    {
        auto in = fine;
        c.change (in);
        const auto state = StatusLine::choose (in);
        EXPECT_EQ (state.text, juce::String (c.text));
        EXPECT_TRUE (state.tooltip.startsWith (c.tooltipStart)) << state.tooltip;
    }
}

TEST_F (MainComponentTest, WithoutARunningDeviceTheHeaderSaysNoAudioDevice)
{
    TONVIK_REQUIRE_DISPLAY();
    buildMain();
    auto& status = main().getStatusButton();
    EXPECT_TRUE (status.isVisible());
    EXPECT_EQ (status.getButtonText(), "NO AUDIO DEVICE");
    // The whole tooltip is compared here, while the table above checks only how each one starts.
    EXPECT_EQ (status.getTooltip(), "No audio device is running. Click to open audio settings.");
}

TEST_F (MainComponentTest, TheCrashContextDescribesSessionDeviceAndBothChains)
{
    TONVIK_REQUIRE_DISPLAY();
    auto rig = threePluginRig ("Song");
    // Removing two slots from index 1 leaves only the first one. The missing plug-in added below
    // then becomes the second, so the guitar chain has two entries: one that loads and one that
    // cannot.
    rig.slots.removeRange (1, 2);
    auto missing = slotOf (delay, delayLoud);
    // The copy keeps the delay's maker and version but gets an identifier that no installed
    // plug-in has, so it ends up as a placeholder. Name and display name differ so that the checks
    // can tell which of them each report uses.
    missing.description.fileOrIdentifier = "http://tonvik.invalid/plugins/gone";
    missing.description.name = "Gone Delay";
    missing.displayName = "Echo";
    rig.slots.add (missing);
    savePresets ({rig});

    std::map<int, juce::String> sections;
    MainComponent::ShellHooks hooks;
    // The hook keeps the latest text under each section number. Each call of
    // updateCrashReportContext() therefore replaces what the earlier one reported, and the checks
    // read the map straight after it.
    hooks.setReportContext = [&sections] (int section, const juce::String& text)
    { sections[section] = text; };
    buildMain (hooks); // a first start loads the library's first preset, whose scenes are named
    main().updateCrashReportContext();
    EXPECT_TRUE (sections[1].startsWith ("Mode: Play\r\nPreset: Ambient\r\nScene: VER\r\n")) << sections[1];

    main().loadPreset (indexOf ("Song"));
    closeDialogs();
    main().updateCrashReportContext();
    EXPECT_EQ (sections[1], "Mode: Play\r\nPreset: Song\r\nScene: A\r\nSetlist mode: off\r\n"
                            "Guitar path: on, keys path: off\r\nOutput muted: yes\r\n"
                            "Practice window open: no, Jam: no\r\nSafe mode: no");
    EXPECT_EQ (sections[2], "No audio device open");
    const auto& plugins = sections[3];
    EXPECT_TRUE (plugins.startsWith ("Guitar chain (2)\r\n  1. " + amp.name + " - ")) << plugins;
    EXPECT_TRUE (plugins.contains ("\r\n     " + amp.fileOrIdentifier + "\r\n")) << plugins;
    // The chain counts from 0 and the report from 1, so index 1 is the entry shown as "2.". Asking
    // the engine for the reason keeps its wording out of this test.
    const auto placeholder = engine->getPluginChain().getMissingReason (1);
    EXPECT_TRUE (plugins.contains ("  2. Gone Delay \"Echo\" - " + delay.manufacturerName)) << plugins;
    EXPECT_TRUE (plugins.contains (" [" + placeholder + "]\r\n     http://tonvik.invalid/plugins/gone\r\n"))
        << plugins;
    // An empty chain is still listed, with a count of 0, rather than left out.
    EXPECT_TRUE (plugins.endsWith ("Keys chain (0)\r\n")) << plugins;

    // The feedback form's details name no display name, reason or path.
    EXPECT_EQ (
        main().feedbackSetupDetails(),
        "Mode: Play\nAudio device: none open\nOutput muted: yes\nSafe mode: no\nGuitar plugins: 2\n  1. " +
            amp.name + " - " + amp.manufacturerName + " " + amp.version + " (LV2)\n  2. Gone Delay - " +
            delay.manufacturerName + " " + delay.version + " (LV2) [missing]\nKeys plugins: none");

    // The Practice page in its own window is named as open.
    main().applyAppMode (MainComponent::AppMode::Practice);
    main().getModes().openPracticeWindow (false);
    // The window comes up as messages are handled, so the context is updated only once it shows.
    // The condition dereferences the window at its first call, so openPracticeWindow() must
    // already have created it.
    ASSERT_TRUE (tonvik::test::pumpUntil (
        [this] { return main().getModes().getPracticeWindow()->isShowing(); }, 3000));
    main().updateCrashReportContext();
    EXPECT_TRUE (sections[1].contains ("Practice window open: yes, Jam: no")) << sections[1];
}

TEST (FeedbackPromptTest, DetailsLoseOwnersNamesHomePathsAndTheirTail)
{
    // The owner's part is dropped up to and including the possessive and its space, with a
    // straight or a curly apostrophe (the three escaped bytes are the curly one in UTF-8). The
    // last two names stay whole: one has no owner before the apostrophe, the other would have
    // nothing left after it.
    const struct
    {
        const char* device;
        const char* shown;
    } devices[] = {{"Anna's Scarlett 2i2", "Scarlett 2i2"},
                   {"Anna\xe2\x80\x99s Scarlett 2i2", "Scarlett 2i2"},
                   {"Scarlett 2i2 USB", "Scarlett 2i2 USB"},
                   {"'s Interface", "'s Interface"},
                   {"Bob's ", "Bob's "}};
    // The names go through CharPointer_UTF8 because a juce::String made from a plain char pointer
    // expects ASCII, and the curly apostrophe would not survive.
    for (const auto& d : devices)
        EXPECT_EQ (FeedbackPrompt::withoutOwnerName (juce::CharPointer_UTF8 (d.device)),
                   juce::String (juce::CharPointer_UTF8 (d.shown)));

    EXPECT_EQ (FeedbackPrompt::cleanDetails ("  a\r\nb\r\n "), "a\nb");
    juce::String longText;
    // A line is 16 characters with its line break, so the loop stops after 563 lines, at 9008
    // characters.
    while (longText.length() < 9000)
        longText << "0123456789 line\n";
    const auto cut = FeedbackPrompt::cleanDetails (longText);
    EXPECT_LE (cut.length(), FeedbackPrompt::maxDetailsCharacters);
    // The shortened text has to end with a complete line: a cut at an arbitrary character would
    // leave only part of one.
    EXPECT_TRUE (cut.endsWith ("0123456789 line")) << cut.getLastCharacters (20);
}

TEST_F (MainComponentTest, AScanCrashOfferNamesEachPlugInByFileOrIdentifier)
{
    TONVIK_REQUIRE_DISPLAY();
    // The delay is made known first, so that its URI in the second case can be shown as the
    // plug-in's name. The files under /opt are not in the list and are named by file name without
    // folder or extension: "/opt/vst3/One.vst3" becomes "One".
    manager->getKnownPluginList().addType (delay);
    buildMain();
    const auto report = home().getChildFile ("Tonvik 2026-12-14 crash.txt");
    ASSERT_TRUE (report.replaceWithText ("report"));
    // One entry without a report gives the singular wording and two buttons. Two entries with a
    // report give the plural wording and a third button.
    const struct
    {
        juce::StringArray entries;
        juce::File report;
        juce::String message;
        int buttons;
    } cases[] = {
        {{"/opt/vst3/Broken Amp.vst3"},
         {},
         "reading Broken Amp. That plugin is skipped from now on (Plugin Manager lists it)",
         2},
        {{"/opt/vst3/One.vst3", rigtest::mdaDelay},
         report,
         "reading One, " + delay.name + ". Those plugins are skipped from now on (Plugin Manager lists them)",
         3},
    };
    for (const auto& c : cases)
    {
        main().showScanCrashOffer (c.entries, c.report);
        auto* dialog = waitForDialog();
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (dialog->getName(), "Plugin Scan");
        const auto message = ThemedDialogs::messageOf (*dialog);
        EXPECT_TRUE (message.contains (c.message)) << message;
        // Both sides are truth values: the sentence about the saved report must appear exactly
        // when a report file was passed.
        EXPECT_EQ (message.contains ("A crash report was saved (" + report.getFileName() + ")"),
                   c.report != juce::File());
        EXPECT_EQ (dialog->getNumButtons(), c.buttons);
        EXPECT_NE (findChild<juce::TextButton> (*dialog), nullptr);
        EXPECT_EQ (findChild<juce::TextButton> (*dialog)->getButtonText(), "Continue Scan");
        closeDialogs();
    }
}

TEST_F (MainComponentTest, TheCrashOfferAsksWhatHappenedOnlyWithAFormToTellItIn)
{
    TONVIK_REQUIRE_DISPLAY();
    buildMain();
    const auto report = home().getChildFile ("Tonvik 2026-12-14 crash.txt");
    ASSERT_TRUE (report.replaceWithText ("report"));
    bool formOpened = false;
    for (const bool withForm : {false, true})
    {
        SCOPED_TRACE (withForm ? "with a form" : "without a form");
        // Both arms are spelled out as std::function because a lambda and an empty function have
        // no common type by themselves. The empty one stands for having no form to open.
        main().openFeedbackAfterCrash =
            withForm ? std::function<void()> ([&] { formOpened = true; }) : std::function<void()>();
        main().showCrashReportOffer (report);
        auto* dialog = waitForDialog();
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (dialog->getName(), "Crash Report");
        const auto message = ThemedDialogs::messageOf (*dialog);
        EXPECT_EQ (message.contains ("Tell us what happened"), withForm) << message;
        EXPECT_TRUE (message.contains ("crash report was" + juce::String (withForm ? " also" : "") +
                                       " saved (" + report.getFileName() + ")"))
            << message;
        EXPECT_EQ (dialog->getNumButtons(), withForm ? 4 : 3);
        if (withForm)
        {
            // Ending the modal state with 3 gives the dialog that result without a click. Its
            // callback runs later from the message loop, hence the wait for formOpened.
            dialog->exitModalState (3);
            ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return formOpened; }, 3000));
        }
        closeDialogs();
    }
    // The handler refers to the local formOpened and the main component outlives this function, so
    // the handler is removed before that variable goes away.
    main().openFeedbackAfterCrash = nullptr;
}

TEST_F (MainComponentTest, DamagedLibrariesAreNamedInOneWarningAndKeptAsTheyAre)
{
    TONVIK_REQUIRE_DISPLAY();
    const auto presets = PresetManager::getPresetFile();
    const auto setlists = SetlistManager::getSetlistFile();
    const auto jams = presets.getSiblingFile ("jams.xml");
    presets.getParentDirectory().createDirectory();
    // Three ways to be unreadable: XML that breaks off, text that is no XML, and well-formed XML
    // with the version number 99. They are written before buildMain() so that the libraries meet
    // them as they load.
    ASSERT_TRUE (presets.replaceWithText ("<PRESETS version=\"2\"><PRESET"));
    ASSERT_TRUE (setlists.replaceWithText ("not xml at all"));
    ASSERT_TRUE (jams.replaceWithText ("<JAMS version=\"99\"/>"));
    buildMain();
    main().showUnreadableLibraryWarning();
    auto* dialog = waitForDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Some saved data could not be read");
    EXPECT_TRUE (
        ThemedDialogs::messageOf (*dialog).startsWith ("Tonvik could not read presets.xml, jams.xml, "
                                                       "setlists.xml. It may be damaged or from a newer "
                                                       "version of Tonvik."))
        << ThemedDialogs::messageOf (*dialog);
    closeDialogs();
    // The files are compared only after the main component has closed, so a save on the way out
    // that overwrote them would be caught as well.
    closeMain();
    EXPECT_EQ (presets.loadFileAsString(), "<PRESETS version=\"2\"><PRESET");
    EXPECT_EQ (setlists.loadFileAsString(), "not xml at all");
    EXPECT_EQ (jams.loadFileAsString(), "<JAMS version=\"99\"/>");
}

TEST_F (MainComponentTest, ARestoredSessionWithUnsavedEditsStillOffersToSaveThem)
{
    TONVIK_REQUIRE_DISPLAY();
    using tonvik::test::pumpMessages;
    using tonvik::test::pumpUntil;
    savePresets ({threePluginRig ("Lead")});
    buildMain();
    main().loadPreset (indexOf ("Lead"));
    // The edit waits until tracking has settled after the load, so that the dirty state checked
    // next comes from the moved knob.
    ASSERT_TRUE (pumpUntil ([this] { return !main().isDirtyTrackingSettling(); }, 5000));
    main().getOutputGainKnob().setValue (-6.0);
    ASSERT_TRUE (pumpUntil ([this] { return main().isPresetDirty(); }, 2000));

    // Closing and building again stands for a restart of the program. It succeeds only when
    // background loading, preset loading and the settling of dirty tracking are over and all three
    // plug-ins are in the chain; checks made earlier could see a half-restored rig.
    auto restart = [this]
    {
        closeMain();
        buildMain();
        return pumpUntil (
            [this]
            {
                return !main().isBackgroundLoading() && !main().isLoadingPreset() &&
                       !main().isDirtyTrackingSettling() && chainNames().size() == 3;
            },
            10000);
    };
    // The unsaved state must agree in three places: the dirty flag, the star after the preset's
    // name and the glow on the save button.
    auto shownUnsaved = [this]
    {
        return main().isPresetDirty() && main().getPresetNameButton().getButtonText() == "Lead*" &&
               (bool)main().getSavePresetButton().getProperties()[PropertyKeys::glow];
    };

    ASSERT_TRUE (restart());
    EXPECT_DOUBLE_EQ (main().getOutputGainKnob().getValue(), -6.0) << "the session keeps the edit";
    EXPECT_EQ (main().getCurrentPresetName(), "Lead");
    EXPECT_TRUE (shownUnsaved()) << main().getPresetNameButton().getButtonText();
    pumpMessages (60); // the dirty comparisons run against the restored rig
    EXPECT_TRUE (shownUnsaved()) << "the edit stays unsaved while the rig is compared with itself";

    // A second restart without touching anything still knows the preset was never saved.
    ASSERT_TRUE (restart());
    EXPECT_TRUE (shownUnsaved());

    // Once saved, the next start is clean.
    main().saveCurrentPresetInBackground();
    // The save runs in the background, so the restart waits both for it to end and for the dirty
    // flag to clear.
    ASSERT_TRUE (
        pumpUntil ([this] { return !main().isBackgroundSaveRunning() && !main().isPresetDirty(); }, 5000));
    ASSERT_TRUE (restart());
    // That something does not happen cannot be waited for, so the messages run for a while first:
    // a late comparison that wrongly marked the preset dirty would then show.
    pumpMessages (60);
    EXPECT_FALSE (main().isPresetDirty());
    EXPECT_EQ (main().getPresetNameButton().getButtonText(), "Lead");
}
