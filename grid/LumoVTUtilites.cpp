/*
 * Keeps a TVTHeaderColumn record for each section alongside QHeaderView's own state and pushes the
 * record's width and options onto the sections. SetColumns only stores records. ApplyColumns must
 * run once the model has created the sections, because ApplyColumnOptions skips indexes the view
 * does not have yet. Widths are read back from the view for shown sections and from the record
 * otherwise.
 */
#include "grid/LumoVTUtilites.h"

#include <QMouseEvent>

using namespace LmVT;

TVTHeaderNotStored::TVTHeaderNotStored(QWidget *Parent)
    : QHeaderView(Qt::Horizontal, Parent)
{
    setStretchLastSection(false);
    // Columns as narrow as a state icon stay possible.
    setMinimumSectionSize(10);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A hidden section reports width 0; keep what it had so it can be saved and shown again.
    connect(this, &QHeaderView::sectionResized, this, [this](int Index, int, int NewSize) {
        if (Index >= 0 && Index < ColumnCount() && !isSectionHidden(Index) && NewSize > 0)
            FColumns[Index].Width = NewSize;
    });
}

void TVTHeaderNotStored::SetHeight(int Value)
{
    if (Value == FHeight)
        return;
    FHeight = Value;
    updateGeometry();
}

void TVTHeaderNotStored::SetOptions(TVTHeaderOptions Value)
{
    FOptions = Value;
    setVisible(FOptions.testFlag(hoVisible));
    setSectionsMovable(FOptions.testFlag(hoDrag));
    // Clicking is switched on for the whole header here; mousePressEvent narrows it for the
    // pressed column.
    setSectionsClickable(true);
    // Hot tracking is the style's hover look of the section under the mouse.
    viewport()->setAttribute(Qt::WA_Hover, FOptions.testFlag(hoHotTrack));
    // Whether a section can be resized depends on hoColumnResize, so every section's mode is
    // recomputed.
    for (int I = 0; I < ColumnCount(); ++I)
        ApplyColumnOptions(I);
}

void TVTHeaderNotStored::SetHeaderFont(const TLmFont &Value)
{
    FFont = Value;
    setFont(FFont.ToQFont());
}

void TVTHeaderNotStored::SetAutoSizeIndex(int Value)
{
    FAutoSizeIndex = Value;
    for (int I = 0; I < ColumnCount(); ++I)
        ApplyColumnOptions(I);
}

void TVTHeaderNotStored::SetColumns(const QList<TVTHeaderColumn> &Columns)
{
    FColumns = Columns;
}

int TVTHeaderNotStored::ColumnWidth(int Index) const
{
    if (Index < 0 || Index >= ColumnCount())
        return 0;
    // A hidden section, or one the view has not created yet, answers with the stored width.
    return isSectionHidden(Index) || count() <= Index ? FColumns.at(Index).Width : sectionSize(Index);
}

void TVTHeaderNotStored::SetColumnWidth(int Index, int Width)
{
    if (Index < 0 || Index >= ColumnCount() || Width < 0)
        return;
    FColumns[Index].Width = Width;
    // Sections not yet created get this width from ApplyColumns later.
    if (Index < count())
        resizeSection(Index, Width);
}

int TVTHeaderNotStored::ColumnPosition(int Index) const
{
    return Index >= 0 && Index < count() ? visualIndex(Index) : -1;
}

void TVTHeaderNotStored::SetColumnPosition(int Index, int Position)
{
    if (Index < 0 || Index >= count())
        return;
    // Position counts from 0 at the left and is clamped to the last place, e.g. 9 with four
    // sections moves the column to place 3.
    moveSection(visualIndex(Index), qBound(0, Position, count() - 1));
}

TVTColumnOptions TVTHeaderNotStored::ColumnOptions(int Index) const
{
    return Index >= 0 && Index < ColumnCount() ? FColumns.at(Index).Options : TVTColumnOptions();
}

void TVTHeaderNotStored::SetColumnOptions(int Index, TVTColumnOptions Value)
{
    if (Index < 0 || Index >= ColumnCount())
        return;
    FColumns[Index].Options = Value;
    ApplyColumnOptions(Index);
}

void TVTHeaderNotStored::ApplyColumns()
{
    for (int I = 0; I < ColumnCount() && I < count(); ++I) {
        resizeSection(I, FColumns.at(I).Width);
        ApplyColumnOptions(I);
    }
}

void TVTHeaderNotStored::ApplyColumnOptions(int Index)
{
    if (Index >= count())
        return;
    const TVTColumnOptions Options = FColumns.at(Index).Options;
    // A section is user-resizable only when both the header's hoColumnResize and the column's
    // coResizable are set; the auto-size column stretches either way.
    const bool Resizable = FOptions.testFlag(hoColumnResize) && Options.testFlag(coResizable);
    if (Index == FAutoSizeIndex)
        setSectionResizeMode(Index, QHeaderView::Stretch);
    else
        setSectionResizeMode(Index, Resizable ? QHeaderView::Interactive : QHeaderView::Fixed);
    const int Width = FColumns.at(Index).Width;
    setSectionHidden(Index, !Options.testFlag(coVisible));
    // The stored width is put back when a column is shown again.
    if (!isSectionHidden(Index) && sectionSize(Index) != Width)
        resizeSection(Index, Width);
}

QSize TVTHeaderNotStored::sizeHint() const
{
    QSize Result = QHeaderView::sizeHint();
    // The height comes from the Height property alone; the width stays the view's own.
    Result.setHeight(FHeight);
    return Result;
}

void TVTHeaderNotStored::mousePressEvent(QMouseEvent *Event)
{
    // Moving and clicking are switches of the whole header view; set them for the
    // column under the mouse before the view looks at them.
    const int Index = logicalIndexAt(Event->position().toPoint());
    // A press outside any section gives index -1 and empty options, so it allows neither moving
    // nor clicking.
    const TVTColumnOptions Options = ColumnOptions(Index);
    setSectionsMovable(FOptions.testFlag(hoDrag) && Options.testFlag(coDraggable));
    setSectionsClickable(Options.testFlag(coAllowClick) && Options.testFlag(coEnabled));
    QHeaderView::mousePressEvent(Event);
}
