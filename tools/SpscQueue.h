// A bounded queue for one producer thread and one consumer thread that never
// blocks either of them: the capture reader hands work to the main thread
// through it without waiting, and a full queue refuses instead of waiting.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>

template <typename T, size_t Capacity>
class TSpscQueue
{
    static_assert(Capacity > 0 && (Capacity & (Capacity - 1)) == 0, "Capacity is a power of two");

public:
    // Producer side. False when the queue is full; the item is then dropped.
    bool Push(const T &Item)
    {
        const size_t Tail = FTail.load(std::memory_order_relaxed);
        if (Tail - FHead.load(std::memory_order_acquire) == Capacity)
            return false;
        FItems[Tail % Capacity] = Item;
        FTail.store(Tail + 1, std::memory_order_release);
        return true;
    }

    // Consumer side. False when the queue is empty.
    bool Pop(T &Item)
    {
        const size_t Head = FHead.load(std::memory_order_relaxed);
        if (Head == FTail.load(std::memory_order_acquire))
            return false;
        Item = FItems[Head % Capacity];
        FHead.store(Head + 1, std::memory_order_release);
        return true;
    }

private:
    std::array<T, Capacity> FItems{};
    alignas(64) std::atomic<size_t> FHead{0};
    alignas(64) std::atomic<size_t> FTail{0};
};
