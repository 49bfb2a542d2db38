#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Copies UTF-8 into a NUL-terminated buffer of capacity bytes, cut before any character that
// would not fit whole. Signal-safe.
inline size_t copyCutUtf8 (const char* source, char* destination, size_t capacity)
{
    auto length = std::strlen (source);
    if (length > capacity - 1)
    {
        length = capacity - 1;
        while (length > 0 && (static_cast<unsigned char> (source[length]) & 0xc0) == 0x80)
            --length;
    }
    std::memcpy (destination, source, length);
    destination[length] = 0;
    return length;
}

// A text that one thread publishes and that a crash handler, a watchdog or any thread reads
// without a lock or an allocation: the writer copies into the buffer not published, then flips
// one flag word. A reader marks itself first, and a writer that finds a reader (or another
// writer) gives up instead of copying over what is being read, so a reader never sees a torn
// text. Plain static memory: an instance may live in a signal handler's reach.
template <size_t capacity> class SignalSafeDoubleBuffer
{
public:
    // The two kinds of reader, which may overlap: a crash report reads from a signal handler, a
    // hang or diagnostic report from another thread.
    enum class Reader : uint32_t
    {
        crash = 4,
        report = 8,
    };

    // False when a writer is busy or a reader is reading; the text is then not published.
    bool publish (const char* text)
    {
        auto current = flags.load();
        if ((current & busyBits) != 0 || !flags.compare_exchange_strong (current, current | writerBusyBit))
            return false;

        copyCutUtf8 (text, buffers[(current & publishedIndexBit) ^ 1], capacity);

        // A reader that marked itself meanwhile is reading the published buffer: it keeps it, the
        // text is dropped and only the busy bit goes.
        auto busy = current | writerBusyBit;
        if (flags.compare_exchange_strong (busy, current ^ publishedIndexBit))
            return true;
        flags.fetch_and (~writerBusyBit);
        return false;
    }

    // Marks the reader and answers the published text, valid until endRead.
    const char* beginRead (Reader reader)
    {
        const auto current = flags.fetch_or (static_cast<uint32_t> (reader));
        return buffers[current & publishedIndexBit];
    }
    void endRead (Reader reader) { flags.fetch_and (~static_cast<uint32_t> (reader)); }

    bool isBeingRead (Reader reader) const { return (flags.load() & static_cast<uint32_t> (reader)) != 0; }

    // Forgets every mark, after a report that ended without clearing its own (a new run's start).
    void clearMarks() { flags.fetch_and (publishedIndexBit); }

private:
    static constexpr uint32_t publishedIndexBit = 1;
    static constexpr uint32_t writerBusyBit = 2;
    static constexpr uint32_t busyBits =
        writerBusyBit | static_cast<uint32_t> (Reader::crash) | static_cast<uint32_t> (Reader::report);

    char buffers[2][capacity] = {};
    std::atomic<uint32_t> flags{0};
};
