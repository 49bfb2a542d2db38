#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

// A small tmpfs as a second file system (another disk, or a full one). Mounting needs root,
// which the test machines and CI have; elsewhere the tests that need it are skipped.
class ScopedTmpfs
{
public:
    ScopedTmpfs (const juce::File& mountPoint, const juce::String& size) : point (mountPoint)
    {
        point.createDirectory();
        const auto options = "size=" + size;
        mounted = ::geteuid() == 0 && ::mount ("tmpfs", point.getFullPathName().toRawUTF8(), "tmpfs", 0,
                                               options.toRawUTF8()) == 0;
    }

    ~ScopedTmpfs()
    {
        if (mounted)
            ::umount2 (point.getFullPathName().toRawUTF8(), MNT_DETACH);
    }

    bool isMounted() const { return mounted; }

    bool makeReadOnly()
    {
        return ::mount (nullptr, point.getFullPathName().toRawUTF8(), nullptr, MS_REMOUNT | MS_RDONLY,
                        nullptr) == 0;
    }

private:
    juce::File point;
    bool mounted = false;
};

#define TONVIK_REQUIRE_TMPFS(tmpfs)                                                                          \
    if (!(tmpfs).isMounted())                                                                                \
    GTEST_SKIP() << "Needs root to mount a tmpfs as a second file system; run the tests as root (as CI "     \
                    "does)"
