/*
 * Qt Test cases for the machinery the setup panels share through TSetupWinCommon. They cover the
 * free functions for the voltage limit, the frequency list and its copy into user_settings.json,
 * the stand overlay and the scheme viewer, copying from an archived test through TDatabaseWin,
 * averaging, default names, keeping an edited voltage, the Ok checks, the threshold guard, and
 * MyListWidgetItem sorting. The helpers in the anonymous namespace drive the panel the way an
 * operator would. Dialogs that a click opens are handled by a TMessageBoxWatcher: it is given a
 * predicate and an action, and its seen list records the message boxes. Global AppConfig and
 * UserSettings are changed only after the fixture constructor resets them.
 */
#include "DatabaseFixture.h"
#include "MessageBoxWatcher.h"
#include "SetupFixture.h"
#include "database/DatabaseWin.h"
#include "database/DatabaseModel.h"
#include "setup/SetupCommon.h"
#include "setup/ShowSchemeWin.h"

#include <QDir>
#include <QFile>
#include <QTreeView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <cmath>

using namespace setuptest;

namespace {

// An unreadable file gives an empty object, and so does text that is not a JSON object.
QJsonObject ReadJson(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Goes through the spin box and the add button, the same path as an operator.
void AddFrequency(TSetupWinCommon* win, double f)
{
    win->box_AddFreq->setValue(f);
    win->toolButton_AddFreq->click();
}

// Whether the label shows the scheme with the stand overlay of that main
// flag, as the scheme drawing makes it at the label's size.
bool ShowsStand(QLabel* label, int scheme, bool main)
{
    // A reference label of the same size is drawn with DrawScheme, so the two images can only
    // match if the label shows exactly that scheme and overlay.
    QLabel reference;
    reference.resize(label->size());
    TShowSchemeWin::DrawScheme(&reference, scheme, true, main);
    return !label->pixmap().isNull() && label->pixmap().toImage() == reference.pixmap().toImage();
}

// The scheme number and main flag of the viewer that a press on the
// panel's picture opens; scheme -1 when none opens.
QPair<int, bool> PressedViewer(TSetupWinCommon* panel)
{
    // Stays at -1 when the press opens no viewer.
    QPair<int, bool> seen {-1, false};
    TMessageBoxWatcher watcher;
    watcher.addStep(
        QStringLiteral("scheme viewer"), [](QWidget* w) { return qobject_cast<TShowSchemeWin*>(w) != nullptr; },
        [&](QWidget* w) {
            auto* viewer = static_cast<TShowSchemeWin*>(w);
            seen = {viewer->Scheme(), viewer->IsMain()};
            // Rejects the viewer to close it once its scheme and flag are recorded.
            viewer->reject();
        });
    QTest::mouseClick(panel->label_Scheme, Qt::LeftButton);
    return seen;
}

// Checks the panel's picture and the viewer of a press on it.
void CheckStand(TSetupWinCommon* panel, int scheme, bool pictureMain, bool viewerMain)
{
    // The check runs both ways, so it fails if the two overlays cannot be told apart.
    QVERIFY(ShowsStand(panel->label_Scheme, scheme, pictureMain));
    QVERIFY(!ShowsStand(panel->label_Scheme, scheme, !pictureMain));
    QCOMPARE(PressedViewer(panel), qMakePair(scheme, viewerMain));
}

// Makes the test's row of the database dialog current, its way opened.
void SelectTest(TDatabaseWin* win, TDBLevel* test)
{
    // Collects the ancestors from the root down by prepending while walking up the parents.
    QList<TDBLevel*> way;
    for (TDBLevel* level = test->Parent(); level; level = level->Parent())
        way.prepend(level);
    for (TDBLevel* level : way) {
        // The tree shows the sort model, so the source index is mapped through it before
        // expanding.
        const QModelIndex index = win->SortModel()->mapFromSource(win->TreeModel()->IndexOf(level));
        if (index.isValid())
            win->treeViewDB->expand(index);
    }
    const QModelIndex index = win->SortModel()->mapFromSource(win->TreeModel()->IndexOf(test));
    // On failure QVERIFY returns from this helper, and the current row is not set.
    QVERIFY(index.isValid());
    win->treeViewDB->setCurrentIndex(index);
}

} // namespace

class tst_SetupMechanics : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void voltageLimits_data()
    {
        QTest::addColumn<double>("f");
        QTest::addColumn<double>("limit");
        // The points checked: up to 30 gives 8000, above 30 up to 200 gives 12000, 202.5 and 300
        // give 10000, 400 gives 7500, 401 to 500 gives 6000, and above 500 gives 5000. NaN also
        // gives 5000.
        QTest::newRow("15") << 15.0 << 8000.0;
        QTest::newRow("30") << 30.0 << 8000.0;
        QTest::newRow("30.1") << 30.1 << 12000.0;
        QTest::newRow("50") << 50.0 << 12000.0;
        QTest::newRow("200") << 200.0 << 12000.0;
        QTest::newRow("202.5") << 202.5 << 10000.0;
        QTest::newRow("300") << 300.0 << 10000.0;
        QTest::newRow("400") << 400.0 << 7500.0;
        QTest::newRow("401") << 401.0 << 6000.0;
        QTest::newRow("500") << 500.0 << 6000.0;
        QTest::newRow("500.1") << 500.1 << 5000.0;
        QTest::newRow("NaN") << std::nan("") << 5000.0;
    }
    void voltageLimits()
    {
        QFETCH(double, f);
        QFETCH(double, limit);
        QCOMPARE(MaxVoltageForFrequency(f), limit);
    }

    void voltageLimitOfRange()
    {
        // Each expected value is the lower of the two endpoint limits above: 15 and 600 give
        // min(8000, 5000), and 195 and 205 give min(12000, 10000).
        QCOMPARE(MaxVoltageForRange(15, 600), 5000.0);
        QCOMPARE(MaxVoltageForRange(50, 150), 12000.0);
        QCOMPARE(MaxVoltageForRange(195, 205), 10000.0);
        QCOMPARE(MaxVoltageForRange(25, 50), 8000.0);
    }

    // The voltage box follows the frequencies of the chosen mode and pulls
    // a voltage above the new limit down to it.
    void voltageBoxFollowsTheMode()
    {
        TSetupFixture<TSetupWin_Bushing> f;
        f.setTest(30);
        auto* w = f.Win;
        // Fixed mode at 200 Hz: with the deviation the range reaches 202.5 or 205, so the limit is
        // 10000 in both cases.
        w->box_Freq->setValue(200);
        w->combo_Delta->setCurrentIndex(1); // 5 Hz
        QCOMPARE(w->box_Voltage->maximum(), 10000.0);
        w->combo_Delta->setCurrentIndex(0); // 2,5 Hz
        QCOMPARE(w->box_Voltage->maximum(), 10000.0);
        w->box_Freq->setValue(50);
        QCOMPARE(w->box_Voltage->maximum(), 12000.0);
        // 11000 is allowed at 50 Hz; moving to 25 Hz lowers the maximum to 8000 and pulls the
        // value down with it.
        w->box_Voltage->setValue(11000);
        w->box_Freq->setValue(25);
        QCOMPARE(w->box_Voltage->maximum(), 8000.0);
        QCOMPARE(w->box_Voltage->value(), 8000.0);

        // The sweep range 15 to 600 takes the lowest limit, 5000.
        w->radio_Freq->click();
        w->box_FreqStart->setValue(15);
        w->box_FreqStop->setValue(600);
        QCOMPARE(w->box_Voltage->maximum(), 5000.0);
        // An empty list gives 5000; with 50, 100 and 250 the limit is 10000, from 250.
        w->radio_FreqTable->click();
        QCOMPARE(w->box_Voltage->maximum(), 5000.0); // empty list
        AddFrequency(w, 250);
        AddFrequency(w, 100);
        AddFrequency(w, 50);
        QCOMPARE(w->box_Voltage->maximum(), 10000.0);
        // DC has its own range, 200 to 4000.
        w->radio_DC->click();
        QCOMPARE(w->box_Voltage->maximum(), 4000.0);
        QCOMPARE(w->box_Voltage->minimum(), 200.0);
    }

    // Added frequencies are kept once each, sorted by value (not by
    // text), at most 64; the 65th is refused silently.
    void frequencyList()
    {
        TSetupFixture<TSetupWin_Bushing> f;
        f.setTest(34);
        auto* w = f.Win;
        w->radio_FreqTable->click();
        AddFrequency(w, 100);
        AddFrequency(w, 50);
        // A second 50 is dropped.
        AddFrequency(w, 50);
        AddFrequency(w, 600);
        QCOMPARE(w->FrequencyList(), (QList<double>{50, 100, 600}));
        // Item text is formatted by box_AddFreq, and items are right-aligned.
        QCOMPARE(w->listWidget_Freq->item(0)->text(), w->box_AddFreq->textFromValue(50));
        QCOMPARE(w->listWidget_Freq->item(0)->textAlignment() & Qt::AlignRight, int(Qt::AlignRight));

        // Removes the current row, 100.
        w->listWidget_Freq->setCurrentRow(1);
        w->toolButton_RemFreq->click();
        QCOMPARE(w->FrequencyList(), (QList<double>{50, 600}));
        // With no current row, remove does nothing.
        w->listWidget_Freq->setCurrentRow(-1);
        w->toolButton_RemFreq->click();
        QCOMPARE(w->listWidget_Freq->count(), 2);

        // Fills up with 15, 15.5, 16 and so on; none of these equals 50 or 600, so the list
        // reaches exactly 64.
        for (int i = 0; w->listWidget_Freq->count() < 64; ++i)
            AddFrequency(w, 15.0 + i * 0.5);
        // The 65th add is refused with no message box and leaves the list sorted.
        AddFrequency(w, 599.5);
        QCOMPARE(w->listWidget_Freq->count(), 64);
        QVERIFY(!w->FrequencyList().contains(599.5));
        const QList<double> list = w->FrequencyList();
        QVERIFY(std::is_sorted(list.begin(), list.end()));
    }

    // The list form writes the list into the record and into the user
    // settings, which are saved at once; the next new test offers it.
    void frequencyListGoesToUserSettings()
    {
        TSetupFixture<TSetupWin_Bushing> f;
        f.setTest(34);
        auto* w = f.Win;
        w->radio_FreqTable->click();
        AddFrequency(w, 300);
        AddFrequency(w, 75.5);
        // read writes the sorted list into the record and into UserSettings, and saves the file at
        // once.
        const TMeasurementSettingsStruct record = f.read();
        QCOMPARE(record.FreqTableLen, 2);
        QCOMPARE(record.FreqTable[0], 75.5);
        QCOMPARE(record.FreqTable[1], 300.0);
        // Range values keep the record's.
        QCOMPARE(record.StartFreq, TMeasurementSettingsStruct().StartFreq);
        QCOMPARE(UserSettings.FreqTableLen, 2);
        // The file lies in the temporary folder because the fixture points AppConfig.DBPath there.
        const QJsonObject saved = ReadJson(QDir(f.Folders.homeDir()).filePath("user_settings.json"));
        QCOMPARE(saved.value("FreqTableLen").toInt(), 2);
        QCOMPARE(saved.value("FreqTable").toArray().at(0).toDouble(), 75.5);

        // The second fixture's constructor resets UserSettings, so the list is put back by hand
        // before setTest.
        TSetupFixture<TSetupWin_Bushing> next;
        UserSettings.FreqTableLen = 2;
        UserSettings.FreqTable[0] = 75.5;
        UserSettings.FreqTable[1] = 300;
        next.setTest(30);
        QCOMPARE(next.Win->FrequencyList(), (QList<double>{75.5, 300}));
        // The saved list is offered, but the form opens on the range.
        QVERIFY(next.Win->radio_FreqDia->isChecked()); // the form stays on the range
    }

    // A list that cannot be written into the user settings: the box.
    void unwritableListIsReported()
    {
        TSetupFixture<TSetupWin_Bushing> f;
        const QString file = QDir(f.Folders.homeDir()).filePath("user_settings.json");
        // Replaces the settings file with a folder of the same name, so writing it must fail.
        QFile::remove(file);
        QVERIFY(QDir().mkpath(file));
        f.setTest(34);
        f.Win->radio_FreqTable->click();
        AddFrequency(f.Win, 300);
        // Created before read so the error box is caught.
        TMessageBoxWatcher boxes;
        const TMeasurementSettingsStruct record = f.read();
        // The record still gets the list even though the save fails.
        QCOMPARE(record.FreqTableLen, 1);
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.seen.first().icon, QMessageBox::Critical);
        QCOMPARE(boxes.seen.first().title, QStringLiteral("Внимание!"));
        QCOMPARE(boxes.lastText(), QStringLiteral("Внимание!\nНе могу записать файл настроек!"));
    }

    // The stand overlay of each panel's picture and the main flag of the
    // viewer a press on the picture opens.
    void standOverlayAndViewer()
    {
        {
            TSetupFixture<TSetupWin_Bushing> f(TPassport {0, 3});
            // Set after the fixture constructor resets it and before setTest, so the picture is
            // drawn with the overlay.
            AppConfig.IsStand = true;
            // Gives the label a fixed size for the reference drawing in ShowsStand.
            f.Win->label_Scheme->resize(600, 300);
            f.setTest(30);
            // Bushing: the picture and the viewer agree, main for scheme 2 and not main for scheme
            // 1 after the C click.
            CheckStand(f.Win, 2, true, true);
            f.Win->check_C->click();
            CheckStand(f.Win, 1, false, false);
        }
        {
            TSetupFixture<TSetupWin_Free> f;
            AppConfig.IsStand = true;
            f.Win->label_Scheme->resize(600, 300);
            f.setTest(52, QStringLiteral("Кабель"), [](TMeasurementSettingsStruct& s) {
                s.TestModeFree = 31;
                s.Phase = {false, true, false};
            });
            // For the free panel the picture's flag is the inverse of the viewer's in both states:
            // 46 with one channel and 48 after adding Ch1.
            CheckStand(f.Win, 46, false, true);
            f.Win->check_Ch1->click();
            CheckStand(f.Win, 48, true, false);
        }
        {
            TSetupFixture<TSetupWin_Transformer> f;
            AppConfig.IsStand = true;
            f.Win->label_Scheme->resize(600, 300);
            // Transformer kind 47 gives scheme 18; the additional radio gives 21.
            f.setTest(47);
            CheckStand(f.Win, 18, true, true);
            f.Win->radio_Additional->click();
            CheckStand(f.Win, 21, false, false);
        }
        // Restores the global for anything that runs after this slot.
        AppConfig.IsStand = false;
    }

    // The Database button copies the settings of an archived test of the
    // same kind only; another kind gets the warning and changes nothing.
    void copyFromArchivedTestOfTheSameKind()
    {
        dbtest::TDatabaseFixture db;
        QVERIFY(db.makeObject("ПС Северная/Т-1", "Т-1"));
        // Writes a minimal settings.json holding only the kind and the voltage.
        const auto writeTest = [&](const QString& folder, int kind, int voltage) {
            return dbtest::writeJson(
                db.base("ПС Северная/Т-1/" + folder + "/settings.json"),
                QJsonObject {{"DeviceVersion", 200},
                             {"SETTINGS", QJsonObject {{"MEAS", QJsonObject {{"TestMode", kind}, {"TestV", voltage}}}}},
                             {"TestName", folder},
                             {"SaveDateTime", "2024-01-10T10:00:00"}});
        };
        // The archive gets kind 35 at 7000 and kind 31 at 8000; the open test below is kind 31.
        QVERIFY(writeTest("Частота", 35, 7000));
        QVERIFY(writeTest("Фаза A", 31, 8000));
        QVERIFY(db.load());
        // Tests are found by their display path, with levels joined by ».
        TDBLevel* other = db.find("ПС Северная » Т-1 » Частота");
        TDBLevel* same = db.find("ПС Северная » Т-1 » Фаза A");
        QVERIFY(other && same);

        TSetupFixture<TSetupWin_Bushing> f;
        f.setTest(31, QStringLiteral("Тест"), [](TMeasurementSettingsStruct& s) { s.TestV = 5000; });
        QCOMPARE(f.read().TestV, 5000);
        // Clicks the frame's Database button and lets the watcher select the row and press Ok in
        // the dialog. It returns whether that step ran and which boxes appeared.
        const auto pick = [&](TDBLevel* test) {
            TMessageBoxWatcher watcher;
            watcher.addStep(
                QStringLiteral("database"), [](QWidget* w) { return qobject_cast<TDatabaseWin*>(w) != nullptr; },
                [&](QWidget* w) {
                    auto* win = static_cast<TDatabaseWin*>(w);
                    SelectTest(win, test);
                    win->toolButton_Ok->click();
                });
            f.Frame->toolButton_Database->click();
            const bool done = watcher.stepsDone();
            return std::make_pair(done, watcher.seen);
        };

        // A different kind gives one warning and leaves the voltage at 5000.
        const auto [otherDone, otherBoxes] = pick(other);
        QVERIFY(otherDone);
        QCOMPARE(otherBoxes.size(), 1);
        QCOMPARE(otherBoxes.first().icon, QMessageBox::Warning);
        QCOMPARE(otherBoxes.first().title, QStringLiteral("Ошибка"));
        QCOMPARE(otherBoxes.first().text,
                 QStringLiteral("Параметры этих испытаний не совпадают !\nНе могу скопировать параметры из Архива"));
        QCOMPARE(f.read().TestV, 5000);

        // The same kind copies without a box: the voltage becomes 8000 and the typed name stays.
        const auto [sameDone, sameBoxes] = pick(same);
        QVERIFY(sameDone);
        QCOMPARE(sameBoxes.size(), 0);
        QCOMPARE(f.read().TestV, 8000);
        QCOMPARE(f.Win->edit_Name->text(), QStringLiteral("Тест"));
    }

    // A stored list opens in the list form, ascending; an out-of-range
    // length is clamped.
    void storedListOpens()
    {
        TSetupFixture<TSetupWin_Bushing> f;
        // An unsorted stored list opens in the list form, sorted ascending.
        f.setTest(34, QStringLiteral("Тест"), [](TMeasurementSettingsStruct& s) {
            s.FreqTableLen = 3;
            s.FreqTable[0] = 400;
            s.FreqTable[1] = 50;
            s.FreqTable[2] = 100;
        });
        QVERIFY(f.Win->radio_FreqTable->isChecked());
        QCOMPARE(f.Win->FrequencyList(), (QList<double>{50, 100, 400}));
        // Items show NumberLocale with one decimal.
        QCOMPARE(f.Win->listWidget_Freq->item(0)->text(), NumberLocale.toString(50.0, 'f', 1));

        TSetupFixture<TSetupWin_Bushing> g;
        // A length of 1000 fills only 64 items.
        g.setTest(34, QStringLiteral("Тест"), [](TMeasurementSettingsStruct& s) { s.FreqTableLen = 1000; });
        QCOMPARE(g.Win->listWidget_Freq->count(), 64);
    }

    void averaging_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("written");
        // Stored values map to the entries 1, 2, 5 and 10: 0 and 1 give 1, 3 to 5 give 5, and 6 or
        // a negative value give 10. The shown entry is what gets written back.
        QTest::newRow("0") << 0 << "1" << 1;
        QTest::newRow("1") << 1 << "1" << 1;
        QTest::newRow("2") << 2 << "2" << 2;
        QTest::newRow("3") << 3 << "5" << 5;
        QTest::newRow("5") << 5 << "5" << 5;
        QTest::newRow("6") << 6 << "10" << 10;
        QTest::newRow("-1") << -1 << "10" << 10;
    }
    void averaging()
    {
        QFETCH(int, stored);
        QFETCH(QString, shown);
        QFETCH(int, written);
        TSetupFixture<TSetupWin_Bushing> f;
        f.setTest(31, QStringLiteral("Тест"), [stored](TMeasurementSettingsStruct& s) { s.MeasTime = stored; });
        QCOMPARE(f.Win->cb_Average->currentText(), shown);
        QCOMPARE(f.read().MeasTime, written);
    }

    // Default names: method name and suffix with each delimiter and
    // option; a typed name survives a mode change.
    void defaultNames_data()
    {
        QTest::addColumn<int>("delimiter");
        QTest::addColumn<bool>("winding");
        QTest::addColumn<bool>("phase");
        QTest::addColumn<QString>("expected");
        const QString m = QStringLiteral("Контроль tg и емкости");
        // Delimiter 0 joins with blanks, 1 with underscores, 2 with dashes, and 7 with nothing.
        // The winding option adds the side and the phase option adds the checked phases.
        QTest::newRow("plain") << 0 << false << false << m;
        QTest::newRow("blank, both") << 0 << true << true << m + QStringLiteral(" ВН A C");
        QTest::newRow("underscore, both") << 1 << true << true << m + QStringLiteral("_ВН_A_C");
        QTest::newRow("dash, phases") << 2 << false << true << m + QStringLiteral("-A-C");
        QTest::newRow("other, winding") << 7 << true << false << m + QStringLiteral("ВН");
    }
    void defaultNames()
    {
        QFETCH(int, delimiter);
        QFETCH(bool, winding);
        QFETCH(bool, phase);
        QFETCH(QString, expected);
        TSetupFixture<TSetupWin_Bushing> f;
        // Set between the fixture's reset and setTest, so the new test's name uses them.
        UserSettings.Delimiter = delimiter;
        UserSettings.IsWinding = winding;
        UserSettings.IsPhase = phase;
        f.setTest(30);
        // The C click adds phase C to the default A, giving the "A C" suffix.
        f.Win->check_C->click();
        QCOMPARE(f.Win->edit_Name->text(), expected);
        // A default name follows the mode.
        f.Win->radio_DC->click();
        // A default name is rebuilt for the DC method.
        QVERIFY(f.Win->edit_Name->text().startsWith(QStringLiteral("Сопротивление и оценка изоляции")));
    }

    void typedNameSurvivesModeChange()
    {
        TSetupFixture<TSetupWin_Bushing> f;
        f.setTest(30, QStringLiteral("Вводы 2024"));
        // The mode frame and radio of a stored test are disabled, so they are enabled by hand.
        f.Win->radio_DC->setEnabled(true);
        f.Win->frame_Mode->setEnabled(true);
        f.Win->radio_DC->click();
        QCOMPARE(f.Win->edit_Name->text(), QStringLiteral("Вводы 2024"));

        TSetupFixture<TSetupWin_Bushing> g;
        UserSettings.IsWinding = false;
        // A stored name equal to kind 30's default counts as a default: DC replaces it and
        // NameKind becomes 44.
        g.setTest(30, QStringLiteral("Контроль tg и емкости"));
        g.Win->frame_Mode->setEnabled(true);
        g.Win->radio_DC->click();
        QCOMPARE(g.Win->edit_Name->text(), QStringLiteral("Сопротивление и оценка изоляции"));
        QCOMPARE(g.Win->NameKind, 44);
    }

    // A voltage the operator has edited survives mode changes; otherwise
    // the defaults of the mode apply.
    void editedVoltageIsKept()
    {
        TSetupFixture<TSetupWin_Bushing> f;
        f.setTest(30);
        // A new test starts at 6000 in fixed mode and at 2500 in DC.
        QCOMPARE(f.Win->box_Voltage->value(), 6000.0);
        f.Win->radio_DC->click();
        QCOMPARE(f.Win->box_Voltage->value(), 2500.0);
        f.Win->radio_Fix->click();
        QCOMPARE(f.Win->box_Voltage->value(), 6000.0);
        f.Win->box_Voltage->setValue(3000);
        // setValue does not emit editingFinished, so the signal is sent by hand to mark the
        // voltage as edited.
        emit f.Win->box_Voltage->editingFinished();
        f.Win->radio_DC->click();
        // Once edited, 3000 stays through both mode changes.
        QCOMPARE(f.Win->box_Voltage->value(), 3000.0);
        f.Win->radio_Fix->click();
        QCOMPARE(f.Win->box_Voltage->value(), 3000.0);
    }

    // Ok refuses a sweep whose end is not above its start in the range form,
    // and an empty list in the list form, where the hidden range does not
    // count.
    void okChecks()
    {
        TSetupFixture<TSetupWin_Bushing> f;
        f.setTest(34);
        auto* w = f.Win;
        // Equal start and stop is refused.
        w->box_FreqStart->setValue(600);
        w->box_FreqStop->setValue(600);
        {
            TMessageBoxWatcher boxes;
            // OnOk is called directly; the watcher scopes keep each case's boxes apart.
            w->OnOk();
            QCOMPARE(boxes.count(), 1);
            QCOMPARE(boxes.seen.at(0).icon, QMessageBox::Critical);
            QCOMPARE(boxes.lastText(), QStringLiteral("Внимание!\nКонечная частота должна быть больше начальной"));
        }
        // 0 is QDialog::Rejected, so the frame was not accepted.
        QCOMPARE(f.Frame->result(), 0);
        w->radio_FreqTable->click();
        // The empty list is refused even though the range is also invalid and only one box
        // appears.
        w->listWidget_Freq->clear();
        {
            TMessageBoxWatcher boxes;
            w->OnOk();
            QCOMPARE(boxes.count(), 1);
            QVERIFY(boxes.lastText().contains(QStringLiteral("Список частот пуст")));
        }
        QVERIFY(f.Frame->result() != QDialog::Accepted);
        // With one frequency Ok is accepted, because the hidden 600 to 600 range is not checked.
        AddFrequency(w, 50);
        {
            TMessageBoxWatcher boxes;
            w->OnOk();
            QCOMPARE(boxes.count(), 0);
        }
        QCOMPARE(f.Frame->result(), int(QDialog::Accepted));
    }

    // The threshold boxes never let the lower value pass the upper one;
    // stored thresholds are shown as they are.
    void thresholdGuard()
    {
        TSetupFixture<TSetupWin_Transformer> f;
        // Kind 49 on the transformer panel, with norm index 1, so the DAR and PI boxes are
        // enabled.
        f.setTest(49, QStringLiteral("R"), [](TMeasurementSettingsStruct& s) {
            s.DAR = {2.5, 3.0};
            s.PI = {2.0, 4.0};
            s.NormIndex = 1;
        });
        auto* w = f.Win;
        QCOMPARE(w->box_DAR1->value(), 2.5);
        QCOMPARE(w->box_DAR2->value(), 3.0);
        QVERIFY(w->box_DAR1->isEnabled());
        // 3.5 is above DAR2's 3.0 and is refused; 3.0 is equal to it and is allowed.
        w->box_DAR1->setValue(3.5);
        QCOMPARE(w->box_DAR1->value(), 2.5);
        w->box_DAR1->setValue(3.0);
        QCOMPARE(w->box_DAR1->value(), 3.0);
        // 1.0 is below PI1's 2.0, so PI2 keeps 4.0.
        w->box_PI2->setValue(1.0);
        QCOMPARE(w->box_PI2->value(), 4.0);
        const TMeasurementSettingsStruct r = f.read();
        QCOMPARE(r.DAR[0], 3.0);
        QCOMPARE(r.PI[1], 4.0);
        QCOMPARE(r.NormIndex, 1);
    }

    void listItemSortsByValue()
    {
        QListWidget list;
        // As strings these would sort "100,0", "15,5", "9,0"; the UserRole values 9, 15.5 and 100
        // give the order checked below.
        for (const auto& [text, value] : {std::pair{"9,0", 9.0}, std::pair{"100,0", 100.0}, std::pair{"15,5", 15.5}}) {
            auto* item = new MyListWidgetItem();
            item->setText(QString::fromLatin1(text));
            item->setData(Qt::UserRole, value);
            list.addItem(item);
        }
        list.sortItems();
        QCOMPARE(list.item(0)->text(), QStringLiteral("9,0"));
        QCOMPARE(list.item(2)->text(), QStringLiteral("100,0"));
        // The item keeps the plain QListWidgetItem type.
        QCOMPARE(list.item(0)->type(), int(QListWidgetItem::Type));
    }
};

// Runs the slots under a Qt application; the .moc include is needed for the Q_OBJECT class defined
// in this file.
QTEST_MAIN(tst_SetupMechanics)
#include "tst_setupmechanics.moc"
