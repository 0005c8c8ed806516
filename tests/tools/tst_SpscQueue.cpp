/*
 * Tests a fixed-capacity queue for one producer and one consumer. Push and Pop return false
 * instead of waiting when the queue is full or empty. Items come out in push order, both on one
 * thread across index wraparound and between a producer thread and the test thread.
 */
#include "tools/SpscQueue.h"

#include <QTest>

#include <thread>

class tst_SpscQueue : public QObject
{
    Q_OBJECT

private slots:
    void fullAndEmpty();
    void orderAcrossThreads();
};

void tst_SpscQueue::fullAndEmpty()
{
    // With capacity 4, four pushes succeed and the fifth is refused, so the template argument is
    // the number of items the queue holds.
    TSpscQueue<int, 4> Queue;
    int Item = -1;
    QVERIFY(!Queue.Pop(Item));
    // Several laps, so that the indices wrap around the ring.
    for (int Lap = 0; Lap < 3; ++Lap) {
        for (int i = 0; i < 4; ++i)
            QVERIFY(Queue.Push(Lap * 10 + i));
        QVERIFY(!Queue.Push(99)); // full: refused, not waited for
        for (int i = 0; i < 4; ++i) {
            QVERIFY(Queue.Pop(Item));
            QCOMPARE(Item, Lap * 10 + i);
        }
        QVERIFY(!Queue.Pop(Item));
    }
}

void tst_SpscQueue::orderAcrossThreads()
{
    // Everything pushed arrives once, in order; refused pushes are retried.
    constexpr int Items = 200000;
    TSpscQueue<int, 64> Queue;
    std::thread Producer([&Queue] {
        for (int i = 0; i < Items; ++i)
            while (!Queue.Push(i))
                std::this_thread::yield();
    });
    int Expected = 0;
    bool InOrder = true;
    while (Expected < Items) {
        int Item;
        // Expected advances even on a mismatch, so the loop stops after exactly Items successful
        // pops.
        if (Queue.Pop(Item))
            InOrder = InOrder && Item == Expected++;
        else
            std::this_thread::yield();
    }
    Producer.join();
    QVERIFY(InOrder);
    int Item;
    QVERIFY(!Queue.Pop(Item));
}

QTEST_APPLESS_MAIN(tst_SpscQueue)
#include "tst_SpscQueue.moc"
