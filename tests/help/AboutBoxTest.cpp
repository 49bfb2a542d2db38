// The About box: its notices wrapped to the list, its links and its COPY and FEEDBACK buttons.
#include "help/AboutComponent.h"
#include "help/HelpUiTestSupport.h"
#include "look/CorvaleLookAndFeel.h"

namespace
{
// Measures the row as one unwrapped line in the 12-point UI font. The -1 takes in all glyphs and
// the true counts whitespace, so an indent uses up width like any letter.
bool fits (const juce::String& row, int maxWidth)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (CorvaleLookAndFeel::uiFont (12.0f), row, 0.0f, 0.0f);
    return glyphs.getBoundingBox (0, -1, true).getWidth() <= (float)maxWidth;
}
} // namespace

TEST (AboutBox, NoticesAreTheEmbeddedSectionsAndFillTheList)
{
    const auto notices = AboutComponent::noticesText();
    EXPECT_TRUE (notices.startsWith ("Third-party software and content in Tonvik\n"));
    EXPECT_FALSE (notices.contains ("Steinberg ASIO"));
    // One section for every library the app links or compiles in, and the full licence texts
    // that their notices point to.
    for (const auto* section :
         {"JUCE", "Steinberg VST3 SDK", "LV2, lilv, serd, sord and sratom",
          "FFmpeg (libavformat, libavcodec, libswresample, libavutil)", "ALSA library", "JACK", "FLAC",
          "Ogg Vorbis", "zlib", "libpng", "FreeType", "curl", "X11 libraries", "Barlow font",
          "GNU General Public License, version 3", "GNU Lesser General Public License, version 2.1"})
        EXPECT_TRUE (notices.contains (juce::String::repeatedString ("=", 60) + "\n" + section + "\n"))
            << section;
    EXPECT_TRUE (notices.contains ("SIL OPEN FONT LICENSE Version 1.1"));
    EXPECT_TRUE (notices.contains ("TERMS AND CONDITIONS"));

    AboutComponent about;
    about.setSize (520, 560);
    // Wrapping may split a line but must not drop one, blank lines included, so the rows can't be
    // fewer than the lines.
    ASSERT_GE (about.getNumRows(), juce::StringArray::fromLines (notices).size());
    // 16 pixels come off the list's width before a row is judged: 488 - 16 = 472 here, 200 - 16 =
    // 184 in the next test.
    for (const auto& row : about.wrappedLines())
        EXPECT_TRUE (fits (row, 488 - 16)) << row;
}

TEST (AboutBox, WrappingKeepsIndentsBlankRowsAndCutsWordsWiderThanTheList)
{
    // 20 + 6 * 21 = 146 characters without a space, so at 200 pixels the word has to be cut
    // inside.
    const auto word = "https://example.org/" + juce::String::repeatedString ("averylongpathsegment/", 6);
    const juce::StringArray lines{"  " + word + " end", "", "   ", "a    b"};
    const auto rows = AboutComponent::wrap (lines, 200);
    ASSERT_GE (rows.size(), 6);
    juce::String joined;
    int i = 0;
    // Collects the rows of the first line, which must all repeat its two-space indent; the empty
    // row after them ends the loop.
    for (; i < rows.size() && rows[i].startsWith ("  ") && rows[i].trim().isNotEmpty(); ++i)
    {
        EXPECT_TRUE (fits (rows[i], 184)) << rows[i];
        joined << rows[i].substring (2);
    }
    // The pieces join up with nothing between them, so a cut neither loses nor adds a character.
    EXPECT_EQ (joined, word + " end");
    EXPECT_GE (i, 3);
    EXPECT_EQ (rows[i], "");
    EXPECT_EQ (rows[i + 1], "   ");
    // Spaces inside a line shrink to one, unlike an indent or a row of blanks.
    EXPECT_EQ (rows[i + 2], "a b");

    // Every width up to 96 wraps as 96 does.
    EXPECT_EQ (AboutComponent::wrap (lines, 40), AboutComponent::wrap (lines, 96));
    // The width still counts above that floor.
    EXPECT_NE (AboutComponent::wrap (lines, 97), AboutComponent::wrap (lines, 300));
}

TEST_F (TempHomeTest, AboutBoxButtonsCopyOpenTheSitesPagesAndAskForFeedback)
{
    if (!tonvik::test::displayAvailable())
        GTEST_SKIP() << "no X display";
    AboutComponent about;
    juce::StringArray links, clips;
    int feedback = 0;
    about.openLink = [&] (const juce::String& url)
    {
        links.add (url);
        return true;
    };
    about.copyToClipboard = [&] (const juce::String& text) { clips.add (text); };
    about.onFeedback = [&] { ++feedback; };
    // Declared after the component it shows, so the window is destroyed first.
    auto window = tonvik::test::openTestWindow (about, false, {100, 60});

    for (const auto* name : {"EULA", "PRIVACY", "SUPPORT", "COPY", "FEEDBACK"})
        ASSERT_TRUE (helptest::click (*helptest::button (about, name))) << name;
    // FEEDBACK is pressed last, so waiting for its count gives the other four time to take effect.
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return feedback == 1; }, 10000));
    EXPECT_EQ (links, juce::StringArray ({"https://tonvik.app/eula", "https://tonvik.app/privacy",
                                          "https://tonvik.app/support"}));
    ASSERT_EQ (clips.size(), 1);
    EXPECT_EQ (clips[0], AboutComponent::noticesText());
}
