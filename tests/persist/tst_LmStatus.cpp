/*
 * Qt Test cases for TExStatusBar, a widget that lays out text panels side by side and shows each
 * one in a direct child QLabel. The cases check panel geometry for wide and narrow bars, and that
 * text and alignment set on a panel reach its label. They also check that a left double-click on a
 * panel reaches OnDblClick with the bar as sender, and that other child widgets keep their own
 * geometry. The last case reads panels from a JSON form description and writes them back.
 * Row-driven cases pair a `_data` function that adds columns and rows with a test body that reads
 * them via QFETCH.
 */
#include "persist/LmStatus.h"

#include "platform/FormResource.h"

#include <QJsonArray>
#include <QJsonObject>

#include <QLabel>
#include <QLineEdit>
#include <QTest>

class tst_LmStatus : public QObject
{
    Q_OBJECT

private slots:
    void panelLayout_data();
    void panelLayout();
    void panelTextAndAlignment();
    void doubleClick_data();
    void doubleClick();
    void acceptsChildControls();
    void readFromForm();
};

void tst_LmStatus::panelLayout_data()
{
    QTest::addColumn<int>("barWidth");
    QTest::addColumn<QList<int>>("lefts");
    QTest::addColumn<QList<int>>("widths");

    // Panel i starts after the widths of the panels before it plus i gaps. On a 513-wide bar the
    // last panel stretches to fill what is left. On a 200-wide bar the leftover, 10 - 2 * gap, is
    // below its own width of 50, so it keeps 50 and runs past the edge.
    const int gap = TExStatusBar::PanelGap;
    QTest::newRow("wide bar: last takes the rest")
        << 513 << QList<int>{0, 94 + gap, 94 + 96 + 2 * gap}
        << QList<int>{94, 96, 513 - (94 + 96 + 2 * gap)};
    QTest::newRow("narrow bar: last keeps its width")
        << 200 << QList<int>{0, 94 + gap, 94 + 96 + 2 * gap} << QList<int>{94, 96, 50};
}

void tst_LmStatus::panelLayout()
{
    QFETCH(int, barWidth);
    QFETCH(QList<int>, lefts);
    QFETCH(QList<int>, widths);

    TExStatusBar bar;
    // The first two panels get text, and the third is created without any.
    bar.AddPanel(Qt::AlignHCenter, 94, "00 00 00 00 00 00");
    bar.AddPanel(Qt::AlignHCenter, 96, "000.000.000.000");
    bar.AddPanel(Qt::AlignLeft, 50);
    // The height 19 is checked below for every panel, so each panel rect takes the full bar
    // height.
    bar.resize(barWidth, 19);
    QCOMPARE(bar.PanelCount(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(bar.PanelRect(i).left(), lefts[i]);
        QCOMPARE(bar.PanelRect(i).width(), widths[i]);
        QCOMPARE(bar.PanelRect(i).height(), 19);
    }

    // Widening a middle panel moves the ones after it.
    bar.Panels()->Items(1)->SetWidth(100);
    // Only panel 1 changed, so panel 2 now starts at 94 + 100 plus two gaps.
    QCOMPARE(bar.PanelRect(2).left(), 94 + 100 + 2 * TExStatusBar::PanelGap);
}

void tst_LmStatus::panelTextAndAlignment()
{
    TExStatusBar bar;
    bar.AddPanel(Qt::AlignHCenter, 94, "00 00 00 00 00 00");
    bar.AddPanel(Qt::AlignLeft, 50);
    QCOMPARE(bar.PanelText(0), QStringLiteral("00 00 00 00 00 00"));
    // A panel added without text reports a null QString.
    QCOMPARE(bar.PanelText(1), QString());
    QCOMPARE(bar.Panels()->Items(0)->Alignment(), Qt::AlignHCenter);
    QCOMPARE(bar.Panels()->Items(1)->Alignment(), Qt::AlignLeft);

    // What the panels hold is what the bar shows.
    const auto labels = [&bar] { return bar.findChildren<QLabel *>(Qt::FindDirectChildrenOnly); };
    bar.SetPanelText(1, "Rx: 5");
    QCOMPARE(bar.PanelText(1), QStringLiteral("Rx: 5"));
    QCOMPARE(labels().at(1)->text(), QStringLiteral("Rx: 5"));
    bar.Panels()->Items(1)->SetAlignment(Qt::AlignRight | Qt::AlignTop);
    // The stored alignment keeps only the horizontal part, and the label gets that part combined
    // with AlignVCenter in place of the requested AlignTop.
    QCOMPARE(bar.Panels()->Items(1)->Alignment(), Qt::AlignRight);
    QCOMPARE(labels().at(1)->alignment(), Qt::AlignRight | Qt::AlignVCenter);

    bar.Panels()->Delete(0);
    // Deleting a panel removes its label too, and the remaining label still shows "Rx: 5".
    QCOMPARE(labels().size(), 1);
    QCOMPARE(labels().at(0)->text(), QStringLiteral("Rx: 5"));
    bar.Panels()->Clear();
    QCOMPARE(bar.PanelCount(), 0);
    QVERIFY(labels().isEmpty());
}

void tst_LmStatus::doubleClick_data()
{
    QTest::addColumn<int>("panel");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("expected");

    // Only a left-button double-click fires the handler; the right-button row expects no calls.
    QTest::newRow("first panel") << 0 << int(Qt::LeftButton) << 1;
    QTest::newRow("last panel") << 1 << int(Qt::LeftButton) << 1;
    QTest::newRow("right button") << 0 << int(Qt::RightButton) << 0;
}

void tst_LmStatus::doubleClick()
{
    QFETCH(int, panel);
    QFETCH(int, button);
    QFETCH(int, expected);

    TExStatusBar bar;
    bar.AddPanel(Qt::AlignHCenter, 94);
    bar.AddPanel(Qt::AlignLeft, 50);
    bar.resize(300, 19);
    bar.show();
    // The bar must be exposed before synthetic mouse events are delivered to it.
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    int calls = 0;
    QObject *sender = nullptr;
    bar.OnDblClick = [&](QObject *s) {
        ++calls;
        sender = s;
    };
    // Clicks land on the panels' labels and must reach the bar.
    QWidget *target = bar.childAt(bar.PanelRect(panel).center());
    // No child widget may claim the panel's centre point, so the event sent to the bar is the one
    // a real click would produce.
    QVERIFY(target == nullptr || target == &bar);
    QTest::mouseDClick(&bar, Qt::MouseButton(button), {}, bar.PanelRect(panel).center());
    QCOMPARE(calls, expected);
    if (expected)
        QCOMPARE(sender, &bar);
}

void tst_LmStatus::acceptsChildControls()
{
    TExStatusBar bar;
    bar.AddPanel(Qt::AlignLeft, 50);
    auto *edit = new QLineEdit(&bar);
    edit->setGeometry(10, 2, 40, 15);
    bar.resize(300, 19);
    bar.show();
    QCOMPARE(edit->parentWidget(), &bar);
    QCOMPARE(edit->geometry(), QRect(10, 2, 40, 15));
    // The QLineEdit is not treated as a panel: it keeps its geometry, and the single panel still
    // spans all 300 pixels.
    QCOMPARE(bar.PanelRect(0).width(), 300);
}

void tst_LmStatus::readFromForm()
{
    // The class is registered before reading so that the reader can create a TExStatusBar from the
    // "class" string.
    TFormClasses::Register<TExStatusBar>();
    const QJsonObject document = TFormReader::Parse(R"({
        "class": "QWidget", "name": "fMain",
        "components": [{"class": "TExStatusBar", "name": "esb", "properties": {"Panels": [
            {"Alignment": ["AlignHCenter"], "Width": 94, "Text": "00 00 00 00 00 00"},
            {"Alignment": ["AlignHCenter"], "Width": 96, "Text": "000.000.000.000"},
            {"Width": 50}
        ]}}]})");
    QWidget form;
    TFormReader::ReadInto(&form, document);
    auto *esb = FindComponent<TExStatusBar>(&form, "esb");
    QCOMPARE(esb->PanelCount(), 3);
    QCOMPARE(esb->PanelText(0), QStringLiteral("00 00 00 00 00 00"));
    QCOMPARE(esb->Panels()->Items(1)->Alignment(), Qt::AlignHCenter);
    // The third panel gives no Alignment in the JSON and comes out as AlignLeft.
    QCOMPARE(esb->Panels()->Items(2)->Alignment(), Qt::AlignLeft);
    QCOMPARE(esb->Panels()->Items(1)->Width(), 96);

    // Written back, the panels are the same, less the default width.
    QJsonArray expected = document["components"].toArray().at(0)["properties"]["Panels"].toArray();
    // The third entry held only Width 50, so its written form is an empty object: neither that
    // width nor the AlignLeft default is written.
    expected[2] = QJsonObject();
    const QJsonObject written = TFormWriter::Write(&form);
    QCOMPARE(written["components"].toArray().at(0)["properties"]["Panels"].toArray(), expected);
}

QTEST_MAIN(tst_LmStatus)
#include "tst_LmStatus.moc"
