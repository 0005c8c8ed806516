// Prints the time of one TIniFile read and one write (each write replaces the
// file: written beside it, synced, renamed) for a file like the program's own
// (three sections, a dozen keys) and for one of 1000 keys, measured in one run.
// The directory is the first argument, or a temporary one: the figures for
// writes depend on the file system under it.

#include "platform/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

double MicrosecondsPerCall(int calls, const std::function<void(int)> &call)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < calls; ++i)
        call(i);
    return double(timer.nsecsElapsed()) / 1000.0 / calls;
}

void Measure(const char *label, const QString &path, int extraKeys)
{
    TIniFile ini(path);
    ini.WriteString(QStringLiteral("ZORV"), QStringLiteral("Adapter"), QStringLiteral("enp3s0: Intel Corporation I211"));
    ini.WriteInteger(QStringLiteral("ZORV"), QStringLiteral("Pooling"), 1000);
    for (const char *key : {"Left", "Top", "Right", "Bottom", "State", "Left(1920x1080)", "Top(1920x1080)"})
        ini.WriteInteger(QStringLiteral("MAIN"), QLatin1String(key), 100);
    for (const char *key : {"P1", "P2", "P3"})
        ini.WriteString(QStringLiteral("GRID"), QLatin1String(key), QStringLiteral("0001020304050607"));
    for (int i = 0; i < extraKeys; ++i)
        ini.WriteInteger(QStringLiteral("EXTRA"), QStringLiteral("Key%1").arg(i), i);

    const double read = MicrosecondsPerCall(2000, [&](int) {
        (void)ini.ReadString(QStringLiteral("GRID"), QStringLiteral("P3"), QString());
    });
    const double readInt = MicrosecondsPerCall(2000, [&](int) {
        (void)ini.ReadInteger(QStringLiteral("ZORV"), QStringLiteral("Pooling"), 0);
    });
    const double write = MicrosecondsPerCall(200, [&](int i) {
        ini.WriteInteger(QStringLiteral("MAIN"), QStringLiteral("Left"), i);
    });
    std::printf("%-28s read %8.1f us   read integer %8.1f us   write %8.1f us   write/read %6.1f\n", label, read,
                readInt, write, write / read);
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temporary;
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
    std::printf("directory: %s\n", qPrintable(dir));
    Measure("program file (12 keys)", QDir(dir).filePath(QStringLiteral("bench-small.ini")), 0);
    Measure("large file (1012 keys)", QDir(dir).filePath(QStringLiteral("bench-large.ini")), 1000);
    QFile::remove(QDir(dir).filePath(QStringLiteral("bench-small.ini")));
    QFile::remove(QDir(dir).filePath(QStringLiteral("bench-large.ini")));
    return 0;
}
