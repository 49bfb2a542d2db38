#include "platform/Trash.h"

#include "core/Log.h"
#include "platform/MountTable.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Path= holds the absolute path with every byte outside the unreserved set percent-encoded.
juce::String encodePath (const juce::String& path)
{
    juce::String out;
    const char* utf8 = path.toRawUTF8();
    for (auto* p = reinterpret_cast<const unsigned char*> (utf8); *p != 0; ++p)
    {
        const auto c = *p;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
            c == '-' || c == '_' || c == '.' || c == '~')
            out << (char)c;
        else
            out << "%" << juce::String::toHexString ((int)c).toUpperCase().paddedLeft ('0', 2);
    }
    return out;
}

// Creates the info file exclusively, so two trashings of equal names never share one slot.
bool createInfoFile (const juce::File& info, const juce::String& content)
{
    const int fd = ::open (info.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;

    const auto* data = content.toRawUTF8();
    const auto size = (ssize_t)content.getNumBytesAsUTF8();
    const bool written = ::write (fd, data, (size_t)size) == size;
    ::close (fd);
    if (!written)
        info.deleteFile();
    return written;
}
} // namespace

namespace
{
bool statOf (const juce::File& item, struct stat& info, bool followLink)
{
    const auto path = item.getFullPathName();
    return (followLink ? ::stat (path.toRawUTF8(), &info) : ::lstat (path.toRawUTF8(), &info)) == 0;
}

// A folder of the trash: made with mode 0700 where missing, and only a real folder of this user
// that the user may write into is used (never a link someone else put there).
bool usableFolder (const juce::File& folder)
{
    const auto path = folder.getFullPathName();
    if (::mkdir (path.toRawUTF8(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info;
    return statOf (folder, info, false) && S_ISDIR (info.st_mode) && info.st_uid == ::getuid() &&
           ::access (path.toRawUTF8(), W_OK | X_OK) == 0;
}

bool usableTrash (const juce::File& trash)
{
    return usableFolder (trash) && usableFolder (trash.getChildFile ("files")) &&
           usableFolder (trash.getChildFile ("info"));
}

// Moves the item into files/ under originalPlace's name (numbered when taken), its info beside.
juce::File moveInto (const juce::File& trash, const juce::File& item, const juce::File& originalPlace,
                     const juce::String& recordedPath)
{
    const auto files = trash.getChildFile ("files");
    const auto infoFolder = trash.getChildFile ("info");
    const auto content = "[Trash Info]\nPath=" + encodePath (recordedPath) +
                         "\nDeletionDate=" + juce::Time::getCurrentTime().formatted ("%Y-%m-%dT%H:%M:%S") +
                         "\n";

    const auto baseName = originalPlace.getFileName();
    for (int attempt = 0; attempt < 1000; ++attempt)
    {
        const auto name = attempt == 0 ? baseName : baseName + "." + juce::String (attempt + 1);
        const auto target = files.getChildFile (name);
        const auto info = infoFolder.getChildFile (name + ".trashinfo");
        if (target.exists() || target.isSymbolicLink())
            continue;
        if (!createInfoFile (info, content))
        {
            if (errno == EEXIST)
                continue;
            return {};
        }
        if (std::rename (item.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
            return target;
        info.deleteFile();
        return {};
    }
    return {};
}

// The device of the folder, or of its nearest existing parent.
bool deviceOf (juce::File folder, dev_t& device)
{
    struct stat info;
    while (!statOf (folder, info, true))
    {
        if (folder.getParentDirectory() == folder)
            return false;
        folder = folder.getParentDirectory();
    }
    device = info.st_dev;
    return true;
}

// The highest folder above the item that is still on the item's drive: where that drive's trash is.
juce::File topDirectoryOf (const juce::File& item, dev_t device)
{
    auto top = item.getParentDirectory();
    for (auto parent = top.getParentDirectory(); parent != top; parent = top.getParentDirectory())
    {
        struct stat info;
        if (!statOf (parent, info, true) || info.st_dev != device)
            break;
        top = parent;
    }
    return top;
}

juce::File moveIntoTopDirectoryTrash (const juce::File& top, const juce::File& item,
                                      const juce::File& originalPlace)
{
    const auto trash = Trash::topDirectoryTrash (top);
    if (trash == juce::File())
        return {};
    // These trashes record the place relative to their drive's top folder, which may be mounted
    // elsewhere next time.
    const auto recorded = originalPlace.isAChildOf (top) ? originalPlace.getRelativePathFrom (top)
                                                         : originalPlace.getFullPathName();
    return moveInto (trash, item, originalPlace, recorded);
}

juce::File trashItem (const juce::File& item, const juce::File& originalPlace)
{
    struct stat itemInfo;
    if (!statOf (item, itemInfo, false))
        return {};

    const auto home = Trash::homeTrash();
    dev_t homeDevice{};
    if (deviceOf (home, homeDevice) && homeDevice == itemInfo.st_dev)
    {
        // A bind mount shares the home drive's device, but no rename crosses a mount point: an
        // item under another one than the home trash goes to that mount's own trash.
        if (const auto mount = MountTable::mountPointOf (item.getParentDirectory());
            mount != juce::File() && mount != MountTable::mountPointOf (home))
            return moveIntoTopDirectoryTrash (mount, item, originalPlace);
        if (!home.getChildFile ("files").createDirectory() || !home.getChildFile ("info").createDirectory())
            return {};
        return moveInto (home, item, originalPlace, originalPlace.getFullPathName());
    }

    return moveIntoTopDirectoryTrash (topDirectoryOf (item, itemInfo.st_dev), item, originalPlace);
}
} // namespace

namespace Trash
{
juce::File homeTrash()
{
    juce::String dataHome;
    if (auto* value = std::getenv ("XDG_DATA_HOME"); value != nullptr && *value == '/')
        dataHome = juce::String::fromUTF8 (value);
    else
        dataHome = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                       .getChildFile (".local/share")
                       .getFullPathName();
    return juce::File (dataHome).getChildFile ("Trash");
}

bool moveToTrash (const juce::File& item)
{
    return moveToTrash (item, item);
}

bool moveToTrash (const juce::File& item, const juce::File& originalPlace)
{
    return trashItem (item, originalPlace) != juce::File();
}

juce::File moveToTrashOrKeepAside (const juce::File& item, const juce::File& originalPlace)
{
    if (const auto trashed = trashItem (item, originalPlace); trashed != juce::File())
        return trashed;
    if (!item.exists() && !item.isSymbolicLink())
        return {};

    const auto stamp = juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H.%M.%S");
    const auto aside = item.getParentDirectory().getNonexistentChildFile (
        originalPlace.getFileNameWithoutExtension() + " (kept " + stamp + ")",
        originalPlace.getFileExtension(), false);
    if (std::rename (item.getFullPathName().toRawUTF8(), aside.getFullPathName().toRawUTF8()) != 0)
    {
        CrashReporter::note ("Left in place at " + item.getFullPathName() + " (no trash could take " +
                             originalPlace.getFullPathName() + " and it could not be moved aside)");
        return {};
    }
    CrashReporter::note ("Kept aside at " + aside.getFullPathName() + " (no trash could take " +
                         originalPlace.getFullPathName() + ")");
    return aside;
}

juce::File topDirectoryTrash (const juce::File& topDirectory)
{
    const auto uid = juce::String ((juce::int64)::getuid());
    const auto shared = topDirectory.getChildFile (".Trash");
    struct stat info;
    if (statOf (shared, info, false) && S_ISDIR (info.st_mode) && (info.st_mode & S_ISVTX) != 0 &&
        usableTrash (shared.getChildFile (uid)))
        return shared.getChildFile (uid);
    const auto own = topDirectory.getChildFile (".Trash-" + uid);
    return usableTrash (own) ? own : juce::File();
}

bool moveToTrashIn (const juce::File& topDirectory, const juce::File& item, const juce::File& originalPlace)
{
    if (!item.exists() && !item.isSymbolicLink())
        return false;
    return moveIntoTopDirectoryTrash (topDirectory, item, originalPlace) != juce::File();
}
} // namespace Trash
