#pragma once

#include "platform/MountTable.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <sys/mount.h>
#include <unistd.h>

// The chosen media folder on a drive that goes away as drives do: the folder moved elsewhere, an
// empty folder left in its place, or a real drive unmounted from its mount point (a folder beside
// it bind-mounted there, which needs root: the test machines and CI have it).
class MediaDrive
{
public:
    enum class Away
    {
        movedAway,
        emptyFolderLeft,
        unmounted
    };

    static const char* describe (Away how)
    {
        return how == Away::movedAway         ? "the folder moved away"
               : how == Away::emptyFolderLeft ? "an empty folder left in its place"
                                              : "the drive unmounted from its mount point";
    }

    // Runs the body once for each way that can be made here, the drive prepared and its way named
    // in the failures; stops at a fatal failure. Returns why a way could not be made, or empty.
    static juce::String forEachWay (const juce::File& mediaFolder, std::initializer_list<Away> ways,
                                    const std::function<void (MediaDrive&)>& body)
    {
        juce::String cannot;
        for (auto how : ways)
        {
            SCOPED_TRACE (describe (how));
            MediaDrive media (mediaFolder, how);
            if (const auto why = media.prepare(); why.isNotEmpty())
            {
                cannot = why;
                continue;
            }
            body (media);
            if (::testing::Test::HasFatalFailure())
                break;
        }
        return cannot;
    }

    // place: the chosen media folder, existing, with the media in it.
    MediaDrive (const juce::File& mediaFolder, Away way)
        : place (mediaFolder), aside (mediaFolder.getSiblingFile (mediaFolder.getFileName() + " disk")),
          how (way)
    {
    }

    ~MediaDrive()
    {
        if (away && how != Away::unmounted)
            putBack();
        if (mounted)
            ::umount2 (place.getFullPathName().toRawUTF8(), MNT_DETACH);
        // The disk's content goes back to its folder, for the next way of taking it away.
        if (onDisk && place.deleteFile())
            aside.moveFileTo (place);
    }

    // Empty when this way can be made here, else why not. Unmounted: the folder's content moves
    // onto the disk beside it, mounted at its place, so every path stays the same.
    juce::String prepare()
    {
        if (how != Away::unmounted)
            return {};
        if (::geteuid() != 0)
            return "Needs root to bind-mount a folder as a drive; run the tests as root (as CI does)";
        if (!place.moveFileTo (aside) || !place.createDirectory())
            return "Could not set the drive's folder aside";
        onDisk = true;
        if (!mount())
            return "Could not bind-mount a folder as a drive (no mount rights here): " +
                   juce::String (strerror (errno));
        return {};
    }

    bool takeAway()
    {
        away = true;
        if (how == Away::unmounted)
        {
            mounted = ::umount2 (place.getFullPathName().toRawUTF8(), MNT_DETACH) != 0;
            return !mounted;
        }
        return place.moveFileTo (aside) && (how == Away::movedAway || place.createDirectory().wasOk());
    }

    // False when something was written where the drive was, or it cannot come back.
    bool putBack()
    {
        if (!placeUntouched())
            return false;
        away = false;
        if (how == Away::unmounted)
            return mount();
        if (how == Away::emptyFolderLeft && !place.deleteFile())
            return false;
        return aside.moveFileTo (place);
    }

    // Nothing stands where the drive was, or only the empty folder that was left.
    bool placeUntouched() const
    {
        if (how == Away::movedAway)
            return !place.exists();
        return place.isDirectory() &&
               place.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*") == 0;
    }

private:
    bool mount()
    {
        mounted = ::mount (aside.getFullPathName().toRawUTF8(), place.getFullPathName().toRawUTF8(), nullptr,
                           MS_BIND, nullptr) == 0;
        return mounted;
    }

    juce::File place, aside;
    Away how;
    bool mounted = false, away = false, onDisk = false;
};

// The system's mount table listing these mount points (as /etc/fstab lists a drive the system
// mounts there), for the guard's lifetime; whether they are mounted is what the system says.
class ListedMountPoints
{
public:
    ListedMountPoints (const juce::File& table, const juce::Array<juce::File>& points)
    {
        juce::String text = "# <file system> <mount point> <type> <options> <dump> <pass>\n"
                            "UUID=0a1b / ext4 errors=remount-ro 0 1\n"
                            "/swapfile none swap sw 0 0\n";
        for (const auto& point : points)
            text << "/dev/sdz1 " << point.getFullPathName().replace ("\\", "\\134").replace (" ", "\\040")
                 << " ext4 defaults,nofail 0 2\n";
        EXPECT_TRUE (table.replaceWithText (text));
        MountTable::setListedMountsForTesting (table);
    }

    ~ListedMountPoints() { MountTable::setListedMountsForTesting ({}); }

    ListedMountPoints (const ListedMountPoints&) = delete;
    ListedMountPoints& operator= (const ListedMountPoints&) = delete;
};
