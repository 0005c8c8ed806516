#pragma once

#include "editors/LmFont.h"

#include <QHeaderView>
#include <QList>
#include <QObject>
#include <QRect>
#include <QString>

class TVirtualGrid;

namespace LmVT {
Q_NAMESPACE

// What a header column allows. A column without coResizable keeps its width, one
// without coDraggable cannot be moved by the user, one without coVisible is hidden.
enum TVTColumnOption {
    coAllowClick = 0x01,
    coDraggable = 0x02,
    coEnabled = 0x04,
    coParentBidiMode = 0x08,
    coParentColor = 0x10,
    coResizable = 0x20,
    coShowDropMark = 0x40,
    coVisible = 0x80,
};
Q_DECLARE_FLAGS(TVTColumnOptions, TVTColumnOption)
Q_FLAG_NS(TVTColumnOptions)

constexpr TVTColumnOptions DefaultColumnOptions{0xFF};

// The bits keep the forms' numbering ($0C9E for the grid's default).
enum TVTHeaderOption {
    hoColumnResize = 0x0002,
    hoDblClickResize = 0x0004,
    hoDrag = 0x0008,
    hoHotTrack = 0x0010,
    hoShowHint = 0x0080,
    hoVisible = 0x0400,
    hoAutoSpring = 0x0800,
};
Q_DECLARE_FLAGS(TVTHeaderOptions, TVTHeaderOption)
Q_FLAG_NS(TVTHeaderOptions)

// The kinds of image a grid asks its OnGetImageIndex handler for.
enum TVTImageKind { ikNormal, ikSelected, ikState, ikOverlay };
Q_ENUM_NS(TVTImageKind)

} // namespace LmVT

Q_DECLARE_OPERATORS_FOR_FLAGS(LmVT::TVTColumnOptions)
Q_DECLARE_OPERATORS_FOR_FLAGS(LmVT::TVTHeaderOptions)

// What a header column shows and allows besides its width, place and visibility,
// which the header view itself keeps.
struct TVTHeaderColumn
{
    QString Text;
    QString Hint;
    qint32 Tag = 0;
    qint32 Color = 0;
    LmVT::TVTColumnOptions Options = LmVT::DefaultColumnOptions;
    // The width a hidden column comes back with; the header view reports 0 for it.
    int Width = 50;
};

// The grid's header. It is no published property of the grid, so its columns never
// reach a form resource: the grid rebuilds them from its categories after loading.
// Column options act per section: resizing (Fixed without coResizable), moving
// (refused when the pressed column lacks coDraggable), clicking, visibility.
class TVTHeaderNotStored : public QHeaderView
{
    Q_OBJECT

public:
    explicit TVTHeaderNotStored(QWidget *Parent = nullptr);

    int Height() const { return FHeight; }
    void SetHeight(int Value);
    LmVT::TVTHeaderOptions Options() const { return FOptions; }
    void SetOptions(LmVT::TVTHeaderOptions Value);
    // The header's font with the forms' character-set number.
    const TLmFont &HeaderFont() const { return FFont; }
    void SetHeaderFont(const TLmFont &Value);
    // The column that takes the remaining width; -1 for none.
    int AutoSizeIndex() const { return FAutoSizeIndex; }
    void SetAutoSizeIndex(int Value);

    int ColumnCount() const { return int(FColumns.size()); }
    const TVTHeaderColumn &Column(int Index) const { return FColumns.at(Index); }
    // Replaces every column; the owner resets its model around it.
    void SetColumns(const QList<TVTHeaderColumn> &Columns);
    // Width, place (0 = leftmost) and options of a column given by its index.
    int ColumnWidth(int Index) const;
    void SetColumnWidth(int Index, int Width);
    int ColumnPosition(int Index) const;
    void SetColumnPosition(int Index, int Position);
    LmVT::TVTColumnOptions ColumnOptions(int Index) const;
    void SetColumnOptions(int Index, LmVT::TVTColumnOptions Value);
    // Puts the stored widths and options onto the sections after a model reset.
    void ApplyColumns();

    QSize sizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent *Event) override;

private:
    void ApplyColumnOptions(int Index);

    QList<TVTHeaderColumn> FColumns;
    TLmFont FFont;
    LmVT::TVTHeaderOptions FOptions;
    int FHeight = 21;
    int FAutoSizeIndex = -1;
};

// The link between a grid and the in-place editor of one cell. The grid creates a
// link per edit, prepares it, sizes and begins it, and later ends (keep the value)
// or cancels it; the link owns its editor widget, which it parents to the grid's
// viewport. Keys pressed in the editor go to the editor widget directly.
class IVTEditLink
{
public:
    virtual ~IVTEditLink() = default;
    virtual bool BeginEdit() = 0;
    virtual bool CancelEdit() = 0;
    virtual bool EndEdit() = 0;
    // False: this cell is not edited after all.
    virtual bool PrepareEdit(TVirtualGrid *Tree, int Node, int Column) = 0;
    virtual QRect GetBounds() const = 0;
    virtual void SetBounds(QRect R) = 0;
};
