#pragma once

#include <QHostAddress>
#include <QString>
#include <QWidget>

#include <functional>

class QCloseEvent;
class QFrame;
class QHBoxLayout;
class QLabel;
class QSpacerItem;
class QTimerEvent;
class QVBoxLayout;
class TDBLevel;
class TDeviceStruct;
class TMeasurementSettingsStruct;
class TStatusStruct;
class TTemplateWin;

// The program's version, shown by the main menu.
inline const QString ProgramVersion = QStringLiteral("1.054");

// The connection-scheme viewer (parent, test kind, scheme number, main or
// side variant): ShowSchemeWin unless replaced; when empty the Scheme
// buttons do nothing.
extern std::function<void(QWidget* parent, int testKind, int scheme, bool main)> SchemeViewer;

// The first and permanent panel of the main frame. Its construction loads
// the settings and the database, creates the board link and starts polling
// it, wires the frame's buttons and starts the remote-control server; it
// shows the current object and test, the board's serial number, the
// program version and the clock.
class TMainMenuWin : public QWidget
{
    Q_OBJECT

public:
    // Poll state: nothing asked yet, asking for the device, device known.
    enum TPollState { PollNone = 0, PollDevice = 1, PollStatus = 2 };

    // Delays; tests shorten them before building a menu.
    static int TimerIntervalMs;
    static int EmulatorWarningDelayMs;
    static int EmulatorWarningShowMs;
    static int SettingsWarningDelayMs;
    // Where the remote-control server listens; tests use a loopback port.
    static quint16 RemotePort;
    static QHostAddress RemoteAddress;

    // parent: the main frame's widgetBase.
    explicit TMainMenuWin(QWidget* parent);
    ~TMainMenuWin() override;

    // The form.
    QVBoxLayout* verticalLayout = nullptr;
    QLabel* label_Selected = nullptr;
    QLabel* label_Test = nullptr;
    QLabel* label_Icon = nullptr;
    QLabel* label_Serial = nullptr;
    QLabel* label_FWVersion = nullptr;
    QFrame* frame = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* label_CurrentTime = nullptr;

    int PollState() const { return m_pollState; }
    TTemplateWin* Host() const;

    // One step of the 1000 ms timer: settings write, then settings read or
    // the device or status poll, then the clock.
    void PollTick();
    void ShowDeviceInfo();

    // Selection of the current object and test.
    void SetCurrentLevel(int mode, TDBLevel* level);
    bool SelectInDatabase(int mode);
    bool EnsureObject();
    bool EnsureTest();
    void SaveSelection();
    void ShowSelection();

    // Cancel button: asks, switches the computer off and closes the frame.
    void PowerOff();
    void ShowEmulatorWarning();
    // Scheme button.
    void ShowScheme();

protected:
    void timerEvent(QTimerEvent* event) override;

private slots:
    void onCloseEvent(QCloseEvent* event);
    bool ShowDatabaseWin();
    void ShowSelectTestWin();
    void StartSingleTest();
    void ShowTestConfigWin();
    bool ViewMeasurementWin();
    void ComplexReportWin();
    void onGetDeviceStruct(TDeviceStruct* aDeviceStruct);
    void onGetStatusStruct(TStatusStruct* aStatusStruct);
    void onGetSettings(TMeasurementSettingsStruct* aSettingsStruct);
    void onWriteSettings();

private:
    void SetupForm();
    void ConnectFrame();

    QWidget* m_host = nullptr;
    int m_pollState = PollNone;
    int m_timerId = 0;
};
