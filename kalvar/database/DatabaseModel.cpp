/*
 * Adapts the database level tree to Qt's item model: every index carries its TDBLevel as internal
 * pointer, and LevelOf and IndexOf convert between the two. Row counts are cached per level in
 * m_Rows the first time a level's rows are asked for. After that, changes reach the views only
 * through removeRows, SyncWithTree or Reload, which keep the cache in step with the tree.
 * Measurements are named by their row, so a removal is followed by a data change over the later
 * rows of the same parent.
 */
#include "DatabaseModel.h"

#include "DatabaseLevel.h"
#include "MeasurementLevel.h"
#include "MessageBoxes.h"
#include "ObjectLevel.h"
#include "Pixmaps.h"
#include "Settings.h"
#include "TestLevel.h"

#include <QDebug>

#include <typeinfo>

TDatabaseTreeModel::TDatabaseTreeModel(QObject* parent, TDBLevel* root, int mode)
    : QAbstractItemModel(parent)
    , m_Mode(mode)
    , m_Root(root)
{
}

TDBLevel* TDatabaseTreeModel::LevelOf(const QModelIndex& index) const
{
    // Invalid indexes and indexes of another model both map to the root, so the root's children
    // form the top-level rows.
    if (!index.isValid() || index.model() != this)
        return m_Root;
    return static_cast<TDBLevel*>(index.internalPointer());
}

QModelIndex TDatabaseTreeModel::IndexOf(TDBLevel* level) const
{
    if (!level || level == m_Root)
        return QModelIndex();
    const int row = level->Row();
    if (row < 0)
        return QModelIndex();
    return createIndex(row, ColumnName, level);
}

bool TDatabaseTreeModel::IsCut(const TDBLevel* level) const
{
    // A null level counts as cut, so no rows are shown below it.
    if (!level)
        return true;
    switch (m_Mode) {
    // typeid compares the exact dynamic type, so a class derived from TObjectLevel or TTestLevel
    // is not cut.
    case 1: return typeid(*level) == typeid(TObjectLevel);
    case 2:
    case 3: return typeid(*level) == typeid(TTestLevel);
    default: return false;
    }
}

int TDatabaseTreeModel::KnownRows(TDBLevel* level) const
{
    // Once counted, a level's number is never refreshed here; later growth is noticed only by
    // SyncWithTree comparing this value with ChildCount.
    const auto it = m_Rows.constFind(level);
    if (it != m_Rows.constEnd())
        return it.value();
    // First look at this level: its children are loaded (and sorted) now.
    const int rows = level->ChildCount();
    m_Rows.insert(level, rows);
    return rows;
}

int TDatabaseTreeModel::rowCount(const QModelIndex& parent) const
{
    // Only column 0 items have children.
    if (parent.column() > 0)
        return 0;
    TDBLevel* level = LevelOf(parent);
    if (IsCut(level))
        return 0;
    return KnownRows(level);
}

int TDatabaseTreeModel::columnCount(const QModelIndex&) const
{
    return ColumnCount;
}

QModelIndex TDatabaseTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= ColumnCount || parent.column() > 0)
        return QModelIndex();
    TDBLevel* level = LevelOf(parent);
    // The row is checked against the announced count, not the live one, so children appended but
    // not yet announced stay hidden.
    if (IsCut(level) || row >= KnownRows(level))
        return QModelIndex();
    TDBLevel* child = level->ChildAt(row);
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex TDatabaseTreeModel::parent(const QModelIndex& index) const
{
    if (!index.isValid())
        return QModelIndex();
    auto* level = static_cast<TDBLevel*>(index.internalPointer());
    if (!TDBLevel::IsValid(level))
        return QModelIndex();
    TDBLevel* parentLevel = level->Parent();
    // A parent that is the root, or that has no parent itself, is the top level and gets the
    // invalid index.
    if (!parentLevel || parentLevel == m_Root || !parentLevel->Parent())
        return QModelIndex();
    const int row = parentLevel->Parent()->IndexOf(parentLevel);
    if (row < 0)
        return QModelIndex();
    return createIndex(row, ColumnName, parentLevel);
}

QVariant TDatabaseTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const TDBLevel* level = LevelOf(index);
    if (!TDBLevel::IsValid(level))
        return QVariant();

    if (index.column() == ColumnName) {
        // The tree shortens a long name: its tool tip is the whole text.
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
            const QString suffix = level->Comment.isEmpty()
                ? QString()
                : QStringLiteral("\n    (") + level->Comment + QLatin1Char(')');
            if (typeid(*level) == typeid(TMeasurementLevel)) {
                // Example: removing row 1 sets m_HeldFrom to 1; the former row 2 now has Row 1,
                // giving number 2, and 2 > 1 makes it 3 again, its old label, until dataChanged.
                int number = level->Row() + 1;
                // While a removal is announced the rows keep their numbers.
                if (level->Parent() == m_HeldParent && number > m_HeldFrom)
                    ++number;
                return QStringLiteral("Измерение %1").arg(number) + suffix;
            }
            return level->Name() + suffix;
        }
        if (role == Qt::DecorationRole && !level->IconName.isEmpty())
            return GetPixmap(level->IconName, 0);
        return QVariant();
    }

    // Only levels with Depth above 3 and a valid time show a date.
    if (index.column() == ColumnDate && role == Qt::DisplayRole && level->Depth() > 3
        && level->Time.isValid())
        return level->Time;
    return QVariant();
}

QVariant TDatabaseTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case ColumnName: return QStringLiteral("Наименование");
    case ColumnDate: return QStringLiteral("Дата");
    default: return QVariant();
    }
}

Qt::ItemFlags TDatabaseTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return QAbstractItemModel::flags(index);
}

void TDatabaseTreeModel::ForgetBranch(TDBLevel* level)
{
    m_Rows.remove(level);
    // Only loaded levels are walked, so forgetting a branch never loads it.
    if (level->IsLoaded()) {
        for (TDBLevel* child : level->Children())
            ForgetBranch(child);
    }
}

bool TDatabaseTreeModel::removeRows(int row, int count, const QModelIndex& parent)
{
    if (parent.column() > 0)
        return false;
    TDBLevel* parentLevel = LevelOf(parent);
    if (IsCut(parentLevel) || row < 0 || count < 1 || row + count > KnownRows(parentLevel))
        return false;
    for (int i = 0; i < count; ++i) {
        // Always at the same row: after each removal the next child moves up into it. Example: row
        // 2 with count 3 takes the child at row 2 three times.
        TDBLevel* child = parentLevel->ChildAt(row);
        if (!child)
            return false;
        // The disk goes first: a level that can't be removed stays in the
        // tree and no row is announced as removed.
        const QString path = child->Path();
        if (!child->RemoveFromDisk()) {
            ShowMessageBox(QMessageBox::Critical, QStringLiteral("Внимание!"),
                           QStringLiteral("Ошибка при удалении:\n") + path, QStringLiteral("OK"));
            return false;
        }
        beginRemoveRows(parent, row, row);
        ForgetBranch(child);
        // Only takes the level out of the tree now that its files are gone.
        const bool removed = parentLevel->RemoveChild(child);
        // Keeps the cached count equal to the tree's after the child left it.
        if (removed)
            m_Rows[parentLevel] -= 1;
        m_HeldParent = parentLevel;
        m_HeldFrom = row;
        endRemoveRows();
        m_HeldParent = nullptr;
        // Measurements are numbered by their place: the later ones move up.
        const int last = removed ? m_Rows.value(parentLevel) - 1 : -1;
        if (last >= row)
            emit dataChanged(index(row, ColumnName, parent), index(last, ColumnName, parent));
        if (!removed) {
            qWarning().noquote() << "Level left the disk but not the tree:" << path;
            // The removal was already announced but the tree is unchanged, so every cached count
            // is dropped in a reset.
            beginResetModel();
            m_Rows.clear();
            endResetModel();
            return false;
        }
    }
    return true;
}

void TDatabaseTreeModel::SyncWithTree(TDBLevel* changed)
{
    // The keys are copied because the loop inserts into m_Rows.
    const QList<const TDBLevel*> levels = m_Rows.keys();
    for (const TDBLevel* key : levels) {
        auto* level = const_cast<TDBLevel*>(key);
        const int known = m_Rows.value(level);
        const int live = level->ChildCount();
        if (live == known)
            continue;
        // A smaller live count cannot be told as inserted rows, so the whole model resets.
        if (live < known) {
            // Levels went without the model: nothing can be trusted.
            qWarning() << "Database tree shrank behind the model";
            beginResetModel();
            m_Rows.clear();
            endResetModel();
            return;
        }
        // The new rows are taken as appended after the known ones. Example: known 3, live 5
        // announces rows 3 and 4.
        beginInsertRows(IndexOf(level), known, live - 1);
        m_Rows.insert(level, live);
        endInsertRows();
    }
    if (changed && changed != m_Root && TDBLevel::IsValid(changed)) {
        const QModelIndex first = IndexOf(changed);
        if (first.isValid())
            emit dataChanged(first, first.siblingAtColumn(ColumnDate));
    }
}

bool TDatabaseTreeModel::Reload()
{
    beginResetModel();
    // The caches are cleared inside the reset so the views ask the reloaded tree for fresh counts;
    // the reset ends even when ReloadDatabase answers false.
    m_Rows.clear();
    const bool ran = ReloadDatabase(AppConfig.DataDir(), nullptr);
    endResetModel();
    return ran;
}
