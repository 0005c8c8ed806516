// Prints what a virtual grid costs for a large row count: the time to set the count and
// paint one screen, the cell-text requests of that paint against the visible cells, and
// the heap held per row once rows have been shown. Runs on the offscreen platform.

#include "grid/LumoVirtualGrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>

#include <malloc.h>

#include <cstdio>
#include <memory>

namespace {

size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

// The device list's four columns.
void AddColumns(TVirtualGrid &Grid)
{
    TLmCategoryItem *Category = Grid.Categories()->Add();
    const QStringList Captions{"Состояние", "MAC Адрес", "IP Адрес", "Версия"};
    const QList<int> Widths{38, 215, 215, 250};
    const QList<TDataType> Types{dtInteger, dtString, dtIPEdit, dtString};
    for (int I = 0; I < 4; ++I) {
        auto *Item = qobject_cast<TLmPropertyGridItem *>(Category->Propertyes()->Add());
        Item->SetCaption(Captions.at(I));
        Item->SetDataType(Types.at(I));
        Item->SetWidth(Widths.at(I));
    }
    Grid.RebuildColumns();
}

struct TPaintFigures
{
    double SetAndPaintMs = 0;
    int Requests = 0;
    int RowsAsked = 0;
    int VisibleRows = 0;
};

TPaintFigures SetAndPaint(int Rows)
{
    TVirtualGrid Grid;
    AddColumns(Grid);
    Grid.SetDefaultNodeHeight(32);
    Grid.resize(760, 600);
    Grid.show();
    QCoreApplication::processEvents();
    int Requests = 0;
    QSet<int> Asked;
    Grid.OnGetCellText = [&](TVirtualGrid *, int Node, int, int ARowIndex, QString &AText) {
        ++Requests;
        Asked.insert(Node);
        AText = QString::number(ARowIndex);
    };
    QElapsedTimer Timer;
    Timer.start();
    Grid.SetRootNodeCount(Rows);
    Grid.Repaint();
    TPaintFigures Result;
    Result.SetAndPaintMs = double(Timer.nsecsElapsed()) / 1e6;
    Result.Requests = Requests;
    Result.RowsAsked = int(Asked.size());
    Result.VisibleRows = (Grid.viewport()->height() + Grid.DefaultNodeHeight() - 1) / Grid.DefaultNodeHeight();
    return Result;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(argc, argv);

    std::printf("virtual grid, 4 columns, rows 32 px high, viewport 760 x 600\n\n");
    std::printf("%10s %16s %14s %12s %14s %18s\n", "rows", "set+paint ms", "text requests", "rows asked",
                "visible rows", "requests/visible");
    for (int Rows : {1000, 100000, 1000000}) {
        SetAndPaint(Rows); // warm the fonts and the style once per size
        const TPaintFigures Figures = SetAndPaint(Rows);
        const int VisibleCells = Figures.VisibleRows * 4;
        std::printf("%10d %16.2f %14d %12d %14d %18.2f\n", Rows, Figures.SetAndPaintMs, Figures.Requests,
                    Figures.RowsAsked, Figures.VisibleRows, double(Figures.Requests) / double(VisibleCells));
    }

    // Memory: the heap taken by setting the count (the view's own row layout), then by
    // the grid's per-row data of the rows that were shown while scrolling through.
    std::printf("\nmemory\n");
    auto Grid = std::make_unique<TVirtualGrid>();
    AddColumns(*Grid);
    Grid->SetDefaultNodeHeight(32);
    Grid->resize(760, 600);
    Grid->show();
    Grid->OnGetCellText = [](TVirtualGrid *, int, int, int ARowIndex, QString &AText) {
        AText = QString::number(ARowIndex);
    };
    QCoreApplication::processEvents();
    const int Rows = 100000;
    const size_t BeforeCount = HeapInUse();
    Grid->SetRootNodeCount(Rows);
    Grid->Repaint();
    const size_t AfterCount = HeapInUse();
    const int ShownAtStart = Grid->InitializedNodeCount();

    const size_t BeforeScroll = HeapInUse();
    QScrollBar *Bar = Grid->verticalScrollBar();
    const int Target = 20000;
    while (Grid->InitializedNodeCount() < Target && Bar->value() < Bar->maximum()) {
        Bar->setValue(Bar->value() + Bar->pageStep());
        Grid->Repaint();
    }
    const size_t AfterScroll = HeapInUse();
    const int Shown = Grid->InitializedNodeCount() - ShownAtStart;

    std::printf("  set %d rows and paint one screen: %+.1f KiB heap (%.1f bytes per row, the view's row layout)\n",
                Rows, double(qint64(AfterCount) - qint64(BeforeCount)) / 1024.0,
                double(qint64(AfterCount) - qint64(BeforeCount)) / Rows);
    std::printf("  rows with grid data after the first screen: %d\n", ShownAtStart);
    std::printf("  scrolled through %d more rows: %+.1f KiB heap, %.1f bytes per shown row (target <= 64)\n", Shown,
                double(qint64(AfterScroll) - qint64(BeforeScroll)) / 1024.0,
                Shown > 0 ? double(qint64(AfterScroll) - qint64(BeforeScroll)) / Shown : 0.0);
    std::printf("  sizeof(TVirtualGridNodeData) = %zu bytes\n", sizeof(TVirtualGridNodeData));
    std::fflush(stdout);
    return 0;
}
