/*
 * Tests TFormStorage, which saves a form's placement and chosen values to an INI file when the
 * form closes or is destroyed, and restores them when the form is shown. MakeForm reads a document
 * with one storage, fst, in section MAIN onto a new TfMain or TfDialog, and points its file name
 * at FPath through OnGetIniFileName. init gives each test a fresh directory. cleanup fails a test
 * whose save or restore reported an error, except saveErrorGoesToApplication, then sends posted
 * events. The known 1920 x 1080 screen at 96 dots per inch fixes the qualified keys and
 * PixPerInch.
 */
#include "persist/LmPlacemnt.h"

#include "PersistTestMain.h"
#include "persist/LmAppUtils.h"
#include "persist/PersistClasses.h"
#include "persist/WindowPlacement.h"
#include "platform/FormResource.h"
#include "platform/IniFile.h"

#include <QCloseEvent>
#include <QDialog>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// RefuseClose lets a test make the form ignore its close event.
class TfMain : public QMainWindow
{
    Q_OBJECT

public:
    // Declared invokable, so the constructor can be called through the meta-object system.
    Q_INVOKABLE explicit TfMain(QWidget *Parent = nullptr)
        : QMainWindow(Parent)
    {
    }

    bool RefuseClose = false;

protected:
    void closeEvent(QCloseEvent *Event) override
    {
        if (RefuseClose)
            Event->ignore();
    }
};

class TfDialog : public QDialog
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TfDialog(QWidget *Parent = nullptr)
        : QDialog(Parent)
    {
    }
};

// The form document of a form with one storage named fst in section MAIN;
// Extra adds properties of fst.
QJsonObject FormDocument(const char *FormClass, const QJsonObject &Extra = {})
{
    // IniSection goes in first, and Extra's keys are inserted after it, so they replace any entry
    // with the same name, IniSection included.
    QJsonObject Properties{{"IniSection", "MAIN"}};
    for (auto It = Extra.begin(); It != Extra.end(); ++It)
        Properties.insert(It.key(), It.value());
    return QJsonObject{
        {"class", FormClass},
        {"name", "fMain"},
        {"components", QJsonArray{QJsonObject{{"class", "TFormStorage"}, {"name", "fst"}, {"properties", Properties}}}},
    };
}

QByteArray FileText(const QString &Path)
{
    QFile File(Path);
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

void WriteFile(const QString &Path, const QByteArray &Text)
{
    QFile File(Path);
    QVERIFY(File.open(QIODevice::WriteOnly));
    File.write(Text);
}

// The section written for a normal window at Geometry, shown on the test
// screen, as the INI text.
QByteArray PlacementText(const QRect &Geometry, int ShowCmd, const QPoint &MaxPosition, bool Visible)
{
    // The first pair is always -1,-1 and the second is MaxPosition.
    const QByteArray MinMax = QStringLiteral("-1,-1,%1,%2").arg(MaxPosition.x()).arg(MaxPosition.y()).toLatin1();
    // PosNorm is left, top, right, bottom, with right = left + width. For example, 424,241 at 513
    // x 281 gives 424,241,937,522.
    const QByteArray Norm = QStringLiteral("%1,%2,%3,%4")
                                .arg(Geometry.left())
                                .arg(Geometry.top())
                                .arg(Geometry.left() + Geometry.width())
                                .arg(Geometry.top() + Geometry.height())
                                .toLatin1();
    // Keys appear in the order the storage writes them. Each position key is written
    // screen-qualified first and plain second, PixPerInch is the test screen's 96, and Visible is
    // 1 only when the form was still shown at the time of the save.
    return "[MAIN]\nFormVersion=0\nFlags=0\nShowCmd=" + QByteArray::number(ShowCmd) + "\nPixPerInch=96\n"
        + "PosMinMax(1920x1080)=" + MinMax + "\nPosMinMax=" + MinMax + "\n" + "PosNorm(1920x1080)=" + Norm
        + "\nPosNorm=" + Norm + "\nVisible=" + (Visible ? "1" : "0") + "\n";
}

} // namespace

class tst_LmPlacemnt : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstRunWritesKeysInOrder();
    void secondRunRestores_data();
    void secondRunRestores();
    void higherVersionIgnoresStoredPlacement();
    void otherPixelsPerInchKeepsStateOnly();
    void positionOfOtherScreenFallsBackToPlainKey();
    void closedBeforeShownSavesNothing();
    void refusedCloseSavesNothing();
    void destroyedUnclosedSavesVisible();
    void emptyOptionsWriteVersionOnly();
    void minimizedMainWindowComesUpNormalFirst();
    void dialogKeepsItsSize();
    void preventResize();
    void preventResizeOnDialogNeverGetsMaximize();
    void minTrackWidthLimitsWindow();
    void limitsSurviveNewWindow();
    void saveErrorGoesToApplication();
    void iniFileNameFromEvent();
    void activeControlRestored();
    void storedValues_data();
    void storedValues();
    void storedValueNames();
    void storedPropsFollowComponentNames();

private:
    // Reads the document onto a new form whose storage writes to FPath.
    template <class TForm>
    std::unique_ptr<TForm> MakeForm(const QJsonObject &Extra = {});
    // Finds the storage by the object name fst that FormDocument gives it.
    static TFormStorage *Storage(QWidget *Form) { return Form->findChild<TFormStorage *>("fst"); }

    std::unique_ptr<QTemporaryDir> FDir;
    QString FPath;
    QStringList FErrors;
};

template <class TForm>
std::unique_ptr<TForm> tst_LmPlacemnt::MakeForm(const QJsonObject &Extra)
{
    auto Form = std::make_unique<TForm>();
    // The designed place of the main window.
    Form->setGeometry(424, 241, 513, 281);
    // The document's class comes from the meta-object, so it matches the class registered in
    // initTestCase.
    TFormReader::ReadInto(Form.get(), FormDocument(TForm::staticMetaObject.className(), Extra));
    // The path is copied now, so a later change to FPath does not affect this form.
    const QString Path = FPath;
    // The event supplies only the file name; iniFileNameFromEvent shows that a stored name
    // bypasses it.
    Storage(Form.get())->OnGetIniFileName = [Path](QObject *, QString &Name) { Name = Path; };
    return Form;
}

void tst_LmPlacemnt::initTestCase()
{
    // Lets the form reader create TFormStorage from its class name.
    RegisterPersistClasses();
    TFormClasses::Register<TfMain>();
    TFormClasses::Register<TfDialog>();
}

void tst_LmPlacemnt::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    FPath = FDir->filePath(QStringLiteral("zorv17mac.ini"));
    // The offscreen platform cannot pass size limits on to a window manager.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^(?!This plugin does not support propagateSizeHints)")));
    FErrors.clear();
    TApplication::Instance()->SetErrorHandler([this](const QString &Message) { FErrors << Message; });
}

void tst_LmPlacemnt::cleanup()
{
    // Errors must stay empty unless the test already failed or is the one that expects an error;
    // on failure the messages are printed.
    QVERIFY2(FErrors.isEmpty() || QTest::currentTestFailed() || QByteArray(QTest::currentTestFunction()) == "saveErrorGoesToApplication",
             qPrintable(FErrors.join('\n')));
    // Delivers deferred events before the next test makes its form.
    QCoreApplication::sendPostedEvents();
}

void tst_LmPlacemnt::firstRunWritesKeysInOrder()
{
    // GIVEN no INI file and the main window at its designed place
    auto form = MakeForm<TfMain>();
    QVERIFY(!QFile::exists(FPath));

    // WHEN it is shown and closed
    form->show();
    // With no file, showing still counts as a completed restore.
    QVERIFY(Storage(form.get())->Restored());
    QCOMPARE(form->geometry(), QRect(424, 241, 513, 281));
    QVERIFY(form->close());

    // THEN exactly the placement keys were written, in order
    const QByteArray text = FileText(FPath);
    // The maximized position is the negated frame metrics of the form, ShowCmd is 1 for a normal
    // window, and Visible is 0 because the form was closed.
    QCOMPARE(text, PlacementText(QRect(424, 241, 513, 281), 1, -WindowFrameMetrics(form.get()), false));
    QVERIFY(text.contains("PosNorm(1920x1080)=424,241,937,522\nPosNorm=424,241,937,522\n"));
    QVERIFY(Storage(form.get())->Saved());

    // AND destroying the closed form writes nothing again
    const QByteArray before = FileText(FPath);
    // Destroying the form after the close must not write again.
    form.reset();
    QCOMPARE(FileText(FPath), before);
}

void tst_LmPlacemnt::secondRunRestores_data()
{
    QTest::addColumn<int>("showCmd");
    QTest::addColumn<bool>("maximized");

    // ShowCmd 1 restores a normal window and 3 a maximized one; the unknown 4 gives a normal
    // window.
    QTest::newRow("normal") << 1 << false;
    QTest::newRow("maximized") << 3 << true;
    QTest::newRow("unknown show command") << 4 << false;
}

void tst_LmPlacemnt::secondRunRestores()
{
    QFETCH(int, showCmd);
    QFETCH(bool, maximized);

    // PosNorm 100,120,700,520 gives a normal geometry of 600 x 400 at 100,120.
    WriteFile(FPath, "[MAIN]\nFormVersion=0\nFlags=0\nShowCmd=" + QByteArray::number(showCmd)
                         + "\nPixPerInch=96\nPosMinMax=-1,-1,-2,-2\nPosNorm=100,120,700,520\nVisible=0\n");
    auto form = MakeForm<TfMain>();
    form->show();
    // The maximized state applies only once pending events are processed.
    QCoreApplication::processEvents();
    QCOMPARE(form->normalGeometry(), QRect(100, 120, 600, 400));
    QCOMPARE(form->isMaximized(), maximized);

    // The save that follows keeps the normal rectangle of a maximized window.
    QVERIFY(form->close());
    const TIniFile ini(FPath);
    QCOMPARE(ini.ReadString("MAIN", "PosNorm", ""), QStringLiteral("100,120,700,520"));
    // The unknown command 4 is written back as 1.
    QCOMPARE(ini.ReadInteger("MAIN", "ShowCmd", -1), maximized ? 3 : 1);
}

void tst_LmPlacemnt::higherVersionIgnoresStoredPlacement()
{
    WriteFile(FPath, "[MAIN]\nFormVersion=1\nShowCmd=3\nPixPerInch=96\nPosNorm=100,120,700,520\n");
    // Version 2 in the form is higher than FormVersion 1 in the file, so the stored placement is
    // ignored. The designed geometry stays and the restore counts as done, but OnRestorePlacement
    // is never raised.
    auto form = MakeForm<TfMain>(QJsonObject{{"Version", 2}});
    int restoredEvents = 0;
    Storage(form.get())->OnRestorePlacement = [&](QObject *) { ++restoredEvents; };
    form->show();
    QCOMPARE(form->geometry(), QRect(424, 241, 513, 281));
    QVERIFY(!form->isMaximized());
    QVERIFY(Storage(form.get())->Restored());
    QCOMPARE(restoredEvents, 0);

    QVERIFY(form->close());
    const TIniFile ini(FPath);
    // The save writes the form's version and its current, designed position.
    QCOMPARE(ini.ReadInteger("MAIN", "FormVersion", -1), 2);
    QCOMPARE(ini.ReadString("MAIN", "PosNorm", ""), QStringLiteral("424,241,937,522"));
}

void tst_LmPlacemnt::otherPixelsPerInchKeepsStateOnly()
{
    // PixPerInch 120 differs from the screen's 96, so the stored rectangle is not used, but the
    // maximized state is.
    WriteFile(FPath, "[MAIN]\nFormVersion=0\nShowCmd=3\nPixPerInch=120\nPosNorm=100,120,700,520\n");
    auto form = MakeForm<TfMain>();
    form->show();
    QCoreApplication::processEvents();
    QVERIFY(form->isMaximized());
    QCOMPARE(form->normalGeometry(), QRect(424, 241, 513, 281));
}

void tst_LmPlacemnt::positionOfOtherScreenFallsBackToPlainKey()
{
    // The only qualified key is for another screen, so the plain PosNorm gives 200,210 at 600 x
    // 400.
    WriteFile(FPath, "[MAIN]\nPosNorm(1280x1024)=10,10,110,110\nPosNorm=200,210,800,610\nPixPerInch=96\n");
    auto form = MakeForm<TfMain>();
    form->show();
    QCOMPARE(form->geometry(), QRect(200, 210, 600, 400));
}

void tst_LmPlacemnt::closedBeforeShownSavesNothing()
{
    // A form closed before it was ever shown writes no file, and destroying it writes none either.
    auto form = MakeForm<TfMain>();
    form->close();
    form.reset();
    QVERIFY(!QFile::exists(FPath));
}

void tst_LmPlacemnt::refusedCloseSavesNothing()
{
    auto form = MakeForm<TfMain>();
    form->show();
    // Set after show, so the refusal affects only the close.
    form->RefuseClose = true;
    QVERIFY(!form->close());
    QVERIFY(!QFile::exists(FPath));
    QVERIFY(!Storage(form.get())->Saved());
}

void tst_LmPlacemnt::destroyedUnclosedSavesVisible()
{
    auto form = MakeForm<TfMain>();
    form->show();
    form->resize(600, 300);
    // Read before the reset, because the metrics are taken from the live form.
    const QPoint maxPosition = -WindowFrameMetrics(form.get());
    // Destroying an unclosed form saves, with Visible 1 and the resized 600 x 300.
    form.reset();
    QCOMPARE(FileText(FPath), PlacementText(QRect(424, 241, 600, 300), 1, maxPosition, true));
}

void tst_LmPlacemnt::emptyOptionsWriteVersionOnly()
{
    // An empty Options list turns every option off, which leaves only FormVersion to be written.
    auto form = MakeForm<TfMain>(QJsonObject{{"Options", QJsonArray{}}});
    QCOMPARE(Storage(form.get())->Options(), TPlacementOptions());
    form->show();
    form->close();
    QCOMPARE(FileText(FPath), QByteArray("[MAIN]\nFormVersion=0\n"));
}

void tst_LmPlacemnt::minimizedMainWindowComesUpNormalFirst()
{
    // Only ShowCmd 2 is stored. The form first comes up normal and is minimized once events are
    // processed, and close writes the minimized state back.
    WriteFile(FPath, "[MAIN]\nShowCmd=2\n");
    auto form = MakeForm<TfMain>();
    form->show();
    QVERIFY(!form->isMinimized());
    QCoreApplication::processEvents();
    QVERIFY(form->isMinimized());
    form->close();
    QCOMPARE(TIniFile(FPath).ReadInteger("MAIN", "ShowCmd", -1), 2);
}

void tst_LmPlacemnt::dialogKeepsItsSize()
{
    WriteFile(FPath, "[MAIN]\nPixPerInch=96\nPosNorm=100,120,700,520\n");
    auto form = MakeForm<TfDialog>();
    // With a fixed size the stored position is used but not the stored 600 x 400 size.
    form->setFixedSize(513, 281);
    form->show();
    QCOMPARE(form->geometry(), QRect(100, 120, 513, 281));
}

void tst_LmPlacemnt::preventResize()
{
    // GIVEN a main window whose size is frozen in its form
    auto form = MakeForm<TfMain>(QJsonObject{{"PreventResize", true}});
    TFormStorage *fst = Storage(form.get());
    // The test expects DefaultMaximize true for this main window and false for a dialog. The
    // freeze removes the maximize button as soon as the form is read, before show.
    QVERIFY(fst->DefaultMaximize());
    QVERIFY(!form->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));

    // WHEN it is shown
    form->show();

    // THEN it cannot be sized and has no maximize button
    QCOMPARE(form->minimumSize(), QSize(513, 281));
    QCOMPARE(form->maximumSize(), QSize(513, 281));
    form->resize(800, 600);
    QCOMPARE(form->size(), QSize(513, 281));

    // WHEN the freeze ends, the maximize button and the designed limits come back
    fst->SetPreventResize(false);
    // Ending the freeze brings the maximize button back. Changing window flags hides a widget, yet
    // the form is visible again afterwards.
    QVERIFY(form->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(form->isVisible());
    QCOMPARE(form->minimumSize(), QSize(0, 0));
    QCOMPARE(form->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    form->resize(800, 600);
    QCOMPARE(form->size(), QSize(800, 600));

    // AND freezing it again on screen freezes it at its current size, after
    // its re-created window is watched again
    fst->SetPreventResize(true);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(form->maximumSize(), QSize(800, 600));
    QVERIFY(fst->WindowHook()->ControlHook()->Subclassed());
}

void tst_LmPlacemnt::preventResizeOnDialogNeverGetsMaximize()
{
    auto form = MakeForm<TfDialog>(QJsonObject{{"PreventResize", true}});
    TFormStorage *fst = Storage(form.get());
    // A dialog had no maximize button before the freeze, so ending the freeze adds none.
    QVERIFY(!fst->DefaultMaximize());
    fst->SetPreventResize(false);
    QVERIFY(!form->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
}

void tst_LmPlacemnt::minTrackWidthLimitsWindow()
{
    // Any MinMaxInfo limit attaches the storage's window hook right after reading, before show.
    auto form = MakeForm<TfMain>(QJsonObject{{"MinMaxInfo", QJsonObject{{"MinTrackWidth", 300}}}});
    QVERIFY(Storage(form.get())->WindowHook()->ControlHook());
    form->show();
    // Only the minimum width is set: the minimum height stays 0 and the maximum is unlimited, so a
    // resize to 100 x 100 is clamped to 300 wide.
    QCOMPARE(form->minimumSize(), QSize(300, 0));
    QCOMPARE(form->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    form->resize(100, 100);
    QCOMPARE(form->size(), QSize(300, 100));

    // Emptying the limits detaches the hook and gives the designed limits back.
    Storage(form.get())->MinMaxInfo()->SetMinTrackWidth(0);
    QVERIFY(!Storage(form.get())->WindowHook()->ControlHook());
    QCOMPARE(form->minimumSize(), QSize(0, 0));
}

void tst_LmPlacemnt::limitsSurviveNewWindow()
{
    // GIVEN a shown form with a minimum width whose size is also frozen
    auto form = MakeForm<TfMain>(
        QJsonObject{{"PreventResize", true}, {"MinMaxInfo", QJsonObject{{"MinTrackWidth", 300}}}});
    form->show();
    // The freeze wins over the minimum width, so the minimum equals the designed size.
    QCOMPARE(form->minimumSize(), QSize(513, 281));

    // WHEN the freeze ends, which gives the window a new native window
    Storage(form.get())->SetPreventResize(false);
    // Sent so the hook re-attaches to the new native window before the limits are checked.
    QCoreApplication::sendPostedEvents();

    // THEN the minimum width holds on the new window
    QCOMPARE(form->minimumSize(), QSize(300, 0));
    QCOMPARE(form->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

void tst_LmPlacemnt::saveErrorGoesToApplication()
{
    // Set before MakeForm, because MakeForm copies FPath into the file name handler.
    FPath = FDir->filePath("missing/zorv17mac.ini");
    auto form = MakeForm<TfMain>();
    form->show();
    QVERIFY(form->close());
    // The close still succeeds and hides the form despite the failed save.
    QVERIFY(!form->isVisible());
    QCOMPARE(FErrors, QStringList{QStringLiteral("Unable to write to %1").arg(FPath)});
    // After the failed save the storage holds no INI object.
    QVERIFY(!Storage(form.get())->IniObject());
    FErrors.clear();
}

void tst_LmPlacemnt::iniFileNameFromEvent()
{
    auto form = MakeForm<TfMain>();
    TFormStorage *fst = Storage(form.get());
    // With no stored name, IniFileName asks OnGetIniFileName, which MakeForm set to FPath.
    QCOMPARE(fst->IniFileName(), FPath);
    QCOMPARE(fst->IniSection(), QStringLiteral("MAIN"));
    fst->SetIniSection(QString());
    // An empty section falls back to the form's default section, its class name.
    QCOMPARE(fst->IniSection(), QStringLiteral("TfMain"));
    // A stored name is used as it stands, without asking.
    fst->SetIniFileName(FDir->filePath("other.ini"));
    QCOMPARE(fst->IniFileName(), FDir->filePath("other.ini"));
}

void tst_LmPlacemnt::activeControlRestored()
{
    // Adding fpActiveControl to state and position makes the close save the focused control's name
    // as ActiveControl.
    auto form = MakeForm<TfMain>(QJsonObject{{"Options", QJsonArray{"fpState", "fpPosition", "fpActiveControl"}}});
    auto *central = new QWidget;
    form->setCentralWidget(central);
    auto *first = new QLineEdit(central);
    first->setObjectName("first");
    auto *second = new QLineEdit(central);
    second->setObjectName("second");
    form->show();
    second->setFocus();
    QCOMPARE(form->focusWidget(), second);
    form->close();
    QCOMPARE(TIniFile(FPath).ReadString("MAIN", "ActiveControl", ""), QStringLiteral("second"));

    // Focus is moved to first, but showing again restores the saved second.
    first->setFocus();
    form->show();
    QCOMPARE(form->focusWidget(), second);
}

void tst_LmPlacemnt::storedValues_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");

    // Values are stored as text, and a key string changes the stored text: the row keyed ab stores
    // 000002. Every value reads back as a QString equal to the written value's text. An empty
    // value stores empty text rather than leaving the key missing.
    QTest::newRow("text") << QVariant("hello") << "" << "hello";
    QTest::newRow("number comes back as text") << QVariant(42) << "" << "42";
    QTest::newRow("keyed") << QVariant("abc") << "ab" << "000002";
    QTest::newRow("quoted text") << QVariant("'x'") << "" << "'x'";
    QTest::newRow("empty") << QVariant() << "" << "";
}

void tst_LmPlacemnt::storedValues()
{
    QFETCH(QVariant, value);
    QFETCH(QString, key);
    QFETCH(QString, stored);

    auto form = MakeForm<TfMain>();
    TStoredValues *values = Storage(form.get())->StoredValues();
    auto *item = static_cast<TStoredValue *>(values->Add());
    item->SetName("Secret");
    item->SetKeyString(key);
    item->SetValue(value);
    form->show();
    form->close();
    QCOMPARE(TIniFile(FPath).ReadString("MAIN", "Secret", "<missing>"), stored);

    // Clearing the value means the restore on the next show must supply it.
    item->ClearValue();
    form->show();
    QCOMPARE(item->Value().metaType().id(), QMetaType::QString);
    QCOMPARE(item->Value().toString(), value.toString());
}

void tst_LmPlacemnt::storedValueNames()
{
    TFormStorage storage;
    TStoredValues *values = storage.StoredValues();
    auto *first = static_cast<TStoredValue *>(values->Add());
    auto *second = static_cast<TStoredValue *>(values->Add());
    first->SetName("Alpha");
    second->SetName("Beta");
    // Name lookup ignores case.
    QCOMPARE(values->IndexOfName("BETA"), 1);
    QCOMPARE(first->DisplayName(), QStringLiteral("Alpha"));

    // A name that differs from another only in case is refused with EAppError, and the old name
    // stays.
    QVERIFY_THROWS_EXCEPTION(EAppError, second->SetName("ALPHA"));
    try {
        second->SetName("alpha");
    } catch (const EAppError &error) {
        QCOMPARE(error.Message(), QStringLiteral("String list does not allow duplicates"));
    }
    QCOMPARE(second->Name(), QStringLiteral("Beta"));
    // Changing only the case of its own name is allowed.
    second->SetName("BETA");
    QCOMPARE(second->Name(), QStringLiteral("BETA"));

    // Assigning copies value, name and key; a duplicate name is refused.
    auto *third = static_cast<TStoredValue *>(values->Add());
    third->SetValue(5);
    third->SetKeyString("k");
    auto *fourth = static_cast<TStoredValue *>(values->Add());
    fourth->SetName("Gamma");
    fourth->Assign(*third);
    QCOMPARE(fourth->Value(), QVariant(5));
    QCOMPARE(fourth->Name(), QString());
    QCOMPARE(fourth->KeyString(), QStringLiteral("k"));
    // Copying second's name BETA onto first would duplicate it, so Assign throws and first keeps
    // Alpha.
    QVERIFY_THROWS_EXCEPTION(EAppError, first->Assign(*second));
    QCOMPARE(first->Name(), QStringLiteral("Alpha"));
}

void tst_LmPlacemnt::storedPropsFollowComponentNames()
{
    auto form = MakeForm<TfMain>();
    TFormStorage *fst = Storage(form.get());
    auto *edit = new QLineEdit(form.get());
    edit->setObjectName("Edit1");
    edit->setText("typed");
    // Entries without a dot, or naming a missing component, are dropped.
    fst->SetStoredProps({"Edit1.text", "nothing", "Missing.text"});
    QCOMPARE(fst->StoredProps(), QStringList{"Edit1.text"});

    edit->setObjectName("Renamed");
    // Entries follow the component, so renaming it changes the entry.
    QCOMPARE(fst->StoredProps(), QStringList{"Renamed.text"});
    form->show();
    form->close();
    // The dot in the property path becomes an underscore in the INI key.
    QCOMPARE(TIniFile(FPath).ReadString("MAIN", "Renamed_text", ""), QStringLiteral("typed"));

    edit->setText("changed");
    form->show();
    // Showing again restores the saved text over the changed one.
    QCOMPARE(edit->text(), QStringLiteral("typed"));

    delete edit;
    // Deleting the component removes its entry from both lists.
    QVERIFY(fst->StoredProps().isEmpty());
    QVERIFY(fst->StoredPropList().isEmpty());
}

int main(int argc, char **argv)
{
    // The placement keys and PixPerInch depend on the known screen.
    return RunOnKnownScreen<tst_LmPlacemnt>(argc, argv);
}

#include "tst_LmPlacemnt.moc"
