#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <initializer_list>

// A set of 8-bit character codes, one bit each. Characters above 255 are never
// members, so a delimiter set never splits text inside a non-Latin-1 character.
class TCharSet
{
public:
    constexpr TCharSet(std::initializer_list<char> Members)
    {
        for (char Member : Members) {
            const auto Code = static_cast<unsigned char>(Member);
            FBits[Code / 64] |= std::uint64_t(1) << (Code % 64);
        }
    }

    constexpr bool Contains(QChar Ch) const
    {
        const char16_t Code = Ch.unicode();
        return Code < 256 && (FBits[Code / 64] >> (Code % 64) & 1) != 0;
    }

private:
    std::array<std::uint64_t, 4> FBits{};
};

// The four numbers of a stored window position.
inline constexpr TCharSet NumberListDelims{' ', ','};
// The element names of a stored set value, as in "[fpState,fpPosition]".
inline constexpr TCharSet SetValueDelims{' ', ',', '[', ']'};

// S with every occurrence of Find replaced; inserted text is never searched
// again, and an empty Find is never found.
QString StrReplaceAll(const QString &S, const QString &Find, const QString &Replacement);

// Words are maximal runs of characters outside Delims. Positions and word
// numbers count from 1.
int DelimitedWordCount(const QString &S, const TCharSet &Delims);
// Position of the first character of word N; 0 when there is no such word.
int DelimitedWordStart(int N, const QString &S, const TCharSet &Delims);
// Word N; empty when there is no such word.
QString DelimitedWord(int N, const QString &S, const TCharSet &Delims);

// Two lower-case hexadecimal digits per byte of Source's UTF-8 form, each byte
// XORed with the key's bytes in turn when Key is not empty.
QString KeyedHexEncode(const QString &Key, const QString &Source);
// The inverse of KeyedHexEncode with the same key. Malformed input never fails:
// a pair that is not two hexadecimal digits stands for a blank, and an odd last
// digit is dropped.
QString KeyedHexDecode(const QString &Key, const QString &Source);
