#pragma once

#include "grid/LumoBitsArray.h"
#include "grid/LumoVTUtilites.h"
#include "grid/LumoVirtualPropertyGridItems.h"
#include "platform/FormResource.h"

#include <QEvent>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QTreeView>
#include <QVariant>

#include <functional>
#include <memory>

class TIniFile;
class TVirtualGrid;
class TVirtualGridModel;

// Sent by the property model (a direct call, IVGItemChangedReceiver) and posted by an
// edit link (an event of this type, handled in posting order before a key posted after it).
constexpr int VGM_ITEMCHANGED = 6030;
constexpr QEvent::Type VGM_EDITCOMMAND = QEvent::Type(6031);

// Edit commands: stop edit-on-focus, end the open edit, or both.
enum TVGEditCommand { ecStopEditOnFocus = 0, ecEndEdit = 1, ecStopAndEnd = 2 };

class TVGEditCommandEvent : public QEvent
{
public:
    explicit TVGEditCommandEvent(int Command)
        : QEvent(VGM_EDITCOMMAND)
        , Command(Command)
    {
    }
    const int Command;
};

// Queues an edit command for the grid; it runs after the sender's own key handling.
void PostEditCommand(TVirtualGrid *Grid, int Command);

// How the tree drop-down editor shows an entry.
enum TNodeViewType { nvtNone, nvtBold, nvtCut, nvtBoldCut };

// Per-row data, made when a row is first shown (or its value asked for) and dropped
// with the row.
struct TVirtualGridNodeData
{
    enum : quint8 {
        nfInitialized = 0x01, // ModifiedCells exists and is sized
        nfRowIndexFixed = 0x02, // initialisation does not ask for RowIndex again
        nfEdited = 0x08, // some cell of the row was changed through the editor
    };
    quint8 Flags = 0;
    qint32 RowIndex = 0;
    TBitArray ModifiedCells;
};

// What the grid gives to every edit link it creates.
struct TLmGridEditContext
{
    std::function<TLmPropertyItem *(IVTEditLink *Link, int Node)> OnGetItem;
    std::function<void(IVTEditLink *Link, int Node, int Column, QVariant &Value)> OnGetValue;
    std::function<void(IVTEditLink *Link, int Node, int Column, const QVariant &Value)> OnSetValue;
    std::function<void(IVTEditLink *Link, TLmPropertyItem *Item, int Node, int Column)> OnPropertyButton;
    std::function<void(IVTEditLink *Link, int Index, int ValueData, int &ImageIndex, TNodeViewType &View,
                       bool &ValidValue)>
        OnGetTreeIndex;
    QList<QIcon> Images;
    // The cell's text, for a pick-dialog cell.
    QString DialogText;
};

// An edit link that works with the grid's property items.
class ILmGridEditLink : public IVTEditLink
{
public:
    virtual void SetGridContext(const TLmGridEditContext &Context) = 0;
};

// A grid that holds no cell data: RootNodeCount rows, columns built from the
// property items of Categories, and every cell's text, image and value asked of the
// application through events when the cell is shown or edited. Rows are called
// nodes; a node is its position among the rows. UI thread only.
class TVirtualGrid : public QTreeView, public IFormStreamable, public IVGItemChangedReceiver
{
    Q_OBJECT
    Q_CLASSINFO("default:TreeColumn", "-1")
    Q_PROPERTY(TLmCategoryItemList *Categories READ Categories WRITE SetCategories)
    Q_PROPERTY(QString IniFileName READ IniFileName WRITE SetIniFileName)
    Q_PROPERTY(QString IniSection READ IniSection WRITE SetIniSection)
    Q_PROPERTY(int TreeColumn READ TreeColumn WRITE SetTreeColumn)
    Q_PROPERTY(bool TreeShowRoot READ TreeShowRoot WRITE SetTreeShowRoot)
    Q_PROPERTY(int RootNodeCount READ RootNodeCount WRITE SetRootNodeCount)
    Q_PROPERTY(QString DefaultText READ DefaultText WRITE SetDefaultText)

public:
    using TGetRowIndexEvent = std::function<void(TVirtualGrid *Sender, int Node, int ARow, int &ARowIndex)>;
    using TGetCellTextEvent =
        std::function<void(TVirtualGrid *Sender, int Node, int ACol, int ARowIndex, QString &AText)>;
    using TGetCellValueEvent =
        std::function<void(TVirtualGrid *Sender, int Node, int ACol, int ARowIndex, QVariant &CellValue)>;
    using TSetCellValueEvent =
        std::function<void(TVirtualGrid *Sender, int Node, int ACol, int ARowIndex, const QVariant &CellValue)>;
    using TPropertyButtonClickEvent =
        std::function<void(QObject *Sender, TLmPropertyItem *AItemData, int ANode, int AColumn)>;
    using TGetTreeEditIndexEvent = std::function<void(TVirtualGrid *Sender, int Node, int Index, int ValueData,
                                                      int &ImageIndex, TNodeViewType &View, bool &ValidValue)>;
    using TGetImageIndexEvent = std::function<void(TVirtualGrid *Sender, int Node, LmVT::TVTImageKind Kind,
                                                   int Column, bool &Ghosted, int &ImageIndex)>;
    using TGetHintEvent = std::function<void(TVirtualGrid *Sender, int Node, int Column, QString &HintText)>;
    using TNodeColumnEvent = std::function<void(TVirtualGrid *Sender, int Node, int Column)>;
    using TEditingEvent = std::function<void(TVirtualGrid *Sender, int Node, int Column, bool &Allowed)>;
    using TCreateEditorEvent =
        std::function<void(TVirtualGrid *Sender, int Node, int Column, std::unique_ptr<IVTEditLink> &EditLink)>;
    using TInitNodeEvent = std::function<void(TVirtualGrid *Sender, int Node)>;
    using TNotifyEvent = std::function<void(QObject *Sender)>;

    explicit TVirtualGrid(QWidget *Parent = nullptr);
    ~TVirtualGrid() override;

    TLmCategoryItemList *Categories() const { return FCategories; }
    void SetCategories(TLmCategoryItemList *Value);
    QString IniFileName() const { return FIniFileName; }
    void SetIniFileName(const QString &Value) { FIniFileName = Value; }
    QString IniSection() const { return FIniSection; }
    void SetIniSection(const QString &Value) { FIniSection = Value; }
    // The column that shows the tree; -1 when there are no columns.
    int TreeColumn() const;
    void SetTreeColumn(int Value);
    bool TreeShowRoot() const { return FTreeShowRoot; }
    void SetTreeShowRoot(bool Value);
    int RootNodeCount() const { return FRootNodeCount; }
    void SetRootNodeCount(int Value);
    // What a cell shows when OnGetCellText leaves the text alone.
    QString DefaultText() const { return FDefaultText; }
    void SetDefaultText(const QString &Value);
    int DefaultNodeHeight() const { return FDefaultNodeHeight; }
    void SetDefaultNodeHeight(int Value);
    const QList<QIcon> &Images() const { return FImages; }
    void SetImages(const QList<QIcon> &Value);
    TVTHeaderNotStored *Header() const { return FHeader; }
    // Whether some property item was marked modified; the grid never clears it.
    bool Modified() const { return FModified; }
    bool EditOnFocus() const { return FEditOnFocus; }
    void SetEditOnFocus(bool Value) { FEditOnFocus = Value; }

    // The cell texts are asked again at the next paint; Repaint paints at once.
    void InvalidateAll();
    void Repaint();

    TLmPropertyItem *GetPropertyItem(int Column) const;
    void BuildColumns();
    void RebuildColumns();
    int GetRowIndex(int Node, int ARow);
    // The item's value, then OnGetCellValue; Null without an item.
    void GetCellValue(int Node, int Column, QVariant &Value, TLmPropertyItem *Item = nullptr);
    // Marks the cell modified and hands the value to OnSetCellValue (nothing without it).
    void SetCellValue(int Node, int Column, const QVariant &Value);
    // The node's data once it has been initialised, else none.
    const TVirtualGridNodeData *NodeData(int Node) const;
    int InitializedNodeCount() const { return int(FNodes.size()); }

    int FocusedNode() const;
    int FocusedColumn() const;
    void SetFocusedCell(int Node, int Column);
    bool CanEdit(int Node, int Column);
    bool EditNode(int Node, int Column);
    bool EndEditNode();
    bool CancelEditNode();
    bool IsEditing() const { return FEditLink != nullptr; }
    IVTEditLink *EditLink() const { return FEditLink.get(); }
    // The cell rectangle in viewport coordinates, where an editor goes.
    QRect CellRect(int Node, int Column) const;

    void BeginUpdate();
    void EndUpdate();

    void LoadLayout();
    void SaveLayout();
    void ReadLayout(TIniFile &Ini, const QString &Section, bool Positions, bool Visibility, bool Widths);
    void WriteLayout(TIniFile &Ini, const QString &Section, bool Positions, bool Visibility, bool Widths);

    void Loaded() override;
    void VgmItemChanged(QObject *Item, int Kind) override;

    TGetRowIndexEvent OnGetRowIndex;
    TGetCellTextEvent OnGetCellText;
    TGetCellValueEvent OnGetCellValue;
    TSetCellValueEvent OnSetCellValue;
    TPropertyButtonClickEvent OnPropertyButtonClick;
    TNotifyEvent OnModify;
    TGetTreeEditIndexEvent OnGetTreeEditIndex;
    TGetImageIndexEvent OnGetImageIndex;
    TGetHintEvent OnGetHint;
    TNodeColumnEvent OnFocusChanged;
    TEditingEvent OnEditing;
    TCreateEditorEvent OnCreateEditor;
    TInitNodeEvent OnInitNode;

protected:
    virtual void DoCanEdit(int Node, int Column, bool &Allowed);
    virtual std::unique_ptr<IVTEditLink> DoCreateEditor(int Node, int Column);
    virtual void DoFocusChange(int Node, int Column);
    virtual void DoGetText(int Node, int Column, QString &Text);
    virtual QString DoGetNodeHint(int Node, int Column);
    virtual void DoInitNode(int Node);
    virtual void DoFreeNode(int Node);

    bool event(QEvent *Event) override;
    void currentChanged(const QModelIndex &Current, const QModelIndex &Previous) override;
    bool edit(const QModelIndex &Index, EditTrigger Trigger, QEvent *Event) override;
    QModelIndex moveCursor(CursorAction Action, Qt::KeyboardModifiers Modifiers) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void scrollContentsBy(int DX, int DY) override;
    int sizeHintForColumn(int Column) const override;

private:
    friend class TVirtualGridModel;
    friend class TVirtualGridDelegate;

    QVariant CellData(int Node, int Column, int Role);
    TVirtualGridNodeData &InitializedNode(int Node);
    TLmPropertyItem *FocusedItemWithValue(int Node);
    void HandleEditCommand(int Command);
    void UpdateEditBounds();
    bool IsModifiedCell(int Node, int Column) const;
    void ResetModel(const std::function<void()> &Change);

    QString FIniSection;
    QString FIniFileName;
    bool FModified = false;
    bool FEditOnFocus = false;
    bool FTreeShowRoot = false;
    bool FFocusingForEdit = false;
    int FSavedTreeColumn = -1;
    int FRootNodeCount = 0;
    int FDefaultNodeHeight = 19;
    int FUpdateCount = 0;
    QString FDefaultText;
    QList<QIcon> FImages;
    TLmCategoryItemList *FCategories;
    TVTHeaderNotStored *FHeader;
    TVirtualGridModel *FModel;
    QHash<int, TVirtualGridNodeData> FNodes;
    std::unique_ptr<IVTEditLink> FEditLink;
    int FEditNode = -1;
    int FEditColumn = -1;
};
