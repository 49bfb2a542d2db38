#pragma once

#include "core/SignalSafeDoubleBuffer.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <sys/types.h>
#include <ucontext.h>

// State that the report writer, the crash handler and the hang watchdog share. Everything is
// plain static memory prepared in advance, because it is read inside a signal handler or while
// the message thread is stuck: no allocation and no lock may be needed to read it.
namespace CrashReporter::ReportState
{
constexpr int maxFrames = 48;
constexpr size_t pathBytes = 2048;
constexpr size_t contextBytes = 49152;

using ContextBuffer = SignalSafeDoubleBuffer<contextBytes>;

extern char reportsPath[pathBytes];
extern char pendingPath[pathBytes];

extern ContextBuffer context;

extern std::atomic<bool> reportInProgress;
extern std::atomic<bool> hangInProgress;
extern std::atomic<int> hangSeconds;
// Set from install while the previous run's pending report has not been handed over: a hang in
// this run then neither replaces nor deletes pending.txt.
extern std::atomic<bool> previousReportUnread;

extern uintptr_t frames[maxFrames];
extern std::atomic<int> preCapturedFrameCount; // -1: none

extern pid_t messageThreadId;
extern uintptr_t messageStackLow;
extern uintptr_t messageStackHigh;
extern long utcOffsetSeconds;

// Appends text to target (already holding used bytes) while it fits, always NUL-terminated; returns
// the new length. Signal-safe.
size_t appendText (char* target, size_t used, size_t capacity, const char* text);
// Creates or truncates a file only the user may read and write (reports and markers hold a
// user's paths and actions); the descriptor, or -1. Signal-safe.
int createPrivate (const char* path);

// Reads one word of this process's memory without faulting: false when it is not mapped.
// Signal-safe (a system call).
bool readWord (uintptr_t address, uintptr_t& value);

// The stack range a frame-pointer walk from framePointer may use: the message thread's when the
// walk starts inside it, else 64 MiB above the starting frame.
void stackRangeFor (uintptr_t framePointer, uintptr_t& low, uintptr_t& high);

// Walks a frame-pointer chain into out, starting at count; stops at a frame pointer outside
// [low, high), not 8-byte aligned or not increasing, or at a return address of 0. Returns the
// new count. Signal-safe.
int walkFrames (uintptr_t framePointer, uintptr_t low, uintptr_t high, uintptr_t* out, int count,
                int maxCount);
// Masks an address to its low 47 bits, which drops pointer-authentication bits.
inline uintptr_t codeAddress (uintptr_t address)
{
    return address & ((uintptr_t (1) << 47) - 1);
}

// The instruction and frame pointer a signal handler's context (its third argument) holds; both 0
// without a context or on a processor whose registers are not known here. Signal-safe.
inline void interruptedRegisters (const void* contextPointer, uintptr_t& pc, uintptr_t& fp)
{
    pc = fp = 0;
    if (contextPointer == nullptr)
        return;
#if defined(__x86_64__)
    const auto& registers = static_cast<const ucontext_t*> (contextPointer)->uc_mcontext;
    pc = static_cast<uintptr_t> (registers.gregs[REG_RIP]);
    fp = static_cast<uintptr_t> (registers.gregs[REG_RBP]);
#elif defined(__aarch64__)
    const auto& registers = static_cast<const ucontext_t*> (contextPointer)->uc_mcontext;
    pc = static_cast<uintptr_t> (registers.pc);
    fp = static_cast<uintptr_t> (registers.regs[29]);
#endif
}
} // namespace CrashReporter::ReportState
