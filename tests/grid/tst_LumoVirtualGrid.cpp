/*
 * Qt Test checks for TVirtualGrid built from a JSON form. The grid makes one column from each
 * property item in its categories and keeps rows virtual. It asks OnGetCellText, OnGetCellValue,
 * OnGetRowIndex and OnGetImageIndex only for rows it shows or reads, and opens editors through
 * links from OnCreateEditor. It saves the column layout to INI keys P1–P3 and loads it back.
 * TTestLink is a line-edit link that logs prepare, end and cancel into the fixture's FLog, so
 * tests can check the order of edit steps. Each test gets a fresh temporary directory, and any
 * warning fails it. Painting tests show the grid and sample pixels grabbed from its viewport.
 */
#include "editors/LmMultiTool.h"
#include "grid/LumoVirtualGrid.h"
#include "platform/FormResource.h"
#include "platform/IniFile.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The grid of the device list as its form declares it: one category, four items.
const char *const MainGridForm = R"({
  "class": "TVirtualGrid",
  "name": "vg",
  "properties": {
    "IniSection": "GRID",
    "TreeColumn": 0,
    "Categories": [
      {
        "Tag": 0,
        "Propertyes": [
          {"Caption": "Состояние", "Tag": 0, "DataType": "dtInteger", "Min": 0, "Max": 0,
           "Attr": ["paReadOnly"], "Default": null, "ValueSize": 4, "ValueHotKey": 0, "ValueVar": 0,
           "Width": 38,
           "Options": ["coAllowClick", "coEnabled", "coParentBidiMode", "coParentColor", "coShowDropMark", "coVisible"]},
          {"Caption": "MAC Адрес", "Tag": 0, "DataType": "dtString", "Max": 17, "Attr": ["paReadOnly"],
           "Default": null, "ValueSize": 18, "ValueHotKey": 0, "ValueVar": "", "Width": 215},
          {"Caption": "IP Адрес", "Tag": 0, "DataType": "dtIPEdit", "Attr": ["paReadOnly"],
           "Default": null, "ValueSize": 4, "ValueHotKey": 0, "ValueVar": 0, "Width": 215},
          {"Caption": "Версия", "Tag": 0, "DataType": "dtString", "Max": 0,
           "Default": null, "ValueSize": 20, "ValueHotKey": 0, "ValueVar": "", "Width": 250}
        ]
      }
    ]
  }
})";

// An edit link of the tests' own: a line edit that hands back its text.
class TTestLink : public ILmGridEditLink
{
public:
    // The log is not owned. It is the fixture's FLog, which outlives every link a test makes.
    explicit TTestLink(QList<QString> *Log)
        : FLog(Log)
    {
    }
    void SetGridContext(const TLmGridEditContext &Value) override { Context = Value; }
    // PrepareEdit finds the property item through the context, and refuses the edit if there is
    // none. It starts from the item's value, lets OnGetValue override it, and makes a hidden line
    // edit on the grid's viewport for BeginEdit to show.
    bool PrepareEdit(TVirtualGrid *Tree, int ANode, int AColumn) override
    {
        Node = ANode;
        Column = AColumn;
        Item = Context.OnGetItem ? Context.OnGetItem(this, ANode) : nullptr;
        if (!Item)
            return false;
        QVariant Value = Item->ValueVar();
        if (Context.OnGetValue)
            Context.OnGetValue(this, ANode, AColumn, Value);
        Editor = std::make_unique<QLineEdit>(Tree->viewport());
        Editor->setText(Value.toString());
        Editor->hide();
        FLog->append(QStringLiteral("prepare %1,%2").arg(ANode).arg(AColumn));
        return true;
    }
    bool BeginEdit() override
    {
        Editor->show();
        return true;
    }
    // EndEdit uses Item and Editor, so it needs a PrepareEdit that succeeded. It writes back only
    // a changed value, marking the item paModified and passing the value on through OnSetValue. It
    // logs "end" whether or not anything changed.
    bool EndEdit() override
    {
        const QVariant Value = Editor->text();
        if (!Item->ValueEquals(Value)) {
            Item->SetValueVar(Value);
            Item->SetAttr(Item->Attr() | paModified);
            if (Context.OnSetValue)
                Context.OnSetValue(this, Node, Column, Value);
        }
        Editor->hide();
        FLog->append(QStringLiteral("end %1,%2").arg(Node).arg(Column));
        return true;
    }
    // Cancelling hides the editor and leaves the item's value and attributes as they were.
    bool CancelEdit() override
    {
        Editor->hide();
        FLog->append(QStringLiteral("cancel %1,%2").arg(Node).arg(Column));
        return true;
    }
    QRect GetBounds() const override { return Editor->geometry(); }
    // The grid places the editor through SetBounds, and EditLinkGetsCellValue checks that it lands
    // on the cell's rectangle.
    void SetBounds(QRect R) override { Editor->setGeometry(R); }

    // These fields are public so tests can inspect the link after the grid has used it.
    TLmGridEditContext Context;
    TLmPropertyItem *Item = nullptr;
    std::unique_ptr<QLineEdit> Editor;
    int Node = -1;
    int Column = -1;

private:
    QList<QString> *FLog;
};

// This needs TVirtualGrid registered, which initTestCase does, and gives a grid with four columns
// and no rows.
std::unique_ptr<TVirtualGrid> MainGrid()
{
    auto Grid = std::make_unique<TVirtualGrid>();
    TFormReader::ReadInto(Grid.get(), TFormReader::Parse(MainGridForm));
    return Grid;
}

QString TextOf(TVirtualGrid &Grid, int Node, int Column)
{
    // Reading DisplayRole through the model runs the same path as painting, including
    // OnGetCellText and node initialisation.
    return Grid.model()->index(Node, Column).data(Qt::DisplayRole).toString();
}

bool CellBold(TVirtualGrid &Grid, int Node, int Column)
{
    // A cell without a FontRole value counts as not bold.
    const QVariant Font = Grid.model()->index(Node, Column).data(Qt::FontRole);
    return Font.isValid() && Font.value<QFont>().bold();
}

} // namespace

class tst_LumoVirtualGrid : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Columns from the property items
    void ColumnsFromForm();
    void ColumnOptionsActOnSections();
    void ColumnColour_data();
    void ColumnColour();
    void CategoriesRoundTrip();
    void EmptyCategoriesHaveNoColumnsNoRows();
    void CategoriesSetterRebuilds();
    void ItemChangesAtRunTime();
    void TreeColumnAndRoot();
    void ConstructionDefaults();

    // Rows and cells
    void CellText_data();
    void CellText();
    void RowIndex_data();
    void RowIndex();
    void OnlyShownRowsAreAsked();
    void ImagesFromTheHandler();
    void ShrinkingDropsNodeData();

    // Painting
    void ModifiedCellIsBold();
    void NoHandlerNoMark();
    void FocusedCellFrame();
    void ColourSwatch();

    // Editing
    void CanEdit_data();
    void CanEdit();
    void EditLinkGetsCellValue();
    void EditFollowsFocus();
    void EditKeyOpensEditor();
    void EditCommands_data();
    void EditCommands();
    void RightButtonStopsEditOnFocus();

    // Layout in the INI file
    void WriteLayout_data();
    void WriteLayout();
    void ReadLayout_data();
    void ReadLayout();
    void LayoutRoundTrip();
    void LayoutNeedsAFileName();
    void LayoutWriteFailureIsSwallowed();

private:
    void ApplyUserLayout(TVirtualGrid &Grid);
    // Every editor the grid asks for is a test link that logs into FLog.
    void UseTestLinks(TVirtualGrid &Grid)
    {
        // Each editor the grid requests gets a new link in the out parameter.
        Grid.OnCreateEditor = [this](TVirtualGrid *, int, int, std::unique_ptr<IVTEditLink> &Link) {
            Link = std::make_unique<TTestLink>(&FLog);
        };
    }
    // The INI file lives in the per-test temporary directory, so no test sees another's layout.
    QString IniPath() const { return FDir->filePath(QStringLiteral("zorv.ini")); }

    std::unique_ptr<QTemporaryDir> FDir;
    QList<QString> FLog;
};

void tst_LumoVirtualGrid::initTestCase()
{
    // The C locale keeps number text the same on every machine.
    QLocale::setDefault(QLocale::c());
    TFormClasses::Register<TVirtualGrid>();
}

void tst_LumoVirtualGrid::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    FLog.clear();
    // The pattern matches every message, so any warning fails the running test.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void tst_LumoVirtualGrid::cleanup()
{
    // Resetting deletes the temporary directory and any INI file written in it.
    FDir.reset();
}

void tst_LumoVirtualGrid::ColumnsFromForm()
{
    auto Grid = MainGrid();
    TVTHeaderNotStored *Header = Grid->Header();
    QCOMPARE(Header->ColumnCount(), 4);
    QCOMPARE(Grid->model()->columnCount(), 4);
    const QStringList Captions{"Состояние", "MAC Адрес", "IP Адрес", "Версия"};
    const QList<int> Widths{38, 215, 215, 250};
    for (int I = 0; I < 4; ++I) {
        QCOMPARE(Header->Column(I).Text, Captions.at(I));
        QCOMPARE(Grid->model()->headerData(I, Qt::Horizontal).toString(), Captions.at(I));
        // Each column's tag holds its item index shifted left 16 bits, so column 3 has 3 << 16 =
        // 0x30000.
        QCOMPARE(Header->Column(I).Tag, I << 16);
        QCOMPARE(Header->ColumnWidth(I), Widths.at(I));
        QCOMPARE(Header->sectionSize(I), Widths.at(I));
        QCOMPARE(Grid->GetPropertyItem(I), Grid->Categories()->Items(0)->Propertyes()->Items(I));
    }
    QCOMPARE(Header->Column(3).Tag, 0x30000);
    // Indexes outside 0..3 give no item instead of failing.
    QCOMPARE(Grid->GetPropertyItem(-1), nullptr);
    QCOMPARE(Grid->GetPropertyItem(4), nullptr);
    QCOMPARE(Grid->TreeColumn(), 0);
    QCOMPARE(Grid->IniSection(), QStringLiteral("GRID"));
}

void tst_LumoVirtualGrid::ColumnOptionsActOnSections()
{
    auto Grid = MainGrid();
    TVTHeaderNotStored *Header = Grid->Header();
    // The state column can be neither resized nor dragged; the others can.
    QCOMPARE(Header->sectionResizeMode(0), QHeaderView::Fixed);
    for (int I = 1; I < 4; ++I)
        QCOMPARE(Header->sectionResizeMode(I), QHeaderView::Interactive);

    Grid->resize(800, 300);
    Grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(Grid.get()));
    // The lambda samples sectionsMovable while the button is down. Pressing the fixed state column
    // must switch moving off, and pressing column 2 must allow it.
    const auto PressOn = [&](int Column) {
        const QPoint Centre(Header->sectionViewportPosition(Column) + Header->sectionSize(Column) / 2,
                            Header->height() / 2);
        QTest::mousePress(Header->viewport(), Qt::LeftButton, Qt::NoModifier, Centre);
        const bool Movable = Header->sectionsMovable();
        QTest::mouseRelease(Header->viewport(), Qt::LeftButton, Qt::NoModifier, Centre);
        return Movable;
    };
    QVERIFY(!PressOn(0));
    QVERIFY(PressOn(2));

    // Clearing coVisible hides the section but keeps the 215 width, so showing it again restores
    // that size.
    Header->SetColumnOptions(2, Header->ColumnOptions(2) & ~LmVT::coVisible);
    QVERIFY(Header->isSectionHidden(2));
    QCOMPARE(Header->ColumnWidth(2), 215);
    Header->SetColumnOptions(2, Header->ColumnOptions(2) | LmVT::coVisible);
    QVERIFY(!Header->isSectionHidden(2));
    QCOMPARE(Header->sectionSize(2), 215);
}

void tst_LumoVirtualGrid::ColumnColour_data()
{
    QTest::addColumn<int>("Options");
    QTest::addColumn<qint32>("Color");
    QTest::addColumn<QVariant>("Background");
    // Own is the default options without coParentColor, so the column's own colour can apply.
    const int Own = int(LmVT::DefaultColumnOptions & ~LmVT::coParentColor);
    // The stored value 0x0000FF comes out as pure red, so the lowest byte is the red channel.
    QTest::newRow("own colour") << Own << qint32(0x0000FF) << QVariant(QBrush(QColor(255, 0, 0)));
    QTest::newRow("parent colour wins") << int(LmVT::DefaultColumnOptions) << qint32(0x0000FF) << QVariant();
    // clWindow and clNone give no background of their own, and the grid's colour shows.
    QTest::newRow("window colour is the grid's") << Own << clWindow << QVariant();
    QTest::newRow("no colour") << Own << clNone << QVariant();
}

void tst_LumoVirtualGrid::ColumnColour()
{
    QFETCH(int, Options);
    QFETCH(qint32, Color);
    QFETCH(QVariant, Background);
    auto Grid = MainGrid();
    auto *Item = qobject_cast<TLmPropertyGridItem *>(Grid->GetPropertyItem(2));
    Item->SetOptions(LmVT::TVTColumnOptions(Options));
    Item->SetColor(Color);
    // Item changes reach the columns only after RebuildColumns. Two rows make index (1, 2) valid.
    Grid->RebuildColumns();
    Grid->SetRootNodeCount(2);
    QCOMPARE(Grid->model()->index(1, 2).data(Qt::BackgroundRole), Background);
    // Column 1 has no colour set and returns no background.
    QCOMPARE(Grid->model()->index(1, 1).data(Qt::BackgroundRole), QVariant());
}

void tst_LumoVirtualGrid::CategoriesRoundTrip()
{
    const QJsonObject Document = TFormReader::Parse(MainGridForm);
    auto Grid = MainGrid();
    const QJsonObject Written = TFormWriter::Write(Grid.get());
    QCOMPARE(Written.value("properties").toObject().value("Categories"),
             Document.value("properties").toObject().value("Categories"));
    // Writing back must reproduce the parsed form exactly, including nulls and option lists.
    QCOMPARE(Written, Document);

    // Lists stream as "StrObjs" and come back with their objects.
    TLmPropertyItem *Item = Grid->Categories()->Items(0)->Propertyes()->Add();
    Item->SetDataType(dtPickList);
    Item->List()->AddObject(QStringLiteral("X"), 1);
    Item->List()->AddObject(QStringLiteral("Y"), 0);
    const QJsonObject WithList = TFormWriter::Write(Grid.get());
    const QJsonArray Items =
        WithList.value("properties").toObject().value("Categories").toArray().at(0).toObject().value("Propertyes").toArray();
    QCOMPARE(Items.at(4).toObject().value("List").toObject().value("StrObjs"), QJsonValue(QJsonArray{1, "X", 0, "Y"}));
    TVirtualGrid Copy;
    TFormReader::ReadInto(&Copy, WithList);
    TLmPropertyItem *Read = Copy.GetPropertyItem(4);
    QVERIFY(Read && Read->List());
    QCOMPARE(Read->List()->Texts(), (QStringList{"X", "Y"}));
    QVERIFY(Read->List()->HasObjects());
    // The item's ListHasObjects gives the same answer as its list's HasObjects.
    QVERIFY(Read->ListHasObjects());
    QCOMPARE(TFormWriter::Write(&Copy), WithList);
}

void tst_LumoVirtualGrid::EmptyCategoriesHaveNoColumnsNoRows()
{
    TVirtualGrid Grid;
    QCOMPARE(Grid.Header()->ColumnCount(), 0);
    // With no columns there is no tree column, so it reads -1.
    QCOMPARE(Grid.TreeColumn(), -1);
    Grid.SetRootNodeCount(5);
    QCOMPARE(Grid.model()->rowCount(), 5);
    // Rebuilding with no columns drops the five rows as well.
    Grid.RebuildColumns();
    QCOMPARE(Grid.RootNodeCount(), 0);
    QCOMPARE(Grid.model()->rowCount(), 0);
}

void tst_LumoVirtualGrid::CategoriesSetterRebuilds()
{
    auto Source = MainGrid();
    TVirtualGrid Grid;
    // Before any columns exist the tree column reads -1, but the 2 is kept. SetCategories builds
    // the columns and then applies it as the view's tree position.
    Grid.SetTreeColumn(2);
    QCOMPARE(Grid.TreeColumn(), -1);
    Grid.SetCategories(Source->Categories());
    QCOMPARE(Grid.Header()->ColumnCount(), 4);
    QCOMPARE(Grid.Header()->Column(1).Text, QStringLiteral("MAC Адрес"));
    QCOMPARE(Grid.Header()->ColumnWidth(3), 250);
    QVERIFY2(Grid.TreeColumn() == 2, "a tree column given before the columns takes effect with them");
    QCOMPARE(Grid.treePosition(), 2);
}

void tst_LumoVirtualGrid::ItemChangesAtRunTime()
{
    auto Grid = MainGrid();
    TLmPropertyItem *Item = Grid->GetPropertyItem(3);
    Item->SetCaption(QStringLiteral("Renamed"));
    // The caption change stays in the item; the header still shows the form's caption until a
    // rebuild.
    QCOMPARE(Grid->Header()->Column(3).Text, QStringLiteral("Версия"));
    QVERIFY(!Grid->Modified());
    // Modified is set as soon as any item gains paModified. Clearing the attribute later does not
    // reset it.
    Item->SetAttr(Item->Attr() | paModified);
    QVERIFY(Grid->Modified());
    Item->SetAttr(TPropertyAttr());
    QVERIFY2(Grid->Modified(), "the grid never clears Modified");
}

void tst_LumoVirtualGrid::TreeColumnAndRoot()
{
    auto Grid = MainGrid();
    // A tree column past the end is clamped to the last column, 3.
    Grid->SetTreeColumn(7);
    QCOMPARE(Grid->TreeColumn(), 3);
    Grid->SetTreeColumn(1);
    QCOMPARE(Grid->TreeColumn(), 1);
    // TreeShowRoot is the view's rootIsDecorated under another name.
    QVERIFY(!Grid->TreeShowRoot());
    QVERIFY(!Grid->rootIsDecorated());
    Grid->SetTreeShowRoot(true);
    QVERIFY(Grid->TreeShowRoot());
    QVERIFY(Grid->rootIsDecorated());
    Grid->SetTreeShowRoot(false);
    QVERIFY(!Grid->rootIsDecorated());
}

void tst_LumoVirtualGrid::ConstructionDefaults()
{
    auto Grid = MainGrid();
    TVTHeaderNotStored *Header = Grid->Header();
    // The form does not set these header values; they come from construction.
    QCOMPARE(Header->Height(), 21);
    QCOMPARE(Header->sizeHint().height(), 21);
    QVERIFY(Header->font().bold());
    QCOMPARE(Header->HeaderFont().Charset, 204);
    QCOMPARE(int(Header->Options()), 0x0C9E);
    QCOMPARE(Header->AutoSizeIndex(), -1);
    QVERIFY(Header->sectionsMovable());
    QVERIFY(Header->isVisible() || !Grid->isVisible());
    QCOMPARE(Grid->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(Grid->DefaultText(), QString());
    QCOMPARE(Grid->IniFileName(), QString());
    QVERIFY(Grid->uniformRowHeights());
    // A column's header tooltip comes from its item's hint, which takes effect only after
    // RebuildColumns.
    QCOMPARE(Grid->model()->headerData(0, Qt::Horizontal, Qt::ToolTipRole), QVariant());
    Grid->GetPropertyItem(0)->SetHint(QStringLiteral("state"));
    Grid->RebuildColumns();
    QCOMPARE(Grid->model()->headerData(0, Qt::Horizontal, Qt::ToolTipRole).toString(), QStringLiteral("state"));
    // No rows exist yet, so index (0, 0) is invalid and has no tooltip.
    QCOMPARE(Grid->model()->index(0, 0).data(Qt::ToolTipRole), QVariant());

    Grid->SetRootNodeCount(3);
    // Once rows exist, each cell shows its column's hint as its tooltip.
    QCOMPARE(Grid->model()->index(1, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("state"));
    Grid->resize(600, 300);
    Grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(Grid.get()));
    // The default row height is 19. A new height applies only after the view lays out again, hence
    // QTRY_COMPARE. With uniform rows, the next row starts exactly 32 pixels lower.
    QCOMPARE(Grid->DefaultNodeHeight(), 19);
    QCOMPARE(Grid->CellRect(1, 1).height(), 19);
    Grid->SetDefaultNodeHeight(32);
    QTRY_COMPARE(Grid->CellRect(1, 1).height(), 32);
    QCOMPARE(Grid->CellRect(2, 1).top() - Grid->CellRect(1, 1).top(), 32);
}

void tst_LumoVirtualGrid::CellText_data()
{
    QTest::addColumn<int>("Column");
    QTest::addColumn<bool>("Password");
    QTest::addColumn<int>("Handler");
    QTest::addColumn<QString>("Expected");
    // The enum values 0, 1 and 2 are the Handler numbers tested below.
    enum { NoHandler, Answers, LeavesAlone };
    QTest::newRow("handler answers") << 1 << false << int(Answers) << "r2c1";
    QTest::newRow("handler leaves the default") << 0 << false << int(LeavesAlone) << "dflt";
    QTest::newRow("no handler gives the default") << 3 << false << int(NoHandler) << "dflt";
    // A password string column shows five stars without asking the handler, even though its answer
    // "r2c3" has four characters.
    QTest::newRow("password hides the answer") << 3 << true << int(Answers) << "*****";
    // Column 0 is an integer column, so the password attribute has no effect and the handler's
    // text shows.
    QTest::newRow("password needs a string column") << 0 << true << int(Answers) << "r2c0";
}

void tst_LumoVirtualGrid::CellText()
{
    QFETCH(int, Column);
    QFETCH(bool, Password);
    QFETCH(int, Handler);
    QFETCH(QString, Expected);
    auto Grid = MainGrid();
    Grid->SetDefaultText(QStringLiteral("dflt"));
    Grid->SetRootNodeCount(4);
    if (Password)
        Grid->GetPropertyItem(Column)->SetAttr(paPassword);
    int Calls = 0;
    if (Handler == 1)
        Grid->OnGetCellText = [&](TVirtualGrid *Sender, int Node, int ACol, int ARowIndex, QString &AText) {
            QCOMPARE(Sender, Grid.get());
            // The handler receives the default text already in AText and may keep it.
            QCOMPARE(AText, QStringLiteral("dflt"));
            ++Calls;
            // Without OnGetRowIndex, node 2 has row index 2, hence "r2c1".
            AText = QStringLiteral("r%1c%2").arg(ARowIndex).arg(ACol);
        };
    if (Handler == 2)
        Grid->OnGetCellText = [&](TVirtualGrid *, int, int, int, QString &) { ++Calls; };
    QCOMPARE(TextOf(*Grid, 2, Column), Expected);
    // The handler runs once per read, except when none is set or the password column skips it.
    QCOMPARE(Calls, Handler == 0 || (Password && Column == 3) ? 0 : 1);
}

void tst_LumoVirtualGrid::RowIndex_data()
{
    QTest::addColumn<bool>("Handler");
    QTest::addColumn<int>("Node");
    QTest::addColumn<int>("RowIndex");
    QTest::newRow("position without handler") << false << 2 << 2;
    QTest::newRow("first node") << false << 0 << 0;
    // The handler maps each row to ten times its number, so node 2 gets 20.
    QTest::newRow("handler maps") << true << 2 << 20;
}

void tst_LumoVirtualGrid::RowIndex()
{
    QFETCH(bool, Handler);
    QFETCH(int, Node);
    QFETCH(int, RowIndex);
    auto Grid = MainGrid();
    if (Handler)
        Grid->OnGetRowIndex = [](TVirtualGrid *, int, int ARow, int &ARowIndex) { ARowIndex = ARow * 10; };
    int Seen = -1;
    Grid->OnGetCellText = [&](TVirtualGrid *, int, int, int ARowIndex, QString &) { Seen = ARowIndex; };
    Grid->SetRootNodeCount(5);
    // Node data exists only after a cell of the node is read. That first read records the row
    // index, sets nfInitialized and sizes ModifiedCells to the four columns.
    QCOMPARE(Grid->NodeData(Node), nullptr);
    TextOf(*Grid, Node, 1);
    QCOMPARE(Seen, RowIndex);
    QVERIFY(Grid->NodeData(Node));
    QCOMPARE(Grid->NodeData(Node)->RowIndex, RowIndex);
    QCOMPARE(Grid->NodeData(Node)->Flags & TVirtualGridNodeData::nfInitialized, TVirtualGridNodeData::nfInitialized);
    QCOMPARE(Grid->NodeData(Node)->ModifiedCells.Size(), 4);
    // A rebuild initialises the node again, starting from its row index.
    Grid->RebuildColumns();
    // The rebuild passes the stored row index back through the handler, so node 2 goes from 20 to
    // 200. Without the handler it stays 2.
    QCOMPARE(Grid->NodeData(Node)->RowIndex, Handler ? RowIndex * 10 : RowIndex);
}

void tst_LumoVirtualGrid::OnlyShownRowsAreAsked()
{
    auto Grid = MainGrid();
    QSet<int> Asked;
    int Requests = 0;
    Grid->OnGetCellText = [&](TVirtualGrid *, int Node, int, int, QString &AText) {
        Asked.insert(Node);
        ++Requests;
        AText = QString::number(Node);
    };
    Grid->resize(640, 400);
    // Setting 100000 rows initialises none of them and asks for no text.
    Grid->SetRootNodeCount(100000);
    QCOMPARE(Grid->InitializedNodeCount(), 0);
    QCOMPARE(Requests, 0);
    Grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(Grid.get()));
    Grid->Repaint();
    // Visible allows two rows beyond the rows that fit whole, to cover partial rows at the edges.
    const int Visible = Grid->viewport()->height() / Grid->DefaultNodeHeight() + 2;
    QVERIFY2(!Asked.isEmpty(), "the shown rows were painted");
    QVERIFY2(Asked.size() <= Visible, qPrintable(QStringLiteral("%1 rows asked").arg(Asked.size())));
    // Before scrolling, every asked node lies within the top Visible rows.
    QVERIFY(*std::max_element(Asked.cbegin(), Asked.cend()) < Visible);
    QVERIFY(Grid->InitializedNodeCount() <= Visible);

    // After scrolling to the bottom, the last node 99999 is asked, and still only about a
    // screenful of rows.
    Grid->scrollToBottom();
    Asked.clear();
    Grid->Repaint();
    QVERIFY(Asked.contains(99999));
    QVERIFY(Asked.size() <= Visible);
}

void tst_LumoVirtualGrid::ImagesFromTheHandler()
{
    auto Grid = MainGrid();
    QPixmap Green(16, 16);
    Green.fill(Qt::green);
    QPixmap Red(16, 16);
    Red.fill(Qt::red);
    // Image index 0 is green and 1 is red.
    Grid->SetImages({QIcon(Green), QIcon(Red)});
    Grid->SetRootNodeCount(3);
    QList<LmVT::TVTImageKind> Kinds;
    Grid->OnGetImageIndex = [&](TVirtualGrid *, int Node, LmVT::TVTImageKind Kind, int Column, bool &, int &Index) {
        Kinds.append(Kind);
        if (Column == 0)
            Index = Node == 2 ? 7 : Node;
    };
    const QIcon Icon = Grid->model()->index(1, 0).data(Qt::DecorationRole).value<QIcon>();
    QCOMPARE(Icon.pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));
    QVERIFY(!Grid->model()->index(1, 1).data(Qt::DecorationRole).isValid());
    QVERIFY2(!Grid->model()->index(2, 0).data(Qt::DecorationRole).isValid(), "an index outside the list shows none");
    QCOMPARE(Kinds.first(), LmVT::ikNormal);
    // Selecting the row makes the next image request pass ikSelected.
    Grid->selectionModel()->select(Grid->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    Grid->model()->index(0, 0).data(Qt::DecorationRole);
    QCOMPARE(Kinds.last(), LmVT::ikSelected);
}

void tst_LumoVirtualGrid::ShrinkingDropsNodeData()
{
    auto Grid = MainGrid();
    Grid->SetRootNodeCount(10);
    for (int Node = 0; Node < 10; ++Node)
        TextOf(*Grid, Node, 1);
    QCOMPARE(Grid->InitializedNodeCount(), 10);
    // Shrinking to 4 drops the data of nodes 4 to 9. Growing back to 6 adds fresh, uninitialised
    // nodes.
    Grid->SetRootNodeCount(4);
    QCOMPARE(Grid->InitializedNodeCount(), 4);
    QCOMPARE(Grid->NodeData(5), nullptr);
    QVERIFY(Grid->NodeData(3));
    Grid->SetRootNodeCount(6);
    QCOMPARE(Grid->NodeData(5), nullptr);
    QCOMPARE(Grid->model()->rowCount(), 6);
}

void tst_LumoVirtualGrid::ModifiedCellIsBold()
{
    auto Grid = MainGrid();
    Grid->SetRootNodeCount(4);
    QList<QVariant> Stored;
    int StoredRow = -1;
    Grid->OnSetCellValue = [&](TVirtualGrid *, int, int ACol, int ARowIndex, const QVariant &Value) {
        QCOMPARE(ACol, 2);
        StoredRow = ARowIndex;
        Stored.append(Value);
    };
    // SetCellValue hands the value to OnSetCellValue with row index 1, then flags the node
    // nfEdited and makes only cell (1, 2) bold.
    Grid->SetCellValue(1, 2, QVariant(quint32(7)));
    QCOMPARE(Stored, QList<QVariant>{QVariant(quint32(7))});
    QCOMPARE(StoredRow, 1);
    QVERIFY(Grid->NodeData(1)->Flags & TVirtualGridNodeData::nfEdited);
    for (int Node = 0; Node < 4; ++Node) {
        for (int Column = 0; Column < 4; ++Column)
            QCOMPARE(CellBold(*Grid, Node, Column), Node == 1 && Column == 2);
    }

    // The painted text is bold too: the marked cell's text is wider than the same text unmarked.
    Grid->OnGetCellText = [](TVirtualGrid *, int, int, int, QString &AText) { AText = QStringLiteral("WWWWWWWW"); };
    Grid->resize(800, 200);
    Grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(Grid.get()));
    const QImage Image = Grid->viewport()->grab().toImage();
    // InkWidth measures the spread of dark pixels inside the cell, skipping a one-pixel border. A
    // cell with no dark pixels gives a negative width.
    const auto InkWidth = [&](const QRect &Cell) {
        int Left = Cell.right(), Right = Cell.left();
        for (int Y = Cell.top() + 1; Y < Cell.bottom() - 1; ++Y) {
            for (int X = Cell.left() + 1; X < Cell.right() - 1; ++X) {
                if (qGray(Image.pixel(X, Y)) < 100) {
                    Left = qMin(Left, X);
                    Right = qMax(Right, X);
                }
            }
        }
        return Right - Left;
    };
    QVERIFY(InkWidth(Grid->CellRect(1, 2)) > InkWidth(Grid->CellRect(2, 2)));
    // Column 1 is unmarked in both rows, so the same text has the same width.
    QCOMPARE(InkWidth(Grid->CellRect(1, 1)), InkWidth(Grid->CellRect(2, 1)));
}

void tst_LumoVirtualGrid::NoHandlerNoMark()
{
    auto Grid = MainGrid();
    Grid->SetRootNodeCount(2);
    // Without OnSetCellValue the value is not stored, and nothing is marked or bold.
    Grid->SetCellValue(1, 2, 5);
    QVERIFY(!CellBold(*Grid, 1, 2));
    QVERIFY(!Grid->NodeData(1) || !(Grid->NodeData(1)->Flags & TVirtualGridNodeData::nfEdited));
}

void tst_LumoVirtualGrid::FocusedCellFrame()
{
    auto Grid = MainGrid();
    Grid->SetRootNodeCount(5);
    Grid->resize(800, 200);
    Grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(Grid.get()));
    Grid->SetFocusedCell(2, 1);
    // A cell counts as framed when the midpoints of its top and left edges are both yellow.
    const auto Frame = [&](int Node, int Column) {
        const QImage Image = Grid->viewport()->grab().toImage();
        const QRect Cell = Grid->CellRect(Node, Column);
        return Image.pixelColor(Cell.left() + Cell.width() / 2, Cell.top()) == QColor(Qt::yellow)
            && Image.pixelColor(Cell.left(), Cell.top() + Cell.height() / 2) == QColor(Qt::yellow);
    };
    QVERIFY(Frame(2, 1));
    QVERIFY(!Frame(2, 2));
    QVERIFY(!Frame(1, 1));

    // No frame while an editor is open.
    UseTestLinks(*Grid);
    // With an editor open on (2, 3), focusing that cell must draw no frame.
    QVERIFY(Grid->EditNode(2, 3));
    Grid->SetEditOnFocus(false);
    Grid->SetFocusedCell(2, 3);
    QVERIFY(!Frame(2, 3));
}

void tst_LumoVirtualGrid::ColourSwatch()
{
    auto Grid = MainGrid();
    TLmPropertyItem *Item = Grid->GetPropertyItem(3);
    Item->SetDataType(dtColor);
    Grid->SetDefaultNodeHeight(24);
    Grid->SetRootNodeCount(2);
    // The swatch shows 0x0000FF as red and 0x00FF00 as green. The row height of 24 puts y + 12
    // mid-row. At x + 10 the sample is inside the swatch, at x + 2 on its black border, and at x +
    // 40 past it.
    Grid->OnGetCellValue = [](TVirtualGrid *, int Node, int ACol, int, QVariant &Value) {
        if (ACol == 3)
            Value = Node == 0 ? 0x0000FF : 0x00FF00;
    };
    Grid->resize(800, 200);
    Grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(Grid.get()));
    const QImage Image = Grid->viewport()->grab().toImage();
    const QRect First = Grid->CellRect(0, 3);
    const QRect Second = Grid->CellRect(1, 3);
    QCOMPARE(Image.pixelColor(First.left() + 10, First.top() + 12), QColor(255, 0, 0));
    QCOMPARE(Image.pixelColor(Second.left() + 10, Second.top() + 12), QColor(0, 255, 0));
    QCOMPARE(Image.pixelColor(First.left() + 2, First.top() + 12), QColor(Qt::black));
    QVERIFY(Image.pixelColor(First.left() + 40, First.top() + 12) != QColor(255, 0, 0));
}

void tst_LumoVirtualGrid::CanEdit_data()
{
    QTest::addColumn<int>("Column");
    QTest::addColumn<int>("DataType");
    QTest::addColumn<bool>("Refuse");
    QTest::addColumn<bool>("Allowed");
    // Editing is refused for a read-only column, an item without a data type, an OnEditing veto or
    // a column that does not exist.
    QTest::newRow("read-only column") << 1 << -1 << false << false;
    QTest::newRow("editable column") << 3 << -1 << false << true;
    QTest::newRow("no data type") << 3 << int(dtNone) << false << false;
    QTest::newRow("handler refuses") << 3 << -1 << true << false;
    QTest::newRow("no column") << 4 << -1 << false << false;
}

void tst_LumoVirtualGrid::CanEdit()
{
    QFETCH(int, Column);
    QFETCH(int, DataType);
    QFETCH(bool, Refuse);
    QFETCH(bool, Allowed);
    auto Grid = MainGrid();
    Grid->SetRootNodeCount(3);
    // A data type of -1 keeps the type from the form.
    if (DataType >= 0)
        Grid->GetPropertyItem(Column)->SetDataType(TDataType(DataType));
    int Asked = 0;
    if (Refuse)
        Grid->OnEditing = [](TVirtualGrid *, int, int, bool &Allow) { Allow = false; };
    Grid->OnCreateEditor = [&](TVirtualGrid *, int, int, std::unique_ptr<IVTEditLink> &Link) {
        ++Asked;
        Link = std::make_unique<TTestLink>(&FLog);
    };
    // CanEdit creates no editor. EditNode asks OnCreateEditor exactly once, and only when editing
    // is allowed.
    QCOMPARE(Grid->CanEdit(1, Column), Allowed);
    QCOMPARE(Grid->EditNode(1, Column), Allowed);
    QCOMPARE(Asked, Allowed ? 1 : 0);
    QCOMPARE(Grid->IsEditing(), Allowed);
}

void tst_LumoVirtualGrid::EditLinkGetsCellValue()
{
    auto Grid = MainGrid();
    Grid->SetRootNodeCount(3);
    // Row index is node + 100, so node 1 reads its value as "v101".
    Grid->OnGetRowIndex = [](TVirtualGrid *, int, int ARow, int &ARowIndex) { ARowIndex = ARow + 100; };
    Grid->OnGetCellValue = [](TVirtualGrid *, int, int, int ARowIndex, QVariant &Value) {
        Value = QStringLiteral("v%1").arg(ARowIndex);
    };
    QList<QPair<int, QVariant>> Stored;
    Grid->OnSetCellValue = [&](TVirtualGrid *, int, int, int ARowIndex, const QVariant &Value) {
        Stored.append({ARowIndex, Value});
    };
    TTestLink *Link = nullptr;
    Grid->OnCreateEditor = [&](TVirtualGrid *, int, int, std::unique_ptr<IVTEditLink> &Made) {
        auto New = std::make_unique<TTestLink>(&FLog);
        Link = New.get();
        Made = std::move(New);
    };
    Grid->resize(800, 200);
    Grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(Grid.get()));
    Grid->SetFocusedCell(1, 3);
    // The grid loads the cell value into the item before preparing, so both the item and the line
    // edit hold v101.
    QVERIFY(Grid->EditNode(1, 3));
    // EditNode turns EditOnFocus on.
    QVERIFY(Grid->EditOnFocus());
    QCOMPARE(Grid->EditLink(), Link);
    QCOMPARE(Link->Item, Grid->GetPropertyItem(3));
    QCOMPARE(Link->Item->ValueVar(), QVariant(QStringLiteral("v101")));
    QCOMPARE(Link->Editor->text(), QStringLiteral("v101"));
    QCOMPARE(Link->Editor->geometry(), Grid->CellRect(1, 3));
    QVERIFY(Link->Editor->isVisible());

    Link->Editor->setText(QStringLiteral("typed"));
    // Ending passes the changed text through the link to OnSetCellValue with row index 101. It
    // also leaves the cell bold and the grid Modified.
    QVERIFY(Grid->EndEditNode());
    QVERIFY(!Grid->IsEditing());
    QCOMPARE(Stored.size(), 1);
    QCOMPARE(Stored.first().first, 101);
    QCOMPARE(Stored.first().second, QVariant(QStringLiteral("typed")));
    QVERIFY(CellBold(*Grid, 1, 3));
    QVERIFY(Grid->Modified());
}

void tst_LumoVirtualGrid::EditFollowsFocus()
{
    auto Grid = MainGrid();
    Grid->SetRootNodeCount(4);
    UseTestLinks(*Grid);
    Grid->resize(800, 200);
    Grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(Grid.get()));
    Grid->SetFocusedCell(0, 3);
    QVERIFY(!Grid->IsEditing());
    QVERIFY(Grid->EditNode(0, 3));
    // While editing, moving the focus ends the old edit before preparing one at the new cell.
    Grid->SetFocusedCell(1, 3);
    QCOMPARE(FLog, (QList<QString>{"prepare 0,3", "end 0,3", "prepare 1,3"}));
    QVERIFY(Grid->IsEditing());
    // Clearing the current index turns EditOnFocus off.
    Grid->setCurrentIndex(QModelIndex());
    QVERIFY(!Grid->EditOnFocus());
}

void tst_LumoVirtualGrid::EditKeyOpensEditor()
{
    auto Grid = MainGrid();
    Grid->SetRootNodeCount(3);
    UseTestLinks(*Grid);
    Grid->resize(800, 200);
    Grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(Grid.get()));
    Grid->SetFocusedCell(2, 1);
    // F2 is the edit key, but column 1 is read-only.
    QTest::keyClick(Grid.get(), Qt::Key_F2);
    QVERIFY2(!Grid->IsEditing(), "a read-only column opens no editor");
    Grid->SetFocusedCell(2, 3);
    // An ordinary letter key does not open an editor.
    QTest::keyClick(Grid.get(), Qt::Key_A);
    QVERIFY(!Grid->IsEditing());
    QTest::keyClick(Grid.get(), Qt::Key_F2);
    QVERIFY(Grid->IsEditing());
    QCOMPARE(FLog, QList<QString>{"prepare 2,3"});
    QVERIFY(Grid->CancelEditNode());
    QCOMPARE(FLog.last(), QStringLiteral("cancel 2,3"));
    QVERIFY(!Grid->IsEditing());
}

void tst_LumoVirtualGrid::EditCommands_data()
{
    QTest::addColumn<int>("Command");
    QTest::addColumn<int>("Key");
    QTest::addColumn<bool>("Editing");
    QTest::addColumn<int>("Node");
    QTest::addColumn<int>("Column");
    QTest::addColumn<QList<QString>>("Log");
    // Enter: stop following the focus and end, then the key moves on without an editor.
    QTest::newRow("stop and end, then down") << 2 << int(Qt::Key_Down) << false << 2 << 3
                                             << QList<QString>{"prepare 1,3", "end 1,3"};
    // Left or right at the text's edge: end only, so the editor opens in the next column.
    QTest::newRow("end, then left") << 1 << int(Qt::Key_Left) << true << 1 << 2
                                    << QList<QString>{"prepare 1,3", "end 1,3", "prepare 1,2"};
    // Escape: stop following the focus; the key moves on, the edit ends with the move.
    QTest::newRow("stop, then up") << 0 << int(Qt::Key_Up) << false << 0 << 3
                                   << QList<QString>{"prepare 1,3", "end 1,3"};
    // An unknown command is ignored, so Down moves the focus and the editor follows it to (2, 3).
    QTest::newRow("unknown command") << 9 << int(Qt::Key_Down) << true << 2 << 3
                                     << QList<QString>{"prepare 1,3", "end 1,3", "prepare 2,3"};
}

void tst_LumoVirtualGrid::EditCommands()
{
    QFETCH(int, Command);
    QFETCH(int, Key);
    QFETCH(bool, Editing);
    QFETCH(int, Node);
    QFETCH(int, Column);
    QFETCH(QList<QString>, Log);
    auto Grid = MainGrid();
    // Clearing column 2's attributes makes it editable, so Left can open an editor there.
    Grid->GetPropertyItem(2)->SetAttr(TPropertyAttr());
    Grid->SetRootNodeCount(4);
    UseTestLinks(*Grid);
    Grid->resize(800, 200);
    Grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(Grid.get()));
    Grid->SetFocusedCell(1, 3);
    QVERIFY(Grid->EditNode(1, 3));

    // The command is posted before the key, as the editor does: both run later, in that order.
    PostEditCommand(Grid.get(), Command);
    QCoreApplication::postEvent(Grid.get(), new QKeyEvent(QEvent::KeyPress, Key, Qt::NoModifier));
    // Both events are queued, so nothing has happened until the event loop runs them.
    QVERIFY(Grid->IsEditing());
    QCoreApplication::processEvents();

    QCOMPARE(Grid->IsEditing(), Editing);
    QCOMPARE(Grid->FocusedNode(), Node);
    QCOMPARE(Grid->FocusedColumn(), Column);
    QCOMPARE(FLog, Log);
}

void tst_LumoVirtualGrid::RightButtonStopsEditOnFocus()
{
    auto Grid = MainGrid();
    Grid->SetRootNodeCount(4);
    Grid->resize(800, 200);
    Grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(Grid.get()));
    Grid->SetEditOnFocus(true);
    // A right click on a cell turns EditOnFocus off.
    QTest::mouseClick(Grid->viewport(), Qt::RightButton, Qt::NoModifier, Grid->CellRect(2, 1).center());
    QVERIFY(!Grid->EditOnFocus());
}

void tst_LumoVirtualGrid::ApplyUserLayout(TVirtualGrid &Grid)
{
    // The user hides column 1, moves column 3 to the front and widens column 2 to 300.
    Grid.Header()->SetColumnOptions(1, Grid.Header()->ColumnOptions(1) & ~LmVT::coVisible);
    // moveSection takes visual indexes, so column 3's current visual index is moved to the front.
    Grid.Header()->moveSection(Grid.Header()->visualIndex(3), 0);
    Grid.Header()->resizeSection(2, 300);
}

void tst_LumoVirtualGrid::WriteLayout_data()
{
    QTest::addColumn<bool>("UserLayout");
    QTest::addColumn<bool>("Positions");
    QTest::addColumn<bool>("Visibility");
    QTest::addColumn<bool>("Widths");
    QTest::addColumn<QStringList>("Expected");
    // P1 stores two digits of position per column, P2 one visibility digit per column, and P3 four
    // width digits per column. The user layout puts column 3 first, giving "01020300", "1011" with
    // column 1 hidden, and "0300" for column 2.
    QTest::newRow("declared layout") << false << true << true << true
                                     << QStringList{"00010203", "1111", "0038021502150250"};
    QTest::newRow("user layout") << true << true << true << true
                                 << QStringList{"01020300", "1011", "0038021503000250"};
    // With positions and visibility off, P1 and P2 are not written, and the default "-" is read
    // back.
    QTest::newRow("widths only") << true << false << false << true << QStringList{"-", "-", "0038021503000250"};
}

void tst_LumoVirtualGrid::WriteLayout()
{
    QFETCH(bool, UserLayout);
    QFETCH(bool, Positions);
    QFETCH(bool, Visibility);
    QFETCH(bool, Widths);
    QFETCH(QStringList, Expected);
    auto Grid = MainGrid();
    if (UserLayout)
        ApplyUserLayout(*Grid);
    TIniFile Ini(IniPath());
    Grid->WriteLayout(Ini, QStringLiteral("GRID"), Positions, Visibility, Widths);
    const QStringList Keys{"P1", "P2", "P3"};
    for (int I = 0; I < 3; ++I)
        QCOMPARE(Ini.ReadString(QStringLiteral("GRID"), Keys.at(I), QStringLiteral("-")), Expected.at(I));
}

void tst_LumoVirtualGrid::ReadLayout_data()
{
    QTest::addColumn<QStringList>("Stored");
    QTest::addColumn<QList<int>>("Positions");
    QTest::addColumn<QString>("Visible");
    QTest::addColumn<QList<int>>("Widths");
    const QList<int> Natural{0, 1, 2, 3};
    const QList<int> Declared{38, 215, 215, 250};
    // Reading "01020300" places columns 0 to 3 at positions 1, 2, 3 and 0.
    QTest::newRow("user layout") << QStringList{"01020300", "1011", "0038021503000250"} << QList<int>{1, 2, 3, 0}
                                 << "1011" << QList<int>{38, 215, 300, 250};
    QTest::newRow("no section") << QStringList{"-", "-", "-"} << Natural << "1111" << Declared;
    // When one key has the wrong length the whole section is ignored, and all four columns keep
    // their form layout. P3 here has 15 characters instead of 16.
    QTest::newRow("P3 one digit short") << QStringList{"01020300", "1011", "003802150300025"} << Natural << "1111"
                                        << Declared;
    QTest::newRow("P2 too long") << QStringList{"01020300", "10110", "0038021503000250"} << Natural << "1111"
                                 << Declared;
    QTest::newRow("P1 for three columns") << QStringList{"010200", "1011", "0038021503000250"} << Natural << "1111"
                                          << Declared;
    // A ninth character in P1 still lets the positions from the first eight apply.
    QTest::newRow("P1 of nine characters") << QStringList{"010203009", "1111", "0038021502150250"}
                                           << QList<int>{1, 2, 3, 0} << "1111" << Declared;
    // Any character other than '0' counts as visible.
    QTest::newRow("only 0 hides") << QStringList{"00010203", "1x11", "0038021502150250"} << Natural << "1111"
                                  << Declared;
    // A field that is not a number keeps that column's form width while the others apply. "xx15"
    // leaves column 1 at 215, and "0100" sets column 2 to 100.
    QTest::newRow("field that is no number") << QStringList{"00010203", "1111", "0038xx1501000250"} << Natural
                                             << "1111" << QList<int>{38, 215, 100, 250};
    // A five-digit width makes P3 17 characters long, so the section is ignored.
    QTest::newRow("five-digit width breaks the section") << QStringList{"00010203", "1111", "00380215100000250"}
                                                         << Natural << "1111" << Declared;
}

void tst_LumoVirtualGrid::ReadLayout()
{
    QFETCH(QStringList, Stored);
    QFETCH(QList<int>, Positions);
    QFETCH(QString, Visible);
    QFETCH(QList<int>, Widths);
    {
        TIniFile Ini(IniPath());
        const QStringList Keys{"P1", "P2", "P3"};
        for (int I = 0; I < 3; ++I) {
            // "-" marks a key left unwritten.
            if (Stored.at(I) != QLatin1String("-"))
                Ini.WriteString(QStringLiteral("GRID"), Keys.at(I), Stored.at(I));
        }
    }
    auto Grid = MainGrid();
    Grid->SetIniFileName(IniPath());
    // LoadLayout reads the file set above and the "GRID" section from the form.
    Grid->LoadLayout();
    TVTHeaderNotStored *Header = Grid->Header();
    for (int I = 0; I < 4; ++I) {
        QCOMPARE(Header->ColumnPosition(I), Positions.at(I));
        QCOMPARE(Header->ColumnOptions(I).testFlag(LmVT::coVisible), Visible.at(I) == QLatin1Char('1'));
        QCOMPARE(Header->isSectionHidden(I), Visible.at(I) == QLatin1Char('0'));
        QCOMPARE(Header->ColumnWidth(I), Widths.at(I));
    }
}

void tst_LumoVirtualGrid::LayoutRoundTrip()
{
    auto Grid = MainGrid();
    Grid->SetIniFileName(IniPath());
    ApplyUserLayout(*Grid);
    Grid->SaveLayout();
    auto Restored = MainGrid();
    Restored->SetIniFileName(IniPath());
    Restored->LoadLayout();
    for (int I = 0; I < 4; ++I) {
        QCOMPARE(Restored->Header()->ColumnPosition(I), Grid->Header()->ColumnPosition(I));
        QCOMPARE(Restored->Header()->isSectionHidden(I), Grid->Header()->isSectionHidden(I));
        QCOMPARE(Restored->Header()->ColumnWidth(I), Grid->Header()->ColumnWidth(I));
    }
    // A width of 10000 is saved whole and makes the next load ignore the section.
    Restored->Header()->resizeSection(0, 10000);
    Restored->SaveLayout();
    // P3 holds 10000 plus three four-digit fields, 17 characters, so the next load rejects the
    // section. Column 3 stays at position 3 and column 0 keeps its width of 38.
    QCOMPARE(TIniFile(IniPath()).ReadString(QStringLiteral("GRID"), QStringLiteral("P3"), QString()),
             QStringLiteral("10000021503000250"));
    auto Third = MainGrid();
    Third->SetIniFileName(IniPath());
    Third->LoadLayout();
    QCOMPARE(Third->Header()->ColumnPosition(3), 3);
    QCOMPARE(Third->Header()->ColumnWidth(0), 38);
}

void tst_LumoVirtualGrid::LayoutNeedsAFileName()
{
    auto Grid = MainGrid();
    // Making the temporary directory current means any file written under a relative name would
    // appear in it.
    QDir::setCurrent(FDir->path());
    Grid->SetIniSection(QStringLiteral("GRID"));
    Grid->SaveLayout();
    Grid->LoadLayout();
    QCOMPARE(QDir(FDir->path()).entryList(QDir::Files), QStringList());
}

void tst_LumoVirtualGrid::LayoutWriteFailureIsSwallowed()
{
    auto Grid = MainGrid();
    // The directory does not exist, so saving fails without an error. Loading then keeps the form
    // width of 250, and no file is created.
    Grid->SetIniFileName(FDir->filePath(QStringLiteral("missing/dir/zorv.ini")));
    Grid->SaveLayout();
    Grid->LoadLayout();
    QCOMPARE(Grid->Header()->ColumnWidth(3), 250);
    QVERIFY(!QFile::exists(Grid->IniFileName()));
}

QTEST_MAIN(tst_LumoVirtualGrid)
#include "tst_LumoVirtualGrid.moc"
