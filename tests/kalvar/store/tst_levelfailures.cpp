#include "DatabaseFixture.h"

#include "ComplexReportLevel.h"
#include "MeasurementLevel.h"
#include "ObjectLevel.h"
#include "TestLevel.h"

#include <QDirIterator>
#include <QtTest>

#include <csignal>
#include <functional>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace dbtest;

namespace {

QDateTime saved()
{
    return QDateTime(QDate(2024, 1, 1), QTime(8, 0));
}

const QString M1 = QStringLiteral("measurement_20240101_000000_freqfix.json");
const QString M2 = QStringLiteral("measurement_20240102_000000_freqfix.json");
const QString M3 = QStringLiteral("measurement_20240103_000000_r600.json");

// Plant "P" with object "Obj" (folder "O"): test "A" (folder "ta", two
// measurements), test "B" (folder "tb", one) and report "R" on all three.
bool makeSample(TDatabaseFixture& db)
{
    return db.makeObject("P/O", "Obj", "паспорт", QJsonObject{{"Windings", 2}})
        && db.makeTest("P/O/ta", "A", 30, saved()) && db.makeMeasurement("P/O/ta/" + M1, 30, 30, "первое")
        && db.makeMeasurement("P/O/ta/" + M2, 30, 30) && db.makeTest("P/O/tb", "B", 45, saved())
        && db.makeMeasurement("P/O/tb/" + M3, 45, 45)
        && writeJson(db.base("P/O/report_20240104_000000.json"),
                     QJsonObject{{"Count", 3}, {"ReportName", "R"}, {"SaveDateTime", "2024-01-04T00:00:00"},
                                 {"Test_1", 30}, {"Meas_1", "ta/" + M1}, {"Test_2", 30}, {"Meas_2", "ta/" + M2},
                                 {"Test_3", 45}, {"Meas_3", "tb/" + M3}});
}

// Every level below level with what the operator sees of it, one line each.
void dump(TDBLevel* level, int depth, QStringList& lines)
{
    QString line = QString(depth * 2, QLatin1Char(' ')) + level->Name() + " | " + level->Comment;
    if (auto* object = dynamic_cast<TObjectLevel*>(level))
        line += " | windings " + QString::number(object->Windings);
    if (auto* test = dynamic_cast<TTestLevel*>(level))
        line += " | mode " + QString::number(test->TestMode) + " freq " + QString::number(test->MainFreq);
    if (auto* measurement = dynamic_cast<TMeasurementLevel*>(level))
        line += " | air " + QString::number(measurement->Additions.Add_TempAir);
    if (auto* report = dynamic_cast<TComplexReportLevel*>(level)) {
        for (const auto& [code, measurement] : report->Selection)
            line += " | " + QString::number(code) + " " + measurement->Parent()->Name() + "/" + measurement->EntryName();
    }
    lines << line;
    for (TDBLevel* child : level->Children())
        dump(child, depth + 1, lines);
}

QStringList tree()
{
    QStringList lines;
    dump(DatabaseRoot->ChildAt(0), 0, lines);
    return lines;
}

// The tree as the next start reads it.
QStringList reopened(TDatabaseFixture& db)
{
    delete DatabaseRoot;
    DatabaseRoot = nullptr;
    if (!db.load())
        return {};
    return tree();
}

// Every entry below the folder, hidden ones included.
QStringList entries(const QString& folder)
{
    QStringList result;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        result << QDir(folder).relativeFilePath(it.next());
    result.sort();
    return result;
}

// Fails the named step (each time it comes).
struct TFailStep
{
    explicit TFailStep(const QString& step)
    {
        LevelStepHook = [this, step](const QString& name, const QString&) {
            if (name != step)
                return true;
            ++Failed;
            return false;
        };
    }
    ~TFailStep() { LevelStepHook = nullptr; }
    int Failed = 0;
};

// Runs action in a child process that ends there at the named step, as
// by a power cut; whether it did.
bool stopsAt(const QString& step, const std::function<void()>& action)
{
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        LevelStepHook = [step](const QString& name, const QString&) {
            if (name == step)
                _exit(7);
            return true;
        };
        action();
        _exit(0);
    }
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 7;
}

// Screens answering as an operator who changes everything.
void installEditingScreens()
{
    DatabaseScreens.EditPassport = [](QWidget*, const TObjectParams& passport, const QString&, const QString&,
                                      TObjectLevel*, const auto& accept) {
        TObjectParams edited = passport;
        edited.Windings = 3;
        return accept(edited, QStringLiteral("Obj новый"), QStringLiteral("правка"));
    };
    DatabaseScreens.EditTestSettings = [](QWidget*, TObjectLevel*, TTestLevel* test, const auto& accept) {
        TMeasurementSettingsStruct settings;
        test->CopyTo(&settings);
        settings.MainFreq = 77;
        return accept(settings, QStringLiteral("A новый"), QStringLiteral("правка"));
    };
    DatabaseScreens.EditConditions = [](QWidget*, TTestLevel*, TMeasurementResultsAddStruct& additions,
                                        QString& comment) {
        additions.Add_TempAir = 31;
        comment = QStringLiteral("правка");
        return true;
    };
    DatabaseScreens.SelectReport = [](QWidget*, TDBLevel*, TComplexReportLevel*, TComplexReportLevel* target) {
        target->SetName(QStringLiteral("R новый"));
        auto first = target->Selection.begin();
        if (first != target->Selection.end())
            target->Selection.erase(first);
        return true;
    };
}

} // namespace

// Level operations that meet a failing disk or a stop half-way: the
// operator is told, and the tree stays what the disk holds.
class tst_LevelFailures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { LevelStepHook = nullptr; }

    void failedEditIsShownAndUndone_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("text");
        const QString file = QStringLiteral("Ошибка при записи файла:\n");
        QTest::newRow("passport") << "P » Obj" << "O/object.json" << file;
        QTest::newRow("test settings") << "P » Obj » A" << "ta/settings.json" << file;
        QTest::newRow("measurement") << "P » Obj » A » tg и C" << "ta/" + M1
                                     << QStringLiteral("Ошибка при записи файла измерения:\n");
        QTest::newRow("report") << "P » Obj » R" << "report_20240104_000000.json" << file;
    }
    void failedEditIsShownAndUndone()
    {
        QFETCH(QString, level);
        QFETCH(QString, record);
        QFETCH(QString, text);
        TDatabaseFixture db;
        QVERIFY(makeSample(db));
        QVERIFY(db.load());
        const QStringList before = tree();
        const QStringList disk = entries(db.base());
        const QString recordPath = record.startsWith("O/") ? db.base("P/" + record) : db.base("P/O/" + record);
        const QByteArray content = [&] {
            QFile f(recordPath);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        QVERIFY(!content.isEmpty());
        installEditingScreens();
        TDBLevel* edited = db.find(level);
        if (!edited) // the measurement's name is its method title
            edited = db.find("P » Obj » A")->ChildAt(0);
        QVERIFY(edited);

        TMessageBoxWatcher watcher;
        TFailStep fail("save-record");
        QVERIFY(!edited->RunAction(TDBLevel::actEdit));
        QCOMPARE(fail.Failed, 1);
        QCOMPARE(watcher.count(), 1);
        // The file that could not be written, in the folder it was meant for.
        QVERIFY2(watcher.lastText().startsWith(text + db.base("P/"))
                     && watcher.lastText().endsWith("/" + QFileInfo(recordPath).fileName()),
                 qPrintable(watcher.lastText()));
        // The levels in memory, the disk and the next start agree with
        // what was there before; a renamed folder went back.
        QCOMPARE(tree(), before);
        QCOMPARE(entries(db.base()), disk);
        QFile f(recordPath);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), content);
        QCOMPARE(reopened(db), before);
    }

    void failedAddIsShownAndLeavesNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("text");
        QTest::newRow("plant") << "plant" << "create-folder" << QStringLiteral("Ошибка при создании папки:\n");
        QTest::newRow("object") << "object" << "save-record" << QStringLiteral("Ошибка при записи файла:\n");
        QTest::newRow("test") << "test" << "save-record" << QStringLiteral("Ошибка при записи файла:\n");
        QTest::newRow("report") << "report" << "save-record" << QStringLiteral("Ошибка при записи файла:\n");
    }
    void failedAddIsShownAndLeavesNothing()
    {
        QFETCH(QString, kind);
        QFETCH(QString, step);
        QFETCH(QString, text);
        TDatabaseFixture db;
        QVERIFY(makeSample(db));
        QVERIFY(db.load());
        const QStringList before = tree();
        const QStringList disk = entries(db.base());

        DatabaseScreens.EditName = [](QWidget*, const QString&, const QString&, const auto& accept) {
            return accept(QStringLiteral("Новая"), QString());
        };
        DatabaseScreens.EditPassport = [](QWidget*, const TObjectParams& passport, const QString&, const QString&,
                                          TObjectLevel*, const auto& accept) {
            return accept(passport, QStringLiteral("Новый"), QStringLiteral("паспорт"));
        };
        int kindRuns = 0;
        DatabaseScreens.ChooseTestKind = [&kindRuns](QWidget*, const auto& accept) {
            // The tests menu comes again after a test that was not added.
            return ++kindRuns == 1 && accept(47);
        };
        DatabaseScreens.EditTestSettings = [](QWidget*, TObjectLevel*, TTestLevel* test, const auto& accept) {
            TMeasurementSettingsStruct settings;
            test->CopyTo(&settings);
            return accept(settings, QStringLiteral("Новый тест"), QString());
        };
        DatabaseScreens.SelectReport = [](QWidget*, TDBLevel*, TComplexReportLevel* from, TComplexReportLevel* target) {
            target->Selection = from->Selection;
            return true;
        };
        const auto add = [&]() -> bool {
            if (kind == "plant")
                return db.find("P")->RunAction(TDBLevel::actAddSubdivision);
            if (kind == "object")
                return db.find("P")->RunAction(TDBLevel::actAdd);
            if (kind == "test")
                return db.find("P » Obj")->RunAction(TDBLevel::actAdd);
            return db.find("P » Obj » R")->RunAction(TDBLevel::actAdd);
        };

        {
            TMessageBoxWatcher watcher;
            TFailStep fail(step);
            QVERIFY(!add());
            QCOMPARE(fail.Failed, 1);
            QCOMPARE(watcher.count(), 1);
            QVERIFY2(watcher.lastText().startsWith(text + db.base("P/")), qPrintable(watcher.lastText()));
        }
        QCOMPARE(tree(), before);
        QCOMPARE(entries(db.base()), disk);
        QCOMPARE(reopened(db), before);

        // The name is free for the next try.
        kindRuns = 0;
        TMessageBoxWatcher watcher;
        QVERIFY(add());
        QCOMPARE(watcher.count(), 0);
        QCOMPARE(reopened(db).size(), before.size() + 1);
    }

    // The folder leaves the tree in one rename before anything inside it
    // is removed; when that rename fails nothing is removed.
    void deleteHidesTheFolderFirst_data()
    {
        QTest::addColumn<QString>("level");
        QTest::newRow("plant") << "P";
        QTest::newRow("object") << "P » Obj";
        QTest::newRow("test") << "P » Obj » A";
    }
    void deleteHidesTheFolderFirst()
    {
        QFETCH(QString, level);
        TDatabaseFixture db;
        QVERIFY(makeSample(db));
        QVERIFY(db.load());
        const QStringList before = tree();
        const QString path = db.find(level)->Path();
        {
            TMessageBoxWatcher watcher;
            TFailStep fail("remove-hide");
            QVERIFY(!RemoveLevel(db.find(level)));
            QCOMPARE(watcher.lastText(), QStringLiteral("Ошибка при удалении:\n") + path);
            QCOMPARE(tree(), before);
            QCOMPARE(reopened(db), before);
        }

        // Stopped once the folder was hidden: the level is gone as a whole,
        // and the next listing clears what is left of it.
        TFailStep stop("remove-delete");
        QVERIFY(RemoveLevel(db.find(level)));
        QCOMPARE(stop.Failed, 1);
        QVERIFY(!QFileInfo::exists(path));
        const QString parent = QFileInfo(path).absolutePath();
        QCOMPARE(QDir(parent).entryList({".removing-*"}, QDir::Dirs | QDir::Hidden).size(), 1);
        const QStringList after = tree();
        QCOMPARE(reopened(db), after);
        QVERIFY(!db.find(level));
        // Nothing of the level is left, no test of an object turned into a
        // plant, and the hidden folder went with the listing.
        const int gone = level == "P" ? 8 : level == "P » Obj" ? 7 : 3;
        QCOMPARE(after.size(), before.size() - gone);
        QVERIFY(QDir(parent).entryList({".removing-*"}, QDir::Dirs | QDir::Hidden).isEmpty());
    }

    // What a stopped delete, save or restore leaves is cleared when its
    // folder is listed and never shown. Nothing else goes: not the files an
    // engineer leaves beside the records, whatever their names.
    void leftoversAreClearedAndNeverShown()
    {
        TDatabaseFixture db;
        QVERIFY(makeSample(db));
        const QStringList leftovers{"base/P/.removing-k3j2", "base/P/O/.removing-x", "base/P/O/ta/.restore-4242-1",
                                    "base/P/O/ta/.kalvar-save-3kf8a0", "base/P/O/.kalvar-save-zz01",
                                    ".kalvar-save-q1w2e3"};
        QVERIFY(writeBytes(db.data("base/P/.removing-k3j2/object.json"), "{}"));
        QVERIFY(writeBytes(db.data("base/P/O/.removing-x/settings.json"),
                           QJsonDocument(QJsonObject{{"DeviceVersion", 200}}).toJson()));
        for (const QString& file : leftovers.mid(2))
            QVERIFY(writeBytes(db.data(file), "{}"));
        const QStringList kept{"base/P/O/ta/notes.json.bak", "base/P/O/ta/measurement.json.1",
                               "base/P/O/object.json.backup", "base/P/O/ta/settings.json.orig01",
                               "base/P/O/report_20240104_000000.json.Zz0012", "base/P/O/ta/settings.json.aB3dE9",
                               "user_settings.json.q1w2e3", "base/P/.trash/x.json", "base/P/.lock"};
        for (const QString& file : kept)
            QVERIFY(writeBytes(db.data(file), "x"));
        QVERIFY(db.load());
        // The base, the plant, the object, two tests with three
        // measurements and the report: nothing else.
        QCOMPARE(tree().size(), 9);
        for (const QString& file : leftovers)
            QVERIFY2(!QFileInfo::exists(db.data(file)), qPrintable(file));
        for (const QString& file : kept)
            QVERIFY2(QFileInfo::exists(db.data(file)), qPrintable(file));
    }

    // Every name the name check takes survives its level's creation and
    // two restarts, as a plant, an object and a test, with what was
    // written under it; files left beside the records stay too.
    void acceptedNamesSurviveRestarts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plant-like leftover") << QStringLiteral("Сеть.json.2024ab");
        QTest::newRow("latin leftover") << QStringLiteral("x.json.ABC123");
        QTest::newRow("cyrillic leftover") << QStringLiteral("Ввод.json.A1B2C3");
        QTest::newRow("a backup's name") << QStringLiteral("object.json.backup");
        QTest::newRow("a settings copy's name") << QStringLiteral("settings.json.orig01");
        QTest::newRow("twice") << QStringLiteral("a.json.AbCdEf.json.123456");
        QTest::newRow("50, leftover-like") << QString(38, QChar(0x0416)) + QStringLiteral(".json.Zz9Yy8");
        QTest::newRow("50 cyrillic") << QString(50, QChar(0x044F));
        QTest::newRow("50 with dots") << QStringLiteral("Т.").repeated(24) + QStringLiteral("Т1");
        QTest::newRow("dots inside") << QStringLiteral("1.2.3");
        QTest::newRow("dots in a row") << QStringLiteral("Ф...Т..1");
        QTest::newRow("dot second") << QStringLiteral("Ю.json");
    }
    void acceptedNamesSurviveRestarts()
    {
        QFETCH(QString, name);
        QVERIFY(name.size() <= 50);
        // What the name check takes: its own file name, and usable.
        QCOMPARE(TDBLevel::SanitizeFileName(name), name);
        QVERIFY(TDBLevel::IsUsableName(name));

        TDatabaseFixture db;
        QVERIFY(db.load());
        DatabaseScreens.EditName = [&name](QWidget*, const QString&, const QString&, const auto& accept) {
            return accept(name, QString());
        };
        DatabaseScreens.EditPassport = [&name](QWidget*, const TObjectParams& passport, const QString&,
                                               const QString&, TObjectLevel*, const auto& accept) {
            TObjectParams edited = passport;
            edited.Windings = 3;
            return accept(edited, name, QStringLiteral("паспорт"));
        };
        DatabaseScreens.ChooseTestKind = [](QWidget*, const auto& accept) { return accept(47); };
        DatabaseScreens.EditTestSettings = [&name](QWidget*, TObjectLevel*, TTestLevel* test, const auto& accept) {
            TMeasurementSettingsStruct settings;
            test->CopyTo(&settings);
            return accept(settings, name, QStringLiteral("испытание"));
        };
        TMessageBoxWatcher watcher;
        QVERIFY(db.baseLevel()->RunAction(TDBLevel::actAddSubdivision));
        QVERIFY(db.find(name) && db.find(name)->RunAction(TDBLevel::actAdd));
        QVERIFY(db.find(name + " » " + name) && db.find(name + " » " + name)->RunAction(TDBLevel::actAdd));
        QCOMPARE(watcher.count(), 0);
        TDBLevel* test = db.find(name + " » " + name + " » " + name);
        QVERIFY(test);
        QVERIFY(db.makeMeasurement(QDir(db.base()).relativeFilePath(TDBLevel::JoinPath(test, M1)), 47, 47, "первое"));
        const QString object = test->Parent()->Path();
        // (Unless the test itself has that name.)
        QVERIFY(QFileInfo::exists(object + "/object.json.backup") || writeBytes(object + "/object.json.backup", "x"));
        QVERIFY(writeBytes(test->Path() + "/settings.json.orig01", "x"));

        const QStringList first = reopened(db);
        QCOMPARE(first.size(), 5);
        QVERIFY(dynamic_cast<TMeasurementLevel*>(db.find(name + " » " + name + " » " + name)->ChildAt(0)));
        QCOMPARE(reopened(db), first);
        QCOMPARE(reopened(db), first);
        QVERIFY(QFileInfo::exists(object + "/object.json.backup"));
        QVERIFY(QFileInfo::exists(db.find(name + " » " + name + " » " + name)->Path() + "/settings.json.orig01"));
    }

    // A save killed while it writes leaves only its temporary, which the
    // next listing clears; the record is the one before.
    void killedSaveLeavesAClearedTemporary()
    {
        TDatabaseFixture db;
        QVERIFY(makeSample(db));
        QVERIFY(db.load());
        const QString record = db.base("P/O/object.json");
        const QByteArray before = [&] {
            QFile f(record);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        auto* object = static_cast<TObjectLevel*>(db.find("P » Obj"));
        QVERIFY(object);
        object->Comment = QString(64 * 1024, QLatin1Char('k'));

        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // The write that crosses the limit ends the process.
            std::signal(SIGXFSZ, [](int) { _exit(9); });
            rlimit limit {};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 4096;
            setrlimit(RLIMIT_FSIZE, &limit);
            object->SaveToDisk();
            _exit(0);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 9);
        const QStringList temporaries = QDir(db.base("P/O")).entryList(QDir::Files | QDir::Hidden | QDir::System);
        QCOMPARE(temporaries.filter(QRegularExpression("^\\.kalvar-save-")).size(), 1);

        QCOMPARE(reopened(db).size(), 9);
        QCOMPARE(QDir(db.base("P/O")).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList({"object.json", "report_20240104_000000.json"}));
        QFile f(record);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }

    // A rename stopped at any step starts again with the test under one
    // name and the report showing all its measurements.
    void renameStoppedAtEachStep_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("name");
        QTest::newRow("before the folder") << "rename-folder" << "A";
        QTest::newRow("before the report") << "rename-report" << "A";
        QTest::newRow("before the settings") << "save-record" << "A";
    }
    void renameStoppedAtEachStep()
    {
        QFETCH(QString, step);
        QFETCH(QString, name);
        TDatabaseFixture db;
        QVERIFY(makeSample(db));
        QVERIFY(db.load());
        const QStringList before = tree();
        installEditingScreens();

        QVERIFY(stopsAt(step, [&db] { db.find("P » Obj » A")->RunAction(TDBLevel::actEdit); }));

        const QStringList after = reopened(db);
        QCOMPARE(after.size(), before.size());
        TDBLevel* test = db.find("P » Obj » " + name);
        QVERIFY(test);
        QCOMPARE(test->ChildCount(), 2);
        auto* report = static_cast<TComplexReportLevel*>(db.find("P » Obj » R"));
        QVERIFY(report);
        QCOMPARE(report->Selection.size(), std::size_t(3));
        QCOMPARE(report->Selection.count(30), std::size_t(2));
        for (const auto& entry : report->Selection)
            QVERIFY(entry.second->Parent() == test || entry.second->Parent()->Name() == "B");
    }

    // An add stopped at each step (a power cut): the next start shows what
    // was there before, nothing of another kind and no hidden folder; the
    // name is free, and the add then makes the whole level.
    void addStoppedAtEachStep_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("step");
        for (const char* kind : {"object", "test"}) {
            QTest::addRow("%s before its folder", kind) << kind << "create-folder";
            QTest::addRow("%s before its record", kind) << kind << "save-record";
            QTest::addRow("%s before its name", kind) << kind << "add-folder";
        }
    }
    void addStoppedAtEachStep()
    {
        QFETCH(QString, kind);
        QFETCH(QString, step);
        TDatabaseFixture db;
        QVERIFY(makeSample(db));
        QVERIFY(db.load());
        const QStringList before = tree();
        const QStringList disk = entries(db.base());
        DatabaseScreens.EditPassport = [](QWidget*, const TObjectParams& passport, const QString&, const QString&,
                                          TObjectLevel*, const auto& accept) {
            return accept(passport, QStringLiteral("Новый"), QStringLiteral("паспорт"));
        };
        DatabaseScreens.ChooseTestKind = [](QWidget*, const auto& accept) { return accept(47); };
        DatabaseScreens.EditTestSettings = [](QWidget*, TObjectLevel*, TTestLevel* test, const auto& accept) {
            TMeasurementSettingsStruct settings;
            test->CopyTo(&settings);
            return accept(settings, QStringLiteral("Новый"), QString());
        };
        const QString parent = kind == "object" ? "P" : "P » Obj";

        QVERIFY(stopsAt(step, [&db, &parent] { db.find(parent)->RunAction(TDBLevel::actAdd); }));
        const QString folder = db.find(parent)->Path();
        const qsizetype hidden = QDir(folder).entryList({".adding-*"}, QDir::Dirs | QDir::Hidden).size();

        QCOMPARE(reopened(db), before);
        QCOMPARE(entries(db.base()), disk);
        // What was written went under a hidden name, cleared by the listing.
        QCOMPARE(hidden, step == "create-folder" ? 0 : 1);

        TMessageBoxWatcher watcher;
        QVERIFY(db.find(parent)->RunAction(TDBLevel::actAdd));
        QCOMPARE(watcher.titledTexts(), QStringList());
        QCOMPARE(reopened(db).size(), before.size() + 1);
        TDBLevel* added = db.find(parent + " » Новый");
        QVERIFY(kind == "object" ? dynamic_cast<TObjectLevel*>(added) != nullptr
                                 : dynamic_cast<TTestLevel*>(added) != nullptr);
    }

    // A report that can't be written again after a rename is shown; it
    // still finds the measurements at the next start.
    void failedReportRewriteIsShown()
    {
        TDatabaseFixture db;
        QVERIFY(makeSample(db));
        QVERIFY(db.load());
        installEditingScreens();
        const QString report = db.base("P/O/report_20240104_000000.json");
        TMessageBoxWatcher watcher;
        TFailStep fail("rename-report");
        QVERIFY(db.find("P » Obj » A")->RunAction(TDBLevel::actEdit));
        QCOMPARE(watcher.titledTexts(), QStringList{"Внимание! | Ошибка при записи файла:\n" + report});
        QCOMPARE(readJson(report).value("Meas_1").toString(), "ta/" + M1);
        reopened(db);
        auto* level = static_cast<TComplexReportLevel*>(db.find("P » Obj » R"));
        QVERIFY(level);
        QCOMPARE(level->Selection.size(), std::size_t(3));
        QCOMPARE(level->Selection.begin()->second->Parent()->Name(), QStringLiteral("A новый"));
    }

    // A report entry whose folder is gone is resolved only when one test
    // holds the file, and never in a test that the report names itself.
    void movedEntryNeedsOneHolder_data()
    {
        QTest::addColumn<QString>("movedTo");  // the folder "ta" renamed to it; empty: removed
        QTest::addColumn<QStringList>("copies"); // files of "ta" copied, by their new place
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("renamed, a copy in another test")
            << "A новый" << QStringList{"tc/" + M2} << QStringList{"A новый/" + M1, "tb/" + M3};
        QTest::newRow("renamed, a copy in a test the report names")
            << "A новый" << QStringList{"tb/" + M2} << QStringList{"A новый/" + M1, "A новый/" + M2, "tb/" + M3};
        QTest::newRow("gone, copies in a test the report names")
            << "" << QStringList{"tb/" + M1, "tb/" + M2} << QStringList{"tb/" + M3};
    }
    void movedEntryNeedsOneHolder()
    {
        QFETCH(QString, movedTo);
        QFETCH(QStringList, copies);
        QFETCH(QStringList, expected);
        TDatabaseFixture db;
        QVERIFY(makeSample(db));
        QVERIFY(db.makeTest("P/O/tc", "C", 30, saved()));
        if (movedTo.isEmpty())
            QVERIFY(QDir(db.base("P/O/ta")).removeRecursively());
        else
            QVERIFY(QDir().rename(db.base("P/O/ta"), db.base("P/O/" + movedTo)));
        for (const QString& copy : copies)
            QVERIFY(db.makeMeasurement("P/O/" + copy, 30, 30));
        QVERIFY(db.load());
        auto* report = static_cast<TComplexReportLevel*>(db.find("P » Obj » R"));
        QVERIFY(report);
        QStringList shown;
        for (const auto& [code, measurement] : report->Selection)
            shown << QFileInfo(measurement->Path()).dir().dirName() + "/" + measurement->EntryName();
        QCOMPARE(shown, expected);
    }
};

QTEST_MAIN(tst_LevelFailures)
#include "tst_levelfailures.moc"
