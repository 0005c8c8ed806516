#include "platform/Application.h"

#include "platform/AppError.h"

#include <QAbstractEventDispatcher>
#include <QEvent>
#include <QtGlobal>

TApplication::TApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    // The dispatcher of the main thread exists once the application object does.
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &TApplication::OnAboutToBlock);
}

TApplication::~TApplication() = default;

TApplication *TApplication::Instance()
{
    return qobject_cast<TApplication *>(QCoreApplication::instance());
}

void TApplication::SetErrorHandler(TErrorHandler handler)
{
    FErrorHandler = std::move(handler);
}

QString TApplication::ErrorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const EAppError &e) {
        return e.Message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

void TApplication::HandleException(std::exception_ptr error)
{
    HandleError(ErrorText(error));
}

void TApplication::HandleError(const QString &message)
{
    TApplication *app = Instance();
    if (app == nullptr || !app->FErrorHandler) {
        qCritical("%s", qUtf8Printable(message));
        return;
    }
    // The handler typically shows a modal message box, whose own event loop may
    // deliver further failing events; those come back here nested, which is fine.
    // A handler that fails itself must not take the program down with it.
    try {
        app->FErrorHandler(message);
    } catch (...) {
        qCritical("%s", qUtf8Printable(message));
        qCritical("The error handler failed: %s", qUtf8Printable(ErrorText(std::current_exception())));
    }
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    FEventsSinceIdle = true;
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleException(std::current_exception());
        return false;
    }
}

void TApplication::OnAboutToBlock()
{
    // An idle handler that touches a widget posts events of its own; those set
    // FEventsSinceIdle again and cost one more, quiet, pass — not an endless one.
    if (!FEventsSinceIdle || FInIdle)
        return;
    FEventsSinceIdle = false;
    FInIdle = true;
    try {
        Q_EMIT Idle();
    } catch (...) {
        HandleException(std::current_exception());
    }
    FInIdle = false;
}
