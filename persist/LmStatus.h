#pragma once

#include "platform/Collection.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class TExStatusBar;

// One panel of a TExStatusBar.
class TStatusPanel : public TCollectionItem
{
    Q_OBJECT
    Q_PROPERTY(Qt::Alignment Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(QString Text READ Text WRITE SetText)

public:
    Q_INVOKABLE explicit TStatusPanel(TCollection *Collection = nullptr);

    // Horizontal alignment of the text.
    Qt::Alignment Alignment() const { return FAlignment; }
    void SetAlignment(Qt::Alignment Value);
    int Width() const { return FWidth; }
    void SetWidth(int Value);
    QString Text() const { return FText; }
    void SetText(const QString &Value);

private:
    Qt::Alignment FAlignment = Qt::AlignLeft;
    int FWidth = 50;
    QString FText;
};

// The panels of a bar; every change shows on the bar at once.
class TStatusPanels : public TCollection
{
    Q_OBJECT

public:
    explicit TStatusPanels(TExStatusBar *Bar = nullptr);

    TStatusPanel *Items(int Index) const { return ItemAs<TStatusPanel>(Index); }

protected:
    void Update(TCollectionItem *Item) override;
};

// A status bar of panels side by side, each with its own alignment, width and
// text; the last panel reaches the right edge whatever its width. Controls can
// be placed on it like on any other container: the panels are plain children
// laid out by hand, so child controls keep the geometry their owner gives them.
// A double click anywhere on the bar raises OnDblClick.
class TExStatusBar : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(TStatusPanels *Panels READ Panels)

public:
    // Gap between two panels, in pixels.
    static constexpr int PanelGap = 2;

    Q_INVOKABLE explicit TExStatusBar(QWidget *Parent = nullptr);
    ~TExStatusBar() override;

    TStatusPanels *Panels() const { return FPanels; }
    int PanelCount() const;
    // Appends a panel and gives its index.
    int AddPanel(Qt::Alignment Alignment, int Width, const QString &Text = {});

    QString PanelText(int Index) const;
    void SetPanelText(int Index, const QString &Text);
    // Where panel Index stands on the bar at its current size.
    QRect PanelRect(int Index) const;

    QSize sizeHint() const override;

    std::function<void(QObject *Sender)> OnDblClick;

protected:
    void resizeEvent(QResizeEvent *Event) override;
    void mouseDoubleClickEvent(QMouseEvent *Event) override;

private:
    friend class TStatusPanels;

    TStatusPanel *Panel(int Index) const;
    // Makes the panel labels match the panels.
    void PanelsChanged();

    TStatusPanels *FPanels; // child
    std::vector<QLabel *> FLabels; // children, one per panel
};
