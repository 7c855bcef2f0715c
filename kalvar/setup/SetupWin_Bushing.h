#pragma once

#include "SetupCommon.h"

class QCheckBox;

// Setup panel of the bushing tests: tg and capacitance of C1 or C2 at one
// frequency (30..33) or over a sweep (34..37), insulation resistance at DC
// (44, 45).
class TSetupWin_Bushing : public TSetupWinCommon
{
    Q_OBJECT

public:
    explicit TSetupWin_Bushing(QWidget* parent);
    ~TSetupWin_Bushing() override;

    void SetParams(TDBLevel* object, TMeasurementSettingsStruct* settings) override;
    bool GetParams(TMeasurementSettingsStruct* settings, QString* name, QString* comment) override;

    bool SchemeIsMain = false;
    // The norm editors were filled once: a new test takes the panel's own
    // limits only on its first fill, a copy from the archive keeps its own.
    bool LimitsFilled = false;

    QString NameSuffix() const override;
    void UpdateScheme() override;
    bool SchemeMainFlag() const override { return SchemeIsMain; }

    // The form beyond the shared parts.
    QLineEdit* edit_Brand = nullptr;
    QLineEdit* edit_Transformator = nullptr;
    QLineEdit* edit_Phase = nullptr;
    QLineEdit* edit_Windings = nullptr;
    QLabel* label_Winding = nullptr;
    QFrame* frame_Split = nullptr;
    QCheckBox* check_Split = nullptr;
    QRadioButton* radio_NN1 = nullptr;
    QRadioButton* radio_NN2 = nullptr;
    QFrame* frame_C = nullptr;
    QRadioButton* radio_C1 = nullptr;
    QRadioButton* radio_C2 = nullptr;
    QFrame* frame_3 = nullptr;
    QRadioButton* radio_HV = nullptr;
    QRadioButton* radio_MV = nullptr;
    QRadioButton* radio_LV = nullptr;
    QFrame* frame_Phase = nullptr;
    QCheckBox* check_A = nullptr;
    QCheckBox* check_B = nullptr;
    QCheckBox* check_C = nullptr;

    void OnRadioC1();
    void OnRadioC2();
    void OnPhaseClicked(QCheckBox* box, bool checked);

protected:
    double DefaultACVoltage() const override;
    void ModeChanged() override;

private:
    void SetupForm();
    void SetupNormTable();
    bool IsSinglePhase() const;
    int PassportPhases() const;
    int PassportWindings() const;
};
