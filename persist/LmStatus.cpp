#include "persist/LmStatus.h"

#include <QLabel>
#include <QMouseEvent>

TExStatusBar::TExStatusBar(QWidget *Parent)
    : QWidget(Parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

TExStatusBar::~TExStatusBar() = default;

int TExStatusBar::PanelCount() const
{
    return int(FPanels.size());
}

bool TExStatusBar::ValidIndex(int Index) const
{
    const bool Valid = Index >= 0 && Index < PanelCount();
    Q_ASSERT_X(Valid, "TExStatusBar", "panel index out of range");
    return Valid;
}

int TExStatusBar::AddPanel(Qt::Alignment Alignment, int Width, const QString &Text)
{
    auto *Label = new QLabel(Text, this);
    Label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Label->setAlignment(Alignment | Qt::AlignVCenter);
    Label->setIndent(2);
    // A double click on a panel is a double click on the bar.
    Label->setAttribute(Qt::WA_TransparentForMouseEvents);
    Label->show();
    FPanels.push_back({qMax(0, Width), Label});
    LayoutPanels();
    return PanelCount() - 1;
}

void TExStatusBar::ClearPanels()
{
    for (TPanel &Panel : FPanels)
        delete Panel.Label;
    FPanels.clear();
}

QString TExStatusBar::PanelText(int Index) const
{
    return ValidIndex(Index) ? FPanels[Index].Label->text() : QString();
}

void TExStatusBar::SetPanelText(int Index, const QString &Text)
{
    if (ValidIndex(Index))
        FPanels[Index].Label->setText(Text);
}

int TExStatusBar::PanelWidth(int Index) const
{
    return ValidIndex(Index) ? FPanels[Index].Width : 0;
}

void TExStatusBar::SetPanelWidth(int Index, int Width)
{
    if (!ValidIndex(Index) || FPanels[Index].Width == qMax(0, Width))
        return;
    FPanels[Index].Width = qMax(0, Width);
    LayoutPanels();
}

Qt::Alignment TExStatusBar::PanelAlignment(int Index) const
{
    return ValidIndex(Index) ? FPanels[Index].Label->alignment() & Qt::AlignHorizontal_Mask
                             : Qt::Alignment();
}

void TExStatusBar::SetPanelAlignment(int Index, Qt::Alignment Alignment)
{
    if (ValidIndex(Index))
        FPanels[Index].Label->setAlignment((Alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
}

QRect TExStatusBar::PanelRect(int Index) const
{
    if (!ValidIndex(Index))
        return {};
    int Left = 0;
    for (int I = 0; I < Index; ++I)
        Left += FPanels[I].Width + PanelGap;
    const bool Last = Index == PanelCount() - 1;
    const int Width = Last ? qMax(FPanels[Index].Width, width() - Left) : FPanels[Index].Width;
    return {Left, 0, Width, height()};
}

QSize TExStatusBar::sizeHint() const
{
    int Width = 0;
    for (const TPanel &Panel : FPanels)
        Width += Panel.Width + PanelGap;
    return {Width, qMax(19, fontMetrics().height() + 6)};
}

void TExStatusBar::LayoutPanels()
{
    for (int I = 0; I < PanelCount(); ++I)
        FPanels[I].Label->setGeometry(PanelRect(I));
}

void TExStatusBar::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    LayoutPanels();
}

void TExStatusBar::mouseDoubleClickEvent(QMouseEvent *Event)
{
    if (Event->button() == Qt::LeftButton && OnDblClick) {
        OnDblClick(this);
        Event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(Event);
}
