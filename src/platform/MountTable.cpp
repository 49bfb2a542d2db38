#include "platform/MountTable.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <sys/stat.h>

namespace
{
// Both tables are small text files; anything larger is not one.
constexpr juce::int64 maxTableBytes = 4 * 1024 * 1024;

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

// The mount points fstab lists, the root and swap left out: the root is always there. A run of
// slashes is one to the system ("//media//music" is /media/music).
juce::StringArray parseListedMountPoints (const juce::File& table)
{
    juce::StringArray points;
    for (const auto& line : linesOf (table))
    {
        const auto fields = fieldsOf (line);
        if (fields.size() < 3 || fields[2] == "swap")
            continue;
        auto point = unescaped (fields[1]);
        while (point.contains ("//"))
            point = point.replace ("//", "/");
        if (juce::File::isAbsolutePath (point) && juce::File (point) != juce::File ("/"))
            points.add (juce::File (point).getFullPathName());
    }
    return points;
}

// One version of the listed file: a rewrite changes its time or size, a replacement its inode.
struct FileStamp
{
    bool exists = false;
    dev_t device{};
    ino_t inode{};
    off_t size{};
    timespec modified{};

    bool operator== (const FileStamp& other) const
    {
        return exists == other.exists && device == other.device && inode == other.inode &&
               size == other.size && modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec;
    }
};

FileStamp stampOf (const juce::File& file)
{
    struct stat info;
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return {};
    return {true, info.st_dev, info.st_ino, info.st_size, info.st_mtim};
}

// The parsed list, kept while the file stays the same: a jam path is looked up many times a second.
struct ListedMounts
{
    std::mutex lock;
    juce::File override;
    juce::File readFrom;
    FileStamp stamp;
    bool read = false;
    juce::StringArray points;
};

ListedMounts& listedMounts()
{
    static ListedMounts listed;
    return listed;
}

juce::StringArray listedMountPoints()
{
    auto& listed = listedMounts();
    const std::lock_guard<std::mutex> lock (listed.lock);
    const auto table = listed.override != juce::File() ? listed.override : juce::File ("/etc/fstab");
    // Stamped before reading: a change while it is read shows at the next call.
    const auto stamp = stampOf (table);
    if (!listed.read || listed.readFrom != table || !(listed.stamp == stamp))
    {
        listed.points = parseListedMountPoints (table);
        listed.readFrom = table;
        listed.stamp = stamp;
        listed.read = true;
    }
    return listed.points;
}

// What is mounted now. mountinfo: id, parent id, major:minor, root, mount point, ...
juce::Array<juce::File> mountedPoints()
{
    juce::Array<juce::File> points;
    for (const auto& line : linesOf (juce::File ("/proc/self/mountinfo")))
    {
        const auto fields = fieldsOf (line);
        if (fields.size() > 4 && fields[4].startsWithChar ('/'))
            points.add (juce::File (unescaped (fields[4])));
    }
    return points;
}

// The path as the mount table writes it: links followed from its nearest existing folder.
juce::File resolved (const juce::File& item)
{
    juce::String rest;
    for (auto folder = item;; folder = folder.getParentDirectory())
    {
        if (char* real = ::realpath (folder.getFullPathName().toRawUTF8(), nullptr))
        {
            const juce::File found (juce::String::fromUTF8 (real));
            std::free (real);
            return rest.isEmpty() ? found : found.getChildFile (rest);
        }
        if (folder.getParentDirectory() == folder)
            return item;
        rest = rest.isEmpty() ? folder.getFileName() : folder.getFileName() + "/" + rest;
    }
}

bool mountedNow (const juce::File& point)
{
    const auto mounted = mountedPoints();
    // Resolved only when the listed path is not there as written (a link on the way to it).
    return mounted.contains (point) || mounted.contains (resolved (point));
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

juce::File mountPointOf (const juce::File& item)
{
    const auto path = resolved (item);
    juce::File deepest;
    for (const auto& point : mountedPoints())
        if ((path == point || path.isAChildOf (point)) &&
            point.getFullPathName().length() > deepest.getFullPathName().length())
            deepest = point;
    return deepest;
}

void setListedMountsForTesting (const juce::File& fstab)
{
    auto& listed = listedMounts();
    const std::lock_guard<std::mutex> lock (listed.lock);
    listed.override = fstab;
    listed.read = false;
}
} // namespace MountTable
