/*
 * Maps Qt objects to INI file names and sections, and moves a form's placement into and out of an
 * INI file. Text values pass through IniWriteText's quoting. Placement texts go under both a
 * screen-size-qualified key and a plain key, and reads prefer the qualified key, so each screen
 * resolution keeps its own position. IniWriteWindowPlacement and IniReadWindowPlacement share key
 * names and the four-number list layout, so a read understands only what a write produced. A
 * stored PixPerInch that differs from the current screen's makes the read drop the stored
 * position.
 */
#include "persist/LmAppUtils.h"

#include "persist/LmStrUtils.h"
#include "persist/WindowPlacement.h"
#include "platform/IniFile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMetaObject>
#include <QScreen>
#include <QWidget>

QString DefaultIniFileName()
{
    // For "tool.exe" the suffix is "exe" and left() keeps "tool", giving "tool.ini"; only the text
    // after the last dot counts, so "a.b.exe" gives "a.b.ini".
    const QString Path = QCoreApplication::applicationFilePath();
    const QString Suffix = QFileInfo(Path).suffix();
    // A name ending in a dot, such as "app.", has an empty suffix but still takes the second
    // branch: Suffix.size() is 0, so left() drops only the dot and the result is "app.ini".
    if (Suffix.isEmpty() && !QFileInfo(Path).fileName().endsWith(QLatin1Char('.')))
        return Path + QStringLiteral(".ini");
    return Path.left(Path.size() - Suffix.size() - 1) + QStringLiteral(".ini");
}

bool IsForm(const QObject *Object)
{
    const auto *Widget = qobject_cast<const QWidget *>(Object);
    return Widget && Widget->isWindow();
}

bool IsMainForm(const QWidget *Form)
{
    // A main window embedded inside another widget is not the main form.
    return qobject_cast<const QMainWindow *>(Form) && !Form->parentWidget();
}

QString DefaultIniSection(const QObject *Component)
{
    if (!Component)
        return {};
    // A form's section is its class name alone.
    if (IsForm(Component))
        return QString::fromLatin1(Component->metaObject()->className());
    if (const auto *Control = qobject_cast<const QWidget *>(Component)) {
        const QWidget *Form = Control->window();
        if (Form != Control && IsForm(Form))
            return QString::fromLatin1(Form->metaObject()->className()) + Control->objectName();
        if (const QWidget *Parent = Control->parentWidget())
            return Parent->objectName() + Control->objectName();
        return Control->objectName();
    }
    // A non-widget component owned directly by a form gets a dotted section, such as
    // "MainForm.Storage"; the widget branches above join their names with no separator.
    if (IsForm(Component->parent())) {
        return QStringLiteral("%1.%2").arg(QString::fromLatin1(Component->parent()->metaObject()->className()),
                                          Component->objectName());
    }
    // Any other component uses its own object name, which may be empty.
    return Component->objectName();
}

QString IniReadText(const TIniFile &Ini, const QString &Section, const QString &Key, const QString &Default)
{
    return Ini.ReadString(Section, Key, Default);
}

void IniWriteText(TIniFile &Ini, const QString &Section, const QString &Key, const QString &Value)
{
    // Only a non-empty value counts, so an empty value is never wrapped. A one-character value
    // made of a single quote mark also matches, because its front and back are the same character.
    // For example, 'abc' is written as "'abc'", and "x" is written as ""x"".
    const bool Quoted = !Value.isEmpty() && Value.front() == Value.back()
        && (Value.front() == QLatin1Char('"') || Value.front() == QLatin1Char('\''));
    Ini.WriteString(Section, Key, Quoted ? QLatin1Char('"') + Value + QLatin1Char('"') : Value);
}

int IniReadInt(const TIniFile &Ini, const QString &Section, const QString &Key, int Default)
{
    return Ini.ReadInteger(Section, Key, Default);
}

void IniWriteInt(TIniFile &Ini, const QString &Section, const QString &Key, int Value)
{
    Ini.WriteInteger(Section, Key, Value);
}

QString ScreenSizeSuffix()
{
    const QScreen *Screen = QGuiApplication::primaryScreen();
    // With no primary screen, the default QSize is -1 by -1, and the suffix reads "(-1x-1)"; a
    // 1920 by 1080 screen gives "(1920x1080)".
    const QSize Size = Screen ? Screen->size() : QSize();
    return QStringLiteral("(%1x%2)").arg(Size.width()).arg(Size.height());
}

QString IniReadScreenText(const TIniFile &Ini, const QString &Section, const QString &Key)
{
    const QString Text = IniReadText(Ini, Section, Key + ScreenSizeSuffix(), QString());
    // Emptiness is the only test, so a qualified key that is set but empty also falls back to the
    // plain key.
    return Text.isEmpty() ? IniReadText(Ini, Section, Key, QString()) : Text;
}

void IniWriteScreenText(TIniFile &Ini, const QString &Section, const QString &Key, const QString &Value)
{
    IniWriteText(Ini, Section, Key + ScreenSizeSuffix(), Value);
    IniWriteText(Ini, Section, Key, Value);
}

namespace {

QString NumberList(int A, int B, int C, int D)
{
    // Gives, for example, "10,20,810,620".
    return QStringLiteral("%1,%2,%3,%4").arg(A).arg(B).arg(C).arg(D);
}

// Word N of a number list as a number; Default when missing or no number.
int NumberWord(const QString &Text, int N, int Default)
{
    bool Ok = false;
    // Callers pass 1 to 4 for the four numbers that NumberList writes; any word that is not an
    // integer gives Default.
    const int Value = DelimitedWord(N, Text, NumberListDelims).toInt(&Ok);
    return Ok ? Value : Default;
}

// Whether the user can size the window with its borders.
bool IsSizeable(const QWidget *Form)
{
    // Equal minimum and maximum sizes, or the fixed-size dialog hint, mean the form cannot be
    // sized by its borders.
    return Form->minimumSize() != Form->maximumSize()
        && !(Form->windowFlags() & Qt::MSWindowsFixedSizeDialogHint);
}

} // namespace

void IniWriteWindowPlacement(QWidget *Form, TIniFile &Ini, const QString &Section)
{
    // A minimised main window reports 2 by itself: Qt has no application
    // window apart from it that could be minimised instead.
    const TWindowPlacement Placement = GetWindowPlacement(Form);
    IniWriteInt(Ini, Section, QStringLiteral("Flags"), Placement.Flags);
    IniWriteInt(Ini, Section, QStringLiteral("ShowCmd"), Placement.ShowCmd);
    // The density is stored so that a read on a screen of another density can discard the stored
    // coordinates.
    IniWriteInt(Ini, Section, QStringLiteral("PixPerInch"), ScreenPixelsPerInch(Form));
    IniWriteScreenText(Ini, Section, QStringLiteral("PosMinMax"),
                       NumberList(Placement.MinPosition.x(), Placement.MinPosition.y(),
                                  Placement.MaxPosition.x(), Placement.MaxPosition.y()));
    // The normal rectangle is stored as left, top, right and bottom edges, not as a size; the read
    // builds it back from the same two corner points.
    const QRect &Normal = Placement.NormalPosition;
    IniWriteScreenText(Ini, Section, QStringLiteral("PosNorm"),
                       NumberList(Normal.left(), Normal.top(), Normal.right(), Normal.bottom()));
}

void IniReadWindowPlacement(QWidget *Form, const TIniFile &Ini, const QString &Section,
                            bool LoadState, bool LoadPosition)
{
    // With nothing to restore, the form is left untouched and not even repainted.
    if (!LoadState && !LoadPosition)
        return;
    // Starting from the current placement keeps whatever the INI file does not supply. An
    // invisible form carries SW_HIDE as its show command into the SetWindowPlacement call below.
    TWindowPlacement Placement = GetWindowPlacement(Form);
    if (!Form->isVisible())
        Placement.ShowCmd = SW_HIDE;

    if (LoadPosition) {
        Placement.Flags = IniReadInt(Ini, Section, QStringLiteral("Flags"), Placement.Flags);
        // Found is set when either position text is present, and it is cleared again below when
        // the stored density differs.
        bool Found = false;
        QString Text = IniReadScreenText(Ini, Section, QStringLiteral("PosMinMax"));
        if (!Text.isEmpty()) {
            Found = true;
            Placement.MinPosition = QPoint(NumberWord(Text, 1, 0), NumberWord(Text, 2, 0));
            Placement.MaxPosition = QPoint(NumberWord(Text, 3, 0), NumberWord(Text, 4, 0));
        }
        Text = IniReadScreenText(Ini, Section, QStringLiteral("PosNorm"));
        if (!Text.isEmpty()) {
            Found = true;
            const QRect Current = Form->geometry();
            // A missing or non-numeric word falls back to the form's current geometry, word by
            // word.
            Placement.NormalPosition = QRect(
                QPoint(NumberWord(Text, 1, Current.left()), NumberWord(Text, 2, Current.top())),
                QPoint(NumberWord(Text, 3, Current.left() + Current.width()),
                       NumberWord(Text, 4, Current.top() + Current.height())));
        }
        const int PixPerInch = ScreenPixelsPerInch(Form);
        // A missing PixPerInch key reads as the current value and so counts as a match.
        if (IniReadInt(Ini, Section, QStringLiteral("PixPerInch"), PixPerInch) != PixPerInch)
            Found = false;
        if (Found) {
            QRect &Normal = Placement.NormalPosition;
            // A form that cannot be sized keeps its current width and height, and only the stored
            // top-left corner is used.
            if (!IsSizeable(Form)) {
                Normal.setRight(Normal.left() + Form->width());
                Normal.setBottom(Normal.top() + Form->height());
            }
            // A rectangle with no width, such as one read from "0,0,0,0", is never applied.
            if (Normal.right() > Normal.left())
                SetWindowPlacement(Form, Placement);
        }
    }

    if (LoadState) {
        Qt::WindowState State = Qt::WindowNoState;
        // A missing key reads as SW_HIDE and falls to the default case. Stored values 1, 5 and 9
        // give the normal state, 2, 6 and 7 give minimised, and 3 gives maximised; anything else
        // also leaves the state normal.
        switch (IniReadInt(Ini, Section, QStringLiteral("ShowCmd"), SW_HIDE)) {
        case 1: case 5: case 9:
            State = Qt::WindowNoState;
            break;
        case 2: case 6: case 7:
            State = Qt::WindowMinimized;
            break;
        case 3:
            State = Qt::WindowMaximized;
            break;
        default:
            break;
        }
        // Clears the minimised, maximised and full-screen bits and keeps any other state bits,
        // such as active.
        const Qt::WindowStates Others =
            Form->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
        if (State == Qt::WindowMinimized && IsMainForm(Form)) {
            // The main window comes up normal and is minimised once its showing
            // is over, from the event queue.
            Form->setWindowState(Others);
            QMetaObject::invokeMethod(Form, &QWidget::showMinimized, Qt::QueuedConnection);
            return;
        }
        // For every form other than a minimised main form, the state is set at once.
        Form->setWindowState(Others | State);
    }
    // Reached only when the minimised main form case did not return early.
    Form->update();
}
