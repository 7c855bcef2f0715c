/*
 * Tests the temperature-correction table editor TSetupWin_Temp and the global AdjSettings store it
 * edits. init fills the store with four tables of types 0, 1 and 2, with one name used in two
 * types. GetNames with a test mode selects a type: 30 gives type 0, 48 gives type 1 and 49 gives
 * type 2. IndexOf, GetTemps and RemoveAdj then act within that type. TEditor builds the editor
 * inside a TTemplateWin frame, as the dialog is used. SetCell and Press stand in for the cell
 * editor and for the operator's answer to the save question.
 */
#include "MessageBoxWatcher.h"
#include "Settings.h"
#include "TemplateWin.h"
#include "TestFolders.h"
#include "setup/SetupWin_Temp.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QToolButton>
#include <QVariantAnimation>
#include <QtTest>

#include <memory>

namespace {

// Points default to empty, as for the "Бумага" table.
TAdjStruct Table(const QString& name, int type, QList<TAdjPoint> points = {})
{
    TAdjStruct table;
    table.Name = name;
    table.Type = type;
    table.Temps = points;
    return table;
}

// Collects the item texts in row order.
QStringList ListNames(QListWidget* list)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    return names;
}

struct TEditor
{
    // Frame is owned by the unique_ptr. Win is a child of widgetBase and is deleted with the
    // frame. addNew opens the editor with a fresh table being named.
    explicit TEditor(int testMode, bool addNew = false)
    {
        Frame.reset(CreateTemplateWin(nullptr));
        // A fixed size gives the splitter room, so the table pane has a nonzero width in
        // togglePane.
        Frame->resize(1024, 600);
        Win = new TSetupWin_Temp(Frame->widgetBase, testMode, 20, true, addNew);
        Frame->SetWidget(Win);
    }
    std::unique_ptr<TTemplateWin> Frame;
    TSetupWin_Temp* Win = nullptr;
};

// Sets a cell as the cell editor does.
void SetCell(QTableWidget* table, int row, int column, double value)
{
    // Writes a double under EditRole, the role tableKeptInOrder reads the cells back from.
    table->item(row, column)->setData(Qt::EditRole, value);
}

// Answers the save question with the given button of the box.
TMessageBoxWatcher::TAction Press(QMessageBox::StandardButton button)
{
    // The button is captured by value. A box lacking that button is left unanswered.
    return [button](QMessageBox* box) {
        if (QAbstractButton* b = box->button(button))
            b->click();
    };
}

} // namespace

class tst_SetupTemp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Every slot starts from the same four tables; the tests modify AdjSettings in place.
        AdjSettings = TAdjSettingsStruct();
        AdjSettings.Adjs = {Table("Масло", 0, {{10, 0.8}, {20, 1.0}}), Table("Масло", 1, {{0, 1.0}, {10, 1.3}}),
                            Table("Бумага", 0), Table("Сухая", 2, {{10, 1.5}})};
    }

    // Lookups see only the tables of the current kind.
    void storeOperations()
    {
        // GetNames also sets CurrentType from the kind. Here 30 gives type 0, which the IndexOf
        // calls below use.
        QCOMPARE(AdjSettings.GetNames(30), (QStringList{"Масло", "Бумага"}));
        QCOMPARE(AdjSettings.CurrentType, 0);
        QCOMPARE(AdjSettings.IndexOf("Масло"), 0);
        // Names match exactly: case and a trailing space both make a name unknown.
        QCOMPARE(AdjSettings.IndexOf("масло"), -1);
        QCOMPARE(AdjSettings.IndexOf("Масло "), -1);
        // "Сухая" is type 2, so it is not found while the type is 0.
        QCOMPARE(AdjSettings.IndexOf("Сухая"), -1);
        QCOMPARE(AdjSettings.GetNames(48), (QStringList{"Масло"}));
        // After GetNames(48) the type is 1. Its "Масло" sits at position 1 of Adjs, so IndexOf
        // returns a position in the whole list.
        QCOMPARE(AdjSettings.IndexOf("Масло"), 1);
        QCOMPARE(AdjSettings.GetTemps("Масло").size(), 2);
        QCOMPARE(AdjSettings.GetTemps("Масло").at(1).K, 1.3);
        // A missing name hands out the spare list, which no table shares.
        QList<TAdjPoint>& spare = AdjSettings.GetTemps("Нет такой");
        // GetTemps returns a reference, so the append lands in SpareTemps itself.
        spare.append({5, 5});
        QCOMPARE(&spare, &AdjSettings.SpareTemps);
        // CurrentType is still 1, so only the type 1 table of that name is removed.
        AdjSettings.RemoveAdj("Масло");
        QCOMPARE(AdjSettings.Adjs.size(), 3);
        QCOMPARE(AdjSettings.Adjs.at(0).Type, 0); // the kind 0 table stays
        // An unknown name leaves the store as it was.
        AdjSettings.RemoveAdj("Нет такой");
        QCOMPARE(AdjSettings.Adjs.size(), 3);
    }

    void opensWithTheTablesOfTheKind()
    {
        TEditor bushing(30);
        QCOMPARE(ListNames(bushing.Win->listWidget), (QStringList{"Масло", "Бумага"}));
        // The first listed table, "Масло" with two points, is the one shown.
        QCOMPARE(bushing.Win->tableWidget->rowCount(), 2);
        QCOMPARE(bushing.Win->tableWidget->horizontalHeaderItem(0)->text(), QStringLiteral("Температура, °C"));
        QVERIFY(bushing.Win->btnDelTable->isEnabled());

        TEditor resistance(49);
        QCOMPARE(ListNames(resistance.Win->listWidget), (QStringList{"Сухая"}));
        // The first column's header and the caption depend on the kind.
        QCOMPARE(resistance.Win->tableWidget->horizontalHeaderItem(0)->text(), QStringLiteral("Разность Δt°C"));
        QCOMPARE(resistance.Win->label_Name->text(),
                 QStringLiteral("Приведение по температуре сопротивления изоляции трансформатора"));

        // With no tables of the kind, the row buttons are disabled. click() on a disabled button
        // does nothing, so no row appears. Ok still accepts and stores nothing.
        AdjSettings.Adjs.clear();
        TEditor empty(47);
        QCOMPARE(empty.Win->listWidget->count(), 0);
        QVERIFY(!empty.Win->btnAddTable->isEnabled());
        QVERIFY(!empty.Win->btnDelTable->isEnabled());
        empty.Win->btnAddTable->click();
        QCOMPARE(empty.Win->tableWidget->rowCount(), 0);
        empty.Frame->toolButton_Ok->click();
        QCOMPARE(empty.Frame->result(), int(QDialog::Accepted));
        QVERIFY(AdjSettings.Adjs.isEmpty());
    }

    // A table stored out of order is shown in order; a temperature typed in
    // puts its row in order once its editor closes; Ok stores it in order.
    void tableKeptInOrder()
    {
        // Stored as 30, 10, 20; the editor must show 10, 20, 30.
        AdjSettings.Adjs = {Table("Масло", 0, {{30, 1.3}, {10, 0.8}, {20, 1.0}})};
        TEditor e(30);
        // The frame must be shown and exposed for the item editor to open and receive key events.
        e.Frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(e.Frame.get()));
        QTableWidget* table = e.Win->tableWidget;
        auto column = [table](int c) {
            QList<double> values;
            for (int row = 0; row < table->rowCount(); ++row)
                values << table->item(row, c)->data(Qt::EditRole).toDouble();
            return values;
        };
        QCOMPARE(column(0), (QList<double>{10, 20, 30}));
        QCOMPARE(column(1), (QList<double>{0.8, 1.0, 1.3}));

        // 10 °C becomes 25 °C through the cell's editor.
        table->setCurrentCell(0, 0);
        table->editItem(table->item(0, 0));
        // The open cell editor is a QDoubleSpinBox child of the table.
        auto* editor = table->findChild<QDoubleSpinBox*>();
        QVERIFY(editor);
        editor->setValue(25);
        // Return commits and closes the editor. The reordering follows that, so the next check
        // retries until it holds.
        QTest::keyClick(editor, Qt::Key_Return);
        // 25 sorts between 20 and 30. Its factor 0.8 moves with it, giving factors 1.0, 0.8, 1.3.
        QTRY_COMPARE(column(0), (QList<double>{20, 25, 30}));
        QCOMPARE(column(1), (QList<double>{1.0, 0.8, 1.3}));
        // The current row follows the edited value to its new place, row 1.
        QCOMPARE(table->currentRow(), 1);

        e.Frame->toolButton_Ok->click();
        QCOMPARE(e.Frame->result(), int(QDialog::Accepted));
        const QList<TAdjPoint> stored = AdjSettings.Adjs.at(0).Temps;
        QCOMPARE(stored.size(), 3);
        QCOMPARE(stored.at(0).Temp, 20.0);
        QCOMPARE(stored.at(1).Temp, 25.0);
        QCOMPARE(stored.at(1).K, 0.8);
        QCOMPARE(stored.at(2).Temp, 30.0);
    }

    // Add a table, give it rows, rename it; switching tables stores the
    // shown one; Ok stores the last.
    void addRenameAndStore()
    {
        TEditor e(30);
        // btnAddList appends a fifth table, named "Новое название", of the current type 0. It
        // becomes list row 2, after the two type 0 names, with its name editor open.
        e.Win->btnAddList->click();
        QCOMPARE(AdjSettings.Adjs.size(), 5);
        QCOMPARE(AdjSettings.Adjs.last().Name, QStringLiteral("Новое название"));
        QCOMPARE(AdjSettings.Adjs.last().Type, 0);
        QCOMPARE(e.Win->listWidget->currentRow(), 2);
        QVERIFY(!e.Win->IsUnchanged());
        // Closing the persistent name editor leaves only the one opened by editItem for findChild
        // to find.
        e.Win->listWidget->closePersistentEditor(e.Win->listWidget->currentItem());

        e.Win->btnAddTable->click();
        // Rows 30/0.9 and 10/1.1 are entered out of order, so the store's sorting can be checked.
        SetCell(e.Win->tableWidget, 0, 0, 30);
        SetCell(e.Win->tableWidget, 0, 1, 0.9);
        e.Win->btnAddTable->click();
        SetCell(e.Win->tableWidget, 1, 0, 10);
        SetCell(e.Win->tableWidget, 1, 1, 1.1);
        QVERIFY(e.Win->btnDelTable->isEnabled());

        // Rename through the list's delegate.
        QListWidgetItem* item = e.Win->listWidget->currentItem();
        e.Win->listWidget->editItem(item);
        auto* editor = e.Win->listWidget->findChild<QLineEdit*>();
        QVERIFY(editor);
        editor->setText(QStringLiteral("  Трансформаторное  "));
        {
            TMessageBoxWatcher boxes;
            // setModelData is called directly, the step the delegate runs when an edit is
            // committed. The watcher confirms no box appears for a new name.
            e.Win->listWidget->itemDelegate()->setModelData(editor, e.Win->listWidget->model(),
                                                           e.Win->listWidget->currentIndex());
            QCOMPARE(boxes.count(), 0);
        }
        // The name is trimmed both in the list and in the store.
        QCOMPARE(item->text(), QStringLiteral("Трансформаторное"));
        QCOMPARE(AdjSettings.Adjs.last().Name, QStringLiteral("Трансформаторное"));
        // A name already used is refused.
        editor->setText(QStringLiteral("Масло"));
        {
            TMessageBoxWatcher boxes;
            e.Win->listWidget->itemDelegate()->setModelData(editor, e.Win->listWidget->model(),
                                                           e.Win->listWidget->currentIndex());
            QCOMPARE(boxes.lastText(), QStringLiteral("Такое название уже есть!"));
        }
        // The refused name leaves the earlier text.
        QCOMPARE(item->text(), QStringLiteral("Трансформаторное"));

        // Leaving the table stores the shown rows into its record, sorted so that 10 comes first.
        e.Win->listWidget->setCurrentRow(0);
        QCOMPARE(AdjSettings.Adjs.last().Temps.size(), 2);
        QCOMPARE(AdjSettings.Adjs.last().Temps.at(0).Temp, 10.0); // stored in order
        e.Win->listWidget->setCurrentRow(2);
        // Coming back to row 2 shows its two stored rows again.
        QCOMPARE(e.Win->tableWidget->rowCount(), 2);
        e.Frame->toolButton_Ok->click();
        QCOMPARE(e.Frame->result(), int(QDialog::Accepted));

        // Written sorted, read back sorted.
        TTestFolders folders;
        // Save writes under DBPath with IsRemoteDB set, here folders.homeDir().
        AppConfig.IsRemoteDB = true;
        AppConfig.DBPath = folders.homeDir();
        QVERIFY(AdjSettings.Save());
        TAdjSettingsStruct back;
        // A fresh struct reads the file. The last table's first row is 10, and its second row,
        // temperature 30, keeps factor 0.9.
        QVERIFY(back.LoadAdjSettings());
        QCOMPARE(back.Adjs.last().Temps.at(0).Temp, 10.0);
        QCOMPARE(back.Adjs.last().Temps.at(1).K, 0.9);
    }

    // Deleting a table removes it from the store; its shown rows end in
    // the spare list, not in another table.
    void deleteTable()
    {
        TEditor e(30);
        e.Win->listWidget->setCurrentRow(0);
        // Deletes the current type 0 "Масло".
        e.Win->btnDelList->click();
        QCOMPARE(ListNames(e.Win->listWidget), (QStringList{"Бумага"}));
        QCOMPARE(AdjSettings.IndexOf("Масло"), -1);
        AdjSettings.CurrentType = 1;
        QVERIFY(AdjSettings.IndexOf("Масло") >= 0); // another kind's table of that name stays
        AdjSettings.CurrentType = 0;
        // The deleted table's two shown rows end up in SpareTemps.
        QCOMPARE(AdjSettings.SpareTemps.size(), 2);
        QCOMPARE(AdjSettings.Adjs.size(), 3);
        // "Бумага" is now current and goes too, which leaves the list empty and the row buttons
        // disabled.
        e.Win->btnDelList->click();
        QCOMPARE(e.Win->listWidget->count(), 0);
        QVERIFY(!e.Win->btnAddTable->isEnabled());
        e.Win->btnDelList->click(); // nothing current: nothing happens
        // Only the type 1 and type 2 tables remain.
        QCOMPARE(AdjSettings.Adjs.size(), 2);
    }

    // Value edits alone close without a question; after a row was added
    // Cancel asks: Отмена keeps the editor, Сохранить stores and accepts,
    // Не сохранять rejects.
    void cancelAsksOnlyAfterStructuralChanges()
    {
        {
            TEditor e(30);
            // A value edit alone is not a structural change.
            SetCell(e.Win->tableWidget, 0, 1, 2.0);
            e.Frame->show();
            TMessageBoxWatcher boxes;
            // No box appears: the dialog is rejected and hidden.
            e.Frame->toolButton_Cancel->click();
            QCOMPARE(boxes.count(), 0);
            QCOMPARE(e.Frame->result(), int(QDialog::Rejected));
            QVERIFY(!e.Frame->isVisible());
        }
        {
            TEditor e(30);
            e.Frame->show();
            // Adding a row is structural: the table grows from 2 rows to 3.
            e.Win->btnAddTable->click();
            {
                // Answering Cancel keeps the editor open, with the added row still there.
                TMessageBoxWatcher boxes(Press(QMessageBox::Cancel));
                e.Frame->toolButton_Cancel->click();
                QCOMPARE(boxes.count(), 1);
                QCOMPARE(boxes.seen.at(0).title, QStringLiteral("Потверждение"));
                QCOMPARE(boxes.seen.at(0).text, QStringLiteral("Данные не сохранены.\nСохранить?"));
            }
            QVERIFY(e.Frame->isVisible());
            QCOMPARE(e.Win->tableWidget->rowCount(), 3);
            {
                // Yes stores and accepts, so type 0 "Масло" now has three points.
                TMessageBoxWatcher boxes(Press(QMessageBox::Yes));
                e.Frame->toolButton_Cancel->click();
            }
            QCOMPARE(e.Frame->result(), int(QDialog::Accepted));
            QCOMPARE(AdjSettings.Adjs.at(0).Temps.size(), 3);
        }
        {
            TEditor e(30);
            e.Frame->show();
            e.Win->btnAddTable->click();
            // No rejects without the save being done; the watcher lives to the end of the block.
            TMessageBoxWatcher boxes(Press(QMessageBox::No));
            e.Frame->toolButton_Cancel->click();
            QCOMPARE(e.Frame->result(), int(QDialog::Rejected));
            QVERIFY(!e.Frame->isVisible());
        }
    }

    // Opened to add: a new table of the kind exists at once with its name
    // being edited.
    void addNew()
    {
        // Kind 49 makes the new table type 2. It is appended, made current, and its persistent
        // name editor is open.
        TEditor e(49, true);
        QCOMPARE(ListNames(e.Win->listWidget), (QStringList{"Сухая", "Новое название"}));
        QCOMPARE(AdjSettings.Adjs.last().Type, 2);
        QCOMPARE(e.Win->listWidget->currentItem()->text(), QStringLiteral("Новое название"));
        QVERIFY(e.Win->listWidget->findChild<QLineEdit*>()); // its name editor
    }

    // Hiding the table pane and showing it again gives back its width.
    void togglePane()
    {
        TEditor e(30);
        e.Frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(e.Frame.get()));
        // Index 1 of the splitter is the table pane.
        const int width = e.Win->splitter->sizes().at(1);
        QVERIFY(width > 0);
        // The toggle animates, so each check waits for the animation to stop.
        e.Win->btnToggleTable->click();
        QTRY_COMPARE(e.Win->Animation()->state(), QAbstractAnimation::Stopped);
        QCOMPARE(e.Win->splitter->sizes().at(1), 0);
        QVERIFY(!e.Win->IsTablePaneShown());
        // The width the pane had when hidden is kept for showing it again.
        QCOMPARE(e.Win->RememberedWidth(), width);
        e.Win->btnToggleTable->click();
        QTRY_COMPARE(e.Win->Animation()->state(), QAbstractAnimation::Stopped);
        // The restored width may differ by one pixel.
        QVERIFY(qAbs(e.Win->splitter->sizes().at(1) - width) <= 1);
    }
};

QTEST_MAIN(tst_SetupTemp)
#include "tst_setuptemp.moc"
