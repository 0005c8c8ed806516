#pragma once

#include "platform/Application.h"

#include <QTemporaryFile>
#include <QTest>

// Runs a test class on one offscreen screen of 1920 x 1080 pixels at 96 dots per
// inch, under the program's application object, so screen-qualified keys and
// pixels per inch have known values whatever machine runs the tests.
template <class TTest>
int RunOnKnownScreen(int argc, char **argv)
{
    QTemporaryFile Config;
    if (!Config.open())
        return 2;
    Config.write(R"({"screens":[{"name":"test","x":0,"y":0,"width":1920,"height":1080,)"
                 R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})");
    Config.flush();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + Config.fileName().toLocal8Bit());
    TApplication App(argc, argv);
    TTest Test;
    return QTest::qExec(&Test, argc, argv);
}
