/*
 * Checks the device status dialog, TShowDeviceStatusWin: its frameless maximized form and left
 * buttons, how a status record becomes the text of its six table rows, how it follows the global
 * NumberLocale, and how long error text wraps. It also follows status data from a TLinkRig:
 * replies emitted by the link refresh the open dialog, and the dialog's own polling queues
 * REQUEST_STATUS on the link. ShowDeviceStatusWin runs the dialog modally under an owner and
 * deletes it once the status button or Escape closes it. NumberLocale and HardwareInterface are
 * globals, so init and cleanup reset them around every test.
 */
#include <QtTest>

#include <QApplication>
#include <QHeaderView>
#include <QJsonObject>
#include <QLabel>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolButton>

#include "DeviceLocker.h"
#include "DeviceStatusWin.h"
#include "DeviceStructs.h"
#include "HardwareInterface.h"
#include "LinkRig.h"
#include "MessageBoxWatcher.h"
#include "ResultVocabulary.h"
#include "Settings.h"

namespace {

// Column 1 holds the value and column 0 the caption; the item must already exist, which the form
// check confirms for all six rows.
QString Value(TShowDeviceStatusWin& dialog, int row)
{
    return dialog.tableWidget_Status->item(row, 1)->text();
}

// QIcon objects can't be compared directly, so both sides are rendered at the buttons' 48x48 size
// and compared as images.
QImage ResourceIcon(const QString& path)
{
    return QIcon(path).pixmap(48, 48).toImage();
}

} // namespace

class TestDeviceStatusWin : public QObject
{
    Q_OBJECT

private slots:
    // The C locale makes the expected texts use '.' as the decimal separator, and a null
    // HardwareInterface starts each dialog without a link.
    void init()
    {
        NumberLocale = QLocale::c();
        HardwareInterface = nullptr;
    }
    // A test that sets a link through a rig must not leave it behind for the next test, which
    // would reach a rig that is already gone.
    void cleanup()
    {
        HardwareInterface = nullptr;
        NumberLocale = QLocale::c();
    }

    void form();
    void values_data();
    void values();
    void numberLocale();
    void longErrorsWrap();
    void statusRepliesFillTable();
    void timerQueuesStatusRequests();
    void statusButtonCloses();
};

void TestDeviceStatusWin::form()
{
    // The spy is attached before construction: building the dialog emits LockChanged exactly once,
    // carrying the current lock state.
    QSignalSpy lock(&DeviceLocker, &TDeviceLocker::LockChanged);
    TShowDeviceStatusWin dialog;
    QCOMPARE(lock.size(), 1);
    QCOMPARE(lock.at(0).at(0).toBool(), DeviceLocker.IsLocked());

    QCOMPARE(dialog.windowTitle(), QString("Состояние прибора"));
    QCOMPARE(dialog.windowModality(), Qt::WindowModal);
    QVERIFY(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(!dialog.isSizeGripEnabled());
    QVERIFY(dialog.isVisible());
    // Visibility and the maximized state hold right after construction, with no show() call in the
    // test.
    QVERIFY(dialog.windowState().testFlag(Qt::WindowMaximized));

    QCOMPARE(dialog.labelTitle->text(), QString("Состояние прибора"));
    QCOMPARE(dialog.labelTitle->font().family(), QString("Liberation Sans"));
    QCOMPARE(dialog.labelTitle->font().pointSize(), 16);
    QCOMPARE(dialog.labelTitle->font().weight(), QFont::Bold);

    // Left column: only Status works.
    const struct { QToolButton* button; const char* icon; const char* tip; bool enabled; } buttons[] = {
        {dialog.toolButton_Database, ":/icons/onebit_database_tg.png", "Выбрать объект", false},
        {dialog.toolButton_Status, ":/icons/onebit_10_status.png", "Состояние прибора", true},
        {dialog.toolButton_Lock, ":/icons/onebit_24_lock.png", "Заблокировать ", false},
    };
    // Only the Status button is enabled; every button must also be at least 64x64 and show its
    // resource icon at 48x48.
    for (const auto& b : buttons) {
        QCOMPARE(b.button->toolTip(), QString(b.tip));
        QCOMPARE(b.button->isEnabled(), b.enabled);
        QVERIFY(b.button->minimumWidth() >= 64 && b.button->minimumHeight() >= 64);
        QCOMPARE(b.button->iconSize(), QSize(48, 48));
        // A null image would mean the resource path is missing, and two null images would
        // otherwise compare equal.
        QVERIFY(!ResourceIcon(b.icon).isNull());
        QCOMPARE(b.button->icon().pixmap(48, 48).toImage(), ResourceIcon(b.icon));
    }
    QCOMPARE(dialog.toolButton_Status->text(), QString("Состояние прибора"));
    QCOMPARE(dialog.toolButton_Lock->text(), QString("Заблокировать "));

    QTableWidget* table = dialog.tableWidget_Status;
    QCOMPARE(table->rowCount(), 6);
    QCOMPARE(table->columnCount(), 2);
    QVERIFY(table->horizontalHeader()->isHidden());
    QVERIFY(table->verticalHeader()->isHidden());
    QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(table->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(table->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(table->horizontalHeader()->sectionResizeMode(0), QHeaderView::Stretch);
    QCOMPARE(table->horizontalHeader()->sectionResizeMode(1), QHeaderView::ResizeToContents);
    QCOMPARE(table->font().family(), QString("Liberation Sans"));
    QCOMPARE(table->font().pointSize(), 14);
    QCOMPARE(table->font().weight(), QFont::Bold);
    // The table starts with the caption of the first row as its current cell.
    QCOMPARE(table->currentRow(), 0);
    QCOMPARE(table->currentColumn(), 0);

    const QStringList captions = {
        "Заводской номер", "Версия прошивки", "Статус измерения", "Ошибки в работе прибора",
        "Температура трансформатора, °С", "Масимальная температура инвертора, °С",
    };
    // Each value cell stays empty until ShowStatus is called.
    for (int row = 0; row < 6; ++row) {
        QCOMPARE(table->item(row, 0)->text(), captions.at(row));
        QVERIFY(Value(dialog, row).isEmpty());
    }
}

void TestDeviceStatusWin::values_data()
{
    QTest::addColumn<QJsonObject>("status");
    QTest::addColumn<QStringList>("values");

    // Builds the inner status object; values() wraps it under a "STATUS" key before passing it to
    // FromJson.
    auto status = [](int serial, double ver, int state, int errors, double trans, double inv) {
        return QJsonObject{{"Serial", serial}, {"Ver", ver}, {"State", state}, {"Errors", errors},
                           {"TransTemper", trans}, {"Temper", inv}};
    };
    // Serials below 1000 are padded to three digits (7 gives "007"), the version keeps two
    // decimals, and temperatures keep one (31.24 gives "31.2").
    QTest::newRow("idle")
        << status(7, 1.5, 0, 0, 25, 31.24)
        << QStringList{"007", "1.50", "Остановлено", "Нет", "25.0", "31.2"};
    // 0x401 sets two error bits, so two texts are joined with "; ", and -5.06 rounds to "-5.1".
    QTest::newRow("four digits, measuring")
        << status(1234, 2.0, 3, 0x401, -5.06, 80)
        << QStringList{"1234", "2.00", "Измерение", "Ошибка настроек; Прибор не заземлен", "-5.1", "80.0"};
    // 0.999 rounds up to "1.00", and an error bit with no known text is shown by its value:
    // 0x20000 gives "Бит 131072".
    QTest::newRow("serial 0, link error state")
        << status(0, 0.999, 12, 0x20000, 0, 0)
        << QStringList{"000", "1.00", "Ошибка связи с прибором!", "Бит 131072", "0.0", "0.0"};
    // Five digits are shown without padding, an unknown state code (5) leaves the cell empty, and
    // 99.96 rounds up to "100.0".
    QTest::newRow("largest serial, unknown state")
        << status(65535, 10.126, 5, 0x10, 100.04, 99.96)
        << QStringList{"65535", "10.13", "", "Ошибка параметров измерения", "100.0", "100.0"};
}

void TestDeviceStatusWin::values()
{
    QFETCH(QJsonObject, status);
    QFETCH(QStringList, values);

    TStatusStruct record;
    record.FromJson(QJsonObject{{"STATUS", status}});
    TShowDeviceStatusWin dialog;
    dialog.ShowStatus(&record);
    for (int row = 0; row < 6; ++row)
        QCOMPARE(Value(dialog, row), values.at(row));

    // A null record changes nothing.
    dialog.ShowStatus(nullptr);
    // Passing a null record leaves the table as it was; row 0 still shows the earlier serial.
    QCOMPARE(Value(dialog, 0), values.at(0));
}

void TestDeviceStatusWin::numberLocale()
{
    // Under the Russian locale only the decimal separator changes, to a comma, and the three-digit
    // padding of the serial stays the same.
    NumberLocale = QLocale(QLocale::Russian, QLocale::Russia);
    TStatusStruct record;
    record.Ver = 1.5;
    record.TransTemper = 36.6;
    record.Temper = -2.24;
    record.Serial = 42;
    TShowDeviceStatusWin dialog;
    dialog.ShowStatus(&record);
    QCOMPARE(Value(dialog, TShowDeviceStatusWin::RowSerial), QString("042"));
    QCOMPARE(Value(dialog, TShowDeviceStatusWin::RowVersion), QString("1,50"));
    QCOMPARE(Value(dialog, TShowDeviceStatusWin::RowTransTemper), QString("36,6"));
    QCOMPARE(Value(dialog, TShowDeviceStatusWin::RowTemper), QString("-2,2"));
}

void TestDeviceStatusWin::longErrorsWrap()
{
    TShowDeviceStatusWin dialog;
    // The fixed size and the short waits let the layout settle before and after the long text goes
    // in, so the column widths can be measured.
    dialog.resize(1024, 600);
    QTest::qWait(20);
    QTableWidget* table = dialog.tableWidget_Status;
    TStatusStruct record;
    // Five error bits make one long joined text for the errors row.
    record.Errors = 0x1 | 0x4 | 0x100 | 0x800 | 0x1000;
    dialog.ShowStatus(&record);
    QTest::qWait(20);

    // Nothing reaches beyond the table: the errors wrap onto more lines.
    const QHeaderView* header = table->horizontalHeader();
    // Both columns together must fit in the viewport, so no horizontal scroll bar appears, and the
    // caption column must not shrink below its content hint.
    QVERIFY(header->sectionSize(0) + header->sectionSize(1) <= table->viewport()->width());
    QVERIFY(header->sectionSize(0) >= static_cast<QAbstractItemView*>(table)->sizeHintForColumn(0));
    QVERIFY(!table->horizontalScrollBar()->isVisible());
    // A row more than twice as tall as the one-line serial row shows that the errors text wrapped
    // instead of widening column 1.
    QVERIFY(table->rowHeight(TShowDeviceStatusWin::RowErrors) > 2 * table->rowHeight(TShowDeviceStatusWin::RowSerial));
    QCOMPARE(Value(dialog, TShowDeviceStatusWin::RowErrors), DeviceErrorsText(record.Errors));

    // A short text fits its contents again.
    record.Errors = 0;
    dialog.ShowStatus(&record);
    // Once a short text is shown again, column 1 goes back to sizing to its contents.
    QCOMPARE(header->sectionResizeMode(1), QHeaderView::ResizeToContents);
}

void TestDeviceStatusWin::statusRepliesFillTable()
{
    TLinkRig rig(true);
    QVERIFY(rig.isValid());

    auto dialog = std::make_unique<TShowDeviceStatusWin>();
    // A reply to anybody's request refreshes the open dialog.
    TStatusStruct record;
    record.Serial = 5;
    record.Errors = 0x5;
    // Emitting the link's reply signal directly shows that the dialog takes any status reply, not
    // only replies to its own requests; 0x5 holds bits 0x1 and 0x4, which give two error texts.
    emit rig.link->onGetStatusStruct(&record);
    QCOMPARE(Value(*dialog, TShowDeviceStatusWin::RowSerial), QString("005"));
    QCOMPARE(Value(*dialog, TShowDeviceStatusWin::RowErrors),
             QString("Ошибка настроек; Кнопка аварийной остановки"));

    // The whole road: a status request to the board, its reply in the table.
    rig.board.setIdleStatus(QJsonObject{{"Serial", 321}, {"Ver", 3.25}, {"State", 2}, {"Errors", 0},
                                        {"TransTemper", 41.0}, {"Temper", 55.5}});
    rig.link->GetStatusStruct();
    rig.ticks(1);
    // The reply arrives asynchronously, so the first row is polled for up to three seconds before
    // the other rows are compared at once.
    QTRY_COMPARE_WITH_TIMEOUT(Value(*dialog, TShowDeviceStatusWin::RowSerial), QString("321"), 3000);
    QCOMPARE(Value(*dialog, TShowDeviceStatusWin::RowVersion), QString("3.25"));
    QCOMPARE(Value(*dialog, TShowDeviceStatusWin::RowState), QString("Калибровка"));
    QCOMPARE(Value(*dialog, TShowDeviceStatusWin::RowErrors), QString("Нет"));
    QCOMPARE(Value(*dialog, TShowDeviceStatusWin::RowTransTemper), QString("41.0"));
    QCOMPARE(Value(*dialog, TShowDeviceStatusWin::RowTemper), QString("55.5"));

    // A deleted dialog is no longer reached.
    dialog.reset();
    // After the dialog is deleted, another reply must not reach it; the test passes if this emit
    // does nothing.
    emit rig.link->onGetStatusStruct(&record);
}

void TestDeviceStatusWin::timerQueuesStatusRequests()
{
    TLinkRig rig(true);
    QVERIFY(rig.isValid());
    // The link's queue is emptied first, so any REQUEST_STATUS found later can only come from the
    // dialog.
    rig.link->ClearRequests();

    TShowDeviceStatusWin dialog(nullptr, 20);
    // Nothing is queued at construction; the request only appears once the dialog's timer has
    // fired.
    QVERIFY(!rig.link->Requests.contains(THardwareInterface::REQUEST_STATUS));
    QTRY_VERIFY_WITH_TIMEOUT(rig.link->Requests.contains(THardwareInterface::REQUEST_STATUS), 2000);

    // Every tick queues again once the last request went out.
    rig.ticks(1);
    // After one tick the board has received exactly one status request, which empties the link's
    // queue for that request.
    QTRY_VERIFY_WITH_TIMEOUT(rig.board.requests("status").size() == 1, 3000);
    rig.ticks(1);
    // The next timer shot queues the request again, because the previous one has already been
    // sent.
    QTRY_VERIFY_WITH_TIMEOUT(rig.link->Requests.contains(THardwareInterface::REQUEST_STATUS), 2000);

    // Without a link the timer does nothing.
    HardwareInterface = nullptr;
    // With no link set, the dialog's timer must not act on anything during the wait.
    TShowDeviceStatusWin alone(nullptr, 5);
    QTest::qWait(30);
}

void TestDeviceStatusWin::statusButtonCloses()
{
    QWidget owner;
    owner.setGeometry(40, 30, 900, 500);
    bool seen = false;
    // A zero-delay shot queued before the blocking ShowDeviceStatusWin call runs inside the
    // dialog's modal loop. The guard is created first, so it is in place before any check in the
    // lambda can fail.
    QTimer::singleShot(0, &owner, [&seen, &owner] {
        TCloseModalsOnFailure closeOnFailure;
        TShowDeviceStatusWin* dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = qobject_cast<TShowDeviceStatusWin*>(QApplication::activeModalWidget())),
                                 2000);
        // The dialog must be parented to the widget passed to ShowDeviceStatusWin.
        QCOMPARE(dialog->parentWidget(), &owner);
        seen = true;
        dialog->toolButton_Status->click();
    });
    // This call blocks until the dialog closes, and the lambda above is what closes it.
    ShowDeviceStatusWin(&owner);
    // The flag proves that the lambda actually ran and found the dialog, rather than the call
    // returning early.
    QVERIFY(seen);
    // Deleted after its run.
    QVERIFY(owner.findChildren<TShowDeviceStatusWin*>().isEmpty());

    // Escape closes it too.
    QTimer::singleShot(0, &owner, [] {
        TCloseModalsOnFailure closeOnFailure;
        QWidget* dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = QApplication::activeModalWidget()), 2000);
        // The key goes to the active modal widget found above, the same way a key from the
        // operator would.
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    ShowDeviceStatusWin(&owner);
    QVERIFY(owner.findChildren<TShowDeviceStatusWin*>().isEmpty());
}

QTEST_MAIN(TestDeviceStatusWin)
#include "tst_devicestatuswin.moc"
