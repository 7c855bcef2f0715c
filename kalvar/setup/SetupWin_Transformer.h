#pragma once

#include "SetupCommon.h"

class QTableWidgetItem;

// Setup panel of the transformer-winding tests: 47 tg and capacitance at
// one frequency, 48 over a sweep, 49 and 50 insulation resistance. The
// measured winding pair is chosen in the scheme table of the passport's
// construction.
class TSetupWin_Transformer : public TSetupWinCommon
{
    Q_OBJECT

public:
    explicit TSetupWin_Transformer(QWidget* parent);
    ~TSetupWin_Transformer() override;

    void SetParams(TDBLevel* object, TMeasurementSettingsStruct* settings) override;
    bool GetParams(TMeasurementSettingsStruct* settings, QString* name, QString* comment) override;

    int MeasInput = 0;
    int Side = 0;
    int Isol = 0;
    int Windings = 3;
    int IsAutotransformer = 0;
    // The norm editors were filled once: a new test takes the panel's own
    // limits only on its first fill, a copy from the archive keeps its own.
    bool LimitsFilled = false;

    QString NameSuffix() const override;
    void UpdateScheme() override;
    bool SchemeMainFlag() const override;

    // Shows the table of the construction (main or additional) and, with
    // restore, ticks the saved choice again.
    void ShowSchemeTable(bool main, bool restore);

    static void SetCellChecked(QTableWidget* table, int row, int column, bool tick);
    static bool IsCellChecked(QTableWidget* table, int row, int column);

    // The form beyond the shared parts.
    QLineEdit* edit_Brand = nullptr;
    QLineEdit* edit_Transformator = nullptr;
    QLineEdit* edit_Phase = nullptr;
    QLineEdit* edit_Windings = nullptr;
    QLabel* label_Split = nullptr;
    QFrame* frame_6 = nullptr;
    QRadioButton* radio_Main = nullptr;
    QRadioButton* radio_Additional = nullptr;
    QTableWidget* tableWidget_2_Main = nullptr;
    QTableWidget* tableWidget_3_Main = nullptr;
    QTableWidget* tableWidget_P_Main = nullptr;
    QTableWidget* tableWidget_A_Main = nullptr;
    QTableWidget* tableWidget_2_Additional = nullptr;
    QTableWidget* tableWidget_3_Additional = nullptr;
    QTableWidget* tableWidget_P_Additional = nullptr;

    // The table shown now, null when none.
    QTableWidget* VisibleSchemeTable() const;

public slots:
    void OnMainChanged(QTableWidgetItem* item);
    void OnAdditionalChanged(QTableWidgetItem* item);

private:
    void SetupForm();
    void SetupSchemeTables(QWidget* parent);
    void SetupNormTable();
    QList<QTableWidget*> SchemeTables() const;
};
