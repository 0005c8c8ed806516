/*
 * Presents a flat, virtual table in a QTreeView: the model stores no cells and forwards every role
 * to CellData, which answers from the header's columns, per-node data and the grid's handlers.
 * Columns are built from the categories' property items, and each column's Tag packs the indexes
 * GetPropertyItem uses to find its item again. Node data in FNodes is created on first use by
 * InitializedNode and freed when rows go away. One IVTEditLink at a time edits a cell: EditNode
 * focuses the cell, then creates, prepares and begins the link; EndEditNode or CancelEditNode
 * drops it. ReadLayout and WriteLayout keep the column arrangement in an ini section.
 */
#include "grid/LumoVirtualGrid.h"

#include "editors/LmMultiTool.h"
#include "platform/IniFile.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

using namespace LmVT;

namespace {

// Tree options of the grid that Qt has a place for.
constexpr QAbstractItemView::EditTriggers GridEditTriggers =
    QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked;
// The bits of hoColumnResize, hoDblClickResize, hoDrag, hoHotTrack, hoShowHint, hoVisible and
// hoAutoSpring.
constexpr TVTHeaderOptions GridHeaderOptions{0x0C9E};
// Shown in place of the text of password string properties, whatever the value's length.
constexpr QLatin1String PasswordText("*****");

} // namespace

void PostEditCommand(TVirtualGrid *Grid, int Command)
{
    // The command is posted, so event handles it after the current event has returned, for
    // instance after an editor's own key handling.
    QCoreApplication::postEvent(Grid, new TVGEditCommandEvent(Command));
}

// The rows are a count and the cells are asked of the grid: the model stores nothing.
class TVirtualGridModel final : public QAbstractItemModel
{
public:
    explicit TVirtualGridModel(TVirtualGrid *Grid)
        : QAbstractItemModel(Grid)
        , FGrid(Grid)
    {
    }

    QModelIndex index(int Row, int Column, const QModelIndex &Parent = QModelIndex()) const override
    {
        // Rows and columns come from the grid's node count and the header's column count; anything
        // outside them, or any child, gives an invalid index.
        if (Parent.isValid() || Row < 0 || Column < 0 || Row >= FGrid->FRootNodeCount
            || Column >= FGrid->FHeader->ColumnCount())
            return QModelIndex();
        return createIndex(Row, Column);
    }
    QModelIndex parent(const QModelIndex &) const override { return QModelIndex(); }
    int rowCount(const QModelIndex &Parent = QModelIndex()) const override
    {
        return Parent.isValid() ? 0 : FGrid->FRootNodeCount;
    }
    int columnCount(const QModelIndex &Parent = QModelIndex()) const override
    {
        return Parent.isValid() ? 0 : FGrid->FHeader->ColumnCount();
    }
    bool hasChildren(const QModelIndex &Parent = QModelIndex()) const override
    {
        return !Parent.isValid() && FGrid->FRootNodeCount > 0;
    }
    QVariant data(const QModelIndex &Index, int Role) const override
    {
        if (!Index.isValid())
            return QVariant();
        return FGrid->CellData(Index.row(), Index.column(), Role);
    }
    Qt::ItemFlags flags(const QModelIndex &Index) const override
    {
        // There is no ItemIsEditable flag: edits start through TVirtualGrid::edit, which does not
        // consult these flags.
        return Index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren
                               : Qt::NoItemFlags;
    }
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override
    {
        if (Orientation != Qt::Horizontal || Section < 0 || Section >= FGrid->FHeader->ColumnCount())
            return QVariant();
        const TVTHeaderColumn &Column = FGrid->FHeader->Column(Section);
        switch (Role) {
        case Qt::DisplayRole:
            return Column.Text;
        case Qt::ToolTipRole:
            // Column hints show only when the header has hoShowHint.
            if (FGrid->FHeader->Options().testFlag(hoShowHint) && !Column.Hint.isEmpty())
                return Column.Hint;
            return QVariant();
        case Qt::ForegroundRole:
            // A disabled column draws its caption in the palette's disabled button-text colour.
            if (!Column.Options.testFlag(coEnabled))
                return FGrid->palette().brush(QPalette::Disabled, QPalette::ButtonText);
            return QVariant();
        default:
            return QVariant();
        }
    }

    void BeginReset() { beginResetModel(); }
    void EndReset() { endResetModel(); }
    // Change runs between the begin and end notifications, so the views see the old count before
    // and the new count after.
    void InsertRows(int From, int To, const std::function<void()> &Change)
    {
        beginInsertRows(QModelIndex(), From, To);
        Change();
        endInsertRows();
    }
    void RemoveRows(int From, int To, const std::function<void()> &Change)
    {
        beginRemoveRows(QModelIndex(), From, To);
        Change();
        endRemoveRows();
    }

private:
    TVirtualGrid *FGrid;
};

// Paints a cell the way the grid shows it: grid lines, the colour swatch of colour
// columns and the yellow frame of the focused cell, around the standard item.
class TVirtualGridDelegate final : public QStyledItemDelegate
{
public:
    explicit TVirtualGridDelegate(TVirtualGrid *Grid)
        : QStyledItemDelegate(Grid)
        , FGrid(Grid)
    {
    }

    void paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        QStyleOptionViewItem Item = Option;
        initStyleOption(&Item, Index);
        // The yellow frame marks the focused cell; the style's focus rectangle would double it.
        Item.state &= ~QStyle::State_HasFocus;
        const int Node = Index.row();
        const int Column = Index.column();
        const QRect Cell = Option.rect;

        Painter->save();
        // Grid lines use the style's table colour when it gives a valid one, else the palette's
        // Mid colour. Only the bottom and right edges are drawn, and the item rectangle shrinks by
        // a pixel to stay clear of them.
        const QColor Lines = QColor::fromRgba(
            uint(FGrid->style()->styleHint(QStyle::SH_Table_GridLineColor, &Option, FGrid)));
        Painter->setPen(Lines.isValid() ? Lines : FGrid->palette().color(QPalette::Mid));
        Painter->drawLine(Cell.bottomLeft(), Cell.bottomRight());
        Painter->drawLine(Cell.topRight(), Cell.bottomRight());
        Painter->restore();
        Item.rect.adjust(0, 0, -1, -1);

        TLmPropertyItem *Property = FGrid->GetPropertyItem(Column);
        if (Property && Property->DataType() == dtColor) {
            QVariant Value;
            FGrid->GetCellValue(Node, Column, Value, Property);
            const QColor Swatch = ColorToQColor(Value.toInt(), FGrid->palette());
            const int Height = Cell.height();
            Painter->save();
            Painter->setPen(Qt::black);
            Painter->setBrush(Swatch.isValid() ? QBrush(Swatch) : QBrush(Qt::NoBrush));
            // Example: a cell 18 pixels high gets a 15 by 14 swatch two pixels in from its
            // top-left corner, and the item's content starts 14 pixels further right.
            Painter->drawRect(QRect(QPoint(Cell.left() + 2, Cell.top() + 2), QSize(Height - 3, Height - 4)));
            Painter->restore();
            Item.rect.setLeft(Item.rect.left() + Height - 4);
        }

        FGrid->style()->drawControl(QStyle::CE_ItemViewItem, &Item, Painter, FGrid);

        // The frame is left out while any editor is open.
        if (!FGrid->IsEditing() && Node == FGrid->FocusedNode() && Column == FGrid->FocusedColumn()) {
            Painter->save();
            Painter->setPen(ColorToQColor(clYellow, FGrid->palette()));
            Painter->setBrush(Qt::NoBrush);
            Painter->drawRect(Cell.adjusted(0, 0, -1, -1));
            Painter->restore();
        }
    }

    QSize sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        // Every row is FDefaultNodeHeight high, matching the uniform row heights set on the view.
        return QSize(QStyledItemDelegate::sizeHint(Option, Index).width(), FGrid->FDefaultNodeHeight);
    }

private:
    TVirtualGrid *FGrid;
};

// ---------------------------------------------------------------------------

TVirtualGrid::TVirtualGrid(QWidget *Parent)
    : QTreeView(Parent)
    , FCategories(new TLmCategoryItemList(this, &TLmPropertyGridItem::staticMetaObject))
    , FHeader(new TVTHeaderNotStored(this))
    , FModel(new TVirtualGridModel(this))
{
    setHeader(FHeader);
    setModel(FModel);
    setItemDelegate(new TVirtualGridDelegate(this));

    TLmFont HeaderFont = TLmFont::FromQFont(QApplication::font(), TLmFont::RUSSIAN_CHARSET);
    HeaderFont.Style |= TLmFont::fsBold;
    FHeader->SetHeaderFont(HeaderFont);
    FHeader->SetHeight(21);
    // These options make the header visible, draggable, hot-tracked and resizable; an auto-size
    // index of -1 leaves no column stretched.
    FHeader->SetOptions(GridHeaderOptions);
    FHeader->SetAutoSizeIndex(-1);

    // Rows are siblings of one level and all of one height: the view lays them out
    // from the count alone and asks only the visible ones for their contents.
    setUniformRowHeights(true);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setAnimated(false);
    setAllColumnsShowFocus(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(GridEditTriggers);
    setMouseTracking(true);
    setTreePosition(-1);

    // An open editor follows its cell when a column is resized or moved.
    connect(FHeader, &QHeaderView::sectionResized, this, [this] { UpdateEditBounds(); });
    connect(FHeader, &QHeaderView::sectionMoved, this, [this] { UpdateEditBounds(); });
}

TVirtualGrid::~TVirtualGrid()
{
    FEditLink.reset();
    // Freeing the items would report each removal to a grid that is going away.
    FCategories->BeginUpdate();
    delete FCategories;
    FCategories = nullptr;
}

void TVirtualGrid::SetCategories(TLmCategoryItemList *Value)
{
    if (!Value || Value == FCategories)
        return;
    BeginUpdate();
    try {
        // If assigning or rebuilding throws, the update is closed and the view repainted before
        // the exception passes on, so the update count stays balanced.
        FCategories->Assign(*Value);
        RebuildColumns();
    } catch (...) {
        EndUpdate();
        InvalidateAll();
        throw;
    }
    EndUpdate();
    InvalidateAll();
}

int TVirtualGrid::TreeColumn() const
{
    const int Count = FHeader->ColumnCount();
    // The saved value is kept as given and clamped on use: e.g. 5 with three columns gives 2, and
    // no columns give -1.
    return Count == 0 ? -1 : qBound(0, FSavedTreeColumn, Count - 1);
}

void TVirtualGrid::SetTreeColumn(int Value)
{
    FSavedTreeColumn = Value;
    setTreePosition(TreeColumn());
    InvalidateAll();
}

void TVirtualGrid::SetTreeShowRoot(bool Value)
{
    // Root and tree lines go together; how branch lines look is the style's choice.
    FTreeShowRoot = Value;
    setRootIsDecorated(Value);
    InvalidateAll();
}

void TVirtualGrid::SetRootNodeCount(int Value)
{
    Value = qMax(0, Value);
    const int Old = FRootNodeCount;
    if (Value == Old)
        return;
    // Growing, e.g. from 6 to 10, announces rows 6..9 and sets the count inside the notification;
    // no node is initialized until a row is asked for.
    if (Value > Old) {
        FModel->InsertRows(Old, Value - 1, [&] { FRootNodeCount = Value; });
        return;
    }
    // An editor on a row that disappears is cancelled, not ended, before the rows go.
    if (FEditLink && FEditNode >= Value)
        CancelEditNode();
    FModel->RemoveRows(Value, Old - 1, [&] {
        FRootNodeCount = Value;
        // Keys are gathered first because DoFreeNode removes entries from the map being walked;
        // e.g. shrinking from 10 to 6 frees the data of nodes 6 to 9.
        QList<int> Gone;
        for (auto It = FNodes.cbegin(); It != FNodes.cend(); ++It) {
            if (It.key() >= Value)
                Gone.append(It.key());
        }
        for (int Node : Gone)
            DoFreeNode(Node);
    });
}

void TVirtualGrid::SetDefaultText(const QString &Value)
{
    if (Value == FDefaultText)
        return;
    FDefaultText = Value;
    InvalidateAll();
}

void TVirtualGrid::SetDefaultNodeHeight(int Value)
{
    // Non-positive heights are refused; a new height only schedules a relayout, since every row
    // has this height.
    if (Value <= 0 || Value == FDefaultNodeHeight)
        return;
    FDefaultNodeHeight = Value;
    scheduleDelayedItemsLayout();
}

void TVirtualGrid::SetImages(const QList<QIcon> &Value)
{
    FImages = Value;
    InvalidateAll();
}

void TVirtualGrid::InvalidateAll()
{
    viewport()->update();
}

void TVirtualGrid::Repaint()
{
    viewport()->repaint();
}

void TVirtualGrid::BeginUpdate()
{
    // Updates nest: the viewport stops repainting at the first BeginUpdate and resumes at the
    // matching last EndUpdate; an extra EndUpdate is ignored.
    if (FUpdateCount++ == 0)
        viewport()->setUpdatesEnabled(false);
}

void TVirtualGrid::EndUpdate()
{
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        viewport()->setUpdatesEnabled(true);
}

// ---------------------------------------------------------------------------

TLmPropertyItem *TVirtualGrid::GetPropertyItem(int Column) const
{
    if (Column < 0 || Column >= FHeader->ColumnCount())
        return nullptr;
    // BuildColumns packs the category index into the low 16 bits of Tag and the property index
    // into the high 16 bits; e.g. Tag 0x00030001 names property 3 of category 1. An index beyond
    // either list gives no item.
    const quint32 Tag = quint32(FHeader->Column(Column).Tag);
    const int CategoryIndex = int(Tag & 0xFFFF);
    const int PropertyIndex = int(Tag >> 16);
    if (CategoryIndex >= FCategories->Count())
        return nullptr;
    TLmPropertyItemList *Properties = FCategories->Items(CategoryIndex)->Propertyes();
    if (!Properties || PropertyIndex >= Properties->Count())
        return nullptr;
    return Properties->Items(PropertyIndex);
}

void TVirtualGrid::ResetModel(const std::function<void()> &Change)
{
    // The open editor is cancelled because the reset can remove its cell.
    if (FEditLink)
        CancelEditNode();
    FModel->BeginReset();
    Change();
    FModel->EndReset();
    // The reset recreates the header's sections, so stored widths and options can only be applied
    // afterwards.
    FHeader->ApplyColumns();
}

void TVirtualGrid::BuildColumns()
{
    BeginUpdate();
    QList<TVTHeaderColumn> Columns;
    // One column per property, categories in order. A TLmPropertyGridItem supplies width, colour
    // and options; other items keep the column defaults (width 50, all options).
    for (int C = 0; C < FCategories->Count(); ++C) {
        TLmPropertyItemList *Properties = FCategories->Items(C)->Propertyes();
        for (int P = 0; Properties && P < Properties->Count(); ++P) {
            TLmPropertyItem *Item = Properties->Items(P);
            TVTHeaderColumn Column;
            Column.Text = Item->Caption();
            Column.Hint = Item->Hint();
            Column.Tag = qint32((quint32(P) << 16) | quint32(C));
            if (const auto *GridItem = qobject_cast<TLmPropertyGridItem *>(Item)) {
                Column.Width = GridItem->Width();
                Column.Color = GridItem->Color();
                Column.Options = GridItem->Options();
            }
            Columns.append(Column);
        }
    }
    ResetModel([&] {
        FHeader->SetColumns(Columns);
        // Without categories the rows go too, along with all their node data.
        if (FCategories->Count() == 0) {
            const QList<int> Nodes = FNodes.keys();
            for (int Node : Nodes)
                DoFreeNode(Node);
            FRootNodeCount = 0;
        }
    });
    EndUpdate();
}

void TVirtualGrid::RebuildColumns()
{
    if (selectionModel())
        selectionModel()->clearSelection();
    BuildColumns();
    // Nodes that already have data are initialized again, so OnInitNode and the row-index lookup
    // run for the new columns; their modified-cell bits keep their old size.
    const QList<int> Nodes = FNodes.keys();
    for (int Node : Nodes)
        DoInitNode(Node);
    // The saved tree column is clamped again against the new column count.
    SetTreeColumn(FSavedTreeColumn);
}

void TVirtualGrid::Loaded()
{
    RebuildColumns();
    SetTreeColumn(FSavedTreeColumn);
}

void TVirtualGrid::VgmItemChanged(QObject *Item, int Kind)
{
    // Only attribute changes are looked at, and FModified is never reset here: once any category
    // reports a modification, it stays true.
    BeginUpdate();
    // Columns change only through the Categories setter or Loaded, not on every edit of an item.
    if (Kind == LmTypes::ickAttributes)
        FModified = FModified || FCategories->AnyModified();
    EndUpdate();
}

// ---------------------------------------------------------------------------

int TVirtualGrid::GetRowIndex(int Node, int ARow)
{
    int Result = ARow;
    // The handler may replace the default row index, which is ARow.
    if (OnGetRowIndex)
        OnGetRowIndex(this, Node, ARow, Result);
    return Result;
}

void TVirtualGrid::DoInitNode(int Node)
{
    TVirtualGridNodeData &Data = FNodes[Node];
    const bool WasInitialized = Data.Flags & TVirtualGridNodeData::nfInitialized;
    // Only the first initialization sizes the modified-cell bits to the column count, all clear;
    // later calls keep them.
    if (!WasInitialized) {
        Data.ModifiedCells.SetSize(0);
        Data.ModifiedCells.SetSize(FHeader->ColumnCount());
        Data.Flags |= TVirtualGridNodeData::nfInitialized;
    }
    if (!(Data.Flags & TVirtualGridNodeData::nfRowIndexFixed)) {
        // Example: on the first call for node 4 the handler is offered 4; later calls offer the
        // row index it gave before. With nfRowIndexFixed the stored row index is left untouched.
        const int Default = WasInitialized ? Data.RowIndex : Node;
        // The handler may look at other nodes, so the reference is not kept across it.
        const int RowIndex = GetRowIndex(Node, Default);
        FNodes[Node].RowIndex = RowIndex;
    }
    if (OnInitNode)
        OnInitNode(this, Node);
}

void TVirtualGrid::DoFreeNode(int Node)
{
    FNodes.remove(Node);
}

TVirtualGridNodeData &TVirtualGrid::InitializedNode(int Node)
{
    auto It = FNodes.find(Node);
    // A missing entry is created by DoInitNode through FNodes[Node]; the map is looked up again
    // afterwards because handlers run inside DoInitNode.
    if (It == FNodes.end() || !(It->Flags & TVirtualGridNodeData::nfInitialized))
        DoInitNode(Node);
    return FNodes[Node];
}

const TVirtualGridNodeData *TVirtualGrid::NodeData(int Node) const
{
    auto It = FNodes.constFind(Node);
    // Unlike InitializedNode, this never creates node data, so const code can use it.
    return It == FNodes.cend() ? nullptr : &It.value();
}

bool TVirtualGrid::IsModifiedCell(int Node, int Column) const
{
    const TVirtualGridNodeData *Data = NodeData(Node);
    // A node without initialized data has no modified cells.
    return Data && (Data->Flags & TVirtualGridNodeData::nfInitialized) && Data->ModifiedCells.GetBit(Column);
}

void TVirtualGrid::DoGetText(int Node, int Column, QString &Text)
{
    TLmPropertyItem *Item = GetPropertyItem(Column);
    if (!Item)
        return;
    // Password strings never reach OnGetCellText; they always show the fixed mask.
    if (Item->DataType() == dtString && Item->Attr().testFlag(paPassword)) {
        Text = PasswordText;
        return;
    }
    if (OnGetCellText) {
        // The handler starts from the text passed in (the default text, when called from CellData)
        // and gets the node's row index, initializing the node if needed.
        QString S = Text;
        OnGetCellText(this, Node, Column, InitializedNode(Node).RowIndex, S);
        Text = S;
    }
}

QString TVirtualGrid::DoGetNodeHint(int Node, int Column)
{
    // For column 0 the property item's own hint wins when it has one; other columns, and an empty
    // item hint, go to OnGetHint.
    if (Column == 0) {
        if (TLmPropertyItem *Item = GetPropertyItem(0); Item && !Item->Hint().isEmpty())
            return Item->Hint();
    }
    QString Hint;
    if (OnGetHint)
        OnGetHint(this, Node, Column, Hint);
    return Hint;
}

QVariant TVirtualGrid::CellData(int Node, int Column, int Role)
{
    if (Node < 0 || Node >= FRootNodeCount)
        return QVariant();
    switch (Role) {
    case Qt::DisplayRole: {
        // Display text starts from DefaultText, so a cell whose handler leaves the text alone
        // shows the default.
        InitializedNode(Node);
        QString Text = FDefaultText;
        DoGetText(Node, Column, Text);
        return Text;
    }
    case Qt::DecorationRole: {
        if (!OnGetImageIndex)
            return QVariant();
        InitializedNode(Node);
        bool Ghosted = false;
        int ImageIndex = -1;
        // The image kind follows the row's selection, ikSelected or ikNormal; an index outside the
        // image list shows no image.
        const bool Selected = selectionModel() && selectionModel()->isRowSelected(Node, QModelIndex());
        OnGetImageIndex(this, Node, Selected ? ikSelected : ikNormal, Column, Ghosted, ImageIndex);
        if (ImageIndex < 0 || ImageIndex >= FImages.size())
            return QVariant();
        return FImages.at(ImageIndex);
    }
    case Qt::FontRole:
        // Cells changed through SetCellValue are drawn bold.
        if (IsModifiedCell(Node, Column)) {
            QFont Bold = font();
            Bold.setBold(true);
            return Bold;
        }
        return QVariant();
    case Qt::BackgroundRole: {
        if (Column < 0 || Column >= FHeader->ColumnCount())
            return QVariant();
        const TVTHeaderColumn &Header = FHeader->Column(Column);
        // With coParentColor, or a colour of clWindow, the background is left to the view.
        if (Header.Options.testFlag(coParentColor) || Header.Color == clWindow)
            return QVariant();
        const QColor Color = ColorToQColor(Header.Color, palette());
        return Color.isValid() ? QVariant(QBrush(Color)) : QVariant();
    }
    case Qt::ToolTipRole: {
        const QString Hint = DoGetNodeHint(Node, Column);
        return Hint.isEmpty() ? QVariant() : QVariant(Hint);
    }
    default:
        return QVariant();
    }
}

void TVirtualGrid::GetCellValue(int Node, int Column, QVariant &Value, TLmPropertyItem *Item)
{
    TLmPropertyItem *Property = Item ? Item : GetPropertyItem(Column);
    if (!Property) {
        // A column without a property item yields the null variant.
        Value = VarNull();
        return;
    }
    // The item's current value is the default, which the handler may replace; nodes out of range
    // get only that default.
    Value = Property->ValueVar();
    if (OnGetCellValue && Node >= 0 && Node < FRootNodeCount)
        OnGetCellValue(this, Node, Column, InitializedNode(Node).RowIndex, Value);
}

void TVirtualGrid::SetCellValue(int Node, int Column, const QVariant &Value)
{
    // Without a handler nothing is stored and the cell is not marked modified.
    if (!OnSetCellValue || Node < 0 || Node >= FRootNodeCount)
        return;
    TVirtualGridNodeData &Data = InitializedNode(Node);
    Data.Flags |= TVirtualGridNodeData::nfEdited;
    // SetBit grows the bits when the column lies beyond them, e.g. after columns were added to an
    // already initialized node.
    Data.ModifiedCells.SetBit(Column, true);
    const int RowIndex = Data.RowIndex;
    OnSetCellValue(this, Node, Column, RowIndex, Value);
    // Repainting the cell shows the bold modified font.
    update(FModel->index(Node, Column));
}

// ---------------------------------------------------------------------------

int TVirtualGrid::FocusedNode() const
{
    const QModelIndex Current = currentIndex();
    return Current.isValid() ? Current.row() : -1;
}

int TVirtualGrid::FocusedColumn() const
{
    const QModelIndex Current = currentIndex();
    return Current.isValid() ? Current.column() : -1;
}

void TVirtualGrid::SetFocusedCell(int Node, int Column)
{
    // An out-of-range node or column gives an invalid index.
    setCurrentIndex(FModel->index(Node, Column));
}

QRect TVirtualGrid::CellRect(int Node, int Column) const
{
    return visualRect(FModel->index(Node, Column));
}

void TVirtualGrid::DoCanEdit(int Node, int Column, bool &Allowed)
{
    TLmPropertyItem *Item = GetPropertyItem(Column);
    // Columns without an item, items of dtNone and read-only items are refused before OnEditing is
    // asked, so the handler can only refuse further.
    Allowed = Item && Item->DataType() != dtNone && !Item->Attr().testFlag(paReadOnly);
    if (Allowed && OnEditing)
        OnEditing(this, Node, Column, Allowed);
}

bool TVirtualGrid::CanEdit(int Node, int Column)
{
    if (Node < 0 || Node >= FRootNodeCount)
        return false;
    bool Allowed = false;
    DoCanEdit(Node, Column, Allowed);
    return Allowed;
}

TLmPropertyItem *TVirtualGrid::FocusedItemWithValue(int Node)
{
    // The value is loaded into the property item shared by the whole column, taken from the
    // focused column rather than a column argument; EditNode makes the edited cell the focused one
    // first.
    const int Column = FocusedColumn();
    TLmPropertyItem *Item = GetPropertyItem(Column);
    if (Item) {
        QVariant Value;
        GetCellValue(Node, Column, Value, Item);
        Item->SetValueVar(Value);
    }
    return Item;
}

std::unique_ptr<IVTEditLink> TVirtualGrid::DoCreateEditor(int Node, int Column)
{
    std::unique_ptr<IVTEditLink> Link;
    if (OnCreateEditor)
        OnCreateEditor(this, Node, Column, Link);
    // Only links implementing ILmGridEditLink get callbacks into the grid for values, the property
    // button and tree indexes, plus the images.
    if (auto *GridLink = dynamic_cast<ILmGridEditLink *>(Link.get())) {
        TLmGridEditContext Context;
        Context.OnGetItem = [this](IVTEditLink *, int ForNode) { return FocusedItemWithValue(ForNode); };
        Context.OnGetValue = [this](IVTEditLink *, int ForNode, int ForColumn, QVariant &Value) {
            GetCellValue(ForNode, ForColumn, Value);
        };
        Context.OnSetValue = [this](IVTEditLink *, int ForNode, int ForColumn, const QVariant &Value) {
            SetCellValue(ForNode, ForColumn, Value);
        };
        Context.OnPropertyButton = [this](IVTEditLink *, TLmPropertyItem *Item, int ForNode, int ForColumn) {
            if (OnPropertyButtonClick)
                OnPropertyButtonClick(this, Item, ForNode, ForColumn);
        };
        Context.OnGetTreeIndex = [this](IVTEditLink *, int Index, int ValueData, int &ImageIndex,
                                        TNodeViewType &View, bool &ValidValue) {
            if (OnGetTreeEditIndex)
                OnGetTreeEditIndex(this, FocusedNode(), Index, ValueData, ImageIndex, View, ValidValue);
        };
        Context.Images = FImages;
        // A pick-dialog column also passes its displayed text, computed from an empty text rather
        // than the default text.
        if (TLmPropertyItem *Item = GetPropertyItem(Column); Item && Item->DataType() == dtPickDialog) {
            QString Text;
            DoGetText(Node, Column, Text);
            Context.DialogText = Text;
        }
        GridLink->SetGridContext(Context);
    }
    // Set even when no link was created: from now on a focus change opens the editor at the new
    // cell, until a right click, an edit command or focusing no cell switches it off.
    FEditOnFocus = true;
    return Link;
}

bool TVirtualGrid::EditNode(int Node, int Column)
{
    // Asking again for the cell already being edited succeeds without a new editor.
    if (FEditLink && FEditNode == Node && FEditColumn == Column)
        return true;
    // An editor on another cell is ended, keeping its value; if it refuses to end, no new edit
    // starts.
    if (FEditLink && !EndEditNode())
        return false;
    if (!CanEdit(Node, Column))
        return false;
    // The edited cell is the focused one: the link asks for the focused column's item.
    if (Node != FocusedNode() || Column != FocusedColumn()) {
        // The flag keeps DoFocusChange from starting an edit of its own while the focus moves
        // here.
        FFocusingForEdit = true;
        setCurrentIndex(FModel->index(Node, Column));
        FFocusingForEdit = false;
    }
    std::unique_ptr<IVTEditLink> Link = DoCreateEditor(Node, Column);
    // If PrepareEdit returns false, the link is dropped and the grid stays without an editor.
    if (!Link || !Link->PrepareEdit(this, Node, Column))
        return false;
    FEditLink = std::move(Link);
    FEditNode = Node;
    FEditColumn = Column;
    // Bounds are set before BeginEdit, so the editor starts over the cell's rectangle.
    UpdateEditBounds();
    if (!FEditLink->BeginEdit()) {
        FEditLink.reset();
        return false;
    }
    InvalidateAll();
    return true;
}

bool TVirtualGrid::EndEditNode()
{
    if (!FEditLink)
        return false;
    // When EndEdit refuses, the editor stays open and false is returned.
    if (!FEditLink->EndEdit())
        return false;
    FEditLink.reset();
    InvalidateAll();
    return true;
}

bool TVirtualGrid::CancelEditNode()
{
    if (!FEditLink)
        return false;
    // The link is dropped whatever CancelEdit answers.
    const bool Result = FEditLink->CancelEdit();
    FEditLink.reset();
    InvalidateAll();
    return Result;
}

void TVirtualGrid::UpdateEditBounds()
{
    // CellRect is asked afresh, so after scrolling, resizing or moving columns the editor sits
    // over its cell again.
    if (FEditLink)
        FEditLink->SetBounds(CellRect(FEditNode, FEditColumn));
}

void TVirtualGrid::DoFocusChange(int Node, int Column)
{
    if (OnFocusChanged)
        OnFocusChanged(this, Node, Column);
    // Edit-on-focus acts only after an editor was once requested, and not during EditNode's own
    // focus move; focusing no cell switches it off.
    if (!FEditOnFocus || FFocusingForEdit)
        return;
    if (Node >= 0)
        EditNode(Node, Column);
    else
        FEditOnFocus = false;
}

void TVirtualGrid::currentChanged(const QModelIndex &Current, const QModelIndex &Previous)
{
    QTreeView::currentChanged(Current, Previous);
    // Moving the focus accepts what the open editor holds.
    if (FEditLink && (Current.row() != FEditNode || Current.column() != FEditColumn))
        EndEditNode();
    // When the editor refused to end, EditNode in DoFocusChange tries again and, refused once
    // more, opens nothing.
    DoFocusChange(Current.isValid() ? Current.row() : -1, Current.isValid() ? Current.column() : -1);
    InvalidateAll();
}

bool TVirtualGrid::edit(const QModelIndex &Index, EditTrigger Trigger, QEvent *Event)
{
    // Programmatic requests (AllEditTriggers) always pass; other triggers must be among the edit
    // triggers, which are edit-key presses and clicks on a selected cell, so a double click, for
    // example, starts no edit.
    if (!Index.isValid() || (Trigger != AllEditTriggers && !(editTriggers() & Trigger)))
        return false;
    return EditNode(Index.row(), Index.column());
}

QModelIndex TVirtualGrid::moveCursor(CursorAction Action, Qt::KeyboardModifiers Modifiers)
{
    // Left and right move the focus between the columns, in display order, like a grid.
    const QModelIndex Current = currentIndex();
    if ((Action == MoveLeft || Action == MoveRight) && Current.isValid()) {
        const int Step = Action == MoveLeft ? -1 : 1;
        // Walks the sections in display order from the current one, skipping hidden ones; at the
        // edge the focus stays where it is.
        for (int Visual = FHeader->visualIndex(Current.column()) + Step; Visual >= 0 && Visual < FHeader->count();
             Visual += Step) {
            const int Logical = FHeader->logicalIndex(Visual);
            if (!FHeader->isSectionHidden(Logical))
                return FModel->index(Current.row(), Logical);
        }
        return Current;
    }
    const QModelIndex Moved = QTreeView::moveCursor(Action, Modifiers);
    // Up, down and paging keep the focused column.
    if (Moved.isValid() && Current.isValid() && Moved.column() != Current.column())
        return FModel->index(Moved.row(), Current.column());
    return Moved;
}

void TVirtualGrid::mousePressEvent(QMouseEvent *Event)
{
    // A right click stops edit-on-focus before the base class moves the focus, so the click opens
    // no editor.
    if (Event->button() == Qt::RightButton)
        FEditOnFocus = false;
    QTreeView::mousePressEvent(Event);
}

void TVirtualGrid::scrollContentsBy(int DX, int DY)
{
    QTreeView::scrollContentsBy(DX, DY);
    // The editor is moved with the scrolled content.
    UpdateEditBounds();
}

int TVirtualGrid::sizeHintForColumn(int Column) const
{
    // Only the rows on screen are asked, as for painting.
    int Result = 0;
    const QModelIndex Top = indexAt(QPoint(0, 0));
    const int First = Top.isValid() ? Top.row() : 0;
    // Example: a 200-pixel viewport with 20-pixel rows gives 11, so rows First to First + 11 are
    // measured.
    const int Visible = FDefaultNodeHeight > 0 ? viewport()->height() / FDefaultNodeHeight + 1 : 0;
    QStyleOptionViewItem Option;
    initViewItemOption(&Option);
    for (int Node = First; Node < FRootNodeCount && Node <= First + Visible; ++Node)
        Result = qMax(Result, itemDelegate()->sizeHint(Option, FModel->index(Node, Column)).width());
    return Result;
}

void TVirtualGrid::HandleEditCommand(int Command)
{
    // ecStopEditOnFocus only stops later focus changes from editing; ecEndEdit ends the open edit
    // and keeps edit-on-focus; ecStopAndEnd does both.
    switch (Command) {
    case ecStopEditOnFocus:
        FEditOnFocus = false;
        break;
    case ecEndEdit:
        EndEditNode();
        break;
    case ecStopAndEnd:
        FEditOnFocus = false;
        EndEditNode();
        break;
    default:
        break;
    }
}

bool TVirtualGrid::event(QEvent *Event)
{
    // Edit commands posted by PostEditCommand are consumed here; all other events go to the view.
    if (Event->type() == VGM_EDITCOMMAND) {
        HandleEditCommand(static_cast<TVGEditCommandEvent *>(Event)->Command);
        return true;
    }
    return QTreeView::event(Event);
}

// ---------------------------------------------------------------------------

namespace {

QString LeftFilled(int Value, int Width)
{
    // Pads with zeros but never cuts: 7 at width 2 gives "07", while 12345 at width 4 stays
    // "12345".
    return QString::number(Value).rightJustified(Width, QLatin1Char('0'));
}

// Field I of a key with fields of Width characters; none when it is no decimal number.
std::optional<int> Field(const QString &Key, int I, int Width)
{
    // Example: Key "0301", I 1, Width 2 reads "01" and gives 1; "x1" gives none, and that setting
    // of the column is left alone.
    const int Start = (I % 256) * Width;
    bool Ok = false;
    const int Value = Key.mid(Start, Width).toInt(&Ok, 10);
    return Ok ? std::optional<int>(Value) : std::nullopt;
}

} // namespace

void TVirtualGrid::ReadLayout(TIniFile &Ini, const QString &Section, bool Positions, bool Visibility, bool Widths)
{
    BeginUpdate();
    try {
        const QString P1 = Positions ? Ini.ReadString(Section, QStringLiteral("P1"), QString()) : QString();
        const QString P2 = Visibility ? Ini.ReadString(Section, QStringLiteral("P2"), QString()) : QString();
        const QString P3 = Widths ? Ini.ReadString(Section, QStringLiteral("P3"), QString()) : QString();
        const int N = FHeader->ColumnCount();
        // A layout saved for another set of columns is ignored as a whole.
        bool Fits = true;
        if (Positions) {
            // The lengths are checked only when positions are read; e.g. three columns need six
            // characters of P1, twelve of P3 and three of P2.
            Fits = P1.size() / 2 == N;
            // A width of five digits or more was written whole and shifted every field
            // after it; applying those fields would give columns arbitrary widths.
            if (Widths)
                Fits = Fits && P3.size() / 4 == N && P3.size() % 4 == 0;
            if (Visibility)
                Fits = Fits && P2.size() == N;
        }
        // Settings go from the last column to the first; each field that reads as a number is
        // applied, and the others are skipped.
        for (int I = N - 1; Fits && I >= 0; --I) {
            if (Positions) {
                if (const std::optional<int> Position = Field(P1, I, 2))
                    FHeader->SetColumnPosition(I, *Position);
            }
            if (Widths) {
                if (const std::optional<int> Width = Field(P3, I, 4))
                    FHeader->SetColumnWidth(I, *Width);
            }
            if (Visibility) {
                TVTColumnOptions Options = FHeader->ColumnOptions(I);
                // Only a '0' hides a column; any other character, or none, shows it.
                const bool Hidden = I < P2.size() && P2.at(I) == QLatin1Char('0');
                Options.setFlag(coVisible, !Hidden);
                FHeader->SetColumnOptions(I, Options);
            }
        }
    } catch (...) {
        // A layout that cannot be read leaves the columns as they are; nothing to tell the user.
    }
    EndUpdate();
}

void TVirtualGrid::WriteLayout(TIniFile &Ini, const QString &Section, bool Positions, bool Visibility, bool Widths)
{
    BeginUpdate();
    try {
        QString P1;
        QString P2;
        QString P3;
        for (int I = 0; I < FHeader->ColumnCount(); ++I) {
            // Example for three columns: P1 "000102" (display places), P2 "110", P3 "005000800120"
            // (widths); ReadLayout reads the same form back.
            if (Positions)
                P1 += LeftFilled(FHeader->ColumnPosition(I), 2);
            if (Visibility)
                P2 += FHeader->ColumnOptions(I).testFlag(coVisible) ? QLatin1Char('1') : QLatin1Char('0');
            if (Widths)
                P3 += LeftFilled(FHeader->ColumnWidth(I), 4);
        }
        if (Positions)
            Ini.WriteString(Section, QStringLiteral("P1"), P1);
        if (Visibility)
            Ini.WriteString(Section, QStringLiteral("P2"), P2);
        if (Widths)
            Ini.WriteString(Section, QStringLiteral("P3"), P3);
    } catch (...) {
        // A layout that cannot be saved costs the user the arrangement only; nothing to report.
    }
    EndUpdate();
}

void TVirtualGrid::LoadLayout()
{
    // Without an ini file name the layout is not read.
    if (FIniFileName.isEmpty())
        return;
    TIniFile Ini(FIniFileName);
    ReadLayout(Ini, FIniSection, true, true, true);
}

void TVirtualGrid::SaveLayout()
{
    if (FIniFileName.isEmpty())
        return;
    TIniFile Ini(FIniFileName);
    WriteLayout(Ini, FIniSection, true, true, true);
}
