#pragma once

#include "SetupWinTemplate.h"

#include <QListWidgetItem>

class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QScrollArea;
class QTableWidget;
class QToolButton;
class QVBoxLayout;

// An entry of a frequency list: shows the frequency, keeps it as a double
// under Qt::UserRole and sorts by that value.
class MyListWidgetItem : public QListWidgetItem
{
public:
    MyListWidgetItem();
    bool operator<(const QListWidgetItem& other) const override;
};

// Highest source voltage at a frequency, volts.
double MaxVoltageForFrequency(double f);
// Highest source voltage over the range between two frequencies.
double MaxVoltageForRange(double f1, double f2);

// Separator of the parts of a default test name: 0 blank, 1 "_", 2 "-",
// anything else none.
QString NameDelimiter(int delimiter);

// Most entries of a frequency list.
constexpr int MaxFrequencyListLength = FreqTableSize;

// The form parts and mechanics that the bushing, transformer-winding and
// free-measurement panels share: measurement mode, source voltage and its
// limits, frequency range and list, averaging time, default name, norms,
// the Ok check and the Scheme button. Each panel builds its own form
// around them and writes its own keys.
class TSetupWinCommon : public TSetupMeasurementWinTemplate
{
    Q_OBJECT

public:
    explicit TSetupWinCommon(QWidget* parent);
    ~TSetupWinCommon() override;

    // Name, comment and the test's stored settings; the kind can be
    // changed only for a new test.
    void SetTest(TDBLevel* object, TTestLevel* test, QString* name, QString* comment) override;

    // Panel state.
    int Scheme = 0;
    int NameKind = 0;
    bool IsNewTest = false;
    bool VoltageEdited = false;
    double LastDAR1 = 0.0;
    double LastDAR2 = 0.0;
    double LastPI1 = 0.0;
    double LastPI2 = 0.0;

    // Shared form parts (the panels place them).
    QScrollArea* scrollArea = nullptr;
    QWidget* scrollAreaWidgetContents = nullptr;
    QLabel* label_Name = nullptr;
    QLineEdit* edit_Name = nullptr;
    QLineEdit* edit_Comment = nullptr;
    QLabel* label_Scheme = nullptr;
    QFrame* frame_Mode = nullptr;
    QRadioButton* radio_Fix = nullptr;
    QRadioButton* radio_Freq = nullptr;
    QRadioButton* radio_DC = nullptr;
    QLabel* label_Freq_Setup = nullptr;
    QLabel* label_Fix = nullptr;
    QFrame* frame_FreqMode = nullptr;
    QFrame* frame_Fix = nullptr;
    QDoubleSpinBox* box_Freq = nullptr;
    QComboBox* combo_Delta = nullptr;
    QFrame* frame_Freq = nullptr;
    QRadioButton* radio_FreqDia = nullptr;
    QFrame* frame_Dia = nullptr;
    QDoubleSpinBox* box_FreqStart = nullptr;
    QDoubleSpinBox* box_FreqStop = nullptr;
    QComboBox* cb_Step = nullptr;
    QRadioButton* radio_FreqTable = nullptr;
    QFrame* frame_Table = nullptr;
    QListWidget* listWidget_Freq = nullptr;
    QDoubleSpinBox* box_AddFreq = nullptr;
    QToolButton* toolButton_AddFreq = nullptr;
    QToolButton* toolButton_RemFreq = nullptr;
    QFrame* frame_DC = nullptr;
    QFrame* frame_R = nullptr;
    QRadioButton* radio_R60 = nullptr;
    QRadioButton* radio_R600 = nullptr;
    QDoubleSpinBox* box_Voltage = nullptr;
    QLabel* label_Voltage = nullptr;
    QLabel* label_Average = nullptr;
    QFrame* frame_Average = nullptr;
    QComboBox* cb_Average = nullptr;
    QFrame* frame_Measure = nullptr;
    QGridLayout* gridLayout_Measure = nullptr;

    // Norm inputs (null in a panel without norms).
    QFrame* frame_Norm = nullptr;
    QComboBox* cb_Norm_F = nullptr;
    QDoubleSpinBox* box_Percent = nullptr;
    QFrame* frame_NormFix = nullptr;
    QComboBox* cb_Norm_FX = nullptr;
    QTableWidget* tableWidget_Norm = nullptr;
    QLabel* label_NormFix = nullptr;
    QFrame* frame_NormR = nullptr;
    QComboBox* cb_Norm_R = nullptr;
    QDoubleSpinBox* box_R = nullptr;
    QDoubleSpinBox* box_DAR1 = nullptr;
    QDoubleSpinBox* box_DAR2 = nullptr;
    QDoubleSpinBox* box_PI1 = nullptr;
    QDoubleSpinBox* box_PI2 = nullptr;
    QFrame* frame_r1 = nullptr;
    QFrame* frame_y1 = nullptr;
    QFrame* frame_g1 = nullptr;
    QFrame* frame_r2 = nullptr;
    QFrame* frame_y2 = nullptr;
    QFrame* frame_g2 = nullptr;

    // The voltage box's maximum from the chosen frequencies.
    void updateVoltageMaximum();
    // Replaces a default name by the default name of kind.
    void UpdateDefaultName(int kind);
    // The default name of a kind with the current suffix.
    QString DefaultName(int kind) const;
    virtual QString NameSuffix() const = 0;
    virtual void UpdateScheme() = 0;

    // Frequency list.
    void AddFrequency();
    void RemoveFrequency();
    void SetFrequencyList(const double* values, int count);
    QList<double> FrequencyList() const;

    // Deviation of the fixed frequency, Hz, from combo_Delta's text.
    double FixedDeviation() const;
    // Main flag for the scheme viewer.
    virtual bool SchemeMainFlag() const = 0;

    bool eventFilter(QObject* watched, QEvent* event) override;

    // Value of the first spin box inside a table cell's widget (0 when
    // there is none), and setting it.
    static double CellSpinValue(QTableWidget* table, int row, int column);
    static void SetCellSpinValue(QTableWidget* table, int row, int column, double value);
    // A cell widget holding one unnamed double spin box.
    static QWidget* MakeCellSpinBox(QTableWidget* table, double minimum, double maximum, int decimals,
                                    double step, double value);

public slots:
    void ShowScheme();
    void OnRadioFreq(bool checked);
    void OnRadioFix(bool checked);
    void OnRadioDC(bool checked);
    void OnRadioFreqDia(bool checked);
    void OnRadioFreqTable(bool checked);
    // Ok of the host frame: accepts it when the form is consistent.
    void OnOk();

protected:
    // Builds the shared widgets with the ranges of this panel; the panel
    // lays them out.
    void BuildCommonWidgets(QWidget* parent, bool withNorms, const QStringList& deltaItems);
    // The host buttons, the lock and the gesture of every panel.
    void ConnectHost();
    // Connections of the shared widgets.
    void ConnectCommon();

    // Caption before the mode texts ("4.1. " in the free panel).
    virtual QString ModeCaptionPrefix() const { return QString(); }
    // Lowest voltage of the AC modes.
    virtual double ACVoltageMinimum() const { return 500.0; }
    // Default voltage of the AC modes.
    virtual double DefaultACVoltage() const;
    // Called by the mode slots after the frames are switched.
    virtual void ModeChanged() {}

    // Parts of SetParams.
    void FillSweepRange(const TMeasurementSettingsStruct& settings);
    void FillFrequencyList(const TMeasurementSettingsStruct& settings);
    void FillAverage(int measTime);
    void FillNorms(const TMeasurementSettingsStruct& settings);
    // Parts of GetParams.
    void WriteCommon(TMeasurementSettingsStruct* settings, QString* name, QString* comment);
    void WriteNorms(TMeasurementSettingsStruct* settings) const;
    // The passport's rated frequency, 50 without an object.
    double PassportFrequency() const;
    // The combo of the norm frame of the current mode.
    QComboBox* CurrentNormCombo() const;

    // Builders of form rows.
    static QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text);
    static QFrame* MakeFrame(QWidget* parent, const char* name, bool styled = false);
    static QRadioButton* MakeRadio(QWidget* parent, const char* name, const QString& text);
    static QDoubleSpinBox* MakeSpinBox(QWidget* parent, const char* name, double minimum, double maximum,
                                       int decimals, double value, double step = 1.0);
    static QComboBox* MakeCombo(QWidget* parent, const char* name, const QStringList& items);
    static QFrame* MakeColourFrame(QWidget* parent, const char* name, const char* colour);
    // The panel's scroll area filling it (framed or not); returns its
    // contents widget, scrollAreaWidgetContents.
    QWidget* MakeScrollArea(bool framed);
    // A read-only line of the passport values (centred ones are narrow).
    static QLineEdit* MakePassportLine(QWidget* parent, const char* name, bool centred);
    // The "Название" and "Примечание" rows with edit_Name and edit_Comment.
    void AddNameRows(QFormLayout* form, QWidget* area);
    // The frame of the scheme picture (label_Scheme) and, beside it, the
    // frame "frame_5" returned in side.
    QFrame* MakeSchemeFrame(QWidget* area, QFrame*& side);

private:
    void SetMode(int mode);
    void SetThresholdGuard(QDoubleSpinBox* box, double* last, QDoubleSpinBox* lower, QDoubleSpinBox* upper);

    bool m_FillingNorms = false;
};

// Default deviation limits when a test carries none.
constexpr double DefaultTgLimit = 0.7;
constexpr double DefaultCapLimit = 5.0;
