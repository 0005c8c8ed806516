/*
 * Keeps a row of status panels and one label per panel in step. The setters of TStatusPanel store
 * a value and call Changed. TStatusPanels::Update, the collection's change hook, passes each
 * update to the bar's PanelsChanged, which creates or deletes labels to match the panel count and
 * then sets each label's text, alignment and geometry. Resizing only moves the labels, because the
 * last panel stretches to fill the bar.
 */
#include "persist/LmStatus.h"

#include <QLabel>
#include <QMouseEvent>

// ---- TStatusPanel ----

TStatusPanel::TStatusPanel(TCollection *Collection)
    : TCollectionItem(Collection)
{
}

void TStatusPanel::SetAlignment(Qt::Alignment Value)
{
    // Only the horizontal bits are kept, because PanelsChanged always adds AlignVCenter itself.
    Value &= Qt::AlignHorizontal_Mask;
    if (Value == FAlignment)
        return;
    FAlignment = Value;
    Changed(false);
}

void TStatusPanel::SetWidth(int Value)
{
    // A negative width counts as 0, so PanelRect never gets a negative rectangle.
    Value = qMax(0, Value);
    if (Value == FWidth)
        return;
    FWidth = Value;
    // The panels after it move.
    Changed(true);
}

void TStatusPanel::SetText(const QString &Value)
{
    if (Value == FText)
        return;
    FText = Value;
    Changed(false);
}

// ---- TStatusPanels ----

TStatusPanels::TStatusPanels(TExStatusBar *Bar)
    : TCollection(&TStatusPanel::staticMetaObject, Bar)
{
}

void TStatusPanels::Update(TCollectionItem *Item)
{
    if (auto *Bar = qobject_cast<TExStatusBar *>(Owner()))
        Bar->PanelsChanged();
}

// ---- TExStatusBar ----

TExStatusBar::TExStatusBar(QWidget *Parent)
    : QWidget(Parent)
    , FPanels(new TStatusPanels(this))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

TExStatusBar::~TExStatusBar()
{
    // No change of the panels may reach the labels while the bar goes.
    FPanels->BeginUpdate();
}

int TExStatusBar::PanelCount() const
{
    return FPanels->Count();
}

TStatusPanel *TExStatusBar::Panel(int Index) const
{
    const bool Valid = Index >= 0 && Index < PanelCount();
    Q_ASSERT_X(Valid, "TExStatusBar", "panel index out of range");
    // An index out of range asserts in debug builds and gives null otherwise, so PanelText,
    // SetPanelText and PanelRect then do nothing.
    return Valid ? FPanels->Items(Index) : nullptr;
}

int TExStatusBar::AddPanel(Qt::Alignment Alignment, int Width, const QString &Text)
{
    // The three setters below run inside one BeginUpdate and EndUpdate pair, so they are applied
    // as a single change.
    FPanels->BeginUpdate();
    auto *Added = static_cast<TStatusPanel *>(FPanels->Add());
    Added->SetAlignment(Alignment);
    Added->SetWidth(Width);
    Added->SetText(Text);
    FPanels->EndUpdate();
    return Added->Index();
}

QString TExStatusBar::PanelText(int Index) const
{
    const TStatusPanel *P = Panel(Index);
    return P ? P->Text() : QString();
}

void TExStatusBar::SetPanelText(int Index, const QString &Text)
{
    if (TStatusPanel *P = Panel(Index))
        P->SetText(Text);
}

QRect TExStatusBar::PanelRect(int Index) const
{
    if (!Panel(Index))
        return {};
    int Left = 0;
    for (int I = 0; I < Index; ++I)
        Left += FPanels->Items(I)->Width() + PanelGap;
    const int Own = FPanels->Items(Index)->Width();
    // For widths 50, 80 and 60 on a bar 300 wide, panel 2 starts at 50+2+80+2 = 134 and gets
    // qMax(60, 166) = 166 pixels.
    const int Width = Index == PanelCount() - 1 ? qMax(Own, width() - Left) : Own;
    return {Left, 0, Width, height()};
}

QSize TExStatusBar::sizeHint() const
{
    int Width = 0;
    for (int I = 0; I < PanelCount(); ++I)
        Width += FPanels->Items(I)->Width() + PanelGap;
    // Each panel adds its gap, including the last one, and the height is never less than 19.
    return {Width, qMax(19, fontMetrics().height() + 6)};
}

void TExStatusBar::PanelsChanged()
{
    // Extra labels are deleted from the end, so each remaining label still matches the panel at
    // its own index.
    while (FLabels.size() > size_t(PanelCount())) {
        delete FLabels.back();
        FLabels.pop_back();
    }
    while (FLabels.size() < size_t(PanelCount())) {
        auto *Label = new QLabel(this);
        Label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        Label->setIndent(2);
        // A double click on a panel is a double click on the bar.
        Label->setAttribute(Qt::WA_TransparentForMouseEvents);
        Label->show();
        FLabels.push_back(Label);
    }
    for (int I = 0; I < PanelCount(); ++I) {
        const TStatusPanel *P = FPanels->Items(I);
        FLabels[I]->setText(P->Text());
        FLabels[I]->setAlignment(P->Alignment() | Qt::AlignVCenter);
        FLabels[I]->setGeometry(PanelRect(I));
    }
}

void TExStatusBar::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    for (int I = 0; I < int(FLabels.size()); ++I)
        FLabels[I]->setGeometry(PanelRect(I));
}

void TExStatusBar::mouseDoubleClickEvent(QMouseEvent *Event)
{
    // Only a left double click with a handler set is taken here; any other double click goes to
    // QWidget.
    if (Event->button() == Qt::LeftButton && OnDblClick) {
        OnDblClick(this);
        Event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(Event);
}
