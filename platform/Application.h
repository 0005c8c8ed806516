#pragma once

#include <QApplication>
#include <QString>

#include <exception>
#include <functional>

// The program's application object.
//
// Errors: every exception that escapes an event handler (anything Qt delivers
// through notify(): events, timers, queued calls and the slots they run) is
// caught here and its text handed to the one application-wide error handler;
// the application then goes on with the next event. Qt never sees an exception
// unwind through its event loop. Code that catches an error itself and wants it
// shown the same way (the form placement does) calls HandleException().
// Without a handler set, the text goes to the Qt message log.
//
// Idle: the Idle signal is emitted when the event loop is about to wait for
// new events, once per burst of work: after an emission it is emitted again
// only when some event was delivered since, so handlers that change nothing
// do not keep the loop spinning. Actions update their state from it.
//
// Use on the user-interface thread only.
class TApplication : public QApplication {
    Q_OBJECT
public:
    using TErrorHandler = std::function<void(const QString &message)>;

    TApplication(int &argc, char **argv);
    ~TApplication() override;

    // The running TApplication, or none when the application object is
    // another class (as in tests that use a plain QApplication).
    static TApplication *Instance();

    void SetErrorHandler(TErrorHandler handler);
    const TErrorHandler &ErrorHandler() const { return FErrorHandler; }

    // Hands the error to the running application's error handler: the text of
    // an EAppError or std::exception, or "Unknown error" for anything else.
    // Works without a TApplication too (the text then goes to the message log).
    static void HandleException(std::exception_ptr error);
    // Same with a message that is already text.
    static void HandleError(const QString &message);
    // The text shown for an error.
    static QString ErrorText(std::exception_ptr error);

    bool notify(QObject *receiver, QEvent *event) override;

Q_SIGNALS:
    void Idle();

private:
    void OnAboutToBlock();

    TErrorHandler FErrorHandler;
    bool FEventsSinceIdle = true;
    bool FInIdle = false;
};
