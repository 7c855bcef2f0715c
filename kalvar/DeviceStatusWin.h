#pragma once

#include <QDialog>

class QFrame;
class QHBoxLayout;
class QLabel;
class QSpacerItem;
class QTableWidget;
class QToolButton;
class QVBoxLayout;
class TStatusStruct;

// The board's status: serial number, firmware version, run state, errors
// and two temperatures, refreshed by a status request every second. Only
// its Status button works; it closes the dialog.
class TShowDeviceStatusWin : public QDialog
{
    Q_OBJECT

public:
    static constexpr int DefaultRefreshMs = 1000;
    enum TRow { RowSerial, RowVersion, RowState, RowErrors, RowTransTemper, RowTemper, RowCount };

    explicit TShowDeviceStatusWin(QWidget* parent = nullptr, int refreshMs = DefaultRefreshMs);

    // The form.
    QHBoxLayout* horizontalLayout = nullptr;
    QWidget* widgetWin = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QFrame* frame_LeftMenu = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QToolButton* toolButton_Database = nullptr;
    QSpacerItem* verticalSpacer = nullptr;
    QToolButton* toolButton_Status = nullptr;
    QToolButton* toolButton_Lock = nullptr;
    QWidget* dataArea = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QLabel* labelTitle = nullptr;
    QTableWidget* tableWidget_Status = nullptr;

public slots:
    // Fills the value column; the record is not kept.
    void ShowStatus(TStatusStruct* status);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void SetupForm();
    void SetupTable();
    void FitValues();

    int m_timerId = 0;
};

// Runs the dialog modally over parent and deletes it afterwards.
void ShowDeviceStatusWin(QWidget* parent);
