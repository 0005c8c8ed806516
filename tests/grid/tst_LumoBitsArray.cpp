/*
 * Qt Test checks for TBitArray: a resize keeps the bits that still fit and clears the others,
 * SetBit past the end grows the array, reads out of range return false, and copies do not share
 * bits. Each data-driven slot reads its rows from the matching _data method through QFETCH.
 */
#include "grid/LumoBitsArray.h"

#include <QTest>

class tst_LumoBitsArray : public QObject
{
    Q_OBJECT

private slots:
    void SetSize_data();
    void SetSize();
    void SetBitGrows_data();
    void SetBitGrows();
    void OutOfRange();
    void ShrinkClearsTheCutBits();
    void Copy();
};

void tst_LumoBitsArray::SetSize_data()
{
    QTest::addColumn<int>("From");
    QTest::addColumn<int>("To");
    // The rows grow within one byte and across bytes, shrink, and move between sizes either side
    // of 40 and 200.
    QTest::newRow("grow inside one byte") << 3 << 7;
    QTest::newRow("grow to more bytes") << 5 << 20;
    QTest::newRow("inline to heap") << 40 << 200;
    QTest::newRow("heap to inline") << 200 << 40;
    QTest::newRow("heap to heap") << 100 << 300;
    QTest::newRow("shrink") << 20 << 9;
}

void tst_LumoBitsArray::SetSize()
{
    QFETCH(int, From);
    QFETCH(int, To);
    TBitArray Bits;
    QVERIFY(Bits.SetSize(From));
    // Every third bit set: the common bits survive the resize, new bits are clear.
    for (int I = 0; I < From; I += 3)
        Bits.SetBit(I, true);
    QVERIFY(Bits.SetSize(To));
    QCOMPARE(Bits.Size(), To);
    for (int I = 0; I < To; ++I)
        QCOMPARE(Bits.GetBit(I), I < From && I % 3 == 0);
    // ClearAll must reset every bit but keep the size.
    Bits.ClearAll();
    for (int I = 0; I < To; ++I)
        QVERIFY(!Bits.GetBit(I));
}

void tst_LumoBitsArray::SetBitGrows_data()
{
    QTest::addColumn<int>("Index");
    QTest::newRow("inside") << 3;
    QTest::newRow("just past") << 4;
    QTest::newRow("far past onto the heap") << 130;
}

void tst_LumoBitsArray::SetBitGrows()
{
    QFETCH(int, Index);
    TBitArray Bits;
    Bits.SetSize(4);
    QVERIFY(Bits.SetBit(Index, true));
    // Setting a bit past the end grows the size to Index + 1, so 130 gives 131. Index 3 keeps the
    // size at 4.
    QCOMPARE(Bits.Size(), qMax(4, Index + 1));
    QVERIFY(Bits.GetBit(Index));
    // The bit before the target stays clear, both among the old bits and among the newly grown
    // ones.
    QVERIFY(!Bits.GetBit(Index - 1));
    QVERIFY(Bits.SetBit(Index, false));
    QVERIFY(!Bits.GetBit(Index));
}

void tst_LumoBitsArray::OutOfRange()
{
    TBitArray Bits;
    // A negative size or index is refused, and the array stays empty.
    QVERIFY(!Bits.SetSize(-1));
    QVERIFY(!Bits.SetBit(-1, true));
    QCOMPARE(Bits.Size(), 0);
    QVERIFY(!Bits.GetBit(0));
    QVERIFY(!Bits.GetBit(-5));
    Bits.SetSize(4);
    // Index 4 is one past a size of 4 and reads false instead of failing.
    QVERIFY2(!Bits.GetBit(4), "a column beyond the set reads as not modified");
}

void tst_LumoBitsArray::ShrinkClearsTheCutBits()
{
    TBitArray Bits;
    Bits.SetSize(8);
    Bits.SetBit(6, true);
    // Shrinking to 5 drops bit 6, so growing back to 8 brings it back clear.
    Bits.SetSize(5);
    Bits.SetSize(8);
    QVERIFY(!Bits.GetBit(6));
}

void tst_LumoBitsArray::Copy()
{
    TBitArray Heap;
    Heap.SetBit(99, true);
    TBitArray Copy(Heap);
    // Changing the source after the copy must not reach the copy.
    Heap.SetBit(99, false);
    QVERIFY(Copy.GetBit(99));
    QCOMPARE(Copy.Size(), 100);
    TBitArray Small;
    Small.SetBit(2, true);
    // Assignment takes the source's size of 3 and drops the copy's 100 bits.
    Copy = Small;
    QCOMPARE(Copy.Size(), 3);
    QVERIFY(Copy.GetBit(2));
    QVERIFY(!Copy.GetBit(99));
}

QTEST_GUILESS_MAIN(tst_LumoBitsArray)
#include "tst_LumoBitsArray.moc"
