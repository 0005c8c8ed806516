/*
 * Provides string helpers: replacing every occurrence of a text, finding delimiter-separated
 * words, and a hex coding that XORs bytes with a repeating key. DelimitedWordCount,
 * DelimitedWordStart and DelimitedWord all use one scan, ScanWords, which can count the words or
 * stop at a given one. Word positions are 1-based, and 0 means that no such word exists.
 */
#include "persist/LmStrUtils.h"

#include <QByteArray>

QString StrReplaceAll(const QString &S, const QString &Find, const QString &Replacement)
{
    // An empty Find would match at every position, so S is returned unchanged.
    if (Find.isEmpty())
        return S;
    QString Result;
    qsizetype From = 0;
    for (;;) {
        const qsizetype At = S.indexOf(Find, From, Qt::CaseSensitive);
        if (At < 0)
            break;
        Result += QStringView(S).mid(From, At - From);
        Result += Replacement;
        // Matches do not overlap: in "aaa", the search for "aa" resumes at index 2, so only one
        // replacement is made.
        From = At + Find.size();
    }
    Result += QStringView(S).mid(From);
    return Result;
}

namespace {

struct TWordScan
{
    int Count = 0;       // words seen
    qsizetype Start = -1; // index of word StopAt, when reached
};

// One scan serves counting and finding: stops at word StopAt (never when 0).
TWordScan ScanWords(const QString &S, const TCharSet &Delims, int StopAt)
{
    TWordScan Scan;
    const qsizetype Len = S.size();
    qsizetype I = 0;
    while (I < Len) {
        while (I < Len && Delims.Contains(S.at(I)))
            ++I;
        if (I >= Len)
            break;
        if (++Scan.Count == StopAt) {
            Scan.Start = I;
            break;
        }
        while (I < Len && !Delims.Contains(S.at(I)))
            ++I;
    }
    return Scan;
}

} // namespace

int DelimitedWordCount(const QString &S, const TCharSet &Delims)
{
    return ScanWords(S, Delims, 0).Count;
}

int DelimitedWordStart(int N, const QString &S, const TCharSet &Delims)
{
    if (N <= 0)
        return 0;
    // Start is -1 when there are fewer than N words, so the result is 0. For " ab cd" with a space
    // delimiter and N 2, the word starts at index 4 and 5 is returned.
    return int(ScanWords(S, Delims, N).Start + 1);
}

QString DelimitedWord(int N, const QString &S, const TCharSet &Delims)
{
    const int Start = DelimitedWordStart(N, S, Delims);
    if (Start == 0)
        return {};
    qsizetype End = Start - 1;
    // The scan starts at the word's 0-based index and stops at the next delimiter or at the end of
    // the string.
    while (End < S.size() && !Delims.Contains(S.at(End)))
        ++End;
    return S.mid(Start - 1, End - (Start - 1));
}

QString KeyedHexEncode(const QString &Key, const QString &Source)
{
    const QByteArray KeyBytes = Key.toUtf8();
    QByteArray Bytes = Source.toUtf8();
    if (!KeyBytes.isEmpty()) {
        for (qsizetype I = 0; I < Bytes.size(); ++I)
            Bytes[I] = char(Bytes[I] ^ KeyBytes[I % KeyBytes.size()]);
    }
    return QString::fromLatin1(Bytes.toHex());
}

static int HexDigit(QChar Ch)
{
    const char16_t C = Ch.unicode();
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    return -1;
}

QString KeyedHexDecode(const QString &Key, const QString &Source)
{
    const QByteArray KeyBytes = Key.toUtf8();
    // An odd last character has no partner and is ignored.
    const qsizetype Pairs = Source.size() / 2;
    QByteArray Bytes(Pairs, '\0');
    for (qsizetype K = 0; K < Pairs; ++K) {
        const int High = HexDigit(Source.at(2 * K));
        const int Low = HexDigit(Source.at(2 * K + 1));
        // A pair that is not a valid hex digit pair becomes a space before the key is applied.
        char V = (High < 0 || Low < 0) ? ' ' : char(High * 16 + Low);
        if (!KeyBytes.isEmpty())
            V = char(V ^ KeyBytes[K % KeyBytes.size()]);
        Bytes[K] = V;
    }
    return QString::fromUtf8(Bytes);
}
