/*
 * Tests the two item delegates. DoubleSpinBoxDelegate edits numbers in a frameless plus/minus spin
 * box and shows them with a fixed number of decimals in the given locale. ValidatingDelegate
 * renames adjustment tables in AdjSettings and refuses empty names or names already used within
 * the current kind, showing an error box. Most tests drive createEditor, setEditorData and
 * setModelData directly; editsInTable and editsInList go through a real view. init refills
 * AdjSettings before each test, and Names reads back the names of one kind in table order to show
 * which entries a rename touched.
 */
#include "Constants.h"
#include "Delegates.h"
#include "MessageBoxWatcher.h"
#include "MessageBoxes.h"
#include "Settings.h"

#include <QAbstractButton>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QtTest>

namespace {

// Only name and kind differ between tables. Every table gets the same two temperature points.
TAdjStruct Table(const QString& name, int type)
{
    TAdjStruct table;
    table.Name = name;
    table.Type = type;
    table.Temps = {{20.0, 1.0}, {40.0, 1.3}};
    return table;
}

// Keeps AdjSettings order, so a renamed entry stays in its place in the result.
QStringList Names(int type)
{
    QStringList names;
    for (const TAdjStruct& table : AdjSettings.Adjs)
        if (table.Type == type)
            names << table.Name;
    return names;
}

} // namespace

class tst_Delegates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // "kind" picks one of the three delegates built in displayText. For example, 12.345 with the
    // default two decimals shows 12.35, 20.0 with none shows 20, and ru_RU writes 1,50. Numeric
    // text is formatted, other text is shown as is, and an invalid value gives an empty string.
    void displayText_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("kind"); // 0 default, 1 temperature, 2 coefficient
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");

        QTest::newRow("default rounds to 2 decimals") << QVariant(12.345) << 0 << "C" << "12.35";
        QTest::newRow("temperature has no decimals") << QVariant(20.0) << 1 << "C" << "20";
        QTest::newRow("coefficient keeps 2 decimals") << QVariant(1.5) << 2 << "C" << "1.50";
        QTest::newRow("locale's separator") << QVariant(1.5) << 2 << "ru_RU" << "1,50";
        QTest::newRow("integer value") << QVariant(7) << 2 << "C" << "7.00";
        QTest::newRow("numeric text") << QVariant(QStringLiteral("3.14159")) << 0 << "C" << "3.14";
        QTest::newRow("other text as it is") << QVariant(QStringLiteral("нет")) << 0 << "C" << "нет";
        QTest::newRow("invalid value") << QVariant() << 0 << "C" << "";
    }

    void displayText()
    {
        QFETCH(QVariant, value);
        QFETCH(int, kind);
        QFETCH(QString, locale);
        QFETCH(QString, expected);

        DoubleSpinBoxDelegate byDefault;
        // The arguments are parent, minimum, maximum, step and decimals, in the order
        // editorSettings confirms.
        DoubleSpinBoxDelegate temperature(nullptr, 0, 100, 1, 0);
        DoubleSpinBoxDelegate coefficient(nullptr, 0, 10, 0.01, 2);
        const DoubleSpinBoxDelegate* delegates[] = {&byDefault, &temperature, &coefficient};
        QCOMPARE(delegates[kind]->displayText(value, QLocale(locale)), expected);
    }

    void editorSettings_data()
    {
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<bool>("useDefaults");
        // The default constructor must give 0 to 99.99, step 1 and two decimals.
        QTest::newRow("defaults") << 0.0 << 99.99 << 1.0 << 2 << true;
        QTest::newRow("temperature") << 0.0 << 100.0 << 1.0 << 0 << false;
        QTest::newRow("coefficient") << 0.0 << 10.0 << 0.01 << 2 << false;
    }

    void editorSettings()
    {
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        QFETCH(double, step);
        QFETCH(int, decimals);
        QFETCH(bool, useDefaults);

        QStandardItemModel model(1, 1);
        QWidget parent;
        DoubleSpinBoxDelegate delegate =
            useDefaults ? DoubleSpinBoxDelegate() : DoubleSpinBoxDelegate(nullptr, minimum, maximum, step, decimals);
        QWidget* editor = delegate.createEditor(&parent, QStyleOptionViewItem(), model.index(0, 0));
        auto* spinBox = qobject_cast<QDoubleSpinBox*>(editor);
        QVERIFY(spinBox);
        QCOMPARE(spinBox->parentWidget(), &parent);
        QCOMPARE(spinBox->minimum(), minimum);
        QCOMPARE(spinBox->maximum(), maximum);
        QCOMPARE(spinBox->singleStep(), step);
        QCOMPARE(spinBox->decimals(), decimals);
        // Every editor is frameless with plus/minus buttons and the shared DelegateSpinBoxStyle.
        // That style keeps the buttons at least 28 px wide.
        QVERIFY(!spinBox->hasFrame());
        QCOMPARE(spinBox->buttonSymbols(), QAbstractSpinBox::PlusMinus);
        QCOMPARE(spinBox->styleSheet(), DelegateSpinBoxStyle);
        QVERIFY(spinBox->styleSheet().contains(QStringLiteral("min-width: 28px")));

        QStyleOptionViewItem option;
        option.rect = QRect(10, 20, 120, 40);
        // The editor takes the cell rectangle exactly, with no margin.
        delegate.updateEditorGeometry(editor, option, model.index(0, 0));
        QCOMPARE(editor->geometry(), option.rect);
    }

    // Text still being typed is taken over; the model gets a double.
    void editorRoundTrip()
    {
        QStandardItemModel model(1, 1);
        const QModelIndex cell = model.index(0, 0);
        model.setData(cell, 2.5, Qt::EditRole);

        DoubleSpinBoxDelegate delegate(nullptr, 0, 10, 0.01, 2);
        QWidget parent;
        auto* spinBox = qobject_cast<QDoubleSpinBox*>(delegate.createEditor(&parent, {}, cell));
        delegate.setEditorData(spinBox, cell);
        QCOMPARE(spinBox->value(), 2.5);

        // With keyboard tracking off, the value stays 2.5 while typing. setModelData must still
        // take the typed 7.25 from the text and store it as a double.
        spinBox->setKeyboardTracking(false);
        spinBox->selectAll();
        QTest::keyClicks(spinBox, QStringLiteral("7.25"));
        QCOMPARE(spinBox->value(), 2.5);
        delegate.setModelData(spinBox, &model, cell);
        QCOMPARE(cell.data(Qt::EditRole).userType(), QMetaType::Double);
        QCOMPARE(cell.data(Qt::EditRole).toDouble(), 7.25);

        // Out of range text ends at the limit.
        spinBox->selectAll();
        // "12" is above the maximum of 10, and the stored value must not exceed it.
        QTest::keyClicks(spinBox, QStringLiteral("12"));
        delegate.setModelData(spinBox, &model, cell);
        QVERIFY(cell.data(Qt::EditRole).toDouble() <= 10.0);
    }

    // Under the Russian locale a point typed on a hardware keyboard is the
    // decimal separator, as the comma is; neither is a group separator.
    void pointOrCommaUnderRussianLocale_data()
    {
        // "1.000" means one, not a thousand. In "0.3.5" the second point is refused, leaving 0.35.
        // "-2.5" is allowed because the minimum is -10.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("expected");
        QTest::newRow("point") << "0.35" << 0.35;
        QTest::newRow("comma") << "0,35" << 0.35;
        QTest::newRow("point, not thousands") << "1.000" << 1.0;
        QTest::newRow("a second separator is refused") << "0.3.5" << 0.35;
        QTest::newRow("negative") << "-2.5" << -2.5;
    }
    void pointOrCommaUnderRussianLocale()
    {
        QFETCH(QString, typed);
        QFETCH(double, expected);
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        QStandardItemModel model(1, 1);
        const QModelIndex cell = model.index(0, 0);
        DoubleSpinBoxDelegate delegate(nullptr, -10, 10000, 0.01, 3);
        QWidget parent;
        auto* spinBox = qobject_cast<QDoubleSpinBox*>(delegate.createEditor(&parent, {}, cell));
        QVERIFY(spinBox);
        delegate.setEditorData(spinBox, cell);
        spinBox->selectAll();
        QTest::keyClicks(spinBox, typed);
        delegate.setModelData(spinBox, &model, cell);
        // The locale is restored before the compare, because a failed QCOMPARE returns at once and
        // would leave Russian as the default for later tests.
        QLocale::setDefault(before);
        QCOMPARE(cell.data(Qt::EditRole).toDouble(), expected);
    }

    // A cell that holds its number as text opens with that number, written
    // with either separator.
    void textCellOpensWithItsNumber()
    {
        QStandardItemModel model(1, 1);
        const QModelIndex cell = model.index(0, 0);
        DoubleSpinBoxDelegate delegate(nullptr, -40, 70, 0.5, 1);
        QWidget parent;
        auto* spinBox = qobject_cast<QDoubleSpinBox*>(delegate.createEditor(&parent, {}, cell));
        // A comma, a point and surrounding blanks must all open as 18.5, through one reused
        // editor.
        for (const QString& text : {QStringLiteral("18,5"), QStringLiteral("18.5"), QStringLiteral(" 18,5 ")}) {
            model.setData(cell, text, Qt::EditRole);
            delegate.setEditorData(spinBox, cell);
            QCOMPARE(spinBox->value(), 18.5);
        }
    }

    // Through a real view: the cell opens a spin box and Enter stores it.
    void editsInTable()
    {
        QStandardItemModel model(2, 2);
        model.setData(model.index(0, 1), 1.5);
        QTableView view;
        view.setModel(&model);
        // The view owns the delegate, which is set for column 1 only.
        auto* delegate = new DoubleSpinBoxDelegate(&view, 0, 10, 0.01, 2);
        view.setItemDelegateForColumn(1, delegate);
        view.resize(400, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        view.setCurrentIndex(model.index(0, 1));
        view.edit(model.index(0, 1));
        auto* spinBox = view.findChild<QDoubleSpinBox*>();
        QVERIFY(spinBox);
        QCOMPARE(spinBox->value(), 1.5);
        spinBox->setValue(3.75);
        // Return commits through the view. The retrying compare allows for the commit arriving
        // through the event loop.
        QTest::keyClick(spinBox, Qt::Key_Return);
        QTRY_COMPARE(model.data(model.index(0, 1)).toDouble(), 3.75);
    }

    void init()
    {
        // "Масло" exists in kinds 0 and 1, so same-kind duplicates can be told from other-kind
        // ones. CurrentType 0 makes kind 0 the one renamed.
        AdjSettings.Adjs = {Table(QStringLiteral("Масло"), 0), Table(QStringLiteral("Вода"), 0),
                            Table(QStringLiteral("Сухой"), 1), Table(QStringLiteral("Масло"), 1),
                            Table(QStringLiteral("Обмотка"), 2)};
        AdjSettings.CurrentType = 0;
    }

    void rename_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("error");       // empty: no box
        QTest::addColumn<QString>("listName");    // the list row afterwards
        QTest::addColumn<QStringList>("kind0");   // AdjSettings names of kind 0
        QTest::addColumn<bool>("written");

        const QStringList unchanged{"Масло", "Вода"};
        // A name that matches the old one once trimmed changes nothing and emits no dataChanged. A
        // name from another kind, or in different letter case, is accepted and written.
        QTest::newRow("same name") << "Масло" << "" << "Масло" << unchanged << false;
        QTest::newRow("same name with blanks") << "  Масло " << "" << "Масло" << unchanged << false;
        QTest::newRow("empty") << "" << "Название не может быть пустым!" << "Масло" << unchanged << false;
        QTest::newRow("blanks only") << "   " << "Название не может быть пустым!" << "Масло" << unchanged
                                     << false;
        QTest::newRow("taken in this kind") << "Вода" << "Такое название уже есть!" << "Масло" << unchanged
                                            << false;
        QTest::newRow("taken, typed with blanks") << " Вода  " << "Такое название уже есть!" << "Масло"
                                                  << unchanged << false;
        QTest::newRow("taken in another kind") << "Сухой" << "" << "Сухой" << QStringList{"Сухой", "Вода"}
                                               << true;
        QTest::newRow("other letter case") << "вода" << "" << "вода" << QStringList{"вода", "Вода"} << true;
        QTest::newRow("new name trimmed") << "  Трансформаторное масло  " << "" << "Трансформаторное масло"
                                          << QStringList{"Трансформаторное масло", "Вода"} << true;
    }

    // Renames the first row ("Масло", kind 0) of the list of names.
    void rename()
    {
        QFETCH(QString, typed);
        QFETCH(QString, error);
        QFETCH(QString, listName);
        QFETCH(QStringList, kind0);
        QFETCH(bool, written);

        // Row 0 holds "Масло" of kind 0. The spy shows whether the model was written at all.
        QListWidget list;
        list.addItems(Names(0));
        ValidatingDelegate delegate(&list);
        QSignalSpy changes(list.model(), &QAbstractItemModel::dataChanged);
        QLineEdit editor;
        editor.setText(typed);

        TMessageBoxWatcher answerer;
        // A plain QLineEdit is enough, because setModelData reads its text. No view or editing
        // session is needed.
        delegate.setModelData(&editor, list.model(), list.model()->index(0, 0));

        if (error.isEmpty()) {
            QVERIFY(answerer.seen.isEmpty());
        } else {
            QCOMPARE(answerer.seen.size(), 1);
            QCOMPARE(answerer.seen.at(0).icon, QMessageBox::Critical);
            QCOMPARE(answerer.seen.at(0).title, QStringLiteral("Ошибка"));
            QCOMPARE(answerer.seen.at(0).text, error);
        }
        // No message box may stay open after the rename.
        QCOMPARE(ActiveMessageBox, nullptr);
        QCOMPARE(list.item(0)->text(), listName);
        QCOMPARE(changes.isEmpty(), !written);
        QCOMPARE(Names(0), kind0);
        // Tables of the other kinds keep their names.
        QCOMPARE(Names(1), (QStringList{"Сухой", "Масло"}));
        QCOMPARE(Names(2), QStringList{"Обмотка"});
    }

    // The kind offered decides which tables are compared and renamed.
    void renameFollowsCurrentKind()
    {
        // In kind 1, row 1 is "Масло". "Сухой" is taken within kind 1 and refused. "Вода" exists
        // only in kind 0, so it is accepted there and kind 0 keeps its names.
        AdjSettings.CurrentType = 1;
        QListWidget list;
        list.addItems(Names(1));
        ValidatingDelegate delegate(&list);
        QLineEdit editor;
        TMessageBoxWatcher answerer;

        editor.setText(QStringLiteral("Сухой"));
        delegate.setModelData(&editor, list.model(), list.model()->index(1, 0));
        QCOMPARE(answerer.seen.size(), 1);
        QCOMPARE(answerer.seen.at(0).text, QStringLiteral("Такое название уже есть!"));

        editor.setText(QStringLiteral("Вода"));
        delegate.setModelData(&editor, list.model(), list.model()->index(1, 0));
        // Still one box: the accepted rename showed none.
        QCOMPARE(answerer.seen.size(), 1);
        QCOMPARE(list.item(1)->text(), QStringLiteral("Вода"));
        QCOMPARE(Names(1), (QStringList{"Сухой", "Вода"}));
        QCOMPARE(Names(0), (QStringList{"Масло", "Вода"}));
    }

    // A row whose name has no table still gets the new name.
    void renameRowWithoutTable()
    {
        // The row name matches no table. The list is renamed and AdjSettings stays as it was.
        QListWidget list;
        list.addItem(QStringLiteral("Новая таблица"));
        ValidatingDelegate delegate(&list);
        QLineEdit editor;
        editor.setText(QStringLiteral("Резерв"));
        delegate.setModelData(&editor, list.model(), list.model()->index(0, 0));
        QCOMPARE(list.item(0)->text(), QStringLiteral("Резерв"));
        QCOMPARE(Names(0), (QStringList{"Масло", "Вода"}));
    }

    // Any other editor is stored as the standard delegate does.
    void otherEditorStoredPlainly()
    {
        QStandardItemModel model(1, 1);
        model.setData(model.index(0, 0), 1);
        // Made without a parent. A QSpinBox is not a line edit, so the name checks are skipped and
        // the integer is stored directly.
        ValidatingDelegate delegate;
        QSpinBox editor;
        editor.setValue(5);
        TMessageBoxWatcher answerer;
        delegate.setModelData(&editor, &model, model.index(0, 0));
        QCOMPARE(model.data(model.index(0, 0)).toInt(), 5);
        QVERIFY(answerer.seen.isEmpty());
    }

    // Editing in the list itself: the typed name lands trimmed in both
    // the list and the tables.
    void editsInList()
    {
        QListWidget list;
        list.addItems(Names(0));
        // editItem only opens an editor on items flagged editable.
        for (int row = 0; row < list.count(); ++row)
            list.item(row)->setFlags(list.item(row)->flags() | Qt::ItemIsEditable);
        list.setItemDelegate(new ValidatingDelegate(&list));
        list.resize(300, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));

        list.setCurrentRow(1);
        list.editItem(list.item(1));
        auto* editor = list.findChild<QLineEdit*>();
        QVERIFY(editor);
        // The blanks around the name must be trimmed in both the list row and the matching kind-0
        // table.
        editor->setText(QStringLiteral(" Вода 2 "));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(list.item(1)->text(), QStringLiteral("Вода 2"));
        QCOMPARE(Names(0), (QStringList{"Масло", "Вода 2"}));
    }
};

QTEST_MAIN(tst_Delegates)
#include "tst_delegates.moc"
