#pragma once

#include "DBLevel.h"

#include <QDialog>
#include <QModelIndex>

#include <optional>

class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QSpacerItem;
class QToolButton;
class QTreeView;
class QVBoxLayout;
class TDatabaseLevel;
class TDatabaseTreeModel;
class TDatabaseSortModel;

// The database dialog: browses the level tree and picks an object, a test,
// or a stored measurement or complex report; runs the level actions
// (buttons enabled by the current level's action flags), archives a branch
// and restores an archive; keeps the sort order in the user settings and
// restores expansion and selection each time it opens. A frameless dialog
// of its own, shown maximised by the constructor; the caller runs exec()
// and reads CurrentLevel() afterwards.
//
// While the dialog lives it holds the database in use, so that a reload
// asked for elsewhere waits until it is gone. Only a dialog that may edit
// and was opened while nothing else held the tree offers a restore.
class TDatabaseWin : public QDialog
{
    Q_OBJECT

public:
    enum TSelectMode : int {
        ModeBrowse = 0,        // Ok runs the current level's default action
        ModeObject = 1,        // choose an object
        ModeTest = 2,          // choose a test
        ModeObjectOrTest = 3,  // choose an object or a test
        ModeView = 4,          // view a stored measurement or complex report
    };

    // root null: DatabaseRoot.
    TDatabaseWin(QWidget* parent, TDatabaseLevel* root, int mode, bool readOnly);
    ~TDatabaseWin() override;

    // The level of the current row, null without one or when the current
    // cell lies in the date column. Remembers the selection path.
    TDBLevel* CurrentLevel();

    int Mode() const { return m_Mode; }
    bool IsReadOnly() const { return m_ReadOnly; }
    // Whether this dialog offers the restore from an archive.
    bool CanRestore() const { return m_CanRestore; }
    TDatabaseTreeModel* TreeModel() const { return m_TreeModel; }
    TDatabaseSortModel* SortModel() const { return m_SortModel; }

    // The title of a mode.
    static QString ModeTitle(int mode);

    // The form.
    QGridLayout* gridLayout = nullptr;
    QWidget* WidgetWin = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QFrame* frame_LeftMenu = nullptr;
    QVBoxLayout* verticalLayout_Left = nullptr;
    QWidget* widget_DBButtons = nullptr;
    QVBoxLayout* verticalLayout_DBButtons = nullptr;
    QToolButton* toolButton_Add = nullptr;
    QToolButton* toolButton_AddSameLevel = nullptr;
    QToolButton* toolButton_Edit = nullptr;
    QToolButton* toolButton_Del = nullptr;
    QToolButton* toolButton_Archive = nullptr;
    QToolButton* toolButton_Extract = nullptr;
    QSpacerItem* verticalSpacer = nullptr;
    QWidget* dataArea = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QLabel* label_Title = nullptr;
    QTreeView* treeViewDB = nullptr;
    QFrame* frame_RightMenu = nullptr;
    QVBoxLayout* verticalLayout_Right = nullptr;
    QSpacerItem* verticalSpacer_2 = nullptr;
    QToolButton* toolButton_Help = nullptr;
    QToolButton* toolButton_Ok = nullptr;
    QToolButton* toolButton_Cancel = nullptr;

public slots:
    bool AddStationButtonClicked();
    bool AddButtonClicked();
    bool EditButtonClicked();
    bool DelButtonClicked();

private slots:
    void onOkClicked();
    void onCurrentChanged(const QModelIndex& current, const QModelIndex& previous);
    void onLayoutChanged();
    void onSortIndicatorChanged(int logicalIndex, Qt::SortOrder order);
    void onArchive();
    void onExtract();

private:
    void SetupForm();
    QToolButton* MakeButton(QWidget* parent, const char* objectName, const QString& icon, const QString& text,
                            const QString& toolTip);
    void UpdateButtons(TDBLevel* level);
    // The view's current index mapped to the tree model (after storing the
    // selection path); invalid unless it lies in the name column.
    QModelIndex CurrentSourceIndex();
    void SaveSelectionPath(const QModelIndex& viewIndex);
    bool DoAction(int flag);
    bool ReExpand(const QModelIndex& viewParent);
    void RestoreSelection();
    // Sorts the view by the user settings' column and order.
    void ShowSavedSort();
    void MakeCurrent(const QModelIndex& viewIndex);
    TDBLevel* LevelOfView(const QModelIndex& viewIndex) const;
    void ShowHelpTopic();

    TDatabaseLevel* m_Root = nullptr;
    int m_Mode = ModeBrowse;
    bool m_ReadOnly = false;
    bool m_CanRestore = false;
    TDatabaseTreeModel* m_TreeModel = nullptr;
    TDatabaseSortModel* m_SortModel = nullptr;
    TDBLevel* m_Pending = nullptr;
    std::optional<TDatabaseInUse> m_InUse;
};
