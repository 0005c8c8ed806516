// The program: settings first, then the application object, the main window
// and its message loop; the engine goes last, after every window.
#include "app/FormFonts.h"
#include "app/Settings.h"
#include "app/fMain.h"
#include "platform/Application.h"

#include <QIcon>
#include <QPointer>

int main(int argc, char **argv)
{
    // Destroyed last: frees the engine once the main window is gone.
    TSettingsUnit SettingsUnit;

    TApplication App(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zorv17mac"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZORV_VERSION));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("ZORV 17 MAC view"));
    QGuiApplication::setDesktopFileName(QStringLiteral("zorv17mac"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/zorv17mac.svg")));
    SubstituteFormFonts();
    RegisterMainFormClasses();

    // The window frees itself when it is closed; whatever is left when the
    // loop ends is freed here, before the engine.
    QPointer<TfMain> Main = new TfMain;
    Main->show();
    const int Result = App.exec();
    delete Main.data();
    return Result;
}
