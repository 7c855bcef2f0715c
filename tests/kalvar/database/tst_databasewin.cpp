#include "SampleDatabase.h"

#include "FileDialog.h"
#include "MessageBoxWatcher.h"
#include "DatabaseArchive.h"
#include "DatabaseLevel.h"
#include "database/DatabaseModel.h"
#include "database/DatabaseWin.h"
#include "MeasurementLevel.h"
#include "ObjectLevel.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

using namespace sample;

namespace {

// Enabled state of Add, AddSameLevel, Edit, Del, Ok, Archive, Extract.
QString ButtonStates(const TDatabaseWin& win)
{
    QString states;
    for (const QToolButton* button : {win.toolButton_Add, win.toolButton_AddSameLevel, win.toolButton_Edit,
                                      win.toolButton_Del, win.toolButton_Ok, win.toolButton_Archive,
                                      win.toolButton_Extract})
        states += button->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return states;
}

QModelIndex ViewIndex(const TDatabaseWin& win, TDBLevel* level, int column = 0)
{
    const QModelIndex source = win.TreeModel()->IndexOf(level);
    return win.SortModel()->mapFromSource(source.siblingAtColumn(column));
}

// Makes the level's row current as a tap on it would.
void Select(TDatabaseWin& win, TDBLevel* level, int column = 0)
{
    const QModelIndex index = ViewIndex(win, level, column);
    QVERIFY(index.isValid());
    win.treeViewDB->setCurrentIndex(index);
}

// Runs action on the file dialog once it shows.
class TFileDialogDriver
{
public:
    explicit TFileDialogDriver(std::function<void(QFileDialog*)> action)
        : m_Action(std::move(action))
    {
        QObject::connect(&m_Timer, &QTimer::timeout, [this] {
            TCloseModalsOnFailure closeOnFailure;
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QFileDialog*>(widget);
                if (dialog && dialog->isVisible() && !m_Done) {
                    m_Done = true;
                    Title = dialog->windowTitle();
                    m_Action(dialog);
                    return;
                }
            }
        });
        m_Timer.start(5);
    }
    QString Title;

private:
    std::function<void(QFileDialog*)> m_Action;
    QTimer m_Timer;
    bool m_Done = false;
};

void ChooseFile(QFileDialog* dialog, const QString& path)
{
    TMessageBoxWatcher::chooseFile(dialog, path);
}

} // namespace

class tst_DatabaseWin : public QObject
{
    Q_OBJECT

    std::unique_ptr<dbtest::TDatabaseFixture> m_Db;
    QTemporaryDir m_Stick;

    TDBLevel* Level(const QString& displayPath) { return m_Db->find(displayPath); }
    TDBLevel* Measurement(int number)
    {
        return Level(North + " » " + T1 + " » " + Bushings)->ChildAt(number - 1);
    }
    std::unique_ptr<TDatabaseWin> Open(int mode, bool readOnly = false)
    {
        return std::make_unique<TDatabaseWin>(&m_Db->Owner, nullptr, mode, readOnly);
    }

private slots:
    void initTestCase() { SetRemovableMediaDir(m_Stick.path()); }

    void init()
    {
        m_Db = std::make_unique<dbtest::TDatabaseFixture>();
        QVERIFY(Build(*m_Db));
        UseDataFolder(*m_Db);
        UserSettings.SortColumnDB = 0;
        UserSettings.SortOrderDB = 0;
        QVERIFY(m_Db->load());
    }
    void cleanup() { m_Db.reset(); }

    // Each mode: its title, where its tree ends, and what Ok does.
    void modes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("objectHasRows");
        QTest::addColumn<bool>("testHasRows");
        QTest::newRow("browse") << 0 << "Архив информации" << true << true;
        QTest::newRow("object") << 1 << "Выберите " << false << false;
        QTest::newRow("test") << 2 << "Выберите испытание" << true << false;
        QTest::newRow("object or test") << 3 << "Выберите объект или испытание" << true << false;
        QTest::newRow("view") << 4 << "Архив информации" << true << true;
    }
    void modes()
    {
        QFETCH(int, mode);
        QFETCH(QString, title);
        QFETCH(bool, objectHasRows);
        QFETCH(bool, testHasRows);
        TDBLevel* object = Level(North + " » " + T1);
        TDBLevel* test = Level(North + " » " + T1 + " » " + Bushings);
        bool viewed = false;
        DatabaseScreens.ViewMeasurement = [&viewed](QWidget*, TMeasurementLevelBase*, bool) {
            viewed = true;
            return true;
        };

        auto win = Open(mode);
        QCOMPARE(win->label_Title->text(), title);
        QCOMPARE(win->windowTitle(), title);
        QVERIFY(win->isVisible());
        QVERIFY(win->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(win->windowModality(), Qt::WindowModal);
        QCOMPARE(win->TreeModel()->rowCount(win->TreeModel()->IndexOf(object)) > 0, objectHasRows);
        if (objectHasRows)
            QCOMPARE(win->TreeModel()->rowCount(win->TreeModel()->IndexOf(test)) > 0, testHasRows);

        // Ok accepts in modes 1 to 4 and the caller reads the level.
        TDBLevel* picked = mode == 1 ? object : test;
        if (mode == 0 || mode == 4) {
            Select(*win, Level(North + " » " + T1 + " » " + Bushings));
            picked = Measurement(2);
        }
        Select(*win, picked);
        QVERIFY(win->toolButton_Ok->isEnabled());
        win->toolButton_Ok->click();
        QCOMPARE(win->result(), mode == 0 ? int(QDialog::Rejected) : int(QDialog::Accepted));
        QCOMPARE(win->isVisible(), mode == 0);
        QCOMPARE(win->CurrentLevel(), picked);
        // Browsing runs the default action instead: a measurement is viewed.
        QCOMPARE(viewed, mode == 0);

        // Cancel.
        auto again = Open(mode);
        again->toolButton_Cancel->click();
        QCOMPARE(again->result(), int(QDialog::Rejected));
    }

    // The buttons follow the action flags of the current level; a
    // read-only dialog offers none of the four level actions and no
    // restore. Order: Add, AddSameLevel, Edit, Del, Ok, Archive, Extract.
    void buttonsFollowFlags_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("states");
        QTest::addColumn<QString>("okTip");
        const QString t1 = North + " » " + T1;
        QTest::newRow("base") << "" << false << "0100011" << "";
        QTest::newRow("plant") << North << false << "1111011" << "";
        QTest::newRow("object") << t1 << false << "1011111" << "Выбрать";
        QTest::newRow("test") << t1 + " » " + Bushings << false << "0011111" << "Выбрать";
        QTest::newRow("measurement") << t1 + " » " + Bushings + " » #1" << false << "0011111" << "Выбрать";
        QTest::newRow("report") << t1 + " » Отчёт 2024" << false << "1011100" << "Выбрать";
        QTest::newRow("read-only base") << "" << true << "0000010" << "";
        QTest::newRow("read-only plant") << North << true << "0000010" << "";
        QTest::newRow("read-only object") << t1 << true << "0000110" << "Выбрать";
        QTest::newRow("read-only measurement") << t1 + " » " + Bushings + " » #1" << true << "0000110" << "Выбрать";
    }
    void buttonsFollowFlags()
    {
        QFETCH(QString, level);
        QFETCH(bool, readOnly);
        QFETCH(QString, states);
        QFETCH(QString, okTip);
        TDBLevel* target = m_Db->baseLevel();
        if (!level.isEmpty()) {
            const QStringList parts = level.split(" » #");
            target = Level(parts.first());
            if (parts.size() > 1)
                target = target->ChildAt(parts.at(1).toInt() - 1);
        }
        QVERIFY(target);
        auto win = Open(0, readOnly);
        QCOMPARE(win->CanRestore(), !readOnly);
        Select(*win, target);
        QCOMPARE(ButtonStates(*win), states);
        QCOMPARE(win->toolButton_Ok->toolTip(), okTip);
        QCOMPARE(win->toolButton_Del->toolTip(), target->ActionText(TDBLevel::actDelete));
        QVERIFY(win->toolButton_Help->isEnabled());
        QVERIFY(win->toolButton_Cancel->isEnabled());

        // A cell of the date column passes no level; the buttons still
        // follow its row.
        Select(*win, target, 1);
        QCOMPARE(win->CurrentLevel(), nullptr);
        QCOMPARE(ButtonStates(*win), states);
        if (readOnly) {
            // Nothing is connected to the level actions.
            TMessageBoxWatcher boxes(TMessageBoxWatcher::answer(QMessageBox::No));
            Select(*win, target);
            win->toolButton_Del->setEnabled(true);
            win->toolButton_Del->click();
            QCOMPARE(boxes.titledTexts(), QStringList());
        }
    }

    // A dialog opened from inside a level action, even an editable one,
    // must not reload the tree under that action.
    void noRestoreWhileTheTreeIsInUse()
    {
        TDatabaseInUse action;
        auto win = Open(1);
        QVERIFY(!win->CanRestore());
        Select(*win, Level(North));
        QCOMPARE(ButtonStates(*win), QStringLiteral("1111010"));
    }

    // Opening writes nothing; a change of the sort indicator is saved and
    // used by the next dialog.
    void sortKeptInUserSettings()
    {
        const QString file = m_Db->data(QStringLiteral("user_settings.json"));
        UserSettings.SortColumnDB = 1;
        UserSettings.SortOrderDB = 1;
        auto win = Open(4);
        QVERIFY(!QFileInfo::exists(file));
        QHeaderView* header = win->treeViewDB->header();
        QCOMPARE(header->sortIndicatorSection(), 1);
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
        // Newest first by date.
        const QModelIndex test = ViewIndex(*win, Level(North + " » " + T1 + " » " + Bushings));
        win->treeViewDB->expand(test);
        QCOMPARE(win->SortModel()->index(0, 0, test).data().toString(), QStringLiteral("Измерение 3"));

        win->treeViewDB->sortByColumn(0, Qt::AscendingOrder);
        QCOMPARE(dbtest::readJson(file).value("SortColumnDB").toInt(), 0);
        QCOMPARE(dbtest::readJson(file).value("SortOrderDB").toInt(), 0);
        win.reset();

        UserSettings.SortColumnDB = -1;
        QVERIFY(UserSettings.LoadUserSettings());
        auto next = Open(4);
        QCOMPARE(next->treeViewDB->header()->sortIndicatorSection(), 0);
        QCOMPARE(next->treeViewDB->header()->sortIndicatorOrder(), Qt::AscendingOrder);
    }

    // A sort that can't be saved is shown, and the settings and the view
    // keep what the file holds (a column it doesn't know: the names).
    void failedSortSaveIsShown_data()
    {
        QTest::addColumn<int>("column");
        QTest::newRow("names") << 0;
        QTest::newRow("unknown column") << -1;
    }
    void failedSortSaveIsShown()
    {
        QFETCH(int, column);
        UserSettings.SortColumnDB = column;
        const QString file = m_Db->data(QStringLiteral("user_settings.json"));
        QVERIFY(QDir().mkpath(file));
        auto win = Open(4);
        const QModelIndex test = ViewIndex(*win, Level(North + " » " + T1 + " » " + Bushings));
        win->treeViewDB->expand(test);
        const auto rows = [&] {
            QStringList names;
            for (int row = 0; row < win->SortModel()->rowCount(test); ++row)
                names << win->SortModel()->index(row, 0, test).data().toString();
            return names;
        };
        const QStringList before = rows();
        QVERIFY(before.size() > 1);
        TMessageBoxWatcher watcher;
        win->treeViewDB->sortByColumn(1, Qt::DescendingOrder);
        QCOMPARE(watcher.titledTexts(),
                 QStringList{QStringLiteral("Внимание! | Ошибка при записи файла:\n") + file});
        QCOMPARE(UserSettings.SortColumnDB, column);
        QCOMPARE(UserSettings.SortOrderDB, 0);
        QHeaderView* header = win->treeViewDB->header();
        QCOMPARE(header->sortIndicatorSection(), 0);
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
        QCOMPARE(rows(), before);
        // Only the one box: going back is not another change to save.
        QCOMPARE(watcher.count(), 1);
    }

    // The current test (else object) is selected and its way opened; a row
    // the operator left elsewhere does not take its place, and the
    // expansion stays.
    void selectionAndExpansionRestored()
    {
        SelectCurrentByNames(Level(North + " » " + North + " » " + T2)->DisplayPath(), Insulation);
        QVERIFY(DatabaseRoot->CurrentTest);
        TDBLevel* test = DatabaseRoot->CurrentTest;
        {
            auto win = Open(2);
            QCOMPARE(win->CurrentLevel(), test);
            QVERIFY(win->treeViewDB->isExpanded(ViewIndex(*win, Level(North + " » " + North))));
            QCOMPARE(ButtonStates(*win), QStringLiteral("0011111"));
            // The operator moves on and opens another plant.
            win->treeViewDB->expand(ViewIndex(*win, Level(South)));
            Select(*win, Level(South + " » " + T3));
            QCOMPARE(win->CurrentLevel()->Name(), T3);
        }
        {
            auto win = Open(2);
            QCOMPARE(win->CurrentLevel(), test);
            QVERIFY(win->treeViewDB->isExpanded(ViewIndex(*win, Level(South))));
            QVERIFY(win->treeViewDB->isExpanded(ViewIndex(*win, Level(North + " » " + North))));
            QCOMPARE(win->treeViewDB->selectionModel()->selectedRows().size(), 1);
        }
        // Once that object is made current, the dialog opens on it.
        DatabaseRoot->CurrentTest = nullptr;
        DatabaseRoot->CurrentObject = static_cast<TObjectLevel*>(Level(South + " » " + T3));
        auto win = Open(2);
        QCOMPARE(win->CurrentLevel(), Level(South + " » " + T3));
    }

    // A measurement viewed in another test of the object must not carry
    // the next dialog there: it opens on the current test, or on the row
    // last used inside it.
    void opensOnTheCurrentTest_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("opensOn"); // 0 the current test, else that measurement of Вводы ВН
        QTest::newRow("another test, choosing a test") << Windings << 2 << 0;
        QTest::newRow("another test, viewing") << Windings << 4 << 0;
        QTest::newRow("the same test, viewing") << Bushings << 4 << 2;
        QTest::newRow("the same test, choosing a test") << Bushings << 2 << 0;
    }
    void opensOnTheCurrentTest()
    {
        QFETCH(QString, current);
        QFETCH(int, mode);
        QFETCH(int, opensOn);
        SelectCurrentByNames(Level(North + " » " + T1)->DisplayPath(), current);
        TDBLevel* test = DatabaseRoot->CurrentTest;
        QCOMPARE(test, Level(North + " » " + T1 + " » " + current));
        {
            auto win = Open(4);
            win->treeViewDB->expand(ViewIndex(*win, Level(North + " » " + T1 + " » " + Bushings)));
            Select(*win, Measurement(2));
            QCOMPARE(win->CurrentLevel(), Measurement(2));
        }
        auto win = Open(mode);
        QCOMPARE(win->CurrentLevel(), opensOn ? Measurement(opensOn) : test);
    }

    // As the callers run it: exec until Ok or Cancel, and again.
    void runModally()
    {
        DatabaseRoot->CurrentObject = static_cast<TObjectLevel*>(Level(South + " » " + T3));
        DatabaseRoot->CurrentObject->MarkAncestorsExpanded();
        auto win = Open(1, true);
        QTimer::singleShot(0, win.get(), [&win] {
            if (win->toolButton_Ok->isEnabled())
                win->toolButton_Ok->click();
            else
                win->reject();
        });
        QCOMPARE(win->exec(), int(QDialog::Accepted));
        QCOMPARE(win->CurrentLevel(), Level(South + " » " + T3));
        QTimer::singleShot(0, win.get(), [&win] { win->toolButton_Cancel->click(); });
        QCOMPARE(win->exec(), int(QDialog::Rejected));
        QCOMPARE(win->CurrentLevel(), Level(South + " » " + T3));
    }

    // A double-click only makes a row current.
    void doubleClickOnlySelects()
    {
        auto win = Open(1);
        TDBLevel* plant = Level(South);
        const QModelIndex index = ViewIndex(*win, plant);
        QVERIFY(!win->treeViewDB->isExpanded(index));
        const QPoint centre = win->treeViewDB->visualRect(index).center();
        QTest::mouseDClick(win->treeViewDB->viewport(), Qt::LeftButton, {}, centre);
        QCOMPARE(win->CurrentLevel(), plant);
        QVERIFY(!win->treeViewDB->isExpanded(index));
        QVERIFY(win->isVisible());
    }

    // Rows are finger-sized and a tap anywhere in the square left of an
    // expandable row toggles it.
    void expandTargetIsRowSized()
    {
        auto win = Open(1);
        const QModelIndex index = ViewIndex(*win, Level(South));
        const QRect row = win->treeViewDB->visualRect(index);
        QVERIFY(row.height() >= 48);
        QVERIFY(win->treeViewDB->indentation() >= row.height());
        const int left = row.left() - win->treeViewDB->indentation();
        for (const int x : {left + 2, left + row.height() - 3}) {
            for (const int y : {row.top() + 2, row.bottom() - 2}) {
                const bool expanded = win->treeViewDB->isExpanded(index);
                QTest::mouseClick(win->treeViewDB->viewport(), Qt::LeftButton, {}, QPoint(x, y));
                QVERIFY2(win->treeViewDB->isExpanded(index) != expanded, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            }
        }
    }

    // Actions change the tree through announced inserts and removals,
    // checked by Qt's model checker on the dialog's own model.
    void actions()
    {
        auto win = Open(0);
        QAbstractItemModelTester tester(win->TreeModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        DatabaseScreens.EditName = [](QWidget*, const QString&, const QString&,
                                      const std::function<bool(const QString&, const QString&)>& accept) {
            return accept(QStringLiteral("Ячейка 7"), QString());
        };
        TDBLevel* south = Level(South);
        Select(*win, south);
        QVERIFY(win->AddStationButtonClicked());
        QVERIFY(QFileInfo(m_Db->base(South + "/Ячейка 7")).isDir());
        const QModelIndex southRow = ViewIndex(*win, south);
        QStringList rows;
        for (int row = 0; row < win->SortModel()->rowCount(southRow); ++row)
            rows << win->SortModel()->index(row, 0, southRow).data().toString();
        QCOMPARE(rows, QStringList({T3, QStringLiteral("Ячейка 7")}));
        QCOMPARE(win->CurrentLevel(), south); // selection kept

        // Delete: No keeps everything, Yes removes from disk and view.
        Select(*win, Level(South + " » Ячейка 7"));
        {
            TMessageBoxWatcher no(TMessageBoxWatcher::answer(QMessageBox::No));
            QVERIFY(!win->DelButtonClicked());
            QCOMPARE(no.titledTexts(), QStringList{"Потверждение | Удалить Ячейка 7 ?"});
            QVERIFY(Level(South + " » Ячейка 7"));
        }
        {
            TMessageBoxWatcher closed(TMessageBoxWatcher::answer(0));
            QVERIFY(!win->DelButtonClicked());
            QVERIFY(Level(South + " » Ячейка 7"));
        }
        {
            TMessageBoxWatcher yes(TMessageBoxWatcher::answer(QMessageBox::Yes));
            QVERIFY(win->DelButtonClicked());
            QVERIFY(!QFileInfo::exists(m_Db->base(South + "/Ячейка 7")));
            QVERIFY(!Level(South + " » Ячейка 7"));
            QCOMPARE(win->SortModel()->rowCount(southRow), 1);
        }

        // A refused edit changes nothing and leaves the tree as it is.
        DatabaseScreens.EditName = {};
        Select(*win, south);
        QVERIFY(!win->EditButtonClicked());
    }

    // Archive a plant to the stick, lose it, and restore it from there.
    void archiveAndRestoreThroughTheDialog()
    {
        auto win = Open(0);
        QAbstractItemModelTester tester(win->TreeModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        Select(*win, Level(South));
        const QString zip = m_Stick.filePath(QStringLiteral("south.zip"));
        {
            TFileDialogDriver driver([&zip](QFileDialog* dialog) { ChooseFile(dialog, zip); });
            win->toolButton_Archive->click();
            QCOMPARE(driver.Title, QStringLiteral("Сохранить в архив"));
        }
        QCOMPARE(ZipInfoNames(zip), QStringList({"base/" + South + "/", "base/" + T3Folder + "/",
                                                  "base/" + T3Folder + "/object.json"}));

        QVERIFY(QDir(m_Db->base(South)).removeRecursively());
        Select(*win, m_Db->baseLevel());
        {
            TMessageBoxWatcher boxes(TMessageBoxWatcher::answer(QMessageBox::Yes));
            TFileDialogDriver driver([&zip](QFileDialog* dialog) { ChooseFile(dialog, zip); });
            win->toolButton_Extract->click();
            QCOMPARE(driver.Title, QStringLiteral("Восстановить из архива"));
            QCOMPARE(boxes.titledTexts(), QStringList());
        }
        QVERIFY(QFileInfo::exists(m_Db->base(T3Folder + "/object.json")));
        // The tree is read again: the plant is back and the base row current.
        QVERIFY(Level(South + " » " + T3));
        QCOMPARE(win->CurrentLevel(), m_Db->baseLevel());
        QVERIFY(ViewIndex(*win, Level(South)).isValid());
    }

    // Archiving onto a file that exists asks first; only Yes replaces it.
    void archiveOntoAnExistingFileAsks_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("yes") << int(QMessageBox::Yes) << true;
        QTest::newRow("no") << int(QMessageBox::No) << false;
        QTest::newRow("closed from outside") << 0 << false;
    }
    void archiveOntoAnExistingFileAsks()
    {
        QFETCH(int, answer);
        QFETCH(bool, replaced);
        auto win = Open(0);
        Select(*win, Level(South));
        const QString zip = m_Stick.filePath(QStringLiteral("existing.zip"));
        QVERIFY(dbtest::writeBytes(zip, "an older archive"));
        {
            TMessageBoxWatcher boxes(TMessageBoxWatcher::answer(answer));
            TFileDialogDriver driver([&zip](QFileDialog* dialog) { ChooseFile(dialog, zip); });
            win->toolButton_Archive->click();
            QCOMPARE(boxes.titledTexts(),
                     QStringList{"Потверждение | Файл уже существует:\n" + zip + "\nПерезаписать?"});
        }
        if (replaced) {
            QCOMPARE(ZipInfoNames(zip), QStringList({"base/" + South + "/", "base/" + T3Folder + "/",
                                                      "base/" + T3Folder + "/object.json"}));
        } else {
            QFile file(zip);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("an older archive"));
        }
        QFile::remove(zip);
    }

    // Some files could not be written: the others are on disk, so the tree
    // is read again all the same.
    void partialRestoreReadsTheTreeAgain()
    {
        const QString zip = m_Stick.filePath(QStringLiteral("base.zip"));
        QVERIFY(ArchiveDatabase(zip, m_Db->baseLevel(), nullptr));
        TDBLevel* south = Level(South);
        QVERIFY(south->Parent()->RemoveChild(south));
        // A file where the archive holds a folder: the entries below it fail.
        QVERIFY(QDir(m_Db->base(North + "/" + North)).removeRecursively());
        QVERIFY(dbtest::writeBytes(m_Db->base(North + "/" + North), "a file"));

        auto win = Open(0);
        Select(*win, m_Db->baseLevel());
        {
            TMessageBoxWatcher boxes(TMessageBoxWatcher::answer(QMessageBox::Yes));
            TFileDialogDriver driver([&zip](QFileDialog* dialog) { ChooseFile(dialog, zip); });
            win->toolButton_Extract->click();
            QCOMPARE(boxes.titledTexts().size(), 2);
            QCOMPARE(boxes.titledTexts().first(), QStringLiteral("Потверждение | Перезаписать данные?"));
            QVERIFY(boxes.titledTexts().last().startsWith(QStringLiteral("Внимание! | Не могу записать файл ")));
        }
        QVERIFY(QFileInfo::exists(m_Db->base(T3Folder + "/object.json")));
        QVERIFY(Level(South + " » " + T3));
        QVERIFY(ViewIndex(*win, Level(South)).isValid());
        QVERIFY(!Level(North + " » " + North));
    }
};

QTEST_MAIN(tst_DatabaseWin)
#include "tst_databasewin.moc"
