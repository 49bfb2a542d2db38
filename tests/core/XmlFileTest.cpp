#include "core/XmlFile.h"

#include "support/TestSupport.h"

#include <TonvikBinaryData.h>

#include <chrono>
#include <future>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::string nested (int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text;
}

juce::MemoryBlock bytesOf (const std::string& text)
{
    return juce::MemoryBlock (text.data(), text.size());
}

// Reads on another thread: a document that sends the parser into an endless loop must fail the
// test instead of hanging it.
XmlFile::ReadResult readWithin (const juce::File& file, juce::int64 maxBytes,
                                std::unique_ptr<juce::XmlElement>& out)
{
    auto pending = std::async (std::launch::async, [&] { return XmlFile::read (file, maxBytes, out); });
    if (pending.wait_for (std::chrono::seconds (10)) != std::future_status::ready)
    {
        ADD_FAILURE() << "the read did not finish";
        std::abort();
    }
    return pending.get();
}
} // namespace

class XmlFileTest : public TempHomeTest
{
protected:
    juce::File write (const std::string& bytes)
    {
        const auto file = home().getChildFile ("doc.xml");
        juce::FileOutputStream out (file);
        out.setPosition (0);
        out.truncate();
        out.write (bytes.data(), bytes.size());
        return file;
    }
};

TEST_F (XmlFileTest, DamagedDocumentsAreRefusedBeforeTheParserSeesThem)
{
    using R = XmlFile::ReadResult;
    const struct
    {
        const char* name;
        std::string bytes;
        R expected;
    } cases[] = {
        {"processing instruction then text (parser loops)", "<T><?x?>n</T>", R::unreadable},
        {"30000 nested elements (parser overflows the stack)", nested (30000), R::unreadable},
        {"nesting just past the limit", nested (257), R::unreadable},
        {"invalid UTF-8", "<T a=\"\xff\xfe\"/>", R::unreadable},
        {"lower-case doctype", "<!doctype T [<!entity x \"y\">]><T>&x;</T>", R::unreadable},
        {"entity declaration", "<?xml version=\"1.0\"?><!ENTITY x \"y\"><T/>", R::unreadable},
        {"unknown entity (parser skips to the next ';')",
         "<A v=\"&x\"/><Z w=' ;\" > " + nested (300) + " ' />", R::unreadable},
        {"bad numeric reference", "<T a=\"&#x\"/>", R::unreadable},
        {"truncated inside a tag", "<DEVICESETUP deviceType=\"JACK\" audioDeviceRate=\"480", R::unreadable},
        {"truncated after the attributes", "<DEVICESETUP deviceType=\"JACK\"", R::unreadable},
        {"truncated inside the children", "<PRESETS><PRESET name=\"a\"/>", R::unreadable},
        {"empty", "", R::unreadable},
        {"white space only", " \n ", R::unreadable},
        {"NUL byte", std::string ("<T>a\0b</T>", 10), R::unreadable},
        {"gap after '<'", "<T>< <!-- c -->A></A></T>", R::unreadable},
        {"tag left open in an attribute hides an instruction (parser loops)", "<T><a x \"><?x?>n\"/></T>",
         R::unreadable},
        {"tag left open in an attribute hides deep nesting", "<T><a x \">" + nested (30000) + "\"/></T>",
         R::unreadable},
        {"instruction inside a tag", "<T><a <?x?> b='1'/></T>", R::unreadable},
        {"'<' inside an attribute", "<T a='<b>'/>", R::unreadable},
        {"closing tag that does not match", "<T><a></b></T>", R::unreadable},
        {"attribute without a space before it", "<T a='1'b='2'/>", R::unreadable},
        {"text after the document", "<T/>junk", R::unreadable},
        {"reference to NUL", "<T>&#0;</T>", R::unreadable},
        {"reference past U+10FFFF", "<T>&#x110000;</T>", R::unreadable},
        {"overlong UTF-8 in a name", "<T\xc1\xba/>", R::unreadable},
        {"overlong '/' in text",
         "<T>a\xc0\xaf"
         "b</T>",
         R::unreadable},
        {"UTF-8 surrogate", "<T>\xed\xa0\x80</T>", R::unreadable},
        {"code point past U+10FFFF", "<T>\xf4\x90\x80\x80</T>", R::unreadable},
        {"plain document",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<T a=\"1 &amp; &#233; &#x41;\">x &lt; y</T>", R::ok},
        {"byte-order mark, comment and CDATA", "\xef\xbb\xbf<T><!-- <?x?> --><![CDATA[<?y?>]]></T>", R::ok},
        {"nesting at the limit", nested (256), R::ok},
        {"comments around the document, spaces in tags",
         "<!-- a --><T  a = '1'\n b=\"&AMP;\" ><b/>\r\n</T >\n<!-- b -->\n", R::ok},
        {"non-ASCII text", "<Preset name='\xe2\x82\xac'>\xc3\xa9</Preset>", R::ok},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = write (c.bytes);
        std::unique_ptr<juce::XmlElement> out;
        EXPECT_EQ (c.expected, readWithin (file, 1024 * 1024, out));
        EXPECT_EQ (c.expected == R::ok, out != nullptr);

        juce::MemoryBlock after;
        file.loadFileAsData (after);
        EXPECT_EQ (bytesOf (c.bytes), after) << "a refused file stays as it was";

        EXPECT_EQ (c.expected == R::ok, XmlFile::parse (bytesOf (c.bytes)) != nullptr);
    }
}

TEST_F (XmlFileTest, SizeIsCheckedBeforeAnythingIsRead)
{
    // A sparse file: far larger than the limit, yet no disk space and no read.
    const auto file = home().getChildFile ("huge.xml");
    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        out.write ("<T>", 3);
    }
    ASSERT_EQ (0, ::truncate (file.getFullPathName().toRawUTF8(), (off_t)8 << 30));

    std::unique_ptr<juce::XmlElement> out;
    EXPECT_EQ (XmlFile::ReadResult::tooLarge, XmlFile::read (file, 1024 * 1024, out));
    EXPECT_EQ (XmlFile::ReadResult::tooLarge, XmlFile::read (write ("<T>12345</T>"), 11, out));
    EXPECT_EQ (XmlFile::ReadResult::ok, XmlFile::read (write ("<T>12345</T>"), 12, out));
    EXPECT_EQ (XmlFile::ReadResult::missing, XmlFile::read (home().getChildFile ("none.xml"), 100, out));
    EXPECT_EQ (nullptr, out);
}

TEST_F (XmlFileTest, OnlyRegularFilesAreOpened)
{
    const auto fifo = home().getChildFile ("jams.xml");
    ASSERT_EQ (0, ::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600));
    const auto link = home().getChildFile ("link.xml");
    ASSERT_TRUE (fifo.createSymbolicLink (link, true));
    const auto device = home().getChildFile ("device.xml");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (device, true));

    for (const auto& file : {fifo, link, device})
    {
        SCOPED_TRACE (file.getFileName());
        std::unique_ptr<juce::XmlElement> out;
        EXPECT_EQ (XmlFile::ReadResult::unreadable, readWithin (file, 1024 * 1024, out));
    }

    // A link to a regular file is read through, a folder reads as no file.
    const auto real = write ("<T/>");
    const auto toReal = home().getChildFile ("toReal.xml");
    ASSERT_TRUE (real.createSymbolicLink (toReal, true));
    std::unique_ptr<juce::XmlElement> out;
    EXPECT_EQ (XmlFile::ReadResult::ok, readWithin (toReal, 100, out));
    ASSERT_TRUE (home().getChildFile ("folder.xml").createDirectory());
    EXPECT_EQ (XmlFile::ReadResult::missing, readWithin (home().getChildFile ("folder.xml"), 100, out));
}

TEST_F (XmlFileTest, TextsFollowTheSameRules)
{
    EXPECT_EQ (nullptr, XmlFile::parse (juce::String ("<T><?x?>n</T>")));
    EXPECT_EQ (nullptr, XmlFile::parse (juce::String (nested (30000))));
    EXPECT_FALSE (XmlFile::isSafeText ("<!DocType T><T/>"));

    // Whatever the framework writes reads back.
    juce::XmlElement root ("ROOT");
    auto* child = root.createNewChildElement ("CHILD");
    child->setAttribute ("text", "a & b < c > d \" ' \t\n\r\x01 \xc3\xa9");
    child->addTextElement ("x & y <z>");
    const auto parsed = XmlFile::parse (root.toString());
    ASSERT_NE (nullptr, parsed);
    EXPECT_TRUE (parsed->isEquivalentTo (&root, false));
}

TEST_F (XmlFileTest, TheStarterFilesWeShipAreAccepted)
{
    int checked = 0;
    for (int i = 0; i < TonvikBinaryData::namedResourceListSize; ++i)
    {
        const juce::String name (TonvikBinaryData::originalFilenames[i]);
        if (!name.endsWith (".xml"))
            continue;
        int size = 0;
        const auto* data = TonvikBinaryData::getNamedResource (TonvikBinaryData::namedResourceList[i], size);
        EXPECT_NE (nullptr, XmlFile::parse (juce::MemoryBlock (data, (size_t)size))) << name;
        ++checked;
    }
    EXPECT_GE (checked, 3);
}
