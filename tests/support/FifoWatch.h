#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tonvik::test
{
// A FIFO made at a path and watched for readers while the watch lives. Opening a FIFO to read
// blocks until a writer comes, so the watch keeps trying a non-blocking open for writing, which
// succeeds only while a reader holds this FIFO open: it records the reader and closes at once, so
// a reader that blocked sees the end of the file and the test fails instead of hanging.
class FifoWatch
{
public:
    explicit FifoWatch (const juce::File& fifoPath) : path (fifoPath.getFullPathName().toStdString())
    {
        struct stat info
        {
        };
        made = ::mkfifo (path.c_str(), 0600) == 0 && ::stat (path.c_str(), &info) == 0;
        device = info.st_dev;
        inode = info.st_ino;
        if (made)
            watcher = std::thread ([this] { watch(); });
    }

    ~FifoWatch()
    {
        stop = true;
        if (watcher.joinable())
            watcher.join();
    }

    FifoWatch (const FifoWatch&) = delete;
    FifoWatch& operator= (const FifoWatch&) = delete;

    bool isMade() const { return made; }
    bool wasOpened() const { return opened; }

private:
    void watch()
    {
        while (!stop)
        {
            const int fd = ::open (path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
            {
                // The path may meanwhile name a file written in the FIFO's place.
                struct stat info
                {
                };
                if (::fstat (fd, &info) == 0 && S_ISFIFO (info.st_mode) && info.st_dev == device &&
                    info.st_ino == inode)
                    opened = true;
                ::close (fd);
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }

    std::string path;
    bool made = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::atomic<bool> opened{false}, stop{false};
    std::thread watcher;
};
} // namespace tonvik::test
