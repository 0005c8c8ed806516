/*
 * Unit tests for TRowLines, a table of rows keyed by address that the tests fill with AddOrUpdate,
 * age with AgeRows and empty with Clear or destruction. A TRecorder installed as OnChange
 * snapshots each announcement together with the table's Count and the row's IndexOfMAC at that
 * moment, so tests can check what a handler sees while a change is under way. The tests attach the
 * recorder after their setup, so only the step under test is recorded. Recorders are declared
 * before the table so they outlive it, because destruction still announces the remaining rows.
 * Mac, MACs and LinearIndexOf build keys and give an independent scan to compare the table's order
 * and lookup against.
 */
#include "discovery/RowLines.h"

#include <QTest>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Gives each N its own address: the first three bytes are fixed and the last three hold N's low 24
// bits, most significant first, so Mac(1) and Mac(2) differ only in the final byte, which
// deleteAnnouncedAfterRemoval reads back as N.
TMACAddress Mac(int N)
{
    return {0x02, 0x5A, 0x4F, uint8_t(N >> 16), uint8_t(N >> 8), uint8_t(N)};
}

// One announcement with what the handler could see of the table at the time.
struct TCall {
    // One of TRowLines' RowAdded, RowChanged or RowDeleted, stored as int.
    int Action;
    TMACAddress MAC;
    int Count;         // the table's Count during the call
    int Index;         // IndexOfMAC of the announced row during the call
    // Copied out of the row so the snapshot still holds the text the handler saw after the row
    // changes or is gone.
    std::string Version;
    uint32_t IP;
};

// Records every announcement of a table.
struct TRecorder {
    std::vector<TCall> Calls;

    // Replaces any earlier OnChange handler; the lambda captures this, so the recorder must
    // outlive every announcement the table makes, including those made by its destructor.
    void Attach(TRowLines &Table)
    {
        Table.OnChange = [this](TRowLines *Sender, PRowLine Row, int Action) {
            Calls.push_back({Action, Row->MAC, Sender->Count(), Sender->IndexOfMAC(Row->MAC),
                             std::string(Row->VersionText()), Row->IP});
        };
    }
};

// The row order as addresses, read by position through Rows(i).
std::vector<TMACAddress> MACs(const TRowLines &Table)
{
    std::vector<TMACAddress> Result;
    for (int i = 0; i < Table.Count(); ++i)
        Result.push_back(Table.Rows(i)->MAC);
    return Result;
}

// Reference lookup by plain scan, -1 when absent, to check IndexOfMAC after arbitrary insertions
// and deletions.
int LinearIndexOf(const TRowLines &Table, const TMACAddress &Mac)
{
    for (int i = 0; i < Table.Count(); ++i)
        if (Table.Rows(i)->MAC == Mac)
            return i;
    return -1;
}

} // namespace

class tst_RowLines : public QObject
{
    Q_OBJECT

private slots:
    void addAnnouncesAfterAppend();
    void update_data();
    void update();
    void versionCutBeforeCompare();
    void hasIP_data();
    void hasIP();
    void rowsOutOfRange_data();
    void rowsOutOfRange();
    void ageing_data();
    void ageing();
    void autoDeleteBackOn();
    void deleteAnnouncedAfterRemoval();
    void answerAgainAppendsAtEnd();
    void clearLastFirst_data();
    void clearLastFirst();
    void destructionClears();
    void failingHandlerIgnored();
    void handlerClearsDuringTick();
    void indexFollowsDeletions();
};

// Each new address must be appended with Age 0 and the address and version it came with, and
// RowAdded must fire only once the row is in place.
void tst_RowLines::addAnnouncesAfterAppend()
{
    TRecorder Recorder; // outlives the table, which announces its last rows
    TRowLines Table;
    Recorder.Attach(Table);

    const PRowLine First = Table.AddOrUpdate(Mac(1), "V1.2", 0x1401A8C0);
    // An empty version and address 0 still make a row of their own.
    const PRowLine Second = Table.AddOrUpdate(Mac(2), "", 0);

    QVERIFY(First && Second);
    QCOMPARE(Table.Count(), 2);
    QCOMPARE(Table.Rows(0), First);
    QCOMPARE(Table.Rows(1), Second);
    QCOMPARE(First->Age, 0);
    QCOMPARE(First->IP, uint32_t(0x1401A8C0));
    QCOMPARE(std::string(First->VersionText()), std::string("V1.2"));
    QCOMPARE(Recorder.Calls.size(), size_t(2));
    // The row is already counted and found when its addition is announced.
    QCOMPARE(Recorder.Calls[0].Action, int(TRowLines::RowAdded));
    QCOMPARE(Recorder.Calls[0].Count, 1);
    QCOMPARE(Recorder.Calls[0].Index, 0);
    QCOMPARE(Recorder.Calls[1].Count, 2);
    QCOMPARE(Recorder.Calls[1].Index, 1);
}

// Each row is a second reply for an existing address; changed says whether it differs from the
// stored "V1.2" at the first address, and a one-character extension or cut of the version or
// NoIPAddress also counts as different.
void tst_RowLines::update_data()
{
    QTest::addColumn<uint32_t>("ip");
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<bool>("changed");

    QTest::newRow("same reply") << uint32_t(0x1401A8C0) << QByteArray("V1.2") << false;
    QTest::newRow("new address") << uint32_t(0x1501A8C0) << QByteArray("V1.2") << true;
    QTest::newRow("new version") << uint32_t(0x1401A8C0) << QByteArray("V1.3") << true;
    QTest::newRow("longer version") << uint32_t(0x1401A8C0) << QByteArray("V1.2 ") << true;
    QTest::newRow("shorter version") << uint32_t(0x1401A8C0) << QByteArray("V1.") << true;
    QTest::newRow("address gone") << NoIPAddress << QByteArray("V1.2") << true;
}

void tst_RowLines::update()
{
    QFETCH(uint32_t, ip);
    QFETCH(QByteArray, version);
    QFETCH(bool, changed);

    TRecorder Recorder; // outlives the table, which announces its last rows
    TRowLines Table;
    const PRowLine Row = Table.AddOrUpdate(Mac(1), "V1.2", 0x1401A8C0);
    Table.AddOrUpdate(Mac(2), "other", 0x1601A8C0);
    Table.AutoDelete = false;
    // Five ticks with AutoDelete off give both rows Age 5, so the checks below can see that a
    // reply resets only its own row to 0, whether or not it changed anything.
    for (int i = 0; i < 5; ++i)
        Table.AgeRows();
    Recorder.Attach(Table);

    const std::string_view Version(version.constData(), size_t(version.size()));
    // The reply must return the existing row object, not a new one.
    QCOMPARE(Table.AddOrUpdate(Mac(1), Version, ip), Row);
    QCOMPARE(Recorder.Calls.size(), size_t(changed ? 1 : 0));
    if (changed) {
        // Announced with every field already updated.
        QCOMPARE(Recorder.Calls[0].Action, int(TRowLines::RowChanged));
        QCOMPARE(Recorder.Calls[0].IP, ip);
        QCOMPARE(Recorder.Calls[0].Version, std::string(Version));
    }
    QCOMPARE(Row->Age, 0);
    QCOMPARE(Table.Rows(1)->Age, 5);
    QCOMPARE(Row->IP, ip);
    QCOMPARE(Row->VersionText(), Version);
    QCOMPARE(Table.Count(), 2);

    // The same reply once more announces nothing.
    Table.AddOrUpdate(Mac(1), Version, ip);
    QCOMPARE(Recorder.Calls.size(), size_t(changed ? 1 : 0));
}

void tst_RowLines::versionCutBeforeCompare()
{
    TRecorder Recorder; // outlives the table, which announces its last rows
    TRowLines Table;
    Recorder.Attach(Table);

    // Only the first 20 characters are kept, so of these 23 the trailing "XYZ" is dropped; later
    // replies are compared after the same cut.
    const PRowLine Row = Table.AddOrUpdate(Mac(1), "0123456789abcdefghijXYZ", 1);
    QCOMPARE(std::string(Row->VersionText()), std::string("0123456789abcdefghij"));
    // Differs only beyond the 20th character: the same text.
    Table.AddOrUpdate(Mac(1), "0123456789abcdefghij---", 1);
    QCOMPARE(Recorder.Calls.size(), size_t(1));
    Table.AddOrUpdate(Mac(1), "0123456789abcdefghij", 1);
    QCOMPARE(Recorder.Calls.size(), size_t(1));
}

// HasIP is false only for NoIPAddress itself; zero and the value one below all ones both count as
// an address.
void tst_RowLines::hasIP_data()
{
    QTest::addColumn<uint32_t>("ip");
    QTest::addColumn<bool>("hasIP");

    QTest::newRow("address") << uint32_t(0x0A01A8C0) << true;
    QTest::newRow("zero") << uint32_t(0) << true;
    QTest::newRow("all ones") << NoIPAddress << false;
    QTest::newRow("almost all ones") << uint32_t(0xFFFFFFFE) << true;
}

void tst_RowLines::hasIP()
{
    QFETCH(uint32_t, ip);
    QFETCH(bool, hasIP);

    TRowLines Table;
    // The ~ip pass below checks both directions: ~0 is the all-ones NoIPAddress and ~NoIPAddress
    // is 0.
    QCOMPARE(Table.AddOrUpdate(Mac(1), "V", ip)->HasIP, hasIP);
    // A later reply sets it again, both ways.
    QCOMPARE(Table.AddOrUpdate(Mac(1), "V", ~ip)->HasIP, ~ip != NoIPAddress);
    QCOMPARE(Table.AddOrUpdate(Mac(1), "V", ip)->HasIP, hasIP);
}

// Rows must throw std::out_of_range for any index outside 0 to Count() - 1, on an empty table too,
// and the failed access must leave the table as it was.
void tst_RowLines::rowsOutOfRange_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("index");

    QTest::newRow("empty table") << 0 << 0;
    QTest::newRow("negative") << 3 << -1;
    QTest::newRow("count") << 3 << 3;
    QTest::newRow("far beyond") << 3 << 1000;
}

void tst_RowLines::rowsOutOfRange()
{
    QFETCH(int, rows);
    QFETCH(int, index);

    TRowLines Table;
    for (int i = 0; i < rows; ++i)
        Table.AddOrUpdate(Mac(i), "V", 0);
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, Table.Rows(index));
    QCOMPARE(Table.Count(), rows);
}

// With AutoDelete on, a single row is still there with Age 30 after 30 ticks and is deleted by the
// 31st; with it off the row just keeps ageing.
void tst_RowLines::ageing_data()
{
    QTest::addColumn<bool>("autoDelete");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<int>("rowsLeft");

    QTest::newRow("30 ticks survived") << true << 30 << 1;
    QTest::newRow("deleted at the 31st") << true << 31 << 0;
    QTest::newRow("kept without dropping") << false << 100 << 1;
}

void tst_RowLines::ageing()
{
    QFETCH(bool, autoDelete);
    QFETCH(int, ticks);
    QFETCH(int, rowsLeft);

    TRecorder Recorder; // outlives the table, which announces its last rows
    TRowLines Table;
    Table.AutoDelete = autoDelete;
    Table.AgeRows(); // an empty table has nothing to age
    Table.AddOrUpdate(Mac(1), "V", 0);
    // Attached after the add, so only what ageing announces is recorded.
    Recorder.Attach(Table);

    for (int i = 0; i < ticks; ++i)
        Table.AgeRows();

    QCOMPARE(Table.Count(), rowsLeft);
    if (rowsLeft) {
        QCOMPARE(Table.Rows(0)->Age, ticks);
        QVERIFY(Recorder.Calls.empty());
    } else {
        QCOMPARE(Recorder.Calls.size(), size_t(1));
        QCOMPARE(Recorder.Calls[0].Action, int(TRowLines::RowDeleted));
        QCOMPARE(Recorder.Calls[0].MAC, Mac(1));
    }
}

void tst_RowLines::autoDeleteBackOn()
{
    // GIVEN rows of ages 40, 31, 30 and 5 while dropping is off
    TRecorder Recorder; // outlives the table, which announces its last rows
    TRowLines Table;
    Table.AutoDelete = false;
    const int Ages[] = {40, 31, 30, 5};
    for (int i = 0; i < 4; ++i)
        Table.AddOrUpdate(Mac(i), "V", 0);
    // Row i answers again at tick 40 - Ages[i], which resets it to 0 and leaves exactly Ages[i]
    // further ticks: row 1 at tick 9 then ticks 10 to 40 give 31, row 3 at tick 35 gives 5. Row
    // 0's tick would be 0, which the loop never reaches, so it keeps all 40.
    for (int Tick = 1; Tick <= 40; ++Tick) {
        Table.AgeRows();
        for (int i = 0; i < 4; ++i)
            if (Tick > 40 - Ages[i])
                continue;
            else if (Tick == 40 - Ages[i])
                Table.AddOrUpdate(Mac(i), "V", 0);
    }
    for (int i = 0; i < 4; ++i)
        QCOMPARE(Table.Rows(i)->Age, Ages[i]);
    Recorder.Attach(Table);

    // WHEN dropping is switched back on: nothing happens before the tick
    Table.AutoDelete = true;
    QVERIFY(Recorder.Calls.empty());
    // This tick raises the ages to 41, 32, 31 and 6, so rows 0 to 2 go and only row 3 is left, at
    // 6.
    Table.AgeRows();

    // THEN the tick deletes every row older than 30 after its increment,
    // walking from the end
    QCOMPARE(Recorder.Calls.size(), size_t(3));
    QCOMPARE(Recorder.Calls[0].MAC, Mac(2));
    QCOMPARE(Recorder.Calls[1].MAC, Mac(1));
    QCOMPARE(Recorder.Calls[2].MAC, Mac(0));
    for (const TCall &Call : Recorder.Calls)
        QCOMPARE(Call.Action, int(TRowLines::RowDeleted));
    QCOMPARE(Table.Count(), 1);
    QCOMPARE(Table.Rows(0)->MAC, Mac(3));
    QCOMPARE(Table.Rows(0)->Age, 6);
}

void tst_RowLines::deleteAnnouncedAfterRemoval()
{
    // Rows 0..5; rows 1, 2 and 4 fall silent. At each deletion the handler
    // must see a table that is exactly the original minus the rows removed
    // so far, and must still be able to read the row it is given.
    std::vector<TMACAddress> Expected;
    std::vector<TMACAddress> Announced;
    bool Consistent = true;
    TRowLines Table;
    for (int i = 0; i < 6; ++i)
        Table.AddOrUpdate(Mac(i), "V" + std::to_string(i), 0);
    // Setting Age to MaxAge directly makes the next AgeRows drop exactly these rows without
    // waiting for ticks; the others end at Age 1.
    for (int i : {1, 2, 4})
        Table.Rows(i)->Age = TRowLines::MaxAge;
    // Expected starts as the full list; the handler erases each announced row before comparing, so
    // every check sees the table after just the removals so far.
    Expected = MACs(Table);
    Table.OnChange = [&](TRowLines *Sender, PRowLine Row, int Action) {
        Announced.push_back(Row->MAC);
        Expected.erase(std::find(Expected.begin(), Expected.end(), Row->MAC));
        // Row->MAC[5] is the last byte of Mac(i), which is i for these six rows, so the version
        // check shows the handler can still read the removed row's own data.
        Consistent = Consistent && Action == TRowLines::RowDeleted && MACs(*Sender) == Expected
                     && Sender->IndexOfMAC(Row->MAC) == -1
                     && Row->VersionText() == "V" + std::to_string(Row->MAC[5]);
        // IndexOfMAC must already agree with every remaining row's position when each deletion is
        // announced.
        for (int i = 0; i < Sender->Count(); ++i)
            Consistent = Consistent && Sender->IndexOfMAC(Sender->Rows(i)->MAC) == i;
    };
    Table.AgeRows();

    QVERIFY(Consistent);
    // Deleted from the highest index down.
    QCOMPARE(Announced, (std::vector<TMACAddress>{Mac(4), Mac(2), Mac(1)}));
    QCOMPARE(MACs(Table), (std::vector<TMACAddress>{Mac(0), Mac(3), Mac(5)}));
    for (int i = 0; i < Table.Count(); ++i) {
        QCOMPARE(Table.IndexOfMAC(Table.Rows(i)->MAC), i);
        QCOMPARE(Table.Rows(i)->Age, 1);
    }
}

// An address deleted by age that answers again counts as new: it is appended after the rows that
// stayed, at index 2, and announced as RowAdded, not RowChanged.
void tst_RowLines::answerAgainAppendsAtEnd()
{
    TRecorder Recorder; // outlives the table, which announces its last rows
    TRowLines Table;
    for (int i = 0; i < 3; ++i)
        Table.AddOrUpdate(Mac(i), "V", 0);
    Table.Rows(0)->Age = TRowLines::MaxAge;
    Table.AgeRows();
    QCOMPARE(Table.IndexOfMAC(Mac(0)), -1);
    Recorder.Attach(Table);

    Table.AddOrUpdate(Mac(0), "V", 0);

    QCOMPARE(MACs(Table), (std::vector<TMACAddress>{Mac(1), Mac(2), Mac(0)}));
    QCOMPARE(Recorder.Calls.size(), size_t(1));
    QCOMPARE(Recorder.Calls[0].Action, int(TRowLines::RowAdded));
    QCOMPARE(Recorder.Calls[0].Index, 2);
}

void tst_RowLines::clearLastFirst_data()
{
    QTest::addColumn<int>("rows");
    QTest::newRow("empty") << 0;
    QTest::newRow("three rows") << 3;
}

// Clear must announce RowDeleted for each row from last to first, each after its removal, so with
// 3 rows the calls carry Mac(2) with Count 2, Mac(1) with 1 and Mac(0) with 0; an empty table
// announces nothing.
void tst_RowLines::clearLastFirst()
{
    QFETCH(int, rows);

    TRecorder Recorder; // outlives the table, which announces its last rows
    TRowLines Table;
    for (int i = 0; i < rows; ++i)
        Table.AddOrUpdate(Mac(i), "V", 0);
    Recorder.Attach(Table);

    Table.Clear();

    QCOMPARE(Table.Count(), 0);
    QCOMPARE(Recorder.Calls.size(), size_t(rows));
    for (int i = 0; i < rows; ++i) {
        QCOMPARE(Recorder.Calls[size_t(i)].Action, int(TRowLines::RowDeleted));
        QCOMPARE(Recorder.Calls[size_t(i)].MAC, Mac(rows - 1 - i));
        QCOMPARE(Recorder.Calls[size_t(i)].Count, rows - 1 - i);
    }
    // The table is usable again.
    Table.AddOrUpdate(Mac(7), "V", 0);
    QCOMPARE(Table.IndexOfMAC(Mac(7)), 0);
}

// Destruction announces the remaining rows like Clear, last first; the recorder lives outside the
// block so its calls can be read afterwards.
void tst_RowLines::destructionClears()
{
    TRecorder Recorder;
    {
        TRowLines Table;
        for (int i = 0; i < 3; ++i)
            Table.AddOrUpdate(Mac(i), "V", 0);
        Recorder.Attach(Table);
    }
    QCOMPARE(Recorder.Calls.size(), size_t(3));
    QCOMPARE(Recorder.Calls[0].MAC, Mac(2));
    QCOMPARE(Recorder.Calls[2].MAC, Mac(0));
}

// Every exception from the handler must be swallowed: two adds, one change from V to W and two
// deletions by Clear make five calls, and each operation still completes.
void tst_RowLines::failingHandlerIgnored()
{
    int Calls = 0;
    TRowLines Table;
    Table.OnChange = [&](TRowLines *, PRowLine, int) {
        ++Calls;
        throw std::runtime_error("handler failed");
    };

    QVERIFY(Table.AddOrUpdate(Mac(1), "V", 0));
    QVERIFY(Table.AddOrUpdate(Mac(2), "V", 0));
    QVERIFY(Table.AddOrUpdate(Mac(1), "W", 0));
    QCOMPARE(Table.Rows(0)->VersionText(), "W");
    Table.Clear();

    QCOMPARE(Calls, 5);
    QCOMPARE(Table.Count(), 0);
}

// The handler clears the table inside the first deletion announcement of AgeRows: row 3's age
// deletion is call 1 and Clear announces the other four, making 5. The tick must then stop without
// touching rows that are gone, and the table must stay usable.
void tst_RowLines::handlerClearsDuringTick()
{
    int Deleted = 0;
    TRowLines Table;
    for (int i = 0; i < 5; ++i)
        Table.AddOrUpdate(Mac(i), "V", 0);
    Table.Rows(3)->Age = TRowLines::MaxAge;
    Table.OnChange = [&](TRowLines *Sender, PRowLine, int) {
        if (++Deleted == 1)
            Sender->Clear();
    };

    Table.AgeRows();

    QCOMPARE(Table.Count(), 0);
    QCOMPARE(Deleted, 5);
    Table.AddOrUpdate(Mac(9), "V", 0);
    QCOMPARE(Table.IndexOfMAC(Mac(9)), 0);
}

void tst_RowLines::indexFollowsDeletions()
{
    // Random replies and random silences; after every step the table must
    // agree with a plain list kept beside it, and IndexOfMAC with a scan.
    std::mt19937 Random(1717);
    TRowLines Table;
    std::vector<TMACAddress> Model;
    // Each step adds up to 19 replies drawn from 400 addresses, marks about one row in four with
    // MaxAge, predicts the survivors in table order and ages once.
    for (int Step = 0; Step < 300; ++Step) {
        const int Adds = int(Random() % 20);
        for (int i = 0; i < Adds; ++i) {
            const TMACAddress Device = Mac(int(Random() % 400));
            Table.AddOrUpdate(Device, "V", 0);
            if (std::find(Model.begin(), Model.end(), Device) == Model.end())
                Model.push_back(Device);
        }
        for (int i = 0; i < Table.Count(); ++i)
            if (Random() % 4 == 0)
                Table.Rows(i)->Age = TRowLines::MaxAge;
        // Rows at MaxAge, marked just now or reached by earlier ticks, are the ones the tick is
        // expected to remove.
        std::vector<TMACAddress> Survivors;
        for (int i = 0; i < Table.Count(); ++i)
            if (Table.Rows(i)->Age < TRowLines::MaxAge)
                Survivors.push_back(Table.Rows(i)->MAC);
        Table.AgeRows();
        // Replaced rather than filtered, since Survivors already holds the expected order.
        Model = Survivors;

        QCOMPARE(MACs(Table), Model);
        // Absent addresses are checked too, where both lookups must give -1.
        for (int N = 0; N < 400; ++N)
            QCOMPARE(Table.IndexOfMAC(Mac(N)), LinearIndexOf(Table, Mac(N)));
    }
}

QTEST_APPLESS_MAIN(tst_RowLines)
#include "tst_RowLines.moc"
