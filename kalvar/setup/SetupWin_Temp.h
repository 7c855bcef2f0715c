#pragma once

#include "SetupWinTemplate.h"

#include <QVariant>

class QCloseEvent;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSplitter;
class QTableWidget;
class QVariantAnimation;
class QVBoxLayout;

// Editor of the temperature-correction tables of the kind that fits a
// test kind: the table names on the left, the points of the chosen table
// on the right. Edits AdjSettings in place; its opener saves the file
// when the frame is accepted and reloads it when not.
class TSetupWin_Temp : public TSetupMeasurementWinTemplate
{
    Q_OBJECT

public:
    TSetupWin_Temp(QWidget* parent, int testMode, int scheme, bool main, bool addNew);
    ~TSetupWin_Temp() override;

    // Stores the rows of the table widget as the points of the table name,
    // sorted by temperature.
    void StoreTable(const QString& name);
    // Shows the points of the table name in ascending temperature.
    void LoadTable(const QString& name);
    // Stores the shown rows and shows them again in ascending temperature.
    void SortShownTable();

    bool IsUnchanged() const { return m_Unchanged; }
    bool IsTablePaneShown() const { return m_TableShown; }
    int RememberedWidth() const { return m_TableWidth; }
    QVariantAnimation* Animation() const { return m_Animation; }

    // The form.
    QVBoxLayout* verticalLayout = nullptr;
    QLabel* label_Name = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QSplitter* splitter = nullptr;
    QWidget* leftContainer = nullptr;
    QLabel* labelListTitle = nullptr;
    QListWidget* listWidget = nullptr;
    QPushButton* btnAddList = nullptr;
    QPushButton* btnDelList = nullptr;
    QPushButton* btnToggleTable = nullptr;
    QWidget* rightContainer = nullptr;
    QLabel* labelTableTitle = nullptr;
    QTableWidget* tableWidget = nullptr;
    QPushButton* btnAddTable = nullptr;
    QPushButton* btnDelTable = nullptr;

public slots:
    void addToList();
    void deleteFromList();
    void addToTable();
    void deleteFromTable();
    void toggleTablePanel();
    void onCloseEvent(QCloseEvent* event);
    void animateSplitter(QVariant value);
    void onListSelectionChanged(QListWidgetItem* current, QListWidgetItem* previous);

private:
    void SetupForm();
    void OnOk();
    void ShowScheme();

    int m_TestMode = 0;
    int m_Scheme = 0;
    bool m_Main = true;
    bool m_AddNew = false;
    bool m_Unchanged = true;
    bool m_TableShown = true;
    int m_TableWidth = 450;
    QVariantAnimation* m_Animation = nullptr;
};
