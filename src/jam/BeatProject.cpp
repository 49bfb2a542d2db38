/*
 * Checks beat JSON and import links and turns the accepted ones into BeatProject values. parseLink
 * tests the link's prefix and size, decodes its Base64url payload and hands the text to parse, so
 * both entries meet the same field rules. parse reads the JSON under limits, checks the fields it
 * needs and fills a local value that replaces the caller's beat only at the end.
 */
#include "jam/BeatProject.h"
#include "core/JsonText.h"
#include "core/StrictUtf8.h"

#include <cmath>

namespace
{
// Text such as "120" does not count as a number, so quoted values fail instead of being converted.
bool isNumber (const juce::var& v)
{
    return (v.isInt() || v.isInt64() || v.isDouble()) && !v.isBool();
}

// Tests the value, not its JSON spelling: 4 and 4.0 both pass, 4.5 fails. out may be written even
// when the answer is false.
bool isWhole (const juce::var& v, double& out)
{
    if (!isNumber (v))
        return false;
    out = (double)v;
    return std::isfinite (out) && out == std::floor (out);
}

bool wholeEquals (const juce::var& v, double expected)
{
    double value = 0;
    return isWhole (v, value) && value == expected;
}

// Writes cells as it goes, so a bad later cell leaves out half filled; parse passes its local
// patterns, which it drops on failure.
bool readPattern (const juce::var& v, BeatProject::Pattern& out)
{
    const auto* lanes = v.getArray();
    if (lanes == nullptr || lanes->size() != BeatProject::numLanes)
        return false;
    for (int lane = 0; lane < BeatProject::numLanes; ++lane)
    {
        const auto* steps = lanes->getReference (lane).getArray();
        if (steps == nullptr || steps->size() != BeatProject::numSteps)
            return false;
        for (int step = 0; step < BeatProject::numSteps; ++step)
        {
            double value = 0;
            // The range check comes before the cast, which keeps the value within uint8_t.
            if (!isWhole (steps->getReference (step), value) || value < 0 || value > 127)
                return false;
            out[(size_t)lane][(size_t)step] = (uint8_t)value;
        }
    }
    return true;
}

bool isBase64UrlCharacter (juce::juce_wchar c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}
} // namespace

juce::String BeatProject::invalidMessage()
{
    return "Invalid Tonvik beat. Export a version 1 beat from Tonvik Beats.";
}

juce::Result BeatProject::parse (const juce::String& text, BeatProject& beat)
{
    const auto fail = juce::Result::fail (invalidMessage());
    if (text.getNumBytesAsUTF8() > (size_t)maxTextBytes)
        return fail;
    juce::var root;
    if (!JsonText::parse (text, JsonText::Limits{maxTextBytes, 32, false}, root))
        return fail;
    auto* object = root.getDynamicObject();
    if (object == nullptr)
        return fail;
    const auto& props = object->getProperties();

    // A missing property reads as a void var, which fails these type checks, so absence needs no
    // separate test.
    if (!wholeEquals (props["schemaVersion"], 1) || !wholeEquals (props["stepsPerBar"], 16))
        return fail;
    for (const char* key : {"id", "title", "genre", "author", "createdAt", "modifiedAt"})
    {
        const auto& v = props[key];
        if (!v.isString() || v.toString().length() > 160)
            return fail;
    }
    const auto id = props["id"].toString();
    // The id is held tighter than the 160 characters allowed above: 1 to 100.
    if (id.isEmpty() || id.length() > 100)
        return fail;
    const auto* signature = props["timeSignature"].getArray();
    if (signature == nullptr || signature->size() != 2 || !wholeEquals (signature->getReference (0), 4) ||
        !wholeEquals (signature->getReference (1), 4))
        return fail;
    const auto& bpmValue = props["bpm"];
    // Both ends are allowed, so 60 and 220 pass.
    if (!isNumber (bpmValue) || !std::isfinite ((double)bpmValue) || (double)bpmValue < 60 ||
        (double)bpmValue > 220)
        return fail;
    const auto& swingValue = props["swing"];
    if (!isNumber (swingValue) || !std::isfinite ((double)swingValue) || (double)swingValue < 0 ||
        (double)swingValue > 0.5)
        return fail;
    double fillEvery = 0;
    if (!isWhole (props["fillEvery"], fillEvery) || (fillEvery != 4 && fillEvery != 8))
        return fail;

    BeatProject parsed;
    const auto& patterns = props["patterns"];
    if (patterns.getDynamicObject() == nullptr || !readPattern (patterns["groove"], parsed.groove) ||
        !readPattern (patterns["fill"], parsed.fill))
        return fail;

    parsed.bpm = (double)bpmValue;
    parsed.swing = (double)swingValue;
    parsed.fillEvery = (int32_t)fillEvery;
    parsed.title = props["title"].toString();
    // Rewritten from the parsed tree on one line, so the input's spacing is lost while properties
    // not checked above are kept.
    parsed.jsonText = juce::JSON::toString (root, true, 15);
    beat = std::move (parsed);
    return juce::Result::ok();
}

bool BeatProject::parseLink (const juce::String& link, BeatProject& beat)
{
    // A string made from raw bytes would send the text operations below past its end.
    if (!StrictUtf8::isValid (link.toRawUTF8(), strlen (link.toRawUTF8())) ||
        link.getNumBytesAsUTF8() > (size_t)maxLinkBytes || !link.startsWith (linkPrefix))
        return false;
    const auto payload = link.substring ((int)strlen (linkPrefix));
    // Four Base64 characters carry three bytes; one left over holds only 6 bits and cannot form a
    // byte.
    if (payload.isEmpty() || payload.length() % 4 == 1)
        return false;
    for (auto p = payload.getCharPointer(); !p.isEmpty(); ++p)
        if (!isBase64UrlCharacter (*p))
            return false;

    auto standard = payload.replaceCharacter ('-', '+').replaceCharacter ('_', '/');
    // Puts back the padding that links omit: 6 characters gain two "=" and 7 gain one.
    while (standard.length() % 4 != 0)
        standard << "=";
    juce::MemoryOutputStream decoded;
    if (!juce::Base64::convertFromBase64 (decoded, standard) ||
        decoded.getDataSize() > (size_t)maxLinkDecodedBytes)
        return false;

    const auto* bytes = static_cast<const char*> (decoded.getData());
    const auto size = decoded.getDataSize();
    if (!StrictUtf8::isValid (bytes, size))
        return false;

    // Encoding again lets one spelling per text through: "QR" would decode to the same byte as
    // "QQ", but only "QQ" comes back.
    const auto canonical = juce::Base64::toBase64 (bytes, size)
                               .replaceCharacter ('+', '-')
                               .replaceCharacter ('/', '_')
                               .removeCharacters ("=");
    if (canonical != payload)
        return false;

    return parse (juce::String::fromUTF8 (bytes, (int)size), beat).wasOk();
}
