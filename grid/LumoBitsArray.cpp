/*
 * Keeps the bits either in the 64-bit inline word or, above 64 bits, in a heap block the object
 * owns. Bytes picks the storage from the current size, so FSize may only change inside SetSize,
 * which moves the bytes whenever the storage kind or the byte count changes.
 */
#include "grid/LumoBitsArray.h"

#include <cstring>

TBitArray::TBitArray(const TBitArray &Other)
{
    *this = Other;
}

TBitArray &TBitArray::operator=(const TBitArray &Other)
{
    if (&Other != this) {
        // Shrinking to zero first drops this array's bytes and any heap block, so the regrown
        // storage starts zeroed before the source's bytes are copied in.
        SetSize(0);
        SetSize(Other.FSize);
        std::memcpy(Bytes(), Other.Bytes(), size_t(ByteCount(FSize)));
    }
    return *this;
}

TBitArray::~TBitArray()
{
    if (FSize > InlineBits)
        delete[] FHeap;
}

uint8_t *TBitArray::Bytes()
{
    return FSize > InlineBits ? FHeap : reinterpret_cast<uint8_t *>(&FInline);
}

const uint8_t *TBitArray::Bytes() const
{
    return FSize > InlineBits ? FHeap : reinterpret_cast<const uint8_t *>(&FInline);
}

bool TBitArray::SetSize(int Bits)
{
    if (Bits < 0)
        return false;
    const int OldBytes = ByteCount(FSize);
    const int NewBytes = ByteCount(Bits);
    // Storage is rebuilt only when the byte count or the inline/heap side changes; e.g. going from
    // 10 to 12 bits keeps the same two bytes in place.
    if (NewBytes != OldBytes || (FSize > InlineBits) != (Bits > InlineBits)) {
        uint8_t Copy[InlineBits / 8] = {};
        // A new heap block is zero-filled and only the common bytes are copied, so added bytes
        // read as clear.
        uint8_t *Target = Bits > InlineBits ? new uint8_t[size_t(NewBytes)]() : Copy;
        std::memcpy(Target, Bytes(), size_t(qMin(OldBytes, NewBytes)));
        if (FSize > InlineBits)
            delete[] FHeap;
        if (Bits > InlineBits) {
            FHeap = Target;
        } else {
            FInline = 0;
            std::memcpy(&FInline, Copy, sizeof Copy);
        }
    }
    const int OldSize = FSize;
    FSize = Bits;
    // Bits beyond the size inside the last byte stay clear, so growing shows them clear.
    if (Bits < OldSize && Bits % 8 != 0)
        Bytes()[Bits / 8] &= uint8_t((1u << (Bits % 8)) - 1);
    return true;
}

void TBitArray::ClearAll()
{
    std::memset(Bytes(), 0, size_t(ByteCount(FSize)));
}

bool TBitArray::GetBit(int Index) const
{
    if (Index < 0 || Index >= FSize)
        return false;
    return (Bytes()[Index / 8] >> (Index % 8)) & 1;
}

bool TBitArray::SetBit(int Index, bool Value)
{
    if (Index < 0)
        return false;
    if (Index >= FSize)
        SetSize(Index + 1);
    uint8_t &Byte = Bytes()[Index / 8];
    if (Value)
        Byte |= uint8_t(1u << (Index % 8));
    else
        Byte &= uint8_t(~(1u << (Index % 8)));
    return true;
}
