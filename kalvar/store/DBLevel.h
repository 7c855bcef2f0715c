#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <typeinfo>

class QWidget;

// Named steps of the level operations that change the disk ("rename-folder",
// "rename-report", "save-record", "remove-hide", "remove-delete", ...).
// Tests set the hook to fail a step (false) or to stop the process there;
// without a hook every step runs.
using TLevelStepHook = std::function<bool(const QString& step, const QString& path)>;
extern TLevelStepHook LevelStepHook;
bool LevelStep(const QString& step, const QString& path);

// One node of the measurement database: a folder (base, plant, object,
// test) or a JSON file (measurement, complex report) below the folder
// "base" of the data folder. Every level is created on the heap and owned
// by its parent; children are read from disk on first use and sorted once.
class TDBLevel
{
public:
    // Actions a level offers; the database dialog enables its buttons by them.
    enum TAction : int {
        actAddSubdivision = 2,
        actAdd = 4,
        actEdit = 8,
        actDelete = 16,
        actView = 32,
        actChoose = 64,
        actArchive = 1024,
        actRestore = 2048,
    };

    // Kind bits, matched against the kind filter of the child cursor.
    enum TKind : int {
        kindLevel = 1,
        kindReport = 2,
    };

    static constexpr int ValidMark = 0xdb1ebe1;
    static const QString PathSeparator; // " » " between the names of a display path

    // The path is folder joined to the parent's path (empty folder: no
    // path yet). Nothing on disk is touched and the level is not added to
    // the parent: the creator calls AddChild.
    TDBLevel(TDBLevel* parent, const QString& folder, const QString& name);
    virtual ~TDBLevel();

    TDBLevel(const TDBLevel&) = delete;
    TDBLevel& operator=(const TDBLevel&) = delete;

    // Renames the level and its folder; paths below follow.
    virtual bool Rename(const QString& newName);
    // Renames the folder on disk to the file name made from newName.
    virtual bool RenameFolder(const QString& newName);
    // Recomputes the path after the parent's folder moved: the level keeps
    // its own file name on disk; loaded children follow.
    virtual void UpdatePath();
    // Creates the folder when missing.
    virtual bool SaveToDisk();
    virtual QString ActionText(int flag) const;
    virtual int DefaultAction() const;
    // Appends the children found on disk; the base only marks them loaded.
    virtual void LoadChildren();
    // Removes this level's own folder (with its contents) or file, and
    // nothing else. True when it is gone.
    virtual bool RemoveFromDisk();
    virtual int Compare(const TDBLevel* other) const;
    virtual QString Name() const;
    // The widget that parents every screen an action opens.
    virtual QWidget* OwnerWidget() const;
    virtual bool IsName(const QString& name) const;
    // Whether a child of this level may take name (self: the level being named).
    virtual bool IsNameFree(const TDBLevel* self, const QString& name);
    virtual TDBLevel* FindChild(const QString& name);
    virtual TDBLevel* FindChildByPath(const QString& path);
    virtual QString DisplayPath() const;
    virtual TDBLevel* FindByDisplayPath(const QString& displayPath);
    virtual bool OnAddSubdivision();
    virtual TDBLevel* OnAdd();
    virtual bool OnEdit();
    virtual bool OnView();
    // Removes child from disk, then from the tree; false (and the child
    // kept) when it could not be removed from disk.
    virtual bool RemoveChild(TDBLevel* child);
    virtual bool RunAction(int flag);
    // Told on the root, for each level of a branch that left the disk,
    // before the level is deleted.
    virtual void LevelRemoved(TDBLevel* level);

    static bool IsValid(const TDBLevel* level);
    static QString JoinPath(const QString& folder, const QString& name);
    static QString JoinPath(const TDBLevel* level, const QString& name);
    // Folder or file name made from a display name.
    static QString SanitizeFileName(const QString& displayName);
    // Whether a display name can name a level: not blank, and its file
    // name is one plain, visible path component.
    static bool IsUsableName(const QString& displayName);
    // Whether a goes before b among siblings.
    static bool ChildOrder(const TDBLevel* a, const TDBLevel* b);
    // Whether an entry of a database folder is what an interrupted
    // operation left: a folder hidden for removal, a new level's folder
    // not yet named, a temporary of a restore or of an atomic save. Only the program's own hidden names
    // count; nothing an operator or engineer may name is ever one.
    static bool IsLeftover(const QString& entryName);
    // Removes the leftovers directly inside folder (not below).
    static void ClearLeftovers(const QString& folder);
    // Removes the folder at path created by an add that failed: it is
    // hidden first, so a stop half-way leaves nothing that is listed.
    static bool DiscardFolder(const QString& path);

    void EnsureLoaded();
    int ChildCount();
    TDBLevel* ChildAt(int index);
    int IndexOf(const TDBLevel* child);
    int Row() const;
    QList<TDBLevel*> Children();
    void AddChild(TDBLevel* child);
    void ClearChildren();
    // Removes every child of level from disk and from the tree.
    static bool RemoveTree(TDBLevel* level);
    TDBLevel* Root();
    void MarkAncestorsExpanded();

    // The level itself or its nearest ancestor whose type is exactly T.
    template<class T>
    T* FindAncestorOfType()
    {
        for (TDBLevel* level = this; level; level = level->m_Parent) {
            if (typeid(*level) == typeid(T))
                return static_cast<T*>(level);
        }
        return nullptr;
    }

    // Child cursor over the children that pass the kind filter.
    void First();
    void Last();
    void MoveBy(int step);
    TDBLevel* CurrentChild();
    bool Eof() const;
    bool AtEnd() const { return Eof(); }
    bool PassesFilter(const TDBLevel* child) const;

    TDBLevel* Parent() const { return m_Parent; }
    int Depth() const { return m_Depth; }
    QString Path() const { return m_Path; }
    // The last component of the path: the level's folder or file name.
    QString EntryName() const;
    bool IsWritable() const { return m_Writable; }
    int Flags() const { return m_Flags; }
    bool HasAction(int flag) const { return (m_Flags & flag) != 0; }
    int Kind() const { return m_Kind; }
    bool IsLoaded() const { return m_Loaded; }
    // Changes the display name in memory only (no folder is renamed).
    void SetName(const QString& name) { m_Name = name; }

    QDateTime Time;
    QString IconName;
    QString Comment;
    bool Expanded = false;
    int KindFilter = -1;

protected:
    void SetPath(const QString& path) { m_Path = path; }
    void SetWritable(bool writable) { m_Writable = writable; }
    void SetFlags(int flags) { m_Flags = flags; }
    void SetKind(int kind) { m_Kind = kind; }
    // Refreshes the writable flag from the folder at the path.
    void RefreshWritable();
    // Writes the level's record recordName in its folder with save. A
    // folder missing at the path is made under a hidden name beside it
    // with the record inside, then takes the path in one rename, never
    // over anything there by now: a stop at any point leaves nothing that
    // is listed, or the whole level; on failure nothing is left.
    bool SaveRecordInFolder(const QString& recordName, const std::function<bool(const QString& file)>& save);
    // Moves the level's folder back to entryName beside it and takes name
    // again (the undo of a rename whose record could not be written).
    void RestoreFolder(const QString& entryName, const QString& name);

    int m_Mark = ValidMark;
    QString m_Name;

private:
    // Marks the loaded branch below and including level removed.
    void ForgetBranch(TDBLevel* level);

    TDBLevel* m_Parent;
    int m_Depth;
    bool m_Writable;
    QString m_Path;
    int m_Flags = 0;
    int m_Kind = kindLevel;
    QList<TDBLevel*> m_Children;
    bool m_Loaded = false;
    int m_Cursor = 0;
};

// Held by every screen and action that works on levels: while any is
// held, a database reload waits and runs from the event loop after the
// last one is released, so no reload frees a level that is still in use.
class TDatabaseInUse
{
public:
    TDatabaseInUse();
    ~TDatabaseInUse();
    TDatabaseInUse(const TDatabaseInUse&) = delete;
    TDatabaseInUse& operator=(const TDatabaseInUse&) = delete;

    static bool IsActive();
    // Runs work now when nothing is in use (an earlier waiting one is
    // dropped); otherwise keeps it, the latest replacing an earlier one,
    // until the last use has ended. True when run now.
    static bool RunWhenFree(std::function<void()> work);
    static bool HasPending();

private:
    static void RunPending();
};
