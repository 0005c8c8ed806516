#include "tools/Wakeup.h"

#include <QTest>

#include <atomic>
#include <thread>

class tst_Wakeup : public QObject
{
    Q_OBJECT

private slots:
    void wakesCoalesce();
    void wakeDuringWorkNotLost();
    void wakesFromAnotherThread();
};

void tst_Wakeup::wakesCoalesce()
{
    int Calls = 0;
    TWakeup Wakeup([&Calls] { ++Calls; });
    QTest::qWait(20);
    QCOMPARE(Calls, 0); // nothing without a wake
    for (int i = 0; i < 100; ++i)
        Wakeup.Wake();
    QTRY_COMPARE(Calls, 1);
    QTest::qWait(50);
    QCOMPARE(Calls, 1);
}

void tst_Wakeup::wakeDuringWorkNotLost()
{
    int Calls = 0;
    TWakeup *Self = nullptr;
    TWakeup Wakeup([&] {
        // Work that is itself interrupted by a new wake, once.
        if (++Calls == 1)
            Self->Wake();
    });
    Self = &Wakeup;
    Wakeup.Wake();
    QTRY_COMPARE(Calls, 2);
}

void tst_Wakeup::wakesFromAnotherThread()
{
    // Every item a producer publishes before waking is seen by some call.
    std::atomic<int> Published{0};
    int Seen = 0;
    TWakeup Wakeup([&] { Seen = Published.load(); });
    std::thread Producer([&] {
        for (int i = 1; i <= 1000; ++i) {
            Published.store(i);
            Wakeup.Wake();
            if (i % 100 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    QTRY_COMPARE(Seen, 1000);
    Producer.join();
}

QTEST_GUILESS_MAIN(tst_Wakeup)
#include "tst_Wakeup.moc"
