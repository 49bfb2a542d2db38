#include "core/AtomicFile.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace
{
juce::File temporarySibling (const juce::File& target)
{
    return target.getSiblingFile ("." + target.getFileName() + ".tmp-" +
                                  juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
}

bool syncFile (const juce::File& file)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync (fd) == 0;
    ::close (fd);
    return synced;
}
} // namespace

namespace AtomicFile
{
bool replace (const juce::File& target, const std::function<bool (juce::OutputStream&)>& write,
              int bufferSize)
{
    const auto temporary = temporarySibling (target);
    bool written = false;
    {
        juce::FileOutputStream stream (temporary, (size_t)juce::jmax (1, bufferSize));
        if (stream.openedOk())
        {
            written = write (stream);
            stream.flush();
            written = written && stream.getStatus().wasOk();
        }
    }
    written = written && syncFile (temporary);
    if (written &&
        std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
    {
        syncFile (target.getParentDirectory());
        return true;
    }

    temporary.deleteFile();
    return false;
}

bool replaceWithText (const juce::File& target, const juce::String& text)
{
    return replace (target, [&text] (juce::OutputStream& out)
                    { return out.write (text.toRawUTF8(), text.getNumBytesAsUTF8()); });
}
} // namespace AtomicFile
