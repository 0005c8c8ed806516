#include "persist/LmStatus.h"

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
};

void tst_LmStatus::panelLayout_data()
{
    QTest::addColumn<int>("barWidth");
    QTest::addColumn<QList<int>>("lefts");
    QTest::addColumn<QList<int>>("widths");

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
    bar.AddPanel(Qt::AlignHCenter, 94, "00 00 00 00 00 00");
    bar.AddPanel(Qt::AlignHCenter, 96, "000.000.000.000");
    bar.AddPanel(Qt::AlignLeft, 50);
    bar.resize(barWidth, 19);
    QCOMPARE(bar.PanelCount(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(bar.PanelRect(i).left(), lefts[i]);
        QCOMPARE(bar.PanelRect(i).width(), widths[i]);
        QCOMPARE(bar.PanelRect(i).height(), 19);
    }

    // Widening a middle panel moves the ones after it.
    bar.SetPanelWidth(1, 100);
    QCOMPARE(bar.PanelRect(2).left(), 94 + 100 + 2 * TExStatusBar::PanelGap);
}

void tst_LmStatus::panelTextAndAlignment()
{
    TExStatusBar bar;
    bar.AddPanel(Qt::AlignHCenter, 94, "00 00 00 00 00 00");
    bar.AddPanel(Qt::AlignLeft, 50);
    QCOMPARE(bar.PanelText(0), QStringLiteral("00 00 00 00 00 00"));
    QCOMPARE(bar.PanelText(1), QString());
    QCOMPARE(bar.PanelAlignment(0), Qt::AlignHCenter);
    QCOMPARE(bar.PanelAlignment(1), Qt::AlignLeft);

    bar.SetPanelText(1, "Rx: 5");
    QCOMPARE(bar.PanelText(1), QStringLiteral("Rx: 5"));
    bar.SetPanelAlignment(1, Qt::AlignRight);
    QCOMPARE(bar.PanelAlignment(1), Qt::AlignRight);

    bar.ClearPanels();
    QCOMPARE(bar.PanelCount(), 0);
    QVERIFY(bar.findChildren<QLabel *>().isEmpty());
}

void tst_LmStatus::doubleClick_data()
{
    QTest::addColumn<int>("panel");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("expected");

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
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    int calls = 0;
    QObject *sender = nullptr;
    bar.OnDblClick = [&](QObject *s) {
        ++calls;
        sender = s;
    };
    // Clicks land on the panels' labels and must reach the bar.
    QWidget *target = bar.childAt(bar.PanelRect(panel).center());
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
    QCOMPARE(bar.PanelRect(0).width(), 300);
}

QTEST_MAIN(tst_LmStatus)
#include "tst_LmStatus.moc"
