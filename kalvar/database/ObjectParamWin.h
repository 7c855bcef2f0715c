#pragma once

#include "ObjectParams.h"

#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>

class TDBLevel;
class TObjectLevel;
class TTemplateWin;

namespace Ui {
class TObjectParamWin;
}

// Text of a connection code: HV (winding 0) "YN", "D", "Y", "Z"; MV and LV
// (1, 2) "yn", "d", "y", "zn"; empty for other windings or codes.
QString VectorGroupText(int winding, int code);
// Name of a winding: split LV (windings 4) "ВН", "НН1", "НН2"; otherwise
// "ВН", "СН" (empty with two windings), "НН".
QString WindingName(int windings, int winding);
// |1 - value / reference| in %, 0 for a zero reference.
double DeviationPercent(double value, double reference);

// The transformer passport editor: nameplate, windings with their tap
// changers, bushings, technology index and comment. Lives in a host frame;
// its parent is that frame's widgetBase. The caller keeps the passport:
// SetParams fills the form, GetParams writes it back.
class TObjectParamWin : public QWidget
{
    Q_OBJECT

public:
    explicit TObjectParamWin(QWidget* parent);
    ~TObjectParamWin() override;

    // An empty name shows "Трансформатор". The level is not used.
    void SetParams(const TObjectParams* record, QString name, QString comment, TObjectLevel* level);
    // Writes the form into the record (fields the form does not show keep
    // their values), the technology index and the comment into name and
    // comment when given.
    bool GetParams(TObjectParams* record, QString* name, QString* comment);

    // Fills the form from the passport of another object; false, with the
    // form unchanged, when the level is no object.
    bool CopyFromLevel(TDBLevel* level);

public slots:
    void CheckedAuto(bool checked);
    void CheckedWindings3(bool checked);
    void CheckedSwitch(bool checked);
    // Ok of the frame: checks the form, then accepts the frame.
    void TestAndAccept();
    // Copies the passport of an object picked in the database dialog.
    bool ShowDatabaseWin();
    // Tap-voltage editor of winding 0, 1 or 2.
    bool TapVoltagesParams(int32_t aWinding);
    void TapVoltagesClickedHV();
    void TapVoltagesClickedMV();
    void TapVoltagesClickedLV();
    void NoLoadParamsClicked();
    void OstrelClicked();
    void KalvarClicked();
    void onPowerValueChanged(double d);

private slots:
    void PowerChanged(double d);

private:
    void FillForm(const TObjectParams& record);
    // OLTC, NLTC and the counts and nominal positions of their windings.
    void ReadTapChangers(TObjectParams* record) const;
    int CurrentWindings() const;
    static void ToggleGroup(QWidget* group, QWidget* button);

    Ui::TObjectParamWin* ui;
    TTemplateWin* frame;
    std::array<TObjectParams::TTaps, 3> TapVoltages{};
    bool PowerEdited = false;
    TObjectParams::TNoLoadParamsStruct NoLoad;
};

// Runs the passport editor in a new host frame over the owner until the
// operator cancels or accept takes what was entered (false shows the
// editor again). Returns whether it ended accepted.
bool EditObjectPassport(QWidget* owner, const TObjectParams& passport, const QString& name,
                        const QString& comment, TObjectLevel* object,
                        const std::function<bool(const TObjectParams& passport, const QString& name,
                                                 const QString& comment)>& accept);

// Makes the level actions open the passport editor (DatabaseScreens).
void InstallPassportEditor();
