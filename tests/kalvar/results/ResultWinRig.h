#pragma once

// A result window in its host frame over a real database folder and a
// simulated board, and a script for the frames it opens modally.

#include "DatabaseFixture.h"
#include "LinkRig.h"
#include "MessageBoxWatcher.h"
#include "TemplateWin.h"
#include "MeasurementLevel.h"
#include "ObjectLevel.h"
#include "TestLevel.h"
#include "results/ResultWinFree.h"
#include "results/ResultWin_Measurement.h"
#include "reports/ReportWin.h"
#include "results/SaveMeasurementParamsWin.h"
#include "setup/SetupWinTemplate.h"

#include <QApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QStandardItemModel>
#include <QLabel>
#include <QTableWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

namespace resulttest {

using namespace dbtest;

// Steps of the one modal-screen driver for the conditions panels that the
// code under test opens: one action per show, in order. The driver's box
// action answers the boxes.
class TConditionsScript
{
public:
    using TAction = std::function<void(TSaveMeasurementParamsWin* panel, TTemplateWin* frame)>;

    explicit TConditionsScript(const QList<TAction>& actions,
                               TMessageBoxWatcher::TAction boxAction = TMessageBoxWatcher::TAction())
        : watcher(std::move(boxAction))
    {
        for (const TAction& action : actions) {
            watcher.addStep(
                QStringLiteral("conditions panel"),
                [](QWidget* w) { return PanelOf(w) != nullptr; },
                [this, action](QWidget* w) {
                    auto* frame = static_cast<TTemplateWin*>(w);
                    auto* panel = PanelOf(w);
                    ++shows;
                    shownTimes << panel->tableWidgetData->item(0, 0)->text();
                    action(panel, frame);
                });
        }
    }

    // The panel that a host frame itself shows (not one of a frame it owns).
    static TSaveMeasurementParamsWin* PanelOf(QWidget* window)
    {
        auto* frame = qobject_cast<TTemplateWin*>(window);
        if (!frame)
            return nullptr;
        for (auto* panel : frame->findChildren<TSaveMeasurementParamsWin*>())
            if (panel->window() == frame)
                return panel;
        return nullptr;
    }

    TMessageBoxWatcher watcher;
    int shows = 0;
    QStringList shownTimes;   // the time cell of each show
    bool done() const { return watcher.stepsDone(); }

    // Fills the three temperature cells and the comment, then presses Ok.
    static TAction Accept(const QStringList& temps = {}, const QString& comment = QString())
    {
        return [temps, comment](TSaveMeasurementParamsWin* panel, TTemplateWin* frame) {
            for (int i = 0; i < temps.size() && i < 3; ++i)
                panel->tableWidgetData->item(0, i + 1)->setText(temps[i]);
            if (!comment.isNull())
                panel->plainTextEdit_Comment->setPlainText(comment);
            frame->toolButton_Ok->click();
        };
    }
    static TAction Cancel()
    {
        return [](TSaveMeasurementParamsWin*, TTemplateWin* frame) { frame->toolButton_Cancel->click(); };
    }
};

// A database with one object (passport with bushing data) and a test, a
// simulated board, and the result window of the test shown in its frame.
class TResultWinRig
{
public:
    explicit TResultWinRig(int testMode = TDevice::ttFreqFix, const QJsonObject& settings = QJsonObject(),
                           bool emulate = false)
        : link(false, emulate)
    {
        TResultWin_Measurement::RefreshIntervalMs = 100;
        link.link->NoRetries = true;
        IsMeasuring = false;
        UserSettings.ShowTgPercent = true;
        QJsonObject passport {{"InputBrandsH", QJsonArray {"ГКТ-III-45", "ГКТ-III-45", "ГКТ-III-45"}},
                              {"BaseTgH", QJsonArray {0.4, 0.4, 0.4}},
                              {"BaseCapH", QJsonArray {300.0, 300.0, 300.0}}};
        db.makeObject("ПС Северная/Т-1", "Т-1", QString(), passport);
        QJsonObject s = settings.isEmpty() ? DefaultSettings(testMode) : settings;
        QJsonObject file {{"DeviceVersion", 200}, {"SETTINGS", s}, {"TestName", "Вводы ВН"},
                          {"SaveDateTime", "2024-01-10T10:00:00"}};
        writeJson(db.base("ПС Северная/Т-1/Вводы ВН/settings.json"), file);
        db.load();
        test = dynamic_cast<TTestLevel*>(db.find("ПС Северная » Т-1 » Вводы ВН"));
    }

    ~TResultWinRig()
    {
        frame.reset();
        TResultWin_Measurement::RefreshIntervalMs = 1000;
        IsMeasuring = false;
    }

    static QJsonObject DefaultSettings(int testMode)
    {
        return QJsonObject {
            {"MEAS", QJsonObject {{"TestMode", testMode}, {"StartFreq", 50.0}, {"StepFreq", 0.5}, {"TestV", 10000}}},
            {"PARAM", QJsonObject {{"NormIndex", 1}, {"Phase", QJsonArray {true, true, true}},
                                   {"TestModeFree", testMode == TDevice::ttFreqFixTr ? 31 : 0},
                                   {"Windings", testMode == TDevice::ttFreqFixTr ? -1 : 0}, {"IsMain", true},
                                   {"BaseTgH", QJsonArray {0.1, 0.1, 0.1}},
                                   {"BaseCapH", QJsonArray {5.0, 5.0, 5.0}}}}};
    }

    // Opens the window on the test (new) or on a stored measurement.
    void open(TMeasurementLevelBase* stored = nullptr)
    {
        frame.reset(CreateTemplateWin(&db.Owner));
        window = new TResultWin_Measurement(frame->widgetBase);
        frame->SetWidget(window);
        if (stored)
            window->InitArchiveMeasurement(stored);
        else
            window->InitNewMeasurement(test);
        frame->show();
    }

    // The free measurement's window on the test (new) or a stored measurement.
    TResultWin_Free* openFree(TMeasurementLevelBase* stored = nullptr)
    {
        frame.reset(CreateTemplateWin(&db.Owner));
        auto* free = new TResultWin_Free(frame->widgetBase);
        window = free;
        frame->SetWidget(free);
        if (stored)
            free->InitArchiveMeasurement(stored);
        else
            free->InitNewMeasurement(test);
        frame->show();
        return free;
    }

    bool waitForStatus(int timeoutMs = 30000)
    {
        QElapsedTimer t;
        t.start();
        while (!link.link->StatusReceived && t.elapsed() < timeoutMs)
            QTest::qWait(20);
        return link.link->StatusReceived;
    }

    // Holds the instrument's Start button long enough to be accepted.
    void pressStartButton()
    {
        link.fakes.setGpioInput(3, 1);
        QElapsedTimer t;
        t.start();
        while (link.link->GetLedState(THardwareInterface::LED_BUTTON) != THardwareInterface::LED_ON
               && t.elapsed() < 30000)
            QTest::qWait(10);
        link.fakes.setGpioInput(3, 0);
        t.restart();
        while (link.link->GetLedState(THardwareInterface::LED_BUTTON) != THardwareInterface::LED_OFF
               && t.elapsed() < 30000)
            QTest::qWait(10);
    }

    bool enabled(unsigned id) const { return frame->Button(id)->isEnabled(); }
    QString state() const { return window->label_Status->text(); }
    QString cell(int row, int column) const
    {
        QStandardItem* item = window->ResultModel->item(row, column);
        return item ? item->text() : QStringLiteral("<none>");
    }
    int blueLed() const { return link.link->GetLedState(THardwareInterface::LED_BLUE); }

    TDatabaseFixture db;
    TLinkRig link;
    TTestLevel* test = nullptr;
    std::unique_ptr<TTemplateWin> frame;
    TResultWin_Measurement* window = nullptr;
};

// The measurement files stored in the rig's test folder.
inline QStringList MeasurementFiles(const TResultWinRig& rig)
{
    return QDir(rig.test->Path()).entryList({QStringLiteral("measurement_*.json")}, QDir::Files);
}

// A host frame that shows a panel of the given kind (itself or in a child frame).
template <class Panel>
bool FrameShows(QWidget* w)
{
    return qobject_cast<TTemplateWin*>(w) && TMessageBoxWatcher::shownIn<Panel>(w);
}

// The read-only settings view opened from a result window, accepted.
inline void AcceptSettingsView(TMessageBoxWatcher& driver)
{
    driver.addStep(
        QStringLiteral("settings view"), FrameShows<TSetupMeasurementWinTemplate>,
        [](QWidget* w) { static_cast<TTemplateWin*>(w)->toolButton_Ok->click(); });
}

// Runs the event loop until condition holds; false after timeoutMs.
inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 60000)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QTest::qWait(20);
    }
    return true;
}

} // namespace resulttest
