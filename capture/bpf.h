// Capture record alignment: each record in the capture buffer starts on a 32-bit
// word boundary, so the step from one record to the next is rounded up to 4.
#pragma once

#include <cstdint>

constexpr uint32_t BPF_ALIGNMENT = 4;

constexpr uint32_t BPF_WORDALIGN(uint32_t Length)
{
    return (Length + (BPF_ALIGNMENT - 1)) & ~(BPF_ALIGNMENT - 1);
}

static_assert(BPF_WORDALIGN(78) == 80);
static_assert(BPF_WORDALIGN(80) == 80);
static_assert(BPF_WORDALIGN(0) == 0);
