// XML from disk, another process or a project: whatever the reader accepts must not hang or crash
// the framework's parser, what the framework then writes of it must read back, and after that one
// pass (which may merge adjacent texts, drop empty ones and turn line ends into line feeds, as XML
// reads them) writing and reading again must change nothing.
#include "FuzzTarget.h"

#include "core/XmlFile.h"

#include <TonvikBinaryData.h>

#include <cstdio>
#include <cstring>

namespace
{
juce::String withLineFeeds (const juce::String& text)
{
    return text.replace ("\r\n", "\n").replaceCharacter ('\r', '\n');
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto parsed = XmlFile::parse (juce::MemoryBlock (data, size));
    if (parsed == nullptr)
        return 0;
    const auto written = parsed->toString();
    const auto again = XmlFile::parse (written);
    TONVIK_FUZZ_CHECK (again != nullptr);
    const auto settled = again->toString();
    const auto third = XmlFile::parse (settled);
    if (third == nullptr || withLineFeeds (third->toString()) != withLineFeeds (settled))
    {
        std::fprintf (stderr, "written:\n%s\nread back and written again:\n%s\n", settled.toRawUTF8(),
                      third != nullptr ? third->toString().toRawUTF8() : "(refused)");
        TONVIK_FUZZ_CHECK (false);
    }
    return 0;
}

std::vector<juce::MemoryBlock> fuzzSeeds()
{
    std::vector<juce::MemoryBlock> seeds;
    for (int i = 0; i < TonvikBinaryData::namedResourceListSize; ++i)
        if (juce::String (TonvikBinaryData::originalFilenames[i]).endsWith (".xml"))
        {
            int size = 0;
            const auto* bytes =
                TonvikBinaryData::getNamedResource (TonvikBinaryData::namedResourceList[i], size);
            seeds.emplace_back (bytes, (size_t)size);
        }

    // A settings file as the stores write one: attributes of every kind, children and text.
    juce::XmlElement settings ("UiSettings");
    settings.setAttribute ("scale", 1.25);
    settings.setAttribute ("name", "Am\xc3\xa9lie & \"Co\" <live>\t\n");
    auto* child = settings.createNewChildElement ("DrumFavourites");
    child->setAttribute ("ids", "1;2;3");
    child->addTextElement ("text & more \xe2\x82\xac");
    for (const auto* text : {"<a/>", "<a x='1'><b>t</b><!-- c --><![CDATA[d]]></a>"})
        seeds.emplace_back (text, std::strlen (text));
    const auto written = settings.toString();
    seeds.emplace_back (written.toRawUTF8(), written.getNumBytesAsUTF8());
    return seeds;
}
