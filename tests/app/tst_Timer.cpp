/*
 * Checks TTimer: OnTimer fires repeatedly only while the timer is enabled and its interval is
 * positive. IsTicking reports whether it really runs, which can differ from Enabled.
 */
#include "app/Timer.h"

#include <QTest>

class tst_Timer : public QObject
{
    Q_OBJECT

private slots:
    void ticks_data();
    void ticks();
    void disablingStops();
};

void tst_Timer::ticks_data()
{
    QTest::addColumn<bool>("Enabled");
    QTest::addColumn<int>("Interval");
    QTest::addColumn<bool>("Ticking");
    QTest::newRow("enabled") << true << 20 << true;
    QTest::newRow("disabled") << false << 20 << false;
    // A period of 0 or less, as a hand-edited INI file may give, must not
    // turn into a tick on every pass of the event loop.
    QTest::newRow("zero interval") << true << 0 << false;
    QTest::newRow("negative interval") << true << -5 << false;
}

void tst_Timer::ticks()
{
    QFETCH(bool, Enabled);
    QFETCH(int, Interval);
    QFETCH(bool, Ticking);
    TTimer Timer;
    int Ticks = 0;
    Timer.OnTimer = [&Ticks] { ++Ticks; };
    Timer.SetInterval(Interval);
    Timer.SetEnabled(Enabled);
    QCOMPARE(Timer.Enabled(), Enabled);
    QCOMPARE(Timer.IsTicking(), Ticking);
    // 150 ms at a 20 ms period leaves room for several ticks. Requiring at least two shows that
    // the timer repeats rather than firing once.
    QTest::qWait(150);
    if (Ticking)
        QVERIFY(Ticks >= 2);
    else
        QCOMPARE(Ticks, 0);
}

void tst_Timer::disablingStops()
{
    TTimer Timer;
    int Ticks = 0;
    Timer.OnTimer = [&Ticks] { ++Ticks; };
    // Only SetInterval is called before ticks are awaited, so a new TTimer starts out enabled.
    Timer.SetInterval(10);
    QTRY_VERIFY(Ticks > 0);
    Timer.SetEnabled(false);
    const int Seen = Ticks;
    QTest::qWait(60);
    // No tick arrives after SetEnabled(false), not even one that was already due.
    QCOMPARE(Ticks, Seen);
    QVERIFY(!Timer.IsTicking());
}

QTEST_GUILESS_MAIN(tst_Timer)
#include "tst_Timer.moc"
