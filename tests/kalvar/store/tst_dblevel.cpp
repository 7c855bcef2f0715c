/*
 * Tests the level tree class TDBLevel against real folders in a temporary directory. Before each
 * test, init builds a root that records removals, with a "Kalvar" folder level under it. Each test
 * then drives listing, sorting, lookups, renames, removals or actions and checks both the tree and
 * the disk. Helper subclasses in the anonymous namespace take their children either from disk
 * (TFolderLevel, TFileLevel) or from memory (TListLevel), and record which action hooks ran. The
 * last tests check how TDatabaseInUse holds back and later runs work that RunWhenFree asks for.
 */
#include "DatabaseFixture.h"

#include "DBLevel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using dbtest::names;

namespace {

// A root that records what left the disk.
class TTestRoot : public TDBLevel
{
public:
    // Null parent and empty folder and name, so Path() is empty and Depth() is 0, as construction
    // asserts. Writability is switched on here because construction shows that a parentless level
    // is not writable by itself.
    TTestRoot() : TDBLevel(nullptr, QString(), QString()) { SetWritable(true); }
    // Keeps the names in the order they are reported; removeChildTakesOnlyItsOwnFolder expects the
    // deepest levels first.
    void LevelRemoved(TDBLevel* level) override { Removed << level->Name(); }
    // Lets a test turn writing off, as saveToDiskCreatesFolders does before it places a level
    // under the root.
    void SetWritableFlag(bool w) { SetWritable(w); }
    QStringList Removed;
};

// A folder level that lists its sub-folders as folder levels and its
// *.json files as file levels; a sub-folder's display name comes from its
// "name.txt" when there is one.
class TFolderLevel : public TDBLevel
{
public:
    // The folder is relative to the parent's path, as construction shows with base("x"). The add,
    // edit and delete flags are what actionTextsAndDefault expects texts and a default of 8 for.
    TFolderLevel(TDBLevel* parent, const QString& folder, const QString& name)
        : TDBLevel(parent, folder, name)
    {
        SetFlags(actAdd | actEdit | actDelete);
    }
    void LoadChildren() override;
    void SetWritableFlag(bool w) { SetWritable(w); }
    // Each hook adds its own name to Calls and reports success, so actions() can see which hook a
    // flag value reached.
    bool OnEdit() override
    {
        Calls << "edit";
        return true;
    }
    TDBLevel* OnAdd() override
    {
        Calls << "add";
        return this;
    }
    bool OnAddSubdivision() override
    {
        Calls << "subdivision";
        return true;
    }
    bool OnView() override
    {
        Calls << "view";
        return true;
    }
    // Hook names in the order they ran; actions() clears it between checks.
    QStringList Calls;
};

// Uses the file name as both the folder and the display name. The delete and view flags make its
// DefaultAction 32 in actionTextsAndDefault.
class TFileLevel : public TDBLevel
{
public:
    TFileLevel(TDBLevel* parent, const QString& file, int kind = kindLevel)
        : TDBLevel(parent, file, file)
    {
        SetKind(kind);
        SetFlags(actDelete | actView);
    }
};

// Calls the base loader first, then lists the sub-folders and then the *.json files. The order
// here does not matter, because listingIsLazyAndSortedByName shows the children are sorted
// afterwards. The whole of name.txt is read as UTF-8 with no trimming, so a file holding exactly
// "Т-1/А" gives that display name. A folder without a readable name.txt keeps its folder name.
void TFolderLevel::LoadChildren()
{
    TDBLevel::LoadChildren();
    const QDir dir(Path());
    for (const QString& folder : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile nameFile(dir.filePath(folder + "/name.txt"));
        const QString name = nameFile.open(QIODevice::ReadOnly) ? QString::fromUtf8(nameFile.readAll()) : folder;
        AddChild(new TFolderLevel(this, folder, name));
    }
    // A file name starting with "report" gets kindReport, which is what the KindFilter check in
    // cursorWalksBothWaysAndFilters picks out.
    for (const QString& file : dir.entryList({"*.json"}, QDir::Files))
        AddChild(new TFileLevel(this, file, file.startsWith("report") ? kindReport : kindLevel));
}

// A level whose children are given in memory, with names and times.
class TListLevel : public TDBLevel
{
public:
    // One in-memory child. A default-constructed time is invalid and stands for "no time" in the
    // sorting tests.
    struct TItem
    {
        QString name;
        QDateTime time;
    };
    // The folder is empty, so this level and the children it makes have empty paths and never
    // touch the disk.
    TListLevel(TDBLevel* parent, const QString& name, QList<TItem> items)
        : TDBLevel(parent, QString(), name), Items(std::move(items))
    {
    }
    // Builds one plain TDBLevel for each item and sets its Time directly, so sorting can be tested
    // without file times.
    void LoadChildren() override
    {
        TDBLevel::LoadChildren();
        for (const TItem& item : std::as_const(Items)) {
            auto* child = new TDBLevel(this, QString(), item.name);
            child->Time = item.time;
            AddChild(child);
        }
    }
    QList<TItem> Items;
};

// A level whose edit lets a database reload in while it still runs, as a
// remote disconnection may during a modal screen.
class TReloadingLevel : public TDBLevel
{
public:
    TReloadingLevel(TDBLevel* parent, const QString& name) : TDBLevel(parent, QString(), name)
    {
        SetFlags(actEdit);
    }
    // Asks for its parent's children to be cleared while RunAction is still inside this hook.
    // RanAtOnce records whether the request ran at once; the test expects false, so the object is
    // still alive when Comment is written on the next line.
    bool OnEdit() override
    {
        TDBLevel* parent = Parent();
        RanAtOnce = TDatabaseInUse::RunWhenFree([parent] { parent->ClearChildren(); });
        Comment = "edited " + Name(); // still in use after the request
        return true;
    }
    // Starts as true, so a false value can only come from RunWhenFree's return.
    bool RanAtOnce = true;
};

// Fixed day with only the time parsed from "hh:mm", so times compare by clock alone: at("09:00")
// sorts before at("10:00").
QDateTime at(const char* hhmm)
{
    return QDateTime(QDate(2024, 1, 31), QTime::fromString(hhmm, "hh:mm"));
}

// Creates any missing parent folders first. Returns true only if the file opens and every byte is
// written; the default content is "{}".
bool writeFile(const QString& path, const QByteArray& data = "{}")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

} // namespace

class tst_DBLevel : public QObject
{
    Q_OBJECT

    QTemporaryDir m_Dir;
    // Root of the tree for the current test; resetting it in cleanup is the only teardown, and the
    // levels below it were handed over through AddChild.
    std::unique_ptr<TTestRoot> m_Root;
    // Non-owning pointer to the "Kalvar" level under the root; cleanup sets it to null.
    TFolderLevel* m_Base = nullptr;

    // An empty argument gives the base folder itself; otherwise the relative path is joined under
    // "base/".
    QString base(const QString& relative = QString()) const
    {
        return relative.isEmpty() ? m_Dir.filePath("base") : m_Dir.filePath("base/" + relative);
    }

    // base/ with two plants, an object inside one of them with a test and
    // a measurement file, and a report file.
    void buildDatabase()
    {
        // The display name has a slash, so it differs from the folder name "Object 1", and its
        // sanitized form "Т-1_А" comes into play in the name tests.
        QVERIFY(writeFile(base("Plant A/Object 1/name.txt"), "Т-1/А"));
        QVERIFY(writeFile(base("Plant A/Object 1/Test/measurement_1.json")));
        QVERIFY(writeFile(base("Plant A/Object 1/report_1.json")));
        QVERIFY(QDir().mkpath(base("Plant A/Sub")));
        // "Plant A0" shares a prefix with "Plant A", so removal tests can show that a name which
        // starts the same way is left alone.
        QVERIFY(QDir().mkpath(base("Plant A0")));
        QVERIFY(QDir().mkpath(base("Plant B")));
    }

private Q_SLOTS:
    // m_Dir lives for the whole test object, so any base folder left by an earlier test is deleted
    // before a fresh one is made. Adding the base under the root gives it depth 1.
    void init()
    {
        QVERIFY(m_Dir.isValid());
        QDir(base()).removeRecursively();
        QVERIFY(QDir().mkpath(base()));
        m_Root = std::make_unique<TTestRoot>();
        m_Base = new TFolderLevel(m_Root.get(), base(), "Kalvar");
        m_Root->AddChild(m_Base);
    }

    void cleanup()
    {
        m_Root.reset();
        m_Base = nullptr;
    }

    // A child's path is its folder joined to the parent's path, and an empty folder gives an empty
    // path. A parentless level with an absolute folder still gets an empty path and is not
    // writable. Constructing a level never creates its folder.
    void construction()
    {
        QCOMPARE(m_Root->Depth(), 0);
        QCOMPARE(m_Root->Path(), QString());
        QVERIFY(TDBLevel::IsValid(m_Root.get()));
        QVERIFY(!TDBLevel::IsValid(nullptr));
        QCOMPARE(m_Base->Depth(), 1);
        QCOMPARE(m_Base->Path(), base());
        QVERIFY(m_Base->IsWritable());
        TDBLevel child(m_Base, "x", "X");
        QCOMPARE(child.Path(), base("x"));
        QCOMPARE(child.Depth(), 2);
        QCOMPARE(child.Kind(), int(TDBLevel::kindLevel));
        QVERIFY(!child.IsLoaded());
        QVERIFY(!QFileInfo::exists(base("x")));
        TDBLevel unsaved(m_Base, QString(), "New");
        QCOMPARE(unsaved.Path(), QString());
        TDBLevel orphan(nullptr, "/tmp/x", "Y");
        QCOMPARE(orphan.Path(), QString());
        QVERIFY(!orphan.IsWritable());
    }

    // Each run of forbidden characters becomes a single "_", while blanks and inner dots stay.
    // Exactly one final dot is dropped: "name..." gives "name..", "." gives "" and ".." gives ".".
    void sanitizeFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("plain") << "Подстанция 1" << "Подстанция 1";
        // Each of "/", ":" and "?" becomes "_" on its own, because the blanks between them break
        // the runs.
        QTest::newRow("slash, colon and blank, final question mark") << "a/b: c?" << "a_b_ c_";
        QTest::newRow("two angle quotes") << "a\u00BB\u00BBb" << "a_b";
        QTest::newRow("run of mixed") << "a<>|\\\"'*b" << "a_b";
        QTest::newRow("line breaks and tab") << "a\r\n\tb" << "a_b";
        QTest::newRow("three dots keep two") << "name..." << "name..";
        QTest::newRow("one final dot") << "Т-1." << "Т-1";
        QTest::newRow("inner dots stay") << "1.2.3" << "1.2.3";
        QTest::newRow("dot alone") << "." << "";
        QTest::newRow("two dots") << ".." << ".";
    }

    void sanitizeFileName()
    {
        QFETCH(QString, name);
        QFETCH(QString, file);
        QCOMPARE(TDBLevel::SanitizeFileName(name), file);
    }

    // Rows marked usable are also checked in usableNames to land straight inside the base folder.
    // "../../etc" sanitizes to ".._.._etc", which starts with a dot and so counts as hidden.
    // "plant." is usable because its final dot is dropped.
    void usableNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("usable");
        QTest::newRow("plain") << "Plant" << true;
        QTest::newRow("slash only") << "/" << true;     // becomes "_"
        QTest::newRow("slashes") << "a/../b" << true; // becomes "a_.._b"
        QTest::newRow("leading dots and slashes") << "../../etc" << false; // hidden ".._.._etc"
        QTest::newRow("empty") << "" << false;
        QTest::newRow("only spaces") << "   " << false;
        QTest::newRow("tab only") << "\t" << false;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("two dots") << ".." << false;
        QTest::newRow("three dots") << "..." << false;
        QTest::newRow("hidden") << ".plant" << false;
        QTest::newRow("final dot") << "plant." << true;
        QTest::newRow("nul") << QString("a") + QChar(0) + "b" << false;
    }

    // For a usable name, the sanitized name joined to base() must have base() as its parent
    // folder. For example, "a/../b" becomes the single entry "a_.._b", so it can never climb up or
    // go deeper.
    void usableNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, usable);
        QCOMPARE(TDBLevel::IsUsableName(name), usable);
        if (usable) {
            const QString file = TDBLevel::SanitizeFileName(name);
            QCOMPARE(QFileInfo(TDBLevel::JoinPath(base(), file)).absolutePath(), base());
        }
    }

    // ChildCount loads the children on first use. Here the order matches plain character codes:
    // uppercase Latin letters, then lowercase, then Cyrillic.
    void listingIsLazyAndSortedByName()
    {
        QVERIFY(QDir().mkpath(base("b")));
        QVERIFY(QDir().mkpath(base("Б")));
        QVERIFY(QDir().mkpath(base("a")));
        QVERIFY(QDir().mkpath(base("B")));
        QVERIFY(!m_Base->IsLoaded());
        QCOMPARE(m_Base->ChildCount(), 4);
        QVERIFY(m_Base->IsLoaded());
        QCOMPARE(names(m_Base), (QStringList{"B", "a", "b", "Б"}));

        // Loaded once: a new folder shows only after the children are cleared.
        QVERIFY(QDir().mkpath(base("A")));
        // Still 4: the "A" folder made above is not seen until the children are cleared.
        QCOMPARE(m_Base->ChildCount(), 4);
        // Its name would sort first, yet AddChild puts it at the end, at index 4.
        auto* added = new TDBLevel(m_Base, "zz", "0 first by name");
        m_Base->AddChild(added);
        QCOMPARE(m_Base->ChildAt(4), added); // appended, not sorted in
        QCOMPARE(m_Base->IndexOf(added), 4);
        QCOMPARE(added->Row(), 4);
        // ClearChildren marks the level unloaded, so names() lists the disk again. "A" now appears
        // and the added level is gone, because its folder "zz" does not exist.
        m_Base->ClearChildren();
        QVERIFY(!m_Base->IsLoaded());
        QCOMPARE(names(m_Base), (QStringList{"A", "B", "a", "b", "Б"}));
        QCOMPARE(m_Base->ChildAt(5), nullptr);
        QCOMPARE(m_Base->ChildAt(-1), nullptr);
        // The root has no parent, so it has no row.
        QCOMPARE(m_Root->Row(), -1);
    }

    // Under the base, the order by name and the order by time happen to agree. In the "shallow"
    // list they disagree, and name wins. Under the depth-4 test level, untimed children come
    // first, sorted by name ("no time A" before "no time B" even though B is listed first),
    // followed by timed children in time order.
    void timesOrderLevelsBelowObjects()
    {
        // Depth 4 and deeper sort by time; shallower levels by name even with a time.
        auto* plant = new TListLevel(m_Base, "plant", {{"late", at("10:00")}, {"early", at("09:00")}});
        m_Base->AddChild(plant);
        QCOMPARE(names(plant), (QStringList{"early", "late"}));
        auto* shallow = new TListLevel(m_Root.get(), "shallow", {{"b", at("09:00")}, {"a", at("10:00")}});
        m_Root->AddChild(shallow);
        QCOMPARE(names(shallow), (QStringList{"a", "b"}));

        auto* object = new TListLevel(plant, "object", {});
        plant->AddChild(object);
        auto* test = new TListLevel(object, "test",
            {{"10:00", at("10:00")}, {"no time B", {}}, {"09:00", at("09:00")}, {"no time A", {}}});
        object->AddChild(test);
        QCOMPARE(test->Depth(), 4);
        QCOMPARE(names(test), (QStringList{"no time A", "no time B", "09:00", "10:00"}));
    }

    // A large mix of timed and untimed siblings sorts without fault and in order.
    void sortOfMixedSiblingsIsConsistent()
    {
        // 600 items with names drawn from 1000 values, so duplicates are likely. About a third of
        // them have no time (bounded(3) == 0) and the rest fall within 5000 seconds, so equal
        // times are possible too.
        QList<TListLevel::TItem> items;
        auto* rng = QRandomGenerator::global();
        for (int i = 0; i < 600; ++i) {
            TListLevel::TItem item;
            item.name = QString::number(rng->bounded(1000));
            if (rng->bounded(3) != 0)
                item.time = at("00:00").addSecs(rng->bounded(5000));
            items << item;
        }
        auto* p1 = new TListLevel(m_Base, "p", {});
        m_Base->AddChild(p1);
        auto* p2 = new TListLevel(p1, "o", {});
        p1->AddChild(p2);
        auto* test = new TListLevel(p2, "t", items);
        p2->AddChild(test);
        // The third nested list sits at depth 4, so its children are sorted in the time-based
        // mode.
        const QList<TDBLevel*> sorted = test->Children();
        QCOMPARE(sorted.size(), 600);
        // No child may order strictly before the one ahead of it, which checks that ChildOrder
        // stays consistent across ties and across mixes of timed and untimed children.
        for (int i = 1; i < sorted.size(); ++i)
            QVERIFY(!TDBLevel::ChildOrder(sorted[i], sorted[i - 1]));
    }

    // The files are written out of order but walked in name order. Walking back past the first
    // child leaves Eof true and CurrentChild null. With KindFilter set, the cursor visits only
    // children of that kind, and ClearChildren sets the filter back to -1. A level whose folder
    // does not exist is Eof after both First and Last.
    void cursorWalksBothWaysAndFilters()
    {
        QVERIFY(writeFile(base("m1.json")));
        QVERIFY(writeFile(base("m2.json")));
        QVERIFY(writeFile(base("report_1.json")));
        QVERIFY(writeFile(base("m3.json")));
        QStringList forward;
        for (m_Base->First(); !m_Base->Eof(); m_Base->MoveBy(1))
            forward << m_Base->CurrentChild()->Name();
        QCOMPARE(forward, (QStringList{"m1.json", "m2.json", "m3.json", "report_1.json"}));
        QStringList backward;
        for (m_Base->Last(); !m_Base->AtEnd(); m_Base->MoveBy(-1))
            backward << m_Base->CurrentChild()->Name();
        QCOMPARE(backward, (QStringList{"report_1.json", "m3.json", "m2.json", "m1.json"}));
        QVERIFY(m_Base->Eof());
        QCOMPARE(m_Base->CurrentChild(), nullptr);

        m_Base->KindFilter = TDBLevel::kindReport;
        m_Base->Last();
        QCOMPARE(m_Base->CurrentChild()->Name(), QString("report_1.json"));
        m_Base->MoveBy(-1);
        QVERIFY(m_Base->Eof());
        m_Base->KindFilter = TDBLevel::kindLevel;
        m_Base->Last();
        QCOMPARE(m_Base->CurrentChild()->Name(), QString("m3.json"));
        m_Base->ClearChildren();
        QCOMPARE(m_Base->KindFilter, -1);

        TDBLevel empty(m_Base, "none", "none");
        empty.First();
        QVERIFY(empty.Eof());
        empty.Last();
        QVERIFY(empty.Eof());
    }

    // The root's name is empty, so every display path starts with " » ". FindChild ignores letter
    // case, Cyrillic included. On the root, FindByDisplayPath needs that leading " » ". It ignores
    // case in each segment and gives null for an empty path, a missing prefix, an unknown segment
    // or a segment too many. Called on m_Base, the path starts with the base's own name instead.
    void displayPathsAndLookups()
    {
        buildDatabase();
        TDBLevel* plant = m_Base->FindChild("plant a");
        QVERIFY(plant);
        TDBLevel* object = plant->FindChild("т-1/а"); // Cyrillic, other case
        QVERIFY(object);
        QCOMPARE(object->Name(), QString("Т-1/А"));
        QCOMPARE(object->Path(), base("Plant A/Object 1"));
        QCOMPARE(object->DisplayPath(), QString(" » Kalvar » Plant A » Т-1/А"));
        QCOMPARE(m_Root->FindByDisplayPath(object->DisplayPath()), object);
        QCOMPARE(m_Root->FindByDisplayPath(" » kalvar » PLANT A"), plant);
        QCOMPARE(m_Root->FindByDisplayPath(" » Kalvar"), m_Base);
        QCOMPARE(m_Root->FindByDisplayPath(""), nullptr);
        QCOMPARE(m_Root->FindByDisplayPath("Kalvar » Plant A"), nullptr);
        QCOMPARE(m_Root->FindByDisplayPath(" » Kalvar » Plant C"), nullptr);
        QCOMPARE(m_Root->FindByDisplayPath(" » Kalvar » Plant A » Т-1/А » nothing"), nullptr);
        QCOMPARE(m_Base->FindByDisplayPath("Kalvar » Plant B")->Name(), QString("Plant B"));

        // Unlike FindChild, a path lookup respects letter case, and an empty path or empty name
        // finds nothing.
        QCOMPARE(plant->FindChildByPath(base("Plant A/Object 1")), object);
        QCOMPARE(plant->FindChildByPath(base("Plant A/object 1")), nullptr);
        QCOMPARE(plant->FindChildByPath(""), nullptr);
        QCOMPARE(plant->FindChild(""), nullptr);

        // FindAncestorOfType counts the level itself and returns the nearest match: the Test
        // folder, not the object above it. MarkAncestorsExpanded sets Expanded on every ancestor
        // up to the root, but not on the level itself.
        TDBLevel* measurement = object->FindChild("Test")->FindChild("measurement_1.json");
        QVERIFY(measurement);
        QCOMPARE(measurement->Root(), m_Root.get());
        QCOMPARE(measurement->FindAncestorOfType<TFolderLevel>(), object->FindChild("Test"));
        QCOMPARE(measurement->FindAncestorOfType<TFileLevel>(), measurement);
        QCOMPARE(measurement->FindAncestorOfType<TListLevel>(), nullptr);
        measurement->MarkAncestorsExpanded();
        QVERIFY(object->Expanded && plant->Expanded && m_Base->Expanded && m_Root->Expanded);
        QVERIFY(!measurement->Expanded);
    }

    // A name is taken if another child matches it ignoring case, or if its sanitized form already
    // exists on disk, even as a file that is not listed. "Plant/B" becomes "Plant_B", and "Plant
    // B." loses its final dot. Unusable names are never free.
    void nameIsFree_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("free");
        QTest::newRow("new name") << "Plant C" << true;
        QTest::newRow("same name") << "Plant A" << false;
        QTest::newRow("other letter case") << "PLANT a" << false;
        QTest::newRow("same folder through a slash") << "Plant/B" << false; // "Plant_B" exists
        QTest::newRow("same folder through a final dot") << "Plant B." << false;
        QTest::newRow("file on disk, not listed") << "notes.txt" << false;
        QTest::newRow("only spaces") << "   " << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("two dots") << ".." << false;
        QTest::newRow("three dots") << "..." << false;
    }

    // The extra folder and file are made after buildDatabase, so ClearChildren is needed for the
    // next load to list "Plant_B".
    void nameIsFree()
    {
        QFETCH(QString, name);
        QFETCH(bool, free);
        buildDatabase();
        QVERIFY(QDir().mkpath(base("Plant_B")));
        QVERIFY(writeFile(base("notes.txt")));
        m_Base->ClearChildren();
        QCOMPARE(m_Base->IsNameFree(nullptr, name), free);
    }

    // Passing a level as the first argument lets its own name, in any case, count as free. Passing
    // null checks the name against every child.
    void nameIsFreeForItself()
    {
        buildDatabase();
        TDBLevel* plant = m_Base->FindChild("Plant A");
        QVERIFY(m_Base->IsNameFree(plant, "Plant A"));
        QVERIFY(m_Base->IsNameFree(plant, "PLANT A"));
        QVERIFY(!m_Base->IsNameFree(plant, "Plant B"));
        QVERIFY(!m_Base->IsNameFree(nullptr, "plant a"));

        // Keeping its name, a level meets only the display names, as no
        // folder moves; a change of letter case would take another's folder.
        QVERIFY(QDir().mkpath(base("Plant A/Т-1_А")));
        QVERIFY(QDir().mkpath(base("Plant A/Т-9")));
        TDBLevel* objectLevel = plant->FindChild("Т-1/А");
        QVERIFY(plant->IsNameFree(objectLevel, "Т-1/А"));
        QVERIFY(!plant->IsNameFree(objectLevel, "т-1/а"));
        QVERIFY(!plant->IsNameFree(objectLevel, "Т-9"));

        // Objects are matched by display name and by folder name.
        TDBLevel* object = plant->FindChild("Т-1/А");
        QVERIFY(!plant->IsNameFree(nullptr, "т-1/а"));
        QVERIFY(!plant->IsNameFree(nullptr, "object 1"));
        QVERIFY(plant->IsNameFree(object, "Object 1"));
        QVERIFY(plant->IsNameFree(object, "Т-1/А"));
    }

    // Renaming moves the folder to the sanitized name, while the display name keeps its slash.
    // Paths of levels loaded before the rename, and of "Sub" whose children were never loaded,
    // follow the new parent folder. Renaming the object replaces "Object 1" with a folder made
    // from its new display name, and the files inside move with it.
    void renameMovesFolderAndPathsFollow()
    {
        buildDatabase();
        TDBLevel* plant = m_Base->FindChild("Plant A");
        TDBLevel* object = plant->FindChild("Т-1/А");
        TDBLevel* test = object->FindChild("Test");
        TDBLevel* measurement = test->FindChild("measurement_1.json");
        TDBLevel* sub = plant->FindChild("Sub"); // not loaded below

        QVERIFY(plant->Rename("Станция/1"));
        QCOMPARE(plant->Name(), QString("Станция/1"));
        QCOMPARE(plant->Path(), base("Станция_1"));
        QVERIFY(QFileInfo(base("Станция_1/Object 1/Test/measurement_1.json")).isFile());
        QVERIFY(!QFileInfo::exists(base("Plant A")));
        // Children keep their own folders, whatever their display names.
        QCOMPARE(object->Path(), base("Станция_1/Object 1"));
        QCOMPARE(test->Path(), base("Станция_1/Object 1/Test"));
        QCOMPARE(measurement->Path(), base("Станция_1/Object 1/Test/measurement_1.json"));
        QCOMPARE(sub->Path(), base("Станция_1/Sub"));
        QCOMPARE(object->DisplayPath(), QString(" » Kalvar » Станция/1 » Т-1/А"));

        // An object renamed: its folder is made from its new display name.
        QVERIFY(object->Rename("Т-2"));
        QCOMPARE(object->Path(), base("Станция_1/Т-2"));
        QCOMPARE(measurement->Path(), base("Станция_1/Т-2/Test/measurement_1.json"));
        QVERIFY(QFileInfo(measurement->Path()).isFile());
        QCOMPARE(sub->ChildCount(), 0);
    }

    // Renaming to the same name succeeds without moving anything. Unusable names and a folder
    // already in use fail and leave the name, the path and both folders as they were. The
    // static_cast holds because m_Base's loader builds its sub-folders as TFolderLevel.
    void renameCases()
    {
        buildDatabase();
        TDBLevel* plant = m_Base->FindChild("Plant A");
        const QString before = plant->Path();

        QVERIFY(plant->Rename("Plant A")); // unchanged
        QCOMPARE(plant->Path(), before);
        QVERIFY(!plant->Rename(""));
        QVERIFY(!plant->Rename("  "));
        QVERIFY(!plant->Rename(".."));
        QVERIFY(!plant->Rename("."));
        QVERIFY(!plant->Rename("Plant B")); // the folder is taken
        QCOMPARE(plant->Name(), QString("Plant A"));
        QCOMPARE(plant->Path(), before);
        QVERIFY(QFileInfo(before).isDir());
        QVERIFY(QFileInfo(base("Plant B")).isDir());

        // Letter case alone.
        QVERIFY(plant->Rename("PLANT A"));
        QCOMPARE(plant->Path(), base("PLANT A"));
        QVERIFY(QFileInfo(base("PLANT A/Object 1/name.txt")).isFile());

        // A folder that vanished: the name and paths change, nothing on disk.
        TDBLevel* plantB = m_Base->FindChild("Plant B");
        QVERIFY(QDir(base("Plant B")).removeRecursively());
        QVERIFY(plantB->Rename("Plant C"));
        QCOMPARE(plantB->Path(), base("Plant C"));
        QVERIFY(!QFileInfo::exists(base("Plant C")));

        // A level not yet on disk takes the name and a folder path.
        auto* fresh = new TDBLevel(m_Base, QString(), QString());
        m_Base->AddChild(fresh);
        QVERIFY(fresh->Rename("Новый"));
        QCOMPARE(fresh->Path(), base("Новый"));
        QVERIFY(!QFileInfo::exists(base("Новый")));
        QVERIFY(fresh->SaveToDisk());
        QVERIFY(QFileInfo(base("Новый")).isDir());

        // Not writable: nothing renamed.
        static_cast<TFolderLevel*>(plant)->SetWritableFlag(false);
        QVERIFY(!plant->Rename("Other"));
        QCOMPARE(plant->Name(), QString("PLANT A"));
    }

    // SaveToDisk creates every missing folder along the path, and calling it again on an existing
    // folder still succeeds. A level without a path fails. Under a root made read-only, it fails
    // and creates nothing.
    void saveToDiskCreatesFolders()
    {
        auto* deep = new TDBLevel(m_Base, "a/b/c", "deep");
        m_Base->AddChild(deep);
        QVERIFY(deep->SaveToDisk());
        QVERIFY(QFileInfo(base("a/b/c")).isDir());
        QVERIFY(deep->SaveToDisk());
        TDBLevel unsaved(m_Base, QString(), "x");
        QVERIFY(!unsaved.SaveToDisk());
        m_Root->SetWritableFlag(false);
        TDBLevel readOnly(m_Root.get(), base("ro"), "ro");
        QVERIFY(!readOnly.SaveToDisk());
        QVERIFY(!QFileInfo::exists(base("ro")));
    }

    // EnsureLoaded on Test makes the measurement part of the loaded branch, so it is reported too.
    // The expected order visits children in sorted order before their parent: Sub, then the
    // object's Test branch and report, then the object, then the plant.
    void removeChildTakesOnlyItsOwnFolder()
    {
        buildDatabase();
        QVERIFY(writeFile(m_Dir.filePath("outside/keep.txt")));
        TDBLevel* plant = m_Base->FindChild("Plant A");
        TDBLevel* object = plant->FindChild("Т-1/А");
        object->FindChild("Test")->EnsureLoaded();
        // Plant A, Plant A0 and Plant B.
        QCOMPARE(m_Base->ChildCount(), 3);

        QVERIFY(m_Base->RemoveChild(plant));
        QVERIFY(!QFileInfo::exists(base("Plant A")));
        QVERIFY(QFileInfo(base("Plant A0")).isDir()); // a name that starts alike
        QVERIFY(QFileInfo(base("Plant B")).isDir());
        QVERIFY(QFileInfo(m_Dir.filePath("outside/keep.txt")).isFile());
        QCOMPARE(names(m_Base), (QStringList{"Plant A0", "Plant B"}));
        // Every loaded level of the branch was reported, deepest first.
        QCOMPARE(m_Root->Removed,
            (QStringList{"Sub", "measurement_1.json", "Test", "report_1.json", "Т-1/А", "Plant A"}));
        QVERIFY(!m_Base->RemoveChild(nullptr));
    }

    // Removing a file level deletes that file only and drops it from the list.
    void removeFileLevel()
    {
        QVERIFY(writeFile(base("P/m.json")));
        QVERIFY(writeFile(base("P/n.json")));
        TDBLevel* plant = m_Base->FindChild("P");
        TDBLevel* file = plant->FindChild("m.json");
        QVERIFY(plant->RemoveChild(file));
        QVERIFY(!QFileInfo::exists(base("P/m.json")));
        QVERIFY(QFileInfo(base("P/n.json")).isFile());
        QCOMPARE(names(plant), QStringList{"n.json"});
    }

    // Levels whose path would lead outside their parent's folder are never removed.
    void removeRefusesForeignPaths_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("parent itself") << ".";
        QTest::newRow("grandparent") << "..";
        QTest::newRow("outside") << "../outside";
        QTest::newRow("deeper") << "Plant B/inner";
    }

    // The refused level stays valid at index 3, after the three plants. Nothing is reported as
    // removed, and every file around it survives.
    void removeRefusesForeignPaths()
    {
        QFETCH(QString, folder);
        buildDatabase();
        QVERIFY(writeFile(m_Dir.filePath("outside/keep.txt")));
        QVERIFY(writeFile(base("Plant B/inner/keep.txt")));
        TDBLevel* plant = m_Base->FindChild("Plant B");
        auto* bad = new TDBLevel(m_Base, folder, "bad");
        m_Base->AddChild(bad);
        QVERIFY(!m_Base->RemoveChild(bad));
        QVERIFY(TDBLevel::IsValid(bad));
        QCOMPARE(m_Base->IndexOf(bad), 3);
        QVERIFY(m_Root->Removed.isEmpty());
        QVERIFY(QFileInfo(base("Plant A/Object 1/name.txt")).isFile());
        QVERIFY(QFileInfo(m_Dir.filePath("outside/keep.txt")).isFile());
        QVERIFY(QFileInfo(base("Plant B/inner/keep.txt")).isFile());
        QCOMPARE(m_Base->FindChild("Plant B"), plant);
    }

    // The level is a symlink to a folder outside the base. After removal the link is gone, but the
    // target's file remains.
    void removeSymlinkRemovesOnlyTheLink()
    {
        QVERIFY(writeFile(m_Dir.filePath("elsewhere/data.json")));
        QVERIFY(QFile::link(m_Dir.filePath("elsewhere"), base("Linked")));
        TDBLevel* linked = m_Base->FindChild("Linked");
        QVERIFY(linked);
        QVERIFY(m_Base->RemoveChild(linked));
        QVERIFY(!QFileInfo(base("Linked")).isSymLink());
        QVERIFY(QFileInfo(m_Dir.filePath("elsewhere/data.json")).isFile());
    }

    // With no path, removal only drops the level from the list and leaves the base folder in
    // place.
    void removeOfLevelNotOnDisk()
    {
        auto* fresh = new TDBLevel(m_Base, QString(), "fresh");
        m_Base->AddChild(fresh);
        QVERIFY(m_Base->RemoveChild(fresh));
        QCOMPARE(m_Base->ChildCount(), 0);
        QVERIFY(QFileInfo(base()).isDir());
    }

    void readOnlyLevelIsNeverRemoved()
    {
        buildDatabase();
        auto* plant = static_cast<TFolderLevel*>(m_Base->FindChild("Plant B"));
        plant->SetWritableFlag(false);
        QVERIFY(!m_Base->RemoveChild(plant));
        QVERIFY(QFileInfo(base("Plant B")).isDir());
        QCOMPARE(m_Base->FindChild("Plant B"), plant);
    }

    // RemoveTree empties the folder and the child list but keeps the folder itself. Null fails.
    void removeTreeEmptiesALevel()
    {
        buildDatabase();
        TDBLevel* plant = m_Base->FindChild("Plant A");
        QVERIFY(TDBLevel::RemoveTree(plant));
        QCOMPARE(plant->ChildCount(), 0);
        QVERIFY(QFileInfo(base("Plant A")).isDir());
        QVERIFY(QDir(base("Plant A")).isEmpty());
        QVERIFY(!TDBLevel::RemoveTree(nullptr));
    }

    // Each row pairs a flag value with the hook expected to run. "choose" also reaches OnView.
    // Delete, archive, restore and a two-bit value run no hook and return false.
    void actions_data()
    {
        QTest::addColumn<int>("flag");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("call");
        QTest::newRow("subdivision") << 2 << true << "subdivision";
        QTest::newRow("add") << 4 << true << "add";
        QTest::newRow("edit") << 8 << true << "edit";
        QTest::newRow("delete") << 16 << false << "";
        QTest::newRow("view") << 32 << true << "view";
        QTest::newRow("choose") << 64 << true << "view";
        QTest::newRow("archive") << 1024 << false << "";
        QTest::newRow("restore") << 2048 << false << "";
        QTest::newRow("two bits") << 12 << false << "";
    }

    // Subdivision, view and choose reach their hooks even though TFolderLevel sets only add, edit
    // and delete. Once writing is off, every flag fails without calling a hook.
    void actions()
    {
        QFETCH(int, flag);
        QFETCH(bool, result);
        QFETCH(QString, call);
        auto* level = new TFolderLevel(m_Base, "x", "x");
        m_Base->AddChild(level);
        QCOMPARE(level->RunAction(flag), result);
        QCOMPARE(level->Calls, call.isEmpty() ? QStringList() : QStringList{call});
        level->Calls.clear();
        level->SetWritableFlag(false);
        QVERIFY(!level->RunAction(flag));
        QVERIFY(level->Calls.isEmpty());
        // The base answers nothing.
        TDBLevel plain(m_Base, "y", "y");
        QVERIFY(!plain.RunAction(flag));
    }

    // Texts exist only for flags the level has. An unset flag, a two-bit value and 0 give empty
    // strings. The default is edit for add/edit/delete, view for delete/view, and 0 with no flags.
    void actionTextsAndDefault()
    {
        TFolderLevel level(m_Base, "x", "x"); // add, edit, delete
        QCOMPARE(level.ActionText(4), QString("Добавить"));
        QCOMPARE(level.ActionText(8), QString("Исправить"));
        QCOMPARE(level.ActionText(16), QString("Удалить"));
        QCOMPARE(level.ActionText(2), QString());
        QCOMPARE(level.ActionText(12), QString());
        QCOMPARE(level.ActionText(0), QString());
        QCOMPARE(level.DefaultAction(), 8);
        TFileLevel file(m_Base, "f.json"); // delete, view
        QCOMPARE(file.ActionText(32), QString("Просмотр"));
        QCOMPARE(file.DefaultAction(), 32);
        TDBLevel none(m_Base, "n", "n");
        QCOMPARE(none.DefaultAction(), 0);
    }

    // RunAction keeps the database in use while OnEdit runs, so the clear is queued, and the level
    // stays in m_Base until the event loop runs it. After that, m_Base is unloaded, and its empty
    // folder lists no children.
    void reloadWaitsWhileALevelIsInUse()
    {
        auto* level = new TReloadingLevel(m_Base, "busy");
        m_Base->AddChild(level);
        QVERIFY(level->RunAction(TDBLevel::actEdit));
        QVERIFY(!level->RanAtOnce);
        QCOMPARE(level->Comment, QString("edited busy"));
        // Still alive after the action: the reload waits for the event loop.
        QVERIFY(TDatabaseInUse::HasPending());
        QCOMPARE(m_Base->IndexOf(level), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!TDatabaseInUse::HasPending(), 1000);
        QVERIFY(!m_Base->IsLoaded());
        QCOMPARE(m_Base->ChildCount(), 0);
    }

    // With no TDatabaseInUse alive, a request runs at once. Inside nested uses, a second request
    // replaces the first, so the total reaches 1 + 100 = 101, not 111. Ending the inner use runs
    // nothing while the outer one lives; after the outer one ends, the request is still pending
    // and runs from the event loop.
    void reloadRunsAfterTheLastUse()
    {
        int runs = 0;
        QVERIFY(!TDatabaseInUse::IsActive());
        QVERIFY(TDatabaseInUse::RunWhenFree([&runs] { ++runs; }));
        QCOMPARE(runs, 1);
        {
            TDatabaseInUse outer;
            {
                TDatabaseInUse inner;
                QVERIFY(!TDatabaseInUse::RunWhenFree([&runs] { runs += 10; }));
                QVERIFY(!TDatabaseInUse::RunWhenFree([&runs] { runs += 100; })); // replaces
            }
            QCoreApplication::processEvents();
            QCOMPARE(runs, 1);
            QVERIFY(TDatabaseInUse::IsActive());
        }
        QCOMPARE(runs, 1);
        QVERIFY(TDatabaseInUse::HasPending());
        QTRY_COMPARE_WITH_TIMEOUT(runs, 101, 1000);
        QVERIFY(!TDatabaseInUse::HasPending());

        // Taken up again before the event loop ran it: it waits for that use too.
        {
            TDatabaseInUse use;
            TDatabaseInUse::RunWhenFree([&runs] { ++runs; });
        }
        {
            // The use taken here, before the queued run comes up, holds it back again, so runs
            // stays 101 until this scope ends.
            TDatabaseInUse again;
            QCoreApplication::processEvents();
            QCOMPARE(runs, 101);
        }
        QTRY_COMPARE_WITH_TIMEOUT(runs, 102, 1000);

        // Asked for again once free, before the waiting one ran: the new one runs at once, alone.
        {
            TDatabaseInUse use;
            TDatabaseInUse::RunWhenFree([&runs] { runs += 1000; });
        }
        // Once free, a new request runs at once and drops the waiting one, so runs becomes 102 + 1
        // = 103, and the +1000 never runs, even after events are processed.
        QVERIFY(TDatabaseInUse::RunWhenFree([&runs] { ++runs; }));
        QCOMPARE(runs, 103);
        QVERIFY(!TDatabaseInUse::HasPending());
        QCoreApplication::processEvents();
        QCOMPARE(runs, 103);
    }

    // Null ranks below any level, and names equal apart from case compare as 0. Depth is weighed
    // before the name: "alpha" ranks before its child "a", even though "a" would come first by
    // name.
    void compare()
    {
        TDBLevel a(m_Base, "a", "alpha");
        TDBLevel b(m_Base, "b", "ALPHA");
        TFileLevel report(m_Base, "report_1.json", TDBLevel::kindReport);
        TDBLevel deeper(&a, "c", "a");
        QCOMPARE(a.Compare(nullptr), 1);
        QCOMPARE(a.Compare(&b), 0);
        QCOMPARE(a.Compare(&deeper), -1);
        QCOMPARE(deeper.Compare(&a), 1);
        QCOMPARE(a.Compare(&report), -1);
        QVERIFY(a.Compare(&report) < 0);
    }
};

// No GUI, but an event loop still runs, which processEvents and the QTRY_ checks need for deferred
// runs.
QTEST_GUILESS_MAIN(tst_DBLevel)
#include "tst_dblevel.moc"
