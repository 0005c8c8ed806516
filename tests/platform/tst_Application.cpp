/*
 * Tests TApplication, the application object. They check that an exception thrown from a timer, a
 * posted event or a queued call is passed to the installed error handler as one message, and that
 * the loop keeps running after it. They also cover a handler that throws, logging with no handler,
 * and direct calls to HandleException and HandleError. The idle cases check that the Idle signal
 * fires about once per burst of work and hardly at all while the loop is woken with nothing to do.
 * RunUntil drives a real event loop so that the dispatcher actually waits between events.
 */
#include "platform/AppError.h"
#include "platform/Application.h"

#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include <QAbstractEventDispatcher>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

enum class TThrow { StdException, AppError, NonException };
enum class TDelivery { Timer, PostedEvent, QueuedCall };

// One helper raises each kind of failure, so every delivery path can be tried with every kind.
[[noreturn]] void Throw(TThrow kind)
{
    switch (kind) {
    case TThrow::StdException:
        throw std::runtime_error("boom");
    case TThrow::AppError:
        throw EAppError(QStringLiteral("Ошибка адаптера"));
    case TThrow::NonException:
        // A plain int stands for a thrown value that is not an exception class; the error handler
        // gets "Unknown error" for it.
        throw 42;
    }
    // Reached only for a value outside the enum, so the function can never return.
    throw 0;
}

// An object whose own event handler fails.
class TFailingReceiver : public QObject {
public:
    explicit TFailingReceiver(TThrow kind) : FKind(kind) {}
    // A private user event type, so only the events the tests post trigger the failure.
    static QEvent::Type EventType() { return static_cast<QEvent::Type>(QEvent::User + 17); }

protected:
    bool event(QEvent *event) override
    {
        // Other event types go on to QObject::event, so normal handling such as timers still
        // works.
        if (event->type() == EventType())
            Throw(FKind);
        return QObject::event(event);
    }

private:
    TThrow FKind;
};

// Runs the event loop until `done` holds or the time is up; the loop really
// waits in between, so the dispatcher's about-to-block moments happen.
bool RunUntil(const std::function<bool()> &done, int milliseconds = 2000)
{
    QEventLoop loop;
    QTimer poll;
    // Every 5 ms the predicate is polled and the loop is quit once it holds. The single shot ends
    // the loop at the time limit, and the final done() reports which case happened.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    poll.start(5);
    loop.exec();
    return done();
}

}  // namespace

Q_DECLARE_METATYPE(TThrow)
Q_DECLARE_METATYPE(TDelivery)

class tst_Application : public QObject {
    Q_OBJECT

private:
    // Messages recorded by the error handler that init installs.
    QStringList FMessages;

private Q_SLOTS:
    // Qt Test calls init before each test function. Every test therefore starts with an empty list
    // and the recording handler, even after a test that replaced the handler.
    void init()
    {
        FMessages.clear();
        TApplication::Instance()->SetErrorHandler([this](const QString &message) { FMessages.append(message); });
    }

    void instanceIsTheApplication()
    {
        QVERIFY(TApplication::Instance() != nullptr);
        QCOMPARE(TApplication::Instance(), QCoreApplication::instance());
    }

    void exceptionFromHandlerReachesErrorHandler_data()
    {
        QTest::addColumn<TThrow>("kind");
        QTest::addColumn<TDelivery>("delivery");
        QTest::addColumn<QString>("message");
        QTest::newRow("std::exception from a timer") << TThrow::StdException << TDelivery::Timer << "boom";
        QTest::newRow("program error from a timer") << TThrow::AppError << TDelivery::Timer << "Ошибка адаптера";
        QTest::newRow("anything from a timer") << TThrow::NonException << TDelivery::Timer << "Unknown error";
        QTest::newRow("std::exception from an event") << TThrow::StdException << TDelivery::PostedEvent << "boom";
        QTest::newRow("program error from an event") << TThrow::AppError << TDelivery::PostedEvent << "Ошибка адаптера";
        QTest::newRow("program error from a queued call") << TThrow::AppError << TDelivery::QueuedCall << "Ошибка адаптера";
        QTest::newRow("anything from a queued call") << TThrow::NonException << TDelivery::QueuedCall << "Unknown error";
    }
    void exceptionFromHandlerReachesErrorHandler()
    {
        QFETCH(TThrow, kind);
        QFETCH(TDelivery, delivery);
        QFETCH(QString, message);
        TFailingReceiver receiver(kind);
        switch (delivery) {
        case TDelivery::Timer:
            QTimer::singleShot(0, &receiver, [kind] { Throw(kind); });
            break;
        case TDelivery::PostedEvent:
            QCoreApplication::postEvent(&receiver, new QEvent(TFailingReceiver::EventType()));
            break;
        case TDelivery::QueuedCall:
            QMetaObject::invokeMethod(&receiver, [kind] { Throw(kind); }, Qt::QueuedConnection);
            break;
        }
        // The application goes on: an event after the failing one is still delivered.
        bool later = false;
        // The flag is set 10 ms later, well after the failing delivery at 0 ms. Its arrival shows
        // the loop survived the exception.
        QTimer::singleShot(10, &receiver, [&later] { later = true; });
        QVERIFY(RunUntil([&] { return later; }));
        // Exactly one message is expected: the failure is reported once, with the exception's
        // text.
        QCOMPARE(FMessages, QStringList{message});
    }

    void severalFailuresEachReported()
    {
        TFailingReceiver receiver(TThrow::StdException);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::postEvent(&receiver, new QEvent(TFailingReceiver::EventType()));
        // Each of the three failing events gives its own message; none is merged or lost.
        QVERIFY(RunUntil([&] { return FMessages.size() == 3; }));
        QCOMPARE(FMessages, QStringList({"boom", "boom", "boom"}));
    }

    void failingErrorHandlerDoesNotEndTheProgram()
    {
        // This handler throws. The two ignoreMessage calls expect the original message and the
        // handler's failure to be logged as critical messages instead.
        TApplication::Instance()->SetErrorHandler([](const QString &) { throw std::runtime_error("handler broke"); });
        QTest::ignoreMessage(QtCriticalMsg, "boom");
        QTest::ignoreMessage(QtCriticalMsg, "The error handler failed: handler broke");
        bool later = false;
        QTimer::singleShot(0, [] { Throw(TThrow::StdException); });
        QTimer::singleShot(10, [&later] { later = true; });
        QVERIFY(RunUntil([&] { return later; }));
    }

    void withoutHandlerTheMessageIsLogged()
    {
        // With the handler cleared, the message goes to the critical log instead.
        TApplication::Instance()->SetErrorHandler({});
        QTest::ignoreMessage(QtCriticalMsg, "Ошибка адаптера");
        // HandleException can be called directly with an exception_ptr, without the event loop.
        TApplication::HandleException(std::make_exception_ptr(EAppError(QStringLiteral("Ошибка адаптера"))));
    }

    void handleExceptionFromCatchBlock()
    {
        try {
            throw std::out_of_range("index 7");
        } catch (...) {
            // current_exception is valid only inside the catch block, so the pointer is taken
            // there.
            TApplication::HandleException(std::current_exception());
        }
        TApplication::HandleError(QStringLiteral("direct"));
        // Both calls reach the handler in the order they were made.
        QCOMPARE(FMessages, QStringList({"index 7", "direct"}));
    }

    // Idle comes when the loop runs out of work: once after a burst of events,
    // not once per event, and not over and over while nothing happens.
    void idleOncePerBurst()
    {
        int idles = 0;
        // The connection is kept so it can be removed at the end, because the lambda refers to the
        // local counter.
        auto connection = connect(TApplication::Instance(), &TApplication::Idle, this, [&idles] { ++idles; });
        QObject target;
        // Settle first: whatever is pending from earlier tests is handled.
        RunUntil([] { return false; }, 100);

        // GIVEN a loop woken again and again with nothing to do THEN no idle runs:
        // nothing can have changed for the actions.
        idles = 0;
        {
            QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
            QEventLoop loop;
            std::atomic<bool> stop {false};
            // The thread wakes the dispatcher every 2 ms, at most 100 times, without posting any
            // work.
            std::thread waker([&] {
                for (int i = 0; i < 100 && !stop; ++i) {
                    dispatcher->wakeUp();
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
            });
            QTimer::singleShot(250, &loop, &QEventLoop::quit);
            loop.exec();
            // Stop is set and the thread joined before the dispatcher pointer and the flag go out
            // of scope.
            stop = true;
            waker.join();
        }
        // A small slack of two idles is allowed for wake-ups near the loop's start and end.
        QVERIFY2(idles <= 2, qPrintable(QString::number(idles)));

        idles = 0;
        QEventLoop loop;
        int delivered = 0;
        // 500 queued calls form one burst, all pending before the loop starts.
        for (int i = 0; i < 500; ++i)
            QMetaObject::invokeMethod(&target, [&delivered] { ++delivered; }, Qt::QueuedConnection);
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
        QCOMPARE(delivered, 500);
        QVERIFY2(idles >= 1, "no idle after the burst");
        // One burst should give at least one idle and at most three, not one per call.
        QVERIFY2(idles <= 3, qPrintable(QString::number(idles)));
        disconnect(connection);
    }

    void idleHandlerFailureIsReported()
    {
        auto connection = connect(TApplication::Instance(), &TApplication::Idle, this, [] {
            throw std::runtime_error("idle failed");
        });
        // An empty timer gives the loop some work, so it runs out of work again and Idle is
        // emitted.
        QTimer::singleShot(0, [] {});
        RunUntil([this] { return !FMessages.isEmpty(); });
        // The throwing slot is disconnected before the checks, so a failing QVERIFY cannot leave
        // it connected for later tests.
        disconnect(connection);
        QVERIFY(!FMessages.isEmpty());
        QCOMPARE(FMessages.constFirst(), QStringLiteral("idle failed"));
    }
};

int main(int argc, char **argv)
{
    // A custom main builds the TApplication, which Instance() returns in every test, before
    // running the tests.
    TApplication app(argc, argv);
    tst_Application test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_Application.moc"
