#pragma once

#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

// The operator's preferences of the user settings (display, report, test
// names, source voltages) and, once the service code was typed, the
// engineering group with the reference capacitor's values on the board.
// Board traffic goes through the user settings' request flags, which the
// main menu's timer serves; a 100 ms timer watches for the read reply.
class TSetupAppDeviceWin : public QWidget
{
    Q_OBJECT

public:
    static constexpr int PollIntervalMs = 100;

    explicit TSetupAppDeviceWin(QWidget* parent = nullptr);
    ~TSetupAppDeviceWin() override;

    // The form.
    QVBoxLayout* verticalLayout = nullptr;
    QGroupBox* groupBox_Kalvar = nullptr;
    QFormLayout* formLayout = nullptr;
    QLabel* label_Tg = nullptr;
    QComboBox* comboBox_Tg = nullptr;
    QLabel* label_Report = nullptr;
    QRadioButton* radio_Main = nullptr;
    QRadioButton* radio_Full = nullptr;
    QLabel* label_Name = nullptr;
    QCheckBox* check_Winding = nullptr;
    QCheckBox* check_Phase = nullptr;
    QLabel* label_Delimiter = nullptr;
    QRadioButton* radio_Space = nullptr;
    QRadioButton* radio_Underscore = nullptr;
    QRadioButton* radio_Dash = nullptr;
    QLabel* label_Factory = nullptr;
    QRadioButton* radio_Factory = nullptr;
    QRadioButton* radio_Empty = nullptr;
    QGroupBox* groupBox = nullptr;
    QFormLayout* formLayout_2 = nullptr;
    QLabel* label_Volt = nullptr;
    QDoubleSpinBox* doubleSpinBox_Volt = nullptr;
    QLabel* label_VoltC2 = nullptr;
    QDoubleSpinBox* doubleSpinBox_VoltC2 = nullptr;
    QLabel* label_VoltDC = nullptr;
    QDoubleSpinBox* doubleSpinBox_VoltDC = nullptr;
    QGroupBox* groupBox_Engineer = nullptr;
    QFormLayout* formLayout_3 = nullptr;
    QLabel* label_Cap = nullptr;
    QDoubleSpinBox* doubleSpinBox_Cap = nullptr;
    QLabel* label_Tan = nullptr;
    QDoubleSpinBox* doubleSpinBox_Tan = nullptr;
    QPushButton* pushButton_Read = nullptr;
    QPushButton* pushButton_Write = nullptr;

    // Stores the controls into the user settings and saves
    // "user_settings.json"; a failure is shown to the operator.
    bool SaveSettings();

    // The two reference values came from a read reply, so a write sends the
    // board's own values back (changed only where the operator changed them).
    bool HasBoardValues() const { return BoardValuesRead; }

public slots:
    void OnRead();
    void OnWrite();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void SetupForm();
    // Sets the controls from the user settings.
    void ShowSettings();

    int TimerId = 0;
    bool BoardValuesRead = false;
    QButtonGroup* ReportGroup = nullptr;
    QButtonGroup* DelimiterGroup = nullptr;
    QButtonGroup* FactoryGroup = nullptr;
};
