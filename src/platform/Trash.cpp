#include "platform/Trash.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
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
    if (!item.exists() && !item.isSymbolicLink())
        return false;

    const auto trash = homeTrash();
    const auto files = trash.getChildFile ("files");
    const auto infoFolder = trash.getChildFile ("info");
    if (!files.createDirectory() || !infoFolder.createDirectory())
        return false;

    const auto content = "[Trash Info]\nPath=" + encodePath (originalPlace.getFullPathName()) +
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
            return false;
        }
        if (std::rename (item.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
            return true;
        info.deleteFile();
        return false;
    }
    return false;
}
} // namespace Trash
