#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;

// A status bar of panels side by side, each with its own alignment, width and
// text; the last panel reaches the right edge whatever its width. Controls can
// be placed on it like on any other container: the panels are plain children
// laid out by hand, so child controls keep the geometry their owner gives them.
// A double click anywhere on the bar raises OnDblClick.
class TExStatusBar : public QWidget
{
    Q_OBJECT

public:
    // Gap between two panels, in pixels.
    static constexpr int PanelGap = 2;

    Q_INVOKABLE explicit TExStatusBar(QWidget *Parent = nullptr);
    ~TExStatusBar() override;

    int PanelCount() const;
    // Appends a panel and gives its index.
    int AddPanel(Qt::Alignment Alignment, int Width, const QString &Text = {});
    void ClearPanels();

    QString PanelText(int Index) const;
    void SetPanelText(int Index, const QString &Text);
    int PanelWidth(int Index) const;
    void SetPanelWidth(int Index, int Width);
    Qt::Alignment PanelAlignment(int Index) const;
    void SetPanelAlignment(int Index, Qt::Alignment Alignment);
    // Where panel Index stands on the bar at its current size.
    QRect PanelRect(int Index) const;

    QSize sizeHint() const override;

    std::function<void(QObject *Sender)> OnDblClick;

protected:
    void resizeEvent(QResizeEvent *Event) override;
    void mouseDoubleClickEvent(QMouseEvent *Event) override;

private:
    struct TPanel
    {
        int Width = 0;
        QLabel *Label = nullptr; // child of the bar
    };

    bool ValidIndex(int Index) const;
    void LayoutPanels();

    std::vector<TPanel> FPanels;
};
