/*
 * Implements the image list, the actions that take their icon from it, and the action list that
 * groups them. SetFiles rebuilds one icon per file. A TAction looks up its icon through its parent
 * list's Images, so SetImages runs UpdateImage again on each TAction in the group. The list's
 * OnUpdate runs on every Idle signal of the application instance, but only while IsWindowUsable
 * holds.
 */
#include "app/ActionList.h"

#include "platform/Application.h"
#include "platform/FormResource.h"

#include <QApplication>
#include <QWidget>

TImageList::TImageList(QObject *Parent)
    : QObject(Parent)
{
}

void TImageList::SetFiles(const QStringList &Files)
{
    FFiles = Files;
    FIcons.clear();
    for (const QString &File : Files)
        FIcons.append(QIcon(File));
}

QIcon TImageList::Icon(int Index) const
{
    return Index >= 0 && Index < FIcons.size() ? FIcons.at(Index) : QIcon();
}

TAction::TAction(QObject *Parent)
    : QAction(Parent)
{
}

void TAction::SetImageIndex(int Index)
{
    if (Index == FImageIndex)
        return;
    FImageIndex = Index;
    UpdateImage();
}

void TAction::UpdateImage()
{
    // Only a TAction whose QObject parent is a TActionList with images finds an icon; any other
    // parent gives a null icon.
    const auto *List = qobject_cast<TActionList *>(parent());
    setIcon(List && List->Images() ? List->Images()->Icon(FImageIndex) : QIcon());
}

TActionList::TActionList(QObject *Parent)
    : QActionGroup(Parent)
{
    // An action list groups commands; it never makes them exclusive.
    setExclusionPolicy(ExclusionPolicy::None);
    if (TApplication *App = TApplication::Instance()) {
        connect(App, &TApplication::Idle, this, [this] {
            if (OnUpdate && IsWindowUsable())
                OnUpdate();
        });
    }
}

bool TActionList::IsWindowUsable() const
{
    // A hidden window shows no actions, and one behind a modal dialog takes
    // no commands: their states are brought up to date once it is back.
    const auto *Owner = qobject_cast<const QWidget *>(parent());
    if (!Owner || !Owner->window()->isVisible())
        return false;
    const QWidget *Modal = QApplication::activeModalWidget();
    return !Modal || Modal == Owner->window();
}

void TActionList::SetImages(TImageList *Images)
{
    FImages = Images;
    for (QAction *Action : actions()) {
        if (auto *Own = qobject_cast<TAction *>(Action))
            Own->UpdateImage();
    }
}

void RegisterActionClasses()
{
    TFormClasses::Register<TImageList>();
    TFormClasses::Register<TAction>();
    TFormClasses::Register<TActionList>();
}
