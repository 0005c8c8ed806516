#pragma once

#include <QtGlobal>

#include <cstdint>
#include <memory>

// A growable set of bits, bit i in byte i / 8 at bit i % 8. Up to 64 bits live in
// the object itself, so the per-row "modified cells" of a grid cost no allocation
// for any sensible number of columns.
class TBitArray
{
public:
    TBitArray() = default;
    TBitArray(const TBitArray &Other);
    TBitArray &operator=(const TBitArray &Other);
    ~TBitArray();

    int Size() const { return FSize; }
    // Keeps the common bits; new bits are clear. A negative size is refused (false).
    bool SetSize(int Bits);
    void ClearAll();
    // An index outside the array reads as clear.
    bool GetBit(int Index) const;
    // An index at or past the size grows the array to Index + 1 bits first;
    // a negative index is refused (false).
    bool SetBit(int Index, bool Value);

private:
    static constexpr int InlineBits = 64;
    static int ByteCount(int Bits) { return (Bits + 7) / 8; }
    uint8_t *Bytes();
    const uint8_t *Bytes() const;

    int FSize = 0;
    union {
        uint64_t FInline = 0;
        uint8_t *FHeap;
    };
};
