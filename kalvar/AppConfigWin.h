#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QComboBox;
class QDateTimeEdit;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class TTemplateWin;

// The instrument's settings screen: the system clock, the Wi-Fi access
// point for remote work and the start of the updater. The device settings
// panel is placed below them in the same scroll area.
class TSetupAppConfigWin : public QWidget
{
    Q_OBJECT

public:
    static constexpr int ClockIntervalMs = 1000;
    // Longest key the access point accepts.
    static constexpr int MaxKeyLength = 63;

    TSetupAppConfigWin(QWidget* parent, unsigned serial);
    ~TSetupAppConfigWin() override;

    // The form.
    QGridLayout* gridLayout = nullptr;
    QScrollArea* scrollArea = nullptr;
    QWidget* scrollAreaWidgetContents = nullptr;
    QVBoxLayout* scrollAreaWidgetLayout = nullptr;
    QLabel* label = nullptr;
    QGroupBox* groupBox_Time = nullptr;
    QLabel* label_2 = nullptr;
    QDateTimeEdit* dateTimeEdit1 = nullptr;
    QToolButton* toolButton_SetTime = nullptr;
    QGroupBox* groupBox_2 = nullptr;
    QLabel* label_WiFi = nullptr;
    QToolButton* toolButton_SetWiFi = nullptr;
    QLabel* label_DB = nullptr;
    QComboBox* comboBox_DB = nullptr;
    QGroupBox* groupBox = nullptr;
    QLabel* label_3 = nullptr;
    QPushButton* pushButton_Update = nullptr;
    QLabel* label_Firmware = nullptr;

    // A Wi-Fi key: max(8, length) decimal digits, the first 8 - length of
    // them 0 when length is below 8, the rest random. A length below 1
    // gives 8 random digits; the key never exceeds MaxKeyLength.
    static QString GenerateKey(int length);
    // The access point's network name for a board serial.
    static QString NetworkName(unsigned serial);

    bool IsEdited() const { return Edited; }
    // One tick of the clock: the editor follows the current time unless it
    // has the focus or the operator changed it.
    void UpdateClock();

public slots:
    void OnOk();
    void OnWiFiOn(unsigned Serial);
    void OnSetTime();
    void OnUpdate();

protected:
    void timerEvent(QTimerEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetupForm();
    void KeepSection();
    void SetWiFiControlsEnabled(bool enabled);

    QPointer<TTemplateWin> Host;
    bool Edited = false;
    int SelectedSection = 0;
    int TimerId = 0;
    unsigned Serial = 0;
};

// The main menu's Settings action: runs the settings screen with the device
// settings panel in a new frame over parent; on Ok saves the user settings
// and config.json.
void ShowAppConfigWin(QWidget* parent, unsigned serial);
