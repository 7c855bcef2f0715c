/*
 * Checks TDatabaseTreeModel against a sample database that init builds on disk and loads afresh
 * before every test and that cleanup drops afterwards, so each test starts from an untouched copy.
 * Each test puts its own model over DatabaseRoot and attaches Qt's QAbstractItemModelTester, which
 * re-checks the model's consistency on every signal it emits. The helpers AllRows and Texts walk
 * the model recursively through column 0. They turn its rows into lists that can be compared as a
 * whole.
 */
#include "SampleDatabase.h"

#include "DatabaseLevel.h"
#include "database/DatabaseModel.h"
#include "MeasurementLevel.h"
#include "ObjectLevel.h"
#include "TestLevel.h"

#include <QAbstractItemModelTester>
#include <QPixmap>
#include <QSignalSpy>
#include <QtTest>

using namespace sample;

namespace {

// Every index of the model, depth first.
QList<QModelIndex> AllRows(const QAbstractItemModel& model, const QModelIndex& parent = QModelIndex())
{
    QList<QModelIndex> rows;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        // Each row comes before its own children, so the list is in display order, parents first.
        rows << index << AllRows(model, index);
    }
    return rows;
}

// The display texts of the rows below parent, " | " for each level below.
QStringList Texts(const QAbstractItemModel& model, const QModelIndex& parent = QModelIndex(), int depth = 0)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        // Multi-line texts such as a name with a comment under it become one entry: the newline
        // turns into "/". At depth 2 the prefix is " |  | ".
        texts << QString(" | ").repeated(depth) + index.data().toString().replace('\n', "/");
        texts << Texts(model, index, depth + 1);
    }
    return texts;
}

} // namespace

class tst_DatabaseModel : public QObject
{
    Q_OBJECT

    std::unique_ptr<dbtest::TDatabaseFixture> m_Db;

    // Display paths join the level names with " » ", starting below the base level.
    TDBLevel* Level(const QString& displayPath) { return m_Db->find(displayPath); }

private slots:
    void init()
    {
        // The order matters: the files are built first, then the data folder is pointed at them,
        // and only then is the tree loaded from there.
        m_Db = std::make_unique<dbtest::TDatabaseFixture>();
        QVERIFY(Build(*m_Db));
        UseDataFolder(*m_Db);
        QVERIFY(m_Db->load());
    }
    void cleanup() { m_Db.reset(); }

    // The whole tree of each mode, walked by Qt's model checker: objects
    // are leaves when choosing an object, tests when choosing a test, and
    // the children of a cut level are never read from disk.
    void treeOfEachMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("texts");
        const QStringList top{"Kalvar", " | " + North, " | " " | " + North};
        const QStringList t1Tests{" | " " | " + T1 + "/    (Блок 1)", " | " " | " " | " + Bushings,
                                  " | " " | " " | " + Windings, " | " " | " " | Отчёт 2024"};
        const QStringList full{"Kalvar",
                               " | " + North,
                               " | " " | " + North,
                               " | " " | " " | " + T2,
                               " | " " | " " | " " | " + Insulation,
                               " | " " | " + T1 + "/    (Блок 1)",
                               " | " " | " " | " + Bushings,
                               " | " " | " " | " " | Измерение 1",
                               " | " " | " " | " " | Измерение 2/    (после ремонта)",
                               " | " " | " " | " " | Измерение 3",
                               " | " " | " " | " + Windings,
                               " | " " | " " | Отчёт 2024",
                               " | " + South,
                               " | " " | " + T3};
        // Choosing a test drops the three measurement rows from the full 14, which leaves 11.
        QStringList cutAtTests = full;
        for (const QString& measurement : full.filter("Измерение"))
            cutAtTests.removeOne(measurement);
        // Choosing an object stops at the objects, so the tests and everything below them are gone
        // and 7 rows remain.
        QStringList cutAtObjects{"Kalvar", " | " + North, " | " " | " + North, " | " " | " " | " + T2,
                                 " | " " | " + T1 + "/    (Блок 1)", " | " + South, " | " " | " + T3};
        QTest::newRow("browse") << 0 << full;
        QTest::newRow("object") << 1 << cutAtObjects;
        QTest::newRow("test") << 2 << cutAtTests;
        QTest::newRow("object or test") << 3 << cutAtTests;
        QTest::newRow("view") << 4 << full;
    }
    void treeOfEachMode()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, texts);
        TDBLevel* t1 = Level(North + " » " + T1);
        TDBLevel* bushings = nullptr;
        // T1 has not been read yet, so whatever loads it later must be the model walking the tree.
        QVERIFY(t1 && !t1->IsLoaded());

        TDatabaseTreeModel model(nullptr, DatabaseRoot, mode);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(Texts(model), texts);

        // Only object mode (1) leaves T1's children unread, because there the object is a leaf.
        QCOMPARE(t1->IsLoaded(), mode != 1);
        if (mode != 1) {
            bushings = t1->FindChild(Bushings);
            QVERIFY(bushings);
            // The measurements under a test are read only in the modes that show them, browse (0)
            // and view (4).
            QCOMPARE(bushings->IsLoaded(), mode == 0 || mode == 4);
        }
        // Only the name column has children.
        for (const QModelIndex& index : AllRows(model))
            QCOMPARE(model.rowCount(index.siblingAtColumn(1)), 0);
    }

    void dataOfRows()
    {
        TDatabaseTreeModel model(nullptr, DatabaseRoot, 0);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        TDBLevel* bushings = Level(North + " » " + T1 + " » " + Bushings);
        QVERIFY(bushings);
        const QModelIndex plant = model.IndexOf(Level(North));
        const QModelIndex object = model.IndexOf(Level(North + " » " + T1));
        const QModelIndex test = model.IndexOf(bushings);
        // ChildAt counts from zero, so index 2 is the third measurement.
        const QModelIndex third = model.IndexOf(bushings->ChildAt(2));

        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Наименование"));
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Дата"));
        QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
        QCOMPARE(model.columnCount(), 2);

        // Dates from the tests down only; the measurements carry the time
        // of their file names.
        QVERIFY(!plant.siblingAtColumn(1).data().isValid());
        QVERIFY(!object.siblingAtColumn(1).data().isValid());
        QCOMPARE(test.siblingAtColumn(1).data().toDateTime(), At(5, 10, 45));
        QCOMPARE(third.siblingAtColumn(1).data().toDateTime(), At(5, 10, 45));
        QCOMPARE(third.data().toString(), QStringLiteral("Измерение 3"));

        const QPixmap icon = object.data(Qt::DecorationRole).value<QPixmap>();
        QCOMPARE(icon.size(), QSize(32, 32));
        QVERIFY(!object.siblingAtColumn(1).data(Qt::DecorationRole).isValid());
        QCOMPARE(model.flags(third), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        QCOMPARE(model.flags(QModelIndex()), Qt::NoItemFlags);
        // The invalid root index stands for DatabaseRoot itself.
        QCOMPARE(model.LevelOf(QModelIndex()), static_cast<TDBLevel*>(DatabaseRoot));
        QCOMPARE(model.parent(third), test);
        QVERIFY(!model.parent(model.index(0, 0)).isValid());
    }

    // A removal takes the level from disk and tree between the begin and
    // end of the announcement; the later measurements move up a number.
    void removeRowsRemovesTheLevel()
    {
        TDatabaseTreeModel model(nullptr, DatabaseRoot, 0);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        TDBLevel* bushings = Level(North + " » " + T1 + " » " + Bushings);
        const QModelIndex test = model.IndexOf(bushings);
        // The path is taken while the level still exists. After the removal the level is gone from
        // the tree and cannot be asked.
        const QString file = bushings->ChildAt(1)->Path();
        QCOMPARE(model.rowCount(test), 3);

        // -1 tells us whether the rowsAboutToBeRemoved handler ran at all.
        int countAtBegin = -1;
        bool onDiskAtBegin = false;
        connect(&model, &QAbstractItemModel::rowsAboutToBeRemoved, this, [&] {
            countAtBegin = bushings->ChildCount();
            onDiskAtBegin = QFileInfo::exists(file);
        });
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QVERIFY(model.removeRows(1, 1, test));

        QCOMPARE(removed.size(), 1);
        // rowsRemoved carries (parent, first, last), so argument 1 is the first removed row, 1.
        QCOMPARE(removed.at(0).at(1).toInt(), 1);
        QCOMPARE(countAtBegin, 3);
        QVERIFY(!onDiskAtBegin); // the disk goes first
        QVERIFY(!QFileInfo::exists(file));
        QCOMPARE(bushings->ChildCount(), 2);
        QCOMPARE(model.rowCount(test), 2);
        QCOMPARE(model.index(1, 0, test).data().toString(), QStringLiteral("Измерение 2"));
        // The measurement that was third moves up to row 1 and is renamed "Измерение 2". The model
        // reports that with a single dataChanged.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).value<QModelIndex>().row(), 1);

        // After the removal only rows 0 and 1 are left, so row 2 fails. A parent in the date
        // column has no rows, so that removal fails too.
        QVERIFY(!model.removeRows(2, 1, test));
        QVERIFY(!model.removeRows(0, 1, test.siblingAtColumn(1)));
    }

    // Levels that an action appends behind the model's back are announced
    // as inserted rows once the model is told; until then it keeps the
    // count it announced.
    void syncAnnouncesAppendedLevels()
    {
        TDatabaseTreeModel model(nullptr, DatabaseRoot, 0);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        auto* south = static_cast<TPlantLevel*>(Level(South));
        const QModelIndex southIndex = model.IndexOf(south);
        QCOMPARE(model.rowCount(southIndex), 1);

        // The plant is saved and appended straight to the tree, and the comment is changed,
        // without telling the model. The count stays at 1 until the sync below.
        auto* plant = new TPlantLevel(south, QStringLiteral("Ячейка 5"), QStringLiteral("Ячейка 5"));
        QVERIFY(plant->SaveToDisk());
        south->AddChild(plant);
        south->Comment = QStringLiteral("новый");
        QCOMPARE(model.rowCount(southIndex), 1);

        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.SyncWithTree(south);
        QCOMPARE(inserted.size(), 1);
        // rowsInserted carries (parent, first, last) = South, 1, 1: one new row after the existing
        // T3.
        QCOMPARE(inserted.at(0).at(0).value<QModelIndex>(), southIndex);
        QCOMPARE(inserted.at(0).at(1).toInt(), 1);
        QCOMPARE(inserted.at(0).at(2).toInt(), 1);
        QCOMPARE(model.rowCount(southIndex), 2);
        QCOMPARE(model.index(1, 0, southIndex).data().toString(), QStringLiteral("Ячейка 5"));
        QCOMPARE(changed.size(), 1);
        // The comment is shown on a second line, indented by four spaces and in parentheses.
        QCOMPARE(southIndex.data().toString(), South + "\n    (новый)");

        // A second sync over the whole tree finds nothing new, so no further insert is reported.
        model.SyncWithTree();
        QCOMPARE(inserted.size(), 1);
    }

    // A reload rebuilds the tree from disk inside a model reset.
    void reloadResetsTheModel()
    {
        TDatabaseTreeModel model(nullptr, DatabaseRoot, 0);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // 14 is the full tree from treeOfEachMode. Removing South and its T3 leaves 12.
        QCOMPARE(AllRows(model).size(), 14);
        TDBLevel* oldBase = m_Db->baseLevel();
        QVERIFY(QDir(m_Db->base(South)).removeRecursively());

        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QVERIFY(model.Reload());
        QCOMPARE(reset.size(), 1);
        // After the reload either the base level is a new object or South cannot be found under
        // it.
        QVERIFY(m_Db->baseLevel() != oldBase || !Level(South));
        QCOMPARE(AllRows(model).size(), 12);
        QVERIFY(!Level(South));
    }
};

QTEST_MAIN(tst_DatabaseModel)
#include "tst_databasemodel.moc"
