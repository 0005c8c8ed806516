// The form components behind a window's commands: an image list, actions that
// show one of its images by index, and the action list that owns them and
// updates them whenever the application goes idle.
//
// User-interface thread only.
#pragma once

#include <QAction>
#include <QActionGroup>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QStringList>

#include <functional>

// Pictures of one size, addressed by index. Files names the pictures (resource
// paths of SVG files, drawn crisp at any size the screen asks for).
class TImageList : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList Files READ Files WRITE SetFiles)
    Q_PROPERTY(QSize ImageSize READ ImageSize WRITE SetImageSize)

public:
    Q_INVOKABLE explicit TImageList(QObject *Parent = nullptr);

    const QStringList &Files() const { return FFiles; }
    void SetFiles(const QStringList &Files);
    QSize ImageSize() const { return FImageSize; }
    void SetImageSize(QSize Size) { FImageSize = Size; }

    int Count() const { return int(FIcons.size()); }
    // A null icon outside 0 .. Count() - 1.
    QIcon Icon(int Index) const;

private:
    QStringList FFiles;
    QList<QIcon> FIcons;
    QSize FImageSize{16, 16};
};

class TActionList;

// An action whose picture is entry ImageIndex of its list's images (none for -1).
class TAction : public QAction
{
    Q_OBJECT
    Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)

public:
    Q_INVOKABLE explicit TAction(QObject *Parent = nullptr);

    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Index);
    // Takes the picture again, after the list's images changed.
    void UpdateImage();

private:
    int FImageIndex = -1;
};

// Owns a window's actions (its QObject children). OnUpdate runs each time the
// application is about to wait for events while the owning window is shown and
// not behind a modal dialog, so that the actions' enabled states follow the
// program's state without every change having to say so.
class TActionList : public QActionGroup
{
    Q_OBJECT
    Q_PROPERTY(TImageList *Images READ Images WRITE SetImages)

public:
    Q_INVOKABLE explicit TActionList(QObject *Parent = nullptr);

    TImageList *Images() const { return FImages; }
    void SetImages(TImageList *Images);

    std::function<void()> OnUpdate;

private:
    bool IsWindowUsable() const;

    QPointer<TImageList> FImages;
};

// Makes the classes above known to the form reader.
void RegisterActionClasses();
