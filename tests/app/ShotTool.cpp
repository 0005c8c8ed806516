// zorv17mac-shot: the real main window, made the way the program makes it,
// photographed after a scripted session. For the documentation's screenshot;
// the program itself takes no options.
//
//   zorv17mac-shot INI PNG GRAB_MS [CHECK_MS...]
//
// Reads the settings from INI, shows the window, presses "Проверка" at each
// CHECK_MS after the start, and at GRAB_MS saves the window's picture to PNG.
// Runs on any platform plugin, the offscreen one included.
#include "app/ActionList.h"
#include "app/FormFonts.h"
#include "app/Settings.h"
#include "app/fMain.h"
#include "platform/Application.h"

#include <QPointer>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s INI PNG GRAB_MS [CHECK_MS...]\n", argv[0]);
        return 2;
    }
    TSettingsUnit SettingsUnit;
    IniPath = QString::fromLocal8Bit(argv[1]);
    LoadSettings();

    TApplication App(argc, argv);
    QGuiApplication::setApplicationDisplayName(QStringLiteral("ZORV 17 MAC view"));
    SubstituteFormFonts();
    RegisterMainFormClasses();
    TfMain::ShowMessage = [](QWidget *, const QString &Text) {
        std::fprintf(stderr, "%s\n", qPrintable(Text));
    };

    QPointer<TfMain> Main = new TfMain;
    Main->show();
    for (int I = 4; I < argc; ++I) {
        QTimer::singleShot(std::atoi(argv[I]), Main, [Main] {
            if (auto *Check = Main->findChild<TAction *>(QStringLiteral("acf")))
                Check->trigger();
        });
    }
    int Result = 1;
    const QString Output = QString::fromLocal8Bit(argv[2]);
    QTimer::singleShot(std::atoi(argv[3]), Main, [&Result, Main, Output] {
        Result = Main->grab().save(Output) ? 0 : 1;
        if (Result != 0)
            std::fprintf(stderr, "cannot write %s\n", qPrintable(Output));
        QCoreApplication::quit();
    });
    App.exec();
    delete Main.data();
    return Result;
}
