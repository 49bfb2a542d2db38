#include "platform/MountTable.h"

#include <fstream>
#include <mutex>
#include <string>

namespace
{
// Both tables are small text files; anything larger is not one.
constexpr juce::int64 maxTableBytes = 4 * 1024 * 1024;

std::mutex listedMountsLock;
juce::File listedMountsOverride;

juce::File listedMountsFile()
{
    const std::lock_guard<std::mutex> lock (listedMountsLock);
    return listedMountsOverride != juce::File() ? listedMountsOverride : juce::File ("/etc/fstab");
}

juce::StringArray linesOf (const juce::File& table)
{
    // /proc files report no size, so they are read line by line up to a bound.
    juce::StringArray lines;
    std::ifstream in (table.getFullPathName().toStdString());
    std::string line;
    juce::int64 read = 0;
    while (read < maxTableBytes && std::getline (in, line))
    {
        read += (juce::int64)line.size() + 1;
        lines.add (juce::String::fromUTF8 (line.data(), (int)line.size()));
    }
    return lines;
}

// Both tables write a space in a path as \040 (tab \011, newline \012, backslash \134).
juce::String unescaped (const juce::String& field)
{
    const auto octal = [] (juce::juce_wchar c) { return c >= '0' && c <= '7'; };
    juce::String out;
    for (int i = 0; i < field.length(); ++i)
    {
        if (field[i] == '\\' && i + 3 < field.length() && octal (field[i + 1]) && octal (field[i + 2]) &&
            octal (field[i + 3]))
        {
            out << juce::String::charToString ((juce::juce_wchar) (
                (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0')));
            i += 3;
            continue;
        }
        out << juce::String::charToString (field[i]);
    }
    return out;
}

juce::StringArray fieldsOf (const juce::String& line)
{
    juce::StringArray fields;
    if (line.trimStart().startsWithChar ('#'))
        return fields;
    fields.addTokens (line, " \t", "");
    fields.removeEmptyStrings();
    return fields;
}

// The mount points fstab lists, the root and swap left out: the root is always there.
juce::StringArray listedMountPoints()
{
    juce::StringArray points;
    for (const auto& line : linesOf (listedMountsFile()))
    {
        const auto fields = fieldsOf (line);
        if (fields.size() < 3 || fields[2] == "swap")
            continue;
        const auto point = unescaped (fields[1]);
        if (juce::File::isAbsolutePath (point) && juce::File (point) != juce::File ("/"))
            points.add (juce::File (point).getFullPathName());
    }
    return points;
}

bool mountedNow (const juce::File& point)
{
    // mountinfo: id, parent id, major:minor, root, mount point, ...
    for (const auto& line : linesOf (juce::File ("/proc/self/mountinfo")))
    {
        const auto fields = fieldsOf (line);
        if (fields.size() > 4 && juce::File (unescaped (fields[4])) == point)
            return true;
    }
    return false;
}
} // namespace

namespace MountTable
{
juce::File awayMountPointOf (const juce::File& folder)
{
    juce::File deepest;
    for (const auto& path : listedMountPoints())
    {
        const juce::File point (path);
        if ((folder == point || folder.isAChildOf (point)) &&
            point.getFullPathName().length() > deepest.getFullPathName().length())
            deepest = point;
    }
    if (deepest == juce::File() || mountedNow (deepest))
        return {};
    return deepest;
}

void setListedMountsForTesting (const juce::File& fstab)
{
    const std::lock_guard<std::mutex> lock (listedMountsLock);
    listedMountsOverride = fstab;
}
} // namespace MountTable
