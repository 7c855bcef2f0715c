/*
 * Shows the database level tree in a maximised, frameless, window-modal dialog and lets the user
 * pick a level, run its actions, archive a branch or restore an archive. The view reads a
 * TDatabaseTreeModel through a TDatabaseSortModel proxy, so each view index is mapped to the
 * source model before LevelOf turns it into a level. Expansion is mirrored into each level's
 * Expanded flag and the current row into the root's SelectionPath; onLayoutChanged replays both
 * whenever the tree model reports a layout change. Sort column and order persist in UserSettings,
 * and the dialog holds a TDatabaseInUse for its whole life.
 */
#include "DatabaseWin.h"

#include "Constants.h"
#include "DatabaseArchive.h"
#include "DatabaseLevel.h"
#include "DatabaseModel.h"
#include "FileDialog.h"
#include "Help.h"
#include "MessageBoxes.h"
#include "Settings.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QScrollBar>
#include <QScroller>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The display texts of the rows from the top row down to index.
QStringList RowTexts(QModelIndex index)
{
    // Starts from the name column and walks up the parents, so an invalid index gives an empty
    // list. For example, row "T1" under "A" under the top row "Root" gives ["Root", "A", "T1"].
    QStringList texts;
    // Normalising to the name column first means a date-column index yields the same names as its
    // row.
    for (index = index.siblingAtColumn(TDatabaseTreeModel::ColumnName); index.isValid(); index = index.parent())
        texts.prepend(index.data(Qt::DisplayRole).toString());
    return texts;
}

// The button sizes are in pixels: each button is at least 64 by 64, at most 250 wide, with a
// 48-pixel icon.
constexpr int ButtonSize = 64;
constexpr int ButtonMaxWidth = 250;
constexpr int ButtonIconSize = 48;
// Width of the date column, which the header keeps fixed while the name column stretches.
constexpr int DateColumnWidth = 200;
constexpr int TreeIconSize = 32;
// Rows and their expand squares are finger-sized.
constexpr int TreeRowHeight = 48;
// After a re-expansion that selected the pending level, a single-shot timer owned by the dialog
// centres the current row this many milliseconds later.
constexpr int ScrollToCurrentDelayMs = 100;

// The same filter serves both the archive save and the restore file choice.
const QString ArchiveFilter = QStringLiteral("Архив базы данных (*.zip)");

// Raises every row's height to at least TreeRowHeight and keeps taller hints: a base hint of 24
// becomes 48, one of 60 stays 60.
class TTreeRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(qMax(size.height(), TreeRowHeight));
        return size;
    }
};

} // namespace

// ModeBrowse, ModeView and any unknown value share the default title.
QString TDatabaseWin::ModeTitle(int mode)
{
    switch (mode) {
    case ModeObject: return QStringLiteral("Выберите ");
    case ModeTest: return QStringLiteral("Выберите испытание");
    case ModeObjectOrTest: return QStringLiteral("Выберите объект или испытание");
    default: return QStringLiteral("Архив информации");
    }
}

// SetupForm must run first, because everything below uses the widgets it creates.
TDatabaseWin::TDatabaseWin(QWidget* parent, TDatabaseLevel* root, int mode, bool readOnly)
    : QDialog(parent)
{
    SetupForm();
    // With a null root the dialog uses DatabaseRoot. m_Root can still be null, so later code
    // checks it before each use.
    m_Root = root ? root : DatabaseRoot;
    m_Mode = mode;
    m_ReadOnly = readOnly;
    // A restore reloads the tree: not while a level action (or anything
    // else holding levels) runs below this dialog.
    m_CanRestore = !readOnly && !TDatabaseInUse::IsActive();
    // The dialog takes its own hold only after m_CanRestore is computed, so that check sees only
    // holders other than this dialog.
    m_InUse.emplace();

    connect(toolButton_Cancel, &QToolButton::clicked, this, &QDialog::reject);
    // In read-only mode the four edit buttons stay unconnected and also stay disabled, because
    // UpdateButtons never enables them.
    if (!m_ReadOnly) {
        connect(toolButton_Add, &QToolButton::clicked, this, &TDatabaseWin::AddButtonClicked);
        connect(toolButton_AddSameLevel, &QToolButton::clicked, this, &TDatabaseWin::AddStationButtonClicked);
        connect(toolButton_Edit, &QToolButton::clicked, this, &TDatabaseWin::EditButtonClicked);
        connect(toolButton_Del, &QToolButton::clicked, this, &TDatabaseWin::DelButtonClicked);
    }
    connect(toolButton_Ok, &QToolButton::clicked, this, &TDatabaseWin::onOkClicked);

    // The pending level is the root's current test, or else its current object. ReExpand selects
    // it once and then clears it.
    if (m_Root)
        m_Pending = m_Root->CurrentTest ? static_cast<TDBLevel*>(m_Root->CurrentTest)
                                        : static_cast<TDBLevel*>(m_Root->CurrentObject);

    treeViewDB->setSelectionBehavior(QAbstractItemView::SelectRows);
    treeViewDB->setSelectionMode(QAbstractItemView::SingleSelection);
    treeViewDB->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    treeViewDB->setAnimated(false);
    treeViewDB->setAllColumnsShowFocus(true);
    treeViewDB->setIconSize(QSize(TreeIconSize, TreeIconSize));
    // The branch area of a row is its expand target: as wide as the row is high.
    treeViewDB->setItemDelegate(new TTreeRowDelegate(treeViewDB));
    treeViewDB->setIndentation(TreeRowHeight);
    // Rows cannot be edited in place; every change goes through the level actions.
    treeViewDB->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tree model, sort proxy and view are chained in this order. Indexes from the view belong to
    // the proxy and must be mapped through m_SortModel before the tree model can use them.
    m_TreeModel = new TDatabaseTreeModel(this, m_Root, m_Mode);
    m_SortModel = new TDatabaseSortModel(this);
    m_SortModel->setSourceModel(m_TreeModel);
    treeViewDB->setModel(m_SortModel);

    // The dialog opens on the current test (or object): a row last used
    // outside it gives way to it, one inside it is kept.
    if (m_Root && m_Pending) {
        // A saved path that starts with the pending level's path is kept. For example, [Root, A,
        // T1, M] against current [Root, A, T1] stays, while [Root, B] is replaced by [Root, A,
        // T1].
        const QStringList current = RowTexts(m_TreeModel->IndexOf(m_Pending));
        if (!current.isEmpty() && m_Root->SelectionPath.mid(0, current.size()) != current)
            m_Root->SelectionPath = current;
    }

    // The first expansion and selection pass runs before currentChanged is connected; MakeCurrent
    // updates the buttons directly, so they are still correct.
    onLayoutChanged();

    connect(treeViewDB->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TDatabaseWin::onCurrentChanged);
    // Double-click does not toggle expansion. The expanded and collapsed handlers store the state
    // in each level, and ReExpand later reads it back.
    treeViewDB->setExpandsOnDoubleClick(false);
    connect(treeViewDB, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (TDBLevel* level = LevelOfView(index))
            level->Expanded = true;
    });
    connect(treeViewDB, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (TDBLevel* level = LevelOfView(index))
            level->Expanded = false;
    });
    // Each layoutChanged from the tree model, including those DoAction emits, replays expansion
    // and selection.
    connect(m_TreeModel, &QAbstractItemModel::layoutChanged, this, &TDatabaseWin::onLayoutChanged);

    label_Title->setText(ModeTitle(m_Mode));
    setWindowTitle(label_Title->text());

    // Only the scroll bars that exist at this point get the style.
    for (QScrollBar* bar : findChildren<QScrollBar*>())
        bar->setStyleSheet(ScrollBarStyle);

    // The dialog starts over its parent's frame position and width, with the parent's client
    // height and font, before being maximised.
    if (parent) {
        const QRect outer = parent->frameGeometry();
        setGeometry(outer.left(), outer.top(), outer.width(), parent->rect().height());
        setFont(parent->font());
    }
    setWindowModality(Qt::WindowModal);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    showMaximized();

    // Stretch on the name column is set explicitly because stretching of the last section is
    // turned off, and the date column stays at its fixed width.
    QHeaderView* header = treeViewDB->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(TDatabaseTreeModel::ColumnName, QHeaderView::Stretch);
    header->setSectionResizeMode(TDatabaseTreeModel::ColumnDate, QHeaderView::Fixed);
    header->resizeSection(TDatabaseTreeModel::ColumnDate, DateColumnWidth);
    treeViewDB->setAttribute(Qt::WA_AcceptTouchEvents);
    treeViewDB->viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
    // A left-button drag on the viewport scrolls the tree kinetically; per-pixel vertical
    // scrolling makes the motion smooth.
    QScroller::grabGesture(treeViewDB->viewport(), QScroller::LeftMouseButtonGesture);
    treeViewDB->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Inactive highlight colours are copied from the active ones, so the selected row looks the
    // same when focus leaves the view.
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    treeViewDB->setPalette(palette);

    // The saved sort is applied before sortIndicatorChanged is connected, so opening the dialog
    // never writes the settings.
    treeViewDB->setSortingEnabled(true);
    ShowSavedSort();
    connect(header, &QHeaderView::sortIndicatorChanged, this, &TDatabaseWin::onSortIndicatorChanged);

    // The help button's default action replaces its own icon and tooltip, so both are copied onto
    // the action. The HelpContents shortcut opens the same topic from the keyboard.
    auto* help = new QAction(toolButton_Help->icon(), QString(), this);
    help->setShortcut(QKeySequence::HelpContents);
    help->setToolTip(toolButton_Help->toolTip());
    toolButton_Help->setDefaultAction(help);
    connect(help, &QAction::triggered, this, &TDatabaseWin::ShowHelpTopic);

    connect(toolButton_Archive, &QToolButton::clicked, this, &TDatabaseWin::onArchive);
    connect(toolButton_Extract, &QToolButton::clicked, this, &TDatabaseWin::onExtract);
}

TDatabaseWin::~TDatabaseWin()
{
    // The view and the models go before the tree may be reloaded.
    treeViewDB->setModel(nullptr);
    // The proxy is deleted before the source model it reads from.
    delete m_SortModel;
    delete m_TreeModel;
    m_SortModel = nullptr;
    m_TreeModel = nullptr;
}

// Every button is created disabled. UpdateButtons enables the action buttons per level, and
// SetupForm enables Help and Cancel explicitly.
QToolButton* TDatabaseWin::MakeButton(QWidget* parent, const char* objectName, const QString& icon,
                                      const QString& text, const QString& toolTip)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(objectName));
    button->setMinimumSize(ButtonSize, ButtonSize);
    button->setMaximumWidth(ButtonMaxWidth);
    button->setIconSize(QSize(ButtonIconSize, ButtonIconSize));
    // The icon loads from the resource path ":/icons/<icon>.png".
    button->setIcon(QIcon(QStringLiteral(":/icons/%1.png").arg(icon)));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setText(text);
    button->setToolTip(toolTip);
    button->setEnabled(false);
    return button;
}

// Builds three columns: the left action buttons, the middle title and tree (stretch factor 1, so
// it takes the spare width), and the right Help, Ok and Cancel buttons.
void TDatabaseWin::SetupForm()
{
    setObjectName(QStringLiteral("TDatabaseWin"));
    resize(906, 534);
    QFont formFont(QStringLiteral("Liberation Sans"), 14);
    formFont.setBold(true);
    setFont(formFont);
    setWhatsThis(QStringLiteral("Работа с базой данных"));

    gridLayout = new QGridLayout(this);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setContentsMargins(0, 0, 0, 0);
    WidgetWin = new QWidget(this);
    WidgetWin->setObjectName(QStringLiteral("WidgetWin"));
    gridLayout->addWidget(WidgetWin, 0, 0);
    horizontalLayout = new QHBoxLayout(WidgetWin);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(2, 2, 2, 2);

    frame_LeftMenu = new QFrame(WidgetWin);
    frame_LeftMenu->setObjectName(QStringLiteral("frame_LeftMenu"));
    frame_LeftMenu->setFrameShape(QFrame::Box);
    frame_LeftMenu->setFrameShadow(QFrame::Raised);
    frame_LeftMenu->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    verticalLayout_Left = new QVBoxLayout(frame_LeftMenu);
    verticalLayout_Left->setContentsMargins(2, 2, 2, 2);
    widget_DBButtons = new QWidget(frame_LeftMenu);
    widget_DBButtons->setObjectName(QStringLiteral("widget_DBButtons"));
    verticalLayout_DBButtons = new QVBoxLayout(widget_DBButtons);
    verticalLayout_DBButtons->setContentsMargins(0, 0, 0, 0);
    toolButton_Add = MakeButton(widget_DBButtons, "toolButton_Add", QStringLiteral("onebit_31_plus"),
                                QStringLiteral("Добавить"), QStringLiteral("Добавить"));
    toolButton_AddSameLevel = MakeButton(widget_DBButtons, "toolButton_AddSameLevel", QStringLiteral("plus_trans"),
                                         QStringLiteral("Добавить подразделение/подстанцию"),
                                         QStringLiteral("Добавить подразделение/подстанцию"));
    toolButton_Edit = MakeButton(widget_DBButtons, "toolButton_Edit", QStringLiteral("onebit_20_edit"),
                                 QStringLiteral("Исправить"), QStringLiteral("Исправить"));
    toolButton_Del = MakeButton(widget_DBButtons, "toolButton_Del", QStringLiteral("onebit_32_minus"),
                                QStringLiteral("Удалить"), QStringLiteral("Удалить"));
    toolButton_Archive = MakeButton(widget_DBButtons, "toolButton_Archive", QStringLiteral("onebit_save_to_archive"),
                                    QString(), QStringLiteral("Сохранить в архивный файл"));
    toolButton_Extract = MakeButton(widget_DBButtons, "toolButton_Extract", QStringLiteral("onebit_load_from_archive"),
                                    QString(), QStringLiteral("Загрузить из архивного файла"));
    for (QToolButton* button : {toolButton_Add, toolButton_AddSameLevel, toolButton_Edit, toolButton_Del,
                                toolButton_Archive, toolButton_Extract})
        verticalLayout_DBButtons->addWidget(button);
    verticalLayout_Left->addWidget(widget_DBButtons);
    // The spacer below keeps the left buttons packed at the top.
    verticalSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    verticalLayout_Left->addItem(verticalSpacer);
    horizontalLayout->addWidget(frame_LeftMenu);

    dataArea = new QWidget(WidgetWin);
    dataArea->setObjectName(QStringLiteral("dataArea"));
    verticalLayout = new QVBoxLayout(dataArea);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    label_Title = new QLabel(QStringLiteral("Заголовок"), dataArea);
    label_Title->setObjectName(QStringLiteral("label_Title"));
    QFont titleFont(QStringLiteral("Liberation Sans"), 16);
    titleFont.setBold(true);
    label_Title->setFont(titleFont);
    verticalLayout->addWidget(label_Title);
    treeViewDB = new QTreeView(dataArea);
    treeViewDB->setObjectName(QStringLiteral("treeViewDB"));
    verticalLayout->addWidget(treeViewDB);
    horizontalLayout->addWidget(dataArea, 1);

    frame_RightMenu = new QFrame(WidgetWin);
    frame_RightMenu->setObjectName(QStringLiteral("frame_RightMenu"));
    frame_RightMenu->setFrameShape(QFrame::Box);
    frame_RightMenu->setFrameShadow(QFrame::Raised);
    frame_RightMenu->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    verticalLayout_Right = new QVBoxLayout(frame_RightMenu);
    verticalLayout_Right->setContentsMargins(2, 2, 2, 2);
    // The right-hand spacer comes first, so Help, Ok and Cancel sit at the bottom.
    verticalSpacer_2 = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    verticalLayout_Right->addItem(verticalSpacer_2);
    toolButton_Help = MakeButton(frame_RightMenu, "toolButton_Help", QStringLiteral("onebit_37_question"), QString(),
                                 QStringLiteral("Помощь по работе с прибором"));
    toolButton_Help->setEnabled(true);
    toolButton_Ok = MakeButton(frame_RightMenu, "toolButton_Ok", QStringLiteral("onebit_34_ok"),
                               QStringLiteral("Выбрать"), QStringLiteral("Выбрать"));
    toolButton_Cancel = MakeButton(frame_RightMenu, "toolButton_Cancel", QStringLiteral("onebit_33_cancel"),
                                   QStringLiteral("Отмена"), QStringLiteral("Отмена"));
    toolButton_Cancel->setEnabled(true);
    for (QToolButton* button : {toolButton_Help, toolButton_Ok, toolButton_Cancel})
        verticalLayout_Right->addWidget(button);
    horizontalLayout->addWidget(frame_RightMenu);

    // Tab order runs from the tree through the action buttons to Ok and Cancel. The archive,
    // extract and help buttons are left out of this chain.
    setTabOrder(treeViewDB, toolButton_Add);
    setTabOrder(toolButton_Add, toolButton_AddSameLevel);
    setTabOrder(toolButton_AddSameLevel, toolButton_Edit);
    setTabOrder(toolButton_Edit, toolButton_Del);
    setTabOrder(toolButton_Del, toolButton_Ok);
    setTabOrder(toolButton_Ok, toolButton_Cancel);
}

// Returns null once the models are gone or when the index is invalid or maps to nothing in the
// source model.
TDBLevel* TDatabaseWin::LevelOfView(const QModelIndex& viewIndex) const
{
    if (!m_SortModel || !viewIndex.isValid())
        return nullptr;
    const QModelIndex source = m_SortModel->mapToSource(viewIndex);
    return source.isValid() ? m_TreeModel->LevelOf(source) : nullptr;
}

// A null level leaves every button as it was.
void TDatabaseWin::UpdateButtons(TDBLevel* level)
{
    if (!level)
        return;
    if (!m_ReadOnly) {
        toolButton_Add->setEnabled(level->HasAction(TDBLevel::actAdd));
        toolButton_AddSameLevel->setEnabled(level->HasAction(TDBLevel::actAddSubdivision));
        toolButton_Edit->setEnabled(level->HasAction(TDBLevel::actEdit));
        toolButton_Del->setEnabled(level->HasAction(TDBLevel::actDelete));
    }
    // Ok, Archive and Extract are updated even in read-only mode; Extract also needs m_CanRestore.
    toolButton_Ok->setEnabled(level->HasAction(TDBLevel::actChoose));
    toolButton_Archive->setEnabled(level->HasAction(TDBLevel::actArchive));
    toolButton_Extract->setEnabled(m_CanRestore && level->HasAction(TDBLevel::actRestore));

    // Tooltips follow the level even for disabled buttons.
    toolButton_Add->setToolTip(level->ActionText(TDBLevel::actAdd));
    toolButton_AddSameLevel->setToolTip(level->ActionText(TDBLevel::actAddSubdivision));
    toolButton_Edit->setToolTip(level->ActionText(TDBLevel::actEdit));
    toolButton_Del->setToolTip(level->ActionText(TDBLevel::actDelete));
    toolButton_Ok->setToolTip(level->ActionText(TDBLevel::actChoose));
    toolButton_Archive->setToolTip(level->ActionText(TDBLevel::actArchive));
    toolButton_Extract->setToolTip(level->ActionText(TDBLevel::actRestore));
}

void TDatabaseWin::onCurrentChanged(const QModelIndex& current, const QModelIndex&)
{
    if (!m_SortModel)
        return;
    // The LevelOf result is passed on as is; a null level leaves the buttons unchanged.
    UpdateButtons(m_TreeModel->LevelOf(m_SortModel->mapToSource(current)));
}

void TDatabaseWin::SaveSelectionPath(const QModelIndex& viewIndex)
{
    if (!m_Root)
        return;
    // An invalid index stores an empty path.
    m_Root->SelectionPath = RowTexts(viewIndex);
}

// The selection path is stored even when the result turns out to be invalid.
QModelIndex TDatabaseWin::CurrentSourceIndex()
{
    if (!m_SortModel)
        return QModelIndex();
    const QModelIndex current = treeViewDB->currentIndex();
    SaveSelectionPath(current);
    const QModelIndex source = m_SortModel->mapToSource(current);
    if (!source.isValid() || source.column() != TDatabaseTreeModel::ColumnName)
        return QModelIndex();
    return source;
}

TDBLevel* TDatabaseWin::CurrentLevel()
{
    const QModelIndex source = CurrentSourceIndex();
    return source.isValid() ? m_TreeModel->LevelOf(source) : nullptr;
}

// A flag of 0 does nothing and returns false. Otherwise the action runs on the level of the
// current row, which must lie in the name column.
bool TDatabaseWin::DoAction(int flag)
{
    if (flag == 0)
        return false;
    const QModelIndex source = CurrentSourceIndex();
    if (!source.isValid())
        return false;
    TDBLevel* level = m_TreeModel->LevelOf(source);
    if (!level)
        return false;

    // Delete is handled here rather than by the level: after a Yes, a level with a parent is
    // removed through the model's removeRows, so the view drops the row itself. A level without a
    // parent is never removed.
    if (flag == TDBLevel::actDelete) {
        if (AskQuestion(this, QStringLiteral("Потверждение"), QStringLiteral("Удалить %1 ?").arg(level->Name()))
            != QMessageBox::Yes)
            return false;
        if (!level->Parent())
            return false;
        return m_TreeModel->removeRows(source.row(), 1, source.parent());
    }

    // The tree is synced whether or not the action succeeded. Only success emits the layout pair,
    // which triggers onLayoutChanged to replay expansion and selection.
    const bool result = level->RunAction(flag);
    // Whatever the action appended to the tree appears as inserted rows.
    m_TreeModel->SyncWithTree(level);
    if (result) {
        // The about-to-change signal is emitted before the changed signal so that the proxy and
        // the view see a complete pair.
        emit m_TreeModel->layoutAboutToBeChanged();
        emit m_TreeModel->layoutChanged();
    }
    return result;
}

bool TDatabaseWin::AddStationButtonClicked()
{
    return DoAction(TDBLevel::actAddSubdivision);
}

bool TDatabaseWin::AddButtonClicked()
{
    return DoAction(TDBLevel::actAdd);
}

bool TDatabaseWin::EditButtonClicked()
{
    return DoAction(TDBLevel::actEdit);
}

bool TDatabaseWin::DelButtonClicked()
{
    return DoAction(TDBLevel::actDelete);
}

// In every mode other than ModeBrowse, including ModeView, Ok accepts the dialog and the caller
// reads CurrentLevel. In browse mode it runs the current level's default action and the dialog
// stays open.
void TDatabaseWin::onOkClicked()
{
    if (m_Mode != ModeBrowse) {
        accept();
        return;
    }
    if (TDBLevel* level = CurrentLevel())
        DoAction(level->DefaultAction());
}

void TDatabaseWin::MakeCurrent(const QModelIndex& viewIndex)
{
    // The row becomes both current and the only selection; the buttons are updated directly rather
    // than through currentChanged.
    treeViewDB->selectionModel()->setCurrentIndex(
        viewIndex, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Current | QItemSelectionModel::Rows);
    UpdateButtons(LevelOfView(viewIndex));
}

// Walks the view depth-first and expands every row whose level has Expanded set. Returns true if
// the pending level was found anywhere below viewParent.
bool TDatabaseWin::ReExpand(const QModelIndex& viewParent)
{
    bool selected = false;
    const int rows = m_SortModel->rowCount(viewParent);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = m_SortModel->index(row, TDatabaseTreeModel::ColumnName, viewParent);
        TDBLevel* level = LevelOfView(index);
        if (!level)
            continue;
        // The pending level is also marked expanded, so its children show, and is cleared so that
        // later passes do not select it again.
        if (m_Pending && level == m_Pending) {
            level->Expanded = true;
            MakeCurrent(index);
            m_Pending = nullptr;
            selected = true;
        }
        if (level->Expanded) {
            treeViewDB->expand(index);
            // The recursive call comes first so it always runs; with the operands swapped, a true
            // value of selected would skip expanding the subtree.
            selected = ReExpand(index) || selected;
        }
    }
    return selected;
}

// Follows SelectionPath name by name, making each match current. A name with no match among the
// children leaves the position unchanged, and the next name is tried under the same parent. When
// the first name is not the top row's text, the search starts among the top row's children.
void TDatabaseWin::RestoreSelection()
{
    if (!m_Root)
        return;
    QModelIndex start = m_SortModel->index(0, TDatabaseTreeModel::ColumnName);
    QStringList path = m_Root->SelectionPath;
    // The path starts with the top row itself.
    if (start.isValid() && !path.isEmpty() && start.data(Qt::DisplayRole).toString() == path.first()) {
        MakeCurrent(start);
        path.removeFirst();
    }
    for (const QString& name : std::as_const(path)) {
        if (!start.isValid())
            break;
        treeViewDB->expand(start);
        const int rows = m_SortModel->rowCount(start);
        for (int row = 0; row < rows; ++row) {
            const QModelIndex child = m_SortModel->index(row, TDatabaseTreeModel::ColumnName, start);
            // With duplicate names, the first match in the current sort order wins.
            if (child.data(Qt::DisplayRole).toString() == name) {
                MakeCurrent(child);
                start = child;
                break;
            }
        }
    }
}

// Repaints are suspended across both passes. ReExpand runs first, then RestoreSelection, which can
// move the current row away from the pending level. The delayed scroll is scheduled only when the
// pending level was found.
void TDatabaseWin::onLayoutChanged()
{
    if (!m_SortModel)
        return;
    treeViewDB->setUpdatesEnabled(false);
    if (ReExpand(QModelIndex())) {
        QTimer::singleShot(ScrollToCurrentDelayMs, this, [this] {
            treeViewDB->scrollTo(treeViewDB->currentIndex(), QAbstractItemView::PositionAtCenter);
        });
    }
    RestoreSelection();
    treeViewDB->setUpdatesEnabled(true);
}

// Sorts by name ascending first; a saved column outside the range 0 to ColumnCount - 1 leaves that
// order. Any saved order other than descending is read as ascending.
void TDatabaseWin::ShowSavedSort()
{
    treeViewDB->sortByColumn(TDatabaseTreeModel::ColumnName, Qt::AscendingOrder);
    if (UserSettings.SortColumnDB >= 0 && UserSettings.SortColumnDB < TDatabaseTreeModel::ColumnCount)
        treeViewDB->sortByColumn(UserSettings.SortColumnDB,
                                 UserSettings.SortOrderDB == Qt::DescendingOrder ? Qt::DescendingOrder
                                                                                 : Qt::AscendingOrder);
}

// An unchanged column and order return at once. Otherwise the new values are saved, and if the
// save fails they are rolled back.
void TDatabaseWin::onSortIndicatorChanged(int logicalIndex, Qt::SortOrder order)
{
    const int oldColumn = UserSettings.SortColumnDB;
    const int oldOrder = UserSettings.SortOrderDB;
    if (oldColumn == logicalIndex && oldOrder == int(order))
        return;
    UserSettings.SortColumnDB = logicalIndex;
    UserSettings.SortOrderDB = int(order);
    if (UserSettings.Save())
        return;
    // The settings in memory and the view stay what the file holds; the
    // view sorts without telling this slot again.
    UserSettings.SortColumnDB = oldColumn;
    UserSettings.SortOrderDB = oldOrder;
    {
        // Blocking the header's signals keeps the re-sort from calling this slot again.
        const QSignalBlocker quiet(treeViewDB->header());
        ShowSavedSort();
    }
    ShowWriteFailedMessage(UserSettings.UserSettingsPath());
}

// Archives the current level's branch. The proposed file name is "base_" followed by the current
// date and time to the second. The user may cancel the file choice or refuse to replace an
// existing file; either stops the archive.
void TDatabaseWin::onArchive()
{
    TDBLevel* level = CurrentLevel();
    if (!level)
        return;
    QString fileName =
        QStringLiteral("base_%1.zip").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss")));
    if (!SelectFile(this, level->ActionText(TDBLevel::actArchive), ArchiveFilter, fileName, true))
        return;
    if (!MayReplaceFile(this, fileName))
        return;
    // The wait message stays up for the whole archive run and is closed afterwards.
    ShowWaitMessage(this, QStringLiteral("Идет процесс архивирования !"));
    ArchiveDatabase(fileName, level, this);
    CloseWaitMessage();
}

void TDatabaseWin::onExtract()
{
    TDBLevel* level = CurrentLevel();
    // m_CanRestore is checked again here, in addition to the button's enabled state.
    if (!level || !m_CanRestore)
        return;
    QString fileName;
    if (!SelectFile(this, level->ActionText(TDBLevel::actRestore), ArchiveFilter, fileName, false))
        return;
    ShowWaitMessage(this, QStringLiteral("Идет процесс разархивирования !"));
    bool written = false;
    // Files that were written replace what the tree holds, even when others
    // failed: the tree is read again, or a later save would undo them.
    if (RestoreDatabase(fileName, this, &written) || written) {
        // The old pending level is not searched for in the reloaded tree.
        m_Pending = nullptr;
        // The dialog's own hold on the tree must not hold back its reload.
        m_InUse.reset();
        m_TreeModel->Reload();
        // The hold is taken again right after the reload, so it covers the rest of the dialog's
        // life.
        m_InUse.emplace();
        onLayoutChanged();
        const QModelIndex current = treeViewDB->currentIndex();
        // Without a current row, the buttons follow the root's actions.
        UpdateButtons(current.isValid() ? LevelOfView(current) : m_Root);
    }
    CloseWaitMessage();
}

void TDatabaseWin::ShowHelpTopic()
{
    // The help topic is the whatsThis text set in SetupForm.
    ShowHelp(whatsThis());
}
