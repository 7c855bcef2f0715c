/*
 * Saves the measurement and handles the conditions it is stored with: temperatures, averaging and
 * the reduction table. SaveMeasurement reads the condition widgets and lets the operator confirm
 * them in RunConditionsPanel. It then either creates a new measurement or rewrites the stored
 * file, and on success updates Additions, Comment and IsSaved and redraws the screen and report.
 * onCloseEvent relies on the run flags and can stop a run or ask to save before closing. The
 * temperature part builds a TTempReduction from the widgets and keeps the method list ending in
 * NewDependencyText.
 */
#include "ResultWin_Measurement.h"

#include "Constants.h"
#include "DatabaseLevel.h"
#include "DatabaseScreens.h"
#include "MeasurementLevel.h"
#include "ObjectLevel.h"
#include "TemplateWin.h"
#include "MessageBoxes.h"
#include "SaveMeasurementParamsWin.h"
#include "SaveQuestion.h"
#include "Settings.h"
#include "TempReduction.h"
#include "TestLevel.h"
#include "setup/SetupWin_Temp.h"
#include "setup/SetupWinTemplate.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QMessageBox>

namespace {

// Always the last item of the method list. ShowConditions and UpdateDependencyList never select
// it, because both reject index count() - 1.
const QString NewDependencyText = QStringLiteral("Новая зависимость...");

} // namespace

// ---------------------------------------------------------------- saving

void TResultWin_Measurement::SaveUserMeasurement()
{
    // The result of the save is dropped here.
    SaveMeasurement();
}

bool TResultWin_Measurement::SaveMeasurement()
{
    if (!Test)
        return false;
    Test->EnsureLoaded();
    // A stored measurement (or the one this window saved) is rewritten
    // in place and keeps its date.
    const bool rewrite = IsSaved && Measurement;
    // A later run of this window that gave no results has nothing to
    // store: the measurement saved before stays as it is.
    if (rewrite && !IsArchive && !HoldsResults())
        return false;

    // The work is done on a copy, so a cancelled panel or failed write leaves Additions unchanged.
    TMeasurementResultsAddStruct additions;
    Additions.CopyTo(&additions);
    // A new measurement takes the current time; a rewrite keeps the stored date.
    if (!rewrite)
        additions.Add_DateTime = QDateTime::currentDateTime();
    ReadConditions(additions, rewrite);
    // A rewrite starts from the stored comment, a new measurement from an empty one.
    QString comment = rewrite ? Measurement->Comment : QString();

    if (!RunConditionsPanel(Frame ? static_cast<QWidget*>(Frame) : this, Test, additions, comment))
        return false;

    // DeviceShortForm is off only during the write. It is set back on the success and failure
    // paths alike, before saved is checked.
    Settings.DeviceShortForm = false;
    bool saved = false;
    if (!rewrite) {
        // A null level means the save failed, and Measurement stays as it was.
        TMeasurementLevel* level = SaveNewMeasurement(Test, &Settings, &Results, &additions, comment);
        if (level) {
            Measurement = level;
            saved = true;
            // After the first save, OK stays disabled.
            if (Frame)
                Frame->DisableButtons({TTemplateWin::BTN_OK});
        }
    } else {
        // The run's own settings and results stay as they were stored.
        saved = SaveMeasurementFile(Measurement->Path(), Measurement, &Measurement->Results, &additions, comment,
                                    Measurement->Time);
        if (saved) {
            additions.CopyTo(&Measurement->Additions);
            Measurement->Comment = comment;
        }
    }
    Settings.DeviceShortForm = true;
    if (!saved)
        return false;
    // The window's conditions and comment change only after the file was written.
    additions.CopyTo(&Additions);
    Comment = comment;
    IsSaved = true;
    // Screen and report follow what the file now holds.
    ShowConditions();
    BuildReport();
    return true;
}

void TResultWin_Measurement::ReadConditions(TMeasurementResultsAddStruct& additions, bool rewrite) const
{
    additions.Add_TempAir = doubleSpinBox_TempEnv->value();
    additions.Add_TempObj = doubleSpinBox_TempObj->value();
    additions.Add_TempRef = doubleSpinBox_TempPriv->value();
    additions.IsTempCorrect = groupBox_Temp->isChecked();
    additions.AvgIndex = comboBox_Avg->currentIndex();
    // A stored table name that is no longer offered stays as it was.
    if (!rewrite || comboBox_Method->findText(additions.MethodName) >= 0)
        additions.MethodName = comboBox_Method->currentText();
}

void TResultWin_Measurement::ShowConditions()
{
    // The blockers mute the widgets' change signals while all fields are set, and are released at
    // the end of the scope.
    const QSignalBlocker env(doubleSpinBox_TempEnv);
    const QSignalBlocker obj(doubleSpinBox_TempObj);
    const QSignalBlocker ref(doubleSpinBox_TempPriv);
    const QSignalBlocker methods(comboBox_Method);
    doubleSpinBox_TempEnv->setValue(Additions.Add_TempAir);
    doubleSpinBox_TempObj->setValue(Additions.Add_TempObj);
    doubleSpinBox_TempPriv->setValue(Additions.Add_TempRef);
    groupBox_Temp->setChecked(Additions.IsTempCorrect);
    // An out-of-range AvgIndex leaves the current averaging choice.
    if (Additions.AvgIndex >= 0 && Additions.AvgIndex < comboBox_Avg->count())
        comboBox_Avg->setCurrentIndex(Additions.AvgIndex);
    const int method = comboBox_Method->findText(Additions.MethodName);
    // A name that is missing, or that would select the trailing new-dependency item, leaves the
    // selection as it is.
    if (method >= 0 && method < comboBox_Method->count() - 1)
        comboBox_Method->setCurrentIndex(method);
}

void TResultWin_Measurement::ViewMeasurementParams()
{
    if (!Test)
        return;
    // The frame lives on the stack, and exec runs it modally.
    TTemplateWin frame(Frame ? static_cast<QWidget*>(Frame) : this);
    TSetupMeasurementWinTemplate* panel = Test->CreateSetupWin(&frame);
    if (!panel)
        return;
    frame.SetWidget(panel);
    QString name = Test->Name();
    QString comment = Test->Comment;
    panel->SetTest(Object, Test, &name, &comment);
    panel->SetParams(Object, &Settings);
    frame.SetReadOnly();
    if (frame.exec() != QDialog::Accepted)
        return;
    TMeasurementSettingsStruct viewed;
    // Fields the panel does not set keep the window's current values.
    Settings.CopyTo(&viewed);
    if (!panel->GetParams(&viewed, &name, &comment))
        return;
    TakeViewedSettings(viewed);
}

void TResultWin_Measurement::TakeViewedSettings(const TMeasurementSettingsStruct& viewed)
{
    // Only the norms are editable: the test takes them and nothing of the
    // run's other settings.
    CopyNormFields(viewed, *Test);
    // The norms go into both the test and this window's settings. If the test file cannot be
    // written, both in-memory copies are still changed and a message is shown.
    CopyNormFields(viewed, Settings);
    if (!Test->SaveToDisk())
        ShowWriteFailedMessage(Test->SettingsFilePath());
}

void TResultWin_Measurement::onCloseEvent(QCloseEvent* event)
{
    // Closing during a run only asks for a stop; the window stays open until the next close
    // request.
    if (IsRunning) {
        StopMeasurement();
        event->ignore();
        return;
    }
    if (IsWaiting) {
        // The button was pressed and the start is on its way: stop it.
        if (HardwareInterface && HardwareInterface->MEAS_STATE == 3) {
            StopMeasurement();
            event->ignore();
            return;
        }
        // Armed with no run going: nobody would follow the next press.
        if (HardwareInterface)
            HardwareInterface->ResetMeasurementState();
        IsWaiting = false;
        IsMeasuring = false;
    }
    if (IsFinished && !IsSaved) {
        const int answer = AskSaveQuestion(Frame, tr("Потверждение"), NotSavedText);
        // Yes saves and keeps the window open if the save fails; No closes without saving. Any
        // other answer keeps the window.
        if (answer == QMessageBox::Yes) {
            if (!SaveMeasurement()) {
                event->ignore();
                return;
            }
        } else if (answer != QMessageBox::No) {
            event->ignore();
            return;
        }
    }
    event->accept();
    if (Frame)
        Frame->reject();
}

// ---------------------------------------------------------------- temperature

double TResultWin_Measurement::ReduceTemperature(double tg) const
{
    // The reduction uses the values on screen, not the stored Additions.
    return ::ReduceTemperature(tg, CurrentReduction(), AdjSettings);
}

TTempReduction TResultWin_Measurement::CurrentReduction() const
{
    TTempReduction reduction;
    reduction.ShowPercent = UserSettings.ShowTgPercent;
    reduction.Enabled = groupBox_Temp->isChecked();
    reduction.TableName = comboBox_Method->currentText();
    reduction.TestMode = Settings.TestMode;
    // The insulation temperature comes from the averaging choice together with the air and object
    // temperatures.
    reduction.Insulation = InsulationTemperature(comboBox_Avg->currentIndex(), doubleSpinBox_TempEnv->value(),
                                                 doubleSpinBox_TempObj->value());
    reduction.Target = doubleSpinBox_TempPriv->value();
    return reduction;
}

void TResultWin_Measurement::UpdateDependencyList()
{
    const QString current = comboBox_Method->currentText();
    // Only tables of the test's reduction type are listed, and that type is also recorded in
    // AdjSettings.
    const int type = TDevice::AdjTypeOfTest(Settings.TestMode);
    AdjSettings.CurrentType = type;
    const QSignalBlocker blocker(comboBox_Method);
    comboBox_Method->clear();
    for (const auto& table : AdjSettings.Adjs)
        if (table.Type == type)
            comboBox_Method->addItem(table.Name);
    if (comboBox_Method->count() == 0)
        comboBox_Method->addItem(QString());
    comboBox_Method->addItem(NewDependencyText);
    for (int i = 0; i < comboBox_Method->count(); ++i)
        comboBox_Method->setItemData(i, int(Qt::AlignCenter), Qt::TextAlignmentRole);
    // The operator's choice stays while it is offered.
    const int kept = current.isEmpty() ? -1 : comboBox_Method->findText(current);
    // For example, with the list A, B and the new item: B gives 1, the new item gives 2 = count()
    // - 1 and falls back to 0, and a missing name gives 0.
    comboBox_Method->setCurrentIndex(kept >= 0 && kept < comboBox_Method->count() - 1 ? kept : 0);
}

void TResultWin_Measurement::ShowTempAdjEditor(bool addNew)
{
    // The unique_ptr owns the frame, and resetting it below destroys the editor before the list is
    // rebuilt.
    std::unique_ptr<TTemplateWin> frame(CreateTemplateWin(Frame ? static_cast<QWidget*>(Frame) : this));
    auto* editor = new TSetupWin_Temp(frame->widgetBase, Settings.TestMode, Settings.Scheme, Settings.IsMain, addNew);
    frame->SetWidget(editor);
    // A cancelled editor leaves the tables as they were, also when there
    // is no file to read them back from.
    const QList<TAdjStruct> before = AdjSettings.Adjs;
    if (frame->exec() == QDialog::Accepted) {
        // A failed write only shows a message; the edited tables stay in memory.
        if (!AdjSettings.Save())
            ShowWriteFailedMessage(AdjSettings.AdjSettingsPath());
    } else {
        AdjSettings.Adjs = before;
    }
    frame.reset();
    // The list is rebuilt after either outcome. A finished run also rebuilds its report, so the
    // values follow the edited tables.
    UpdateDependencyList();
    RefreshIfFinished();
}

void TResultWin_Measurement::RefreshIfFinished()
{
    if (IsFinished)
        BuildReport();
}
