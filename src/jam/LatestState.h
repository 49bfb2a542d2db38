#pragma once

#include <atomic>

// Hands the newest copy of a plain struct from its one writer to its readers without either side
// waiting: three slots, the writer fills its own and swaps it into the middle, a reader swaps the
// middle out when it holds something newer. Readers must not read at the same time as each other
// (the owner serialises them); the writer may be one thread or another as long as hand-overs
// between them are ordered.
template <typename State> class LatestState
{
public:
    void publish (const State& state) noexcept
    {
        slots[back] = state;
        back = middle.exchange (back | freshBit, std::memory_order_acq_rel) & indexMask;
    }

    const State& read() noexcept
    {
        if ((middle.load (std::memory_order_acquire) & freshBit) != 0)
            front = middle.exchange (front, std::memory_order_acq_rel) & indexMask;
        return slots[front];
    }

private:
    static constexpr int freshBit = 4, indexMask = 3;
    State slots[3]{};
    int back = 0, front = 1;
    std::atomic<int> middle{2};
};
