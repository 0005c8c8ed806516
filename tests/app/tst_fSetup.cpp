/*
 * Exercises the TfSetup dialog through Qt Test. Before every test, init builds a fresh fixture,
 * prepares its adapters, creates the engine and points the global Settings at the second fake
 * description with a 1000 ms period. The tests check the form's geometry and tab order, then how
 * the stored adapter and period are preselected and clamped when the dialog is built. They also
 * check how user actions write through to Settings and set Modified: picking from the list,
 * typing, losing focus, closing, and stepping with the arrow keys. The keyboard tests share
 * ShowWithSpinFocused, which returns null when the window never becomes active.
 */
#include "app/fSetup.h"
#include "app/Settings.h"
#include "capture/Zniffer.h"
#include "tests/app/AppFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>

class tst_fSetup : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void form();
    void tabOrder();

    void preselection_data();
    void preselection();
    void poolingShownInRange_data();
    void poolingShownInRange();

    void pickingAnAdapter();
    void typingFollowsEveryText_data();
    void typingFollowsEveryText();
    void focusOutCorrectsTypedValue();
    void closeBoxCorrectsTypedValue();
    void arrowKeysStepWithinRange_data();
    void arrowKeysStepWithinRange();

private:
    // The dialog shown and active, its spin edit focused.
    std::unique_ptr<TfSetup> ShowWithSpinFocused();

    std::unique_ptr<TAppFixture> FFixture;
};

void tst_fSetup::init()
{
    // The pattern matches any text, so any warning emitted during a test fails it.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    FFixture = std::make_unique<TAppFixture>();
    QVERIFY(FFixture->Prepare());
    FFixture->CreateEngine();
    // Settings is set only after the engine exists, so every test starts with the adapter at list
    // index 1; pickingAnAdapter relies on that index.
    Settings = {FakeDescriptions.at(1), 1000};
}

void tst_fSetup::cleanup()
{
    // Dropping the fixture after each test function means the next init always starts from a new
    // one.
    FFixture.reset();
}

void tst_fSetup::form()
{
    TfSetup Dialog;
    QCOMPARE(Dialog.objectName(), QStringLiteral("fSetup"));
    QCOMPARE(Dialog.windowTitle(), QStringLiteral("Установки"));
    QCOMPARE(Dialog.size(), QSize(409, 161));
    // The height is held, the width may grow from its minimum.
    QCOMPARE(Dialog.minimumHeight(), 161);
    QCOMPARE(Dialog.maximumHeight(), 161);
    QCOMPARE(Dialog.minimumWidth(), 354);
    QCOMPARE(Dialog.font().family(), QStringLiteral("Tahoma"));
    QCOMPARE(Dialog.font().pointSize(), 8);

    auto *Bevel = Dialog.findChild<QFrame *>(QStringLiteral("bv"));
    QVERIFY(Bevel);
    QCOMPARE(Bevel->geometry(), QRect(14, 13, 380, 90));
    auto *Adapter = Dialog.findChild<QLabel *>(QStringLiteral("la"));
    QVERIFY(Adapter);
    QCOMPARE(Adapter->text(), QStringLiteral("Сетевой адаптер"));
    QCOMPARE(Adapter->geometry(), QRect(25, 34, 89, 13));
    auto *Period = Dialog.findChild<QLabel *>(QStringLiteral("lt"));
    QVERIFY(Period);
    QCOMPARE(Period->text(), QStringLiteral("Таймаут"));
    QCOMPARE(Period->pos(), QPoint(25, 70));

    auto *List = Dialog.findChild<QComboBox *>(QStringLiteral("cb"));
    QVERIFY(List);
    QVERIFY(!List->isEditable());
    QCOMPARE(List->geometry().topLeft(), QPoint(120, 30));
    QCOMPARE(List->width(), 262);

    auto *Spin = Dialog.findChild<QSpinBox *>(QStringLiteral("sp"));
    QVERIFY(Spin);
    QCOMPARE(Spin->geometry(), QRect(120, 65, 261, 22));
    QCOMPARE(Spin->minimum(), 200);
    QCOMPARE(Spin->maximum(), 10000);
    QCOMPARE(Spin->singleStep(), 100);

    auto *Ok = Dialog.findChild<QPushButton *>(QStringLiteral("bo"));
    auto *Cancel = Dialog.findChild<QPushButton *>(QStringLiteral("bc"));
    QVERIFY(Ok && Cancel);
    QCOMPARE(Ok->text(), QStringLiteral("Ok"));
    QCOMPARE(Ok->geometry(), QRect(317, 121, 75, 25));
    QCOMPARE(Cancel->text(), QStringLiteral("Отмена"));
    QCOMPARE(Cancel->geometry(), QRect(232, 121, 75, 25));
}

void tst_fSetup::tabOrder()
{
    TfSetup Dialog;
    Dialog.show();
    Dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&Dialog));
    // Focus starts on Ok so the Tab cycle below begins from a known control.
    Dialog.findChild<QPushButton *>(QStringLiteral("bo"))->setFocus();
    // The spin box hands the focus to its editor: name the control that has it.
    const auto Focused = [] {
        QWidget *W = QApplication::focusWidget();
        // Internal child widgets such as the spin box's line edit carry names starting with "qt_",
        // so the walk climbs to the first named ancestor.
        while (W && W->objectName().startsWith(QLatin1String("qt_")))
            W = W->parentWidget();
        return W ? W->objectName() : QString();
    };
    QCOMPARE(Focused(), QStringLiteral("bo"));
    // The expected cycle is bo, bc, cb, sp and back to bo, so Cancel follows Ok even though it
    // sits to its left.
    for (const char *Next : {"bc", "cb", "sp", "bo"}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(Focused(), QLatin1String(Next));
    }
}

void tst_fSetup::preselection_data()
{
    QTest::addColumn<QStringList>("Adapters");
    QTest::addColumn<QString>("Stored");
    QTest::addColumn<int>("Selected");
    QTest::addColumn<QString>("Adapter");
    QTest::addColumn<bool>("Modified");

    // An empty stored name selects index 0, writes that description into Settings and reports
    // Modified.
    QTest::newRow("first run takes the default")
        << FakeDescriptions << "" << 0 << FakeDescriptions.at(0) << true;
    QTest::newRow("stored and listed")
        << FakeDescriptions << FakeDescriptions.at(2) << 2 << FakeDescriptions.at(2) << false;
    // Matching ignores letter case, and Settings takes the spelling from the list without counting
    // as a change.
    QTest::newRow("stored in other letter case takes the listed text")
        << FakeDescriptions << FakeDescriptions.at(1).toLower() << 1 << FakeDescriptions.at(1) << false;
    // A stored name that is not listed leaves no selection (-1) and empties Settings.Adapter, yet
    // Modified stays false.
    QTest::newRow("stored but not listed is emptied")
        << FakeDescriptions << "eth9: gone" << -1 << "" << false;
    // With an empty list nothing is selected, yet Modified is true, as on a first run.
    QTest::newRow("no adapters at all") << QStringList() << "" << -1 << "" << true;
}

void tst_fSetup::preselection()
{
    QFETCH(QStringList, Adapters);
    QFETCH(QString, Stored);
    QFETCH(int, Selected);
    QFETCH(QString, Adapter);
    QFETCH(bool, Modified);
    // Preparing again with the row's adapters replaces what init prepared, and Settings is
    // reassigned afterwards so the row's stored name is what the dialog sees.
    QVERIFY(FFixture->Prepare(Adapters));
    FFixture->CreateEngine();
    Settings = {Stored, 1000};

    TfSetup Dialog;
    auto *List = Dialog.findChild<QComboBox *>(QStringLiteral("cb"));
    QCOMPARE(List->count(), Adapters.size());
    for (int I = 0; I < Adapters.size(); ++I)
        QCOMPARE(List->itemText(I), Adapters.at(I));
    QCOMPARE(List->currentIndex(), Selected);
    QCOMPARE(Settings.Adapter, Adapter);
    QCOMPARE(Dialog.Modified(), Modified);
    // Adapter preselection never touches the period.
    QCOMPARE(Settings.Pooling, 1000);
}

void tst_fSetup::poolingShownInRange_data()
{
    QTest::addColumn<int>("Stored");
    QTest::addColumn<int>("Shown");
    QTest::newRow("in range") << 300 << 300;
    QTest::newRow("lowest") << 200 << 200;
    // Values outside 200..10000 are clamped: 50 shows as 200 and 60000 as 10000.
    QTest::newRow("below") << 50 << 200;
    QTest::newRow("above") << 60000 << 10000;
}

void tst_fSetup::poolingShownInRange()
{
    QFETCH(int, Stored);
    QFETCH(int, Shown);
    Settings.Pooling = Stored;
    TfSetup Dialog;
    QCOMPARE(Dialog.findChild<QSpinBox *>(QStringLiteral("sp"))->value(), Shown);
    // What the dialog shows is what the timer will take.
    QCOMPARE(Settings.Pooling, Shown);
    // Clamping while the dialog is built writes Settings but does not count as a change.
    QVERIFY(!Dialog.Modified());
}

void tst_fSetup::pickingAnAdapter()
{
    TfSetup Dialog;
    QVERIFY(!Dialog.Modified());
    auto *List = Dialog.findChild<QComboBox *>(QStringLiteral("cb"));
    // Choosing from code is no choice of the user's.
    List->setCurrentIndex(2);
    QVERIFY(!Dialog.Modified());
    QCOMPARE(Settings.Adapter, FakeDescriptions.at(1));
    // The user's pick is.
    emit List->activated(2);
    QVERIFY(Dialog.Modified());
    QCOMPARE(Settings.Adapter, FakeDescriptions.at(2));
}

std::unique_ptr<TfSetup> tst_fSetup::ShowWithSpinFocused()
{
    auto Dialog = std::make_unique<TfSetup>();
    Dialog->show();
    Dialog->activateWindow();
    // Callers QVERIFY the result, so a window that never activates fails the test instead of
    // crashing it.
    if (!QTest::qWaitForWindowActive(Dialog.get()))
        return nullptr;
    auto *Spin = Dialog->findChild<QSpinBox *>(QStringLiteral("sp"));
    Spin->setFocus();
    // With the text selected, the first typed key replaces the shown "1000" instead of appending
    // to it.
    Spin->selectAll();
    return Dialog;
}

void tst_fSetup::typingFollowsEveryText_data()
{
    QTest::addColumn<QString>("Typed");
    QTest::addColumn<QList<int>>("Seen");
    // "5" and "50" lie below the range: they are followed while typing all the same.
    QTest::newRow("500") << "500" << QList<int>{5, 50, 500};
    // After each key Settings.Pooling equals the digits typed so far: "2", "25", "250", "2500".
    QTest::newRow("2500") << "2500" << QList<int>{2, 25, 250, 2500};
}

void tst_fSetup::typingFollowsEveryText()
{
    QFETCH(QString, Typed);
    QFETCH(QList<int>, Seen);
    auto Dialog = ShowWithSpinFocused();
    QVERIFY(Dialog);
    auto *Spin = Dialog->findChild<QSpinBox *>(QStringLiteral("sp"));
    for (int I = 0; I < Typed.size(); ++I) {
        QTest::keyClick(Spin, Typed.at(I).toLatin1());
        QCOMPARE(Settings.Pooling, Seen.at(I));
    }
    QVERIFY(Dialog->Modified());
    // Emptying the text reads as the lowest period.
    QTest::keyClick(Spin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(Spin, Qt::Key_Backspace);
    QCOMPARE(Spin->text(), QString());
    QCOMPARE(Settings.Pooling, 200);
}

void tst_fSetup::focusOutCorrectsTypedValue()
{
    // GIVEN 50 typed into the spin edit
    auto Dialog = ShowWithSpinFocused();
    QVERIFY(Dialog);
    auto *Spin = Dialog->findChild<QSpinBox *>(QStringLiteral("sp"));
    QTest::keyClicks(Spin, QStringLiteral("50"));
    // A value below the minimum reaches Settings while typing; only a later correction raises it.
    QCOMPARE(Settings.Pooling, 50);
    // WHEN the focus moves on (as it does when "Ok" is clicked)
    Dialog->findChild<QPushButton *>(QStringLiteral("bo"))->setFocus();
    // THEN the value is put back into the range, and Settings follows
    QCOMPARE(Spin->value(), 200);
    // The text is rewritten as well as the value, so the edit no longer shows the typed "50".
    QCOMPARE(Spin->text(), QStringLiteral("200"));
    QCOMPARE(Settings.Pooling, 200);
}

void tst_fSetup::closeBoxCorrectsTypedValue()
{
    auto Dialog = ShowWithSpinFocused();
    QVERIFY(Dialog);
    auto *Spin = Dialog->findChild<QSpinBox *>(QStringLiteral("sp"));
    QTest::keyClicks(Spin, QStringLiteral("50"));
    QCOMPARE(Settings.Pooling, 50);
    // The close box is no button: nothing takes the focus before the dialog
    // hides, and hiding must still correct the value.
    QVERIFY(Spin->hasFocus());
    // close() returning true means the dialog let itself be closed; its hiding is what corrects 50
    // to 200.
    QVERIFY(Dialog->close());
    QCOMPARE(Settings.Pooling, 200);
}

void tst_fSetup::arrowKeysStepWithinRange_data()
{
    QTest::addColumn<int>("Start");
    QTest::addColumn<int>("Key");
    QTest::addColumn<int>("Expected");
    QTest::newRow("up") << 1000 << int(Qt::Key_Up) << 1100;
    QTest::newRow("down") << 1000 << int(Qt::Key_Down) << 900;
    // At either bound the step is clamped, so the value stays where it started.
    QTest::newRow("down at the bottom") << 200 << int(Qt::Key_Down) << 200;
    QTest::newRow("up at the top") << 10000 << int(Qt::Key_Up) << 10000;
}

void tst_fSetup::arrowKeysStepWithinRange()
{
    QFETCH(int, Start);
    QFETCH(int, Key);
    QFETCH(int, Expected);
    Settings.Pooling = Start;
    auto Dialog = ShowWithSpinFocused();
    QVERIFY(Dialog);
    auto *Spin = Dialog->findChild<QSpinBox *>(QStringLiteral("sp"));
    // The key was stored as an int in the data column and is cast back to Qt::Key here.
    QTest::keyClick(Spin, Qt::Key(Key));
    QCOMPARE(Spin->value(), Expected);
    QCOMPARE(Settings.Pooling, Expected);
    // A step that changes the value is the user's change.
    QCOMPARE(Dialog->Modified(), Expected != Start);
}

// QTEST_MAIN creates the application object and runs every private slot as a test.
QTEST_MAIN(tst_fSetup)
#include "tst_fSetup.moc"
