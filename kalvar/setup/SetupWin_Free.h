#pragma once

#include "SetupCommon.h"

class QCheckBox;

// Setup panel of the free measurement (kind 52): the sub-kind in
// "TestModeFree", the measuring channels 1..3, voltage, frequencies and
// averaging; no norms.
class TSetupWin_Free : public TSetupWinCommon
{
    Q_OBJECT

public:
    explicit TSetupWin_Free(QWidget* parent);
    ~TSetupWin_Free() override;

    void SetParams(TDBLevel* object, TMeasurementSettingsStruct* settings) override;
    bool GetParams(TMeasurementSettingsStruct* settings, QString* name, QString* comment) override;

    QString NameSuffix() const override;
    void UpdateScheme() override;
    bool SchemeMainFlag() const override { return Scheme != 48; }

    QCheckBox* check_Ch1 = nullptr;
    QCheckBox* check_Ch2 = nullptr;
    QCheckBox* check_Ch3 = nullptr;

protected:
    QString ModeCaptionPrefix() const override { return QStringLiteral("4.1. "); }
    double ACVoltageMinimum() const override { return 100.0; }

private:
    void SetupForm();
};
