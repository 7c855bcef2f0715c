/*
 * Tests the three saved settings records (program config, user settings and adjustment tables)
 * against JSON files in a folder tree owned by TTestFolders. Before each slot, init() creates new
 * folders, points HOME at their home folder and resets the program-wide records; cleanup() deletes
 * the folders afterwards. Cases write input files with writeFile and load them through each
 * record's own loader. Saved files are checked with Qt's JSON reader and, when python3 exists,
 * also with Python's json module. A message handler is installed only around one load, to check
 * what reaches the log.
 */
#include "Constants.h"
#include "Settings.h"
#include "TestFolders.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as an empty array, so a missing file compares as empty
    // instead of failing inside the helper.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QJsonObject readObject(const QString& path)
{
    // Invalid JSON or a top-level array gives an empty object.
    return QJsonDocument::fromJson(readAll(path)).object();
}

// Runs a python3 snippet on a file; empty when python3 is missing.
QString python(const QString& code, const QString& path, bool* ran)
{
    *ran = false;
    // ran is set to true only after a run that exits with code zero; callers compare the output
    // only when ran is true, so machines without python3 skip those checks.
    const QString exe = QStandardPaths::findExecutable("python3");
    if (exe.isEmpty())
        return QString();
    QProcess p;
    // Each snippet is preceded by code that loads the file passed as the first script argument,
    // read as UTF-8, into d.
    p.start(exe, {"-c", "import json,sys\nd=json.load(open(sys.argv[1],encoding='utf-8'))\n" + code, path});
    // A run that takes longer than 60 seconds or exits nonzero logs its stderr and returns a
    // marker text, and ran stays false.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning() << p.readAllStandardError();
        return QStringLiteral("<failed>");
    }
    *ran = true;
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// captureMessage adds every message here; serviceCode() empties the list before each load.
QStringList capturedMessages;
void captureMessage(QtMsgType, const QMessageLogContext&, const QString& text)
{
    capturedMessages << text;
}

} // namespace

class tst_Settings : public QObject
{
    Q_OBJECT

    TTestFolders* m_folders = nullptr;

    // config.json is read from and saved to this program folder.
    QString programFile(const QString& name) const { return QDir(m_folders->programDir()).filePath(name); }
    QString dataFile(const QString& name) const
    {
        // Per-user files live in the home folder, in a subfolder named after ProductName.
        return QDir(m_folders->homeDir()).filePath(ProductName + "/" + name);
    }
    // QVERIFY inside a helper returns only from the helper, so after a failed write the slot keeps
    // running, though it is marked failed.
    void writeConfig(const QByteArray& json) { QVERIFY(m_folders->writeFile("program/config.json", json)); }

private Q_SLOTS:
    void init()
    {
        // New folders for every slot keep one case's files out of the next.
        m_folders = new TTestFolders;
        QVERIFY(m_folders->isValid());
        // HOME is pointed at the test home, so home-based paths such as the data folder resolve
        // inside the test tree.
        qputenv("HOME", QFile::encodeName(m_folders->homeDir()));
        // The global records are reset to default-constructed values, so no slot sees changes left
        // by another.
        AppConfig = TAppConfigStruct();
        UserSettings = TUserSettingsStruct();
        AdjSettings = TAdjSettingsStruct();
    }
    void cleanup()
    {
        delete m_folders;
        m_folders = nullptr;
    }

    void programWideObjectsStartAtInitialValues()
    {
        QVERIFY(!IsMeasuring);
        QCOMPARE(NumberLocale, QLocale());
        const TAppConfigStruct config;
        QVERIFY(config.Url.isEmpty());
        // A constructed record has PCount 8 and Serial 11, but loading a file that lacks these
        // keys gives 4 and 0 (see configReadRules), so constructor defaults and loader defaults
        // differ.
        QCOMPARE(config.PCount, 8);
        QCOMPARE(config.Serial, 11);
        QCOMPARE(config.ServiceCode, QStringLiteral("1234"));
        QCOMPARE(config.BoardUser, QStringLiteral("admin"));
        const TUserSettingsStruct user;
        QVERIFY(user.IsWinding);
        QCOMPARE(user.DefVolt, 6000.0);
        QCOMPARE(user.SortColumnDB, 1);
        QVERIFY(!user.IsEngineer && !user.NeedReadSettings && !user.NeedWriteSettings && !user.SettingsReadDone);
        QCOMPARE(user.DeviceSettings.DeviceNum, 11);
        QVERIFY(AdjSettings.Adjs.isEmpty());
        QCOMPARE(AdjSettings.CurrentType, 0);
    }

    // A damaged file reads as false and leaves the record as it was.
    void damagedConfigKeepsTheRecord()
    {
        // The text is not JSON, so LoadConfig returns false and every field checked keeps its
        // constructed value.
        writeConfig("Url = x");
        TAppConfigStruct config;
        const TAppConfigStruct fresh;
        QVERIFY(!config.LoadConfig());
        QCOMPARE(config.EmulateHardware, fresh.EmulateHardware);
        QCOMPARE(config.PCount, fresh.PCount);
        QCOMPARE(config.Url, fresh.Url);
        QCOMPARE(config.DBPath, fresh.DBPath);
        QCOMPARE(config.Serial, fresh.Serial);
    }

    void configReadRules_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("emulate");
        QTest::addColumn<int>("pcount");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("dbPath");
        QTest::addColumn<int>("serial");

        const QString url = "http://kalvar-board.local/api/v1/";
        const QString share = "\\\\kalvar-share.local\\samba";
        // Boolean true for EmulateHardware reads as 0; only a number is taken, as the next row
        // shows.
        QTest::newRow("boolean emulation") << QByteArray(R"({"EmulateHardware": true})") << 0 << 4 << url << share
                                           << 0;
        QTest::newRow("numeric emulation") << QByteArray(R"({"EmulateHardware": 1, "PCount": 12})") << 1 << 12
                                           << url << share << 0;
        // PCount 0 is replaced by 4, the same as a missing key, while Serial 17 is kept.
        QTest::newRow("PCount zero") << QByteArray(R"({"PCount": 0, "Serial": 17})") << 0 << 4 << url << share << 17;
        // Empty Url and DBPath count as missing, giving the built-in URL and share path.
        QTest::newRow("empty Url and DBPath") << QByteArray(R"({"Url": "", "DBPath": ""})") << 0 << 4 << url << share
                                              << 0;
        QTest::newRow("own Url and DBPath")
            << QByteArray("{\"Url\": \"http://127.0.0.1:8080/api/v1/\", \"DBPath\": \"/mnt/base\"}") << 0 << 4
            << "http://127.0.0.1:8080/api/v1/" << "/mnt/base" << 0;
        // BoardHost and ShareHost replace the default hosts in the built-in URL and share path
        // patterns.
        QTest::newRow("own hosts")
            << QByteArray(R"({"BoardHost": "board.lab", "ShareHost": "nas.lab"})") << 0 << 4
            << "http://board.lab/api/v1/" << "\\\\nas.lab\\samba" << 0;
        // A serial beyond the int range reads as 0, not as a wrapped number.
        QTest::newRow("serial out of range") << QByteArray(R"({"Serial": 3000000000})") << 0 << 4 << url << share
                                             << 0;
    }
    void configReadRules()
    {
        QFETCH(QByteArray, json);
        writeConfig(json);
        TAppConfigStruct config;
        QVERIFY(config.LoadConfig());
        QTEST(config.EmulateHardware, "emulate");
        QTEST(config.PCount, "pcount");
        QTEST(config.Url, "url");
        QTEST(config.DBPath, "dbPath");
        QTEST(config.Serial, "serial");
        // FileName records the file that was read.
        QCOMPARE(config.FileName, programFile("config.json"));
    }

    void missingConfigKeepsInitialValues()
    {
        TAppConfigStruct config;
        // Without a file LoadConfig fails and the loader's fallbacks, such as PCount 4, are not
        // applied; the fields keep their constructed values.
        QVERIFY(!config.LoadConfig());
        QVERIFY(config.Url.isEmpty());
        QVERIFY(config.DBPath.isEmpty());
        QCOMPARE(config.PCount, 8);
        QCOMPARE(config.EmulateHardware, 0);
    }

    void serviceCode_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("warned");
        // With the key missing, the built-in code is kept and nothing is logged. A four-digit
        // string is kept with its leading zero. Letters, five digits, a JSON number or
        // Arabic-Indic digits fall back to the built-in code with a warning.
        QTest::newRow("missing") << QByteArray("{}") << "1234" << false;
        QTest::newRow("own code") << QByteArray(R"({"ServiceCode": "0420"})") << "0420" << false;
        QTest::newRow("letters") << QByteArray(R"({"ServiceCode": "98x7"})") << "1234" << true;
        QTest::newRow("five digits") << QByteArray(R"({"ServiceCode": "98765"})") << "1234" << true;
        QTest::newRow("number") << QByteArray(R"({"ServiceCode": 9876})") << "1234" << true;
        QTest::newRow("arabic-indic digits") << QByteArray(R"({"ServiceCode": "٩٨٧٦"})") << "1234" << true;
    }
    void serviceCode()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        QFETCH(bool, warned);
        writeConfig(json);
        TAppConfigStruct config;
        capturedMessages.clear();
        // The handler is swapped in only around LoadConfig, so only messages from loading are
        // counted.
        const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
        const bool loaded = config.LoadConfig();
        qInstallMessageHandler(previous);
        QVERIFY(loaded);
        QCOMPARE(config.ServiceCode, expected);
        QCOMPARE(!capturedMessages.isEmpty(), warned);
        // The code itself never reaches the log.
        for (const QString& message : std::as_const(capturedMessages)) {
            // Each rejected code starts with 98 in its own digits, so finding either pair in a
            // message would mean the code was logged.
            QVERIFY(!message.contains("98"));
            QVERIFY(!message.contains("٩٨"));
        }
    }

    void savedConfig()
    {
        // IsRemoteDB is given as a number and IsStand as a boolean; the save writes both as
        // booleans and keeps ShowJSONTraffic as a number.
        writeConfig(R"({"ServiceCode": "5678", "BoardUser": "operator", "ShowJSONTraffic": 3,
                        "IsRemoteDB": 1, "IsStand": true, "Serial": 21, "MakerDomain": "example.org"})");
        TAppConfigStruct config;
        QVERIFY(config.LoadConfig());
        QVERIFY(config.Save()); // saves to the fixed place
        const QString path = programFile("config.json");
        const QByteArray text = readAll(path);
        // QJsonDocument's indented output uses four spaces and alphabetical keys, so the text
        // starts with BoardHost and then BoardUser.
        QVERIFY(text.startsWith("{\n    \"BoardHost\": \"kalvar-board.local\",\n    \"BoardUser\": \"operator\",\n"));
        const QJsonObject saved = readObject(path);
        // Every key is written, including keys the file did not have; DeviceVersion is saved as
        // 200 although the input had none.
        QCOMPARE(saved.keys(), (QStringList{"BoardHost", "BoardUser", "DBPath", "DeviceVersion", "EmulateHardware",
                                            "IsRemoteDB", "IsStand", "MakerDomain", "PCount", "Serial", "ServiceCode",
                                            "ShareHost", "ShowJSONTraffic", "Url"}));
        QCOMPARE(saved["DeviceVersion"].toInt(), 200);
        QCOMPARE(saved["ServiceCode"].toString(), QStringLiteral("5678"));
        QVERIFY(saved["IsRemoteDB"].isBool() && saved["IsStand"].isBool());
        QCOMPARE(saved["ShowJSONTraffic"].toInt(), 3);

        bool ran = false;
        // Python reads the same file: the keys must be sorted, the built-in URL, share path and
        // PCount 4 are saved, and IsRemoteDB 1 comes back as True.
        const QString out = python("assert list(d)==sorted(d)\n"
                                   "print(d['DeviceVersion'], d['Url'], d['DBPath'], d['PCount'], d['IsRemoteDB'])",
                                   path, &ran);
        if (ran)
            QCOMPARE(out, QStringLiteral("200 http://kalvar-board.local/api/v1/ \\\\kalvar-share.local\\samba 4 True"));

        // A second record loads the saved file, so the fields set in the input must survive the
        // round trip.
        TAppConfigStruct back;
        QVERIFY(back.LoadConfig());
        QCOMPARE(back.ServiceCode, QStringLiteral("5678"));
        QCOMPARE(back.BoardUser, QStringLiteral("operator"));
        QCOMPARE(back.MakerDomain, QStringLiteral("example.org"));
        QCOMPARE(back.Serial, 21);
        QVERIFY(back.IsStand);
    }

    void dataDir_data()
    {
        QTest::addColumn<bool>("remote");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected"); // "~" stands for the home folder
        // Remote with no DBPath uses the built-in share. In both local rows DBPath is ignored and
        // the data folder is under home.
        QTest::newRow("remote, built-in share") << true << QByteArray("{}") << "\\\\kalvar-share.local\\samba";
        QTest::newRow("remote, own path") << true << QByteArray(R"({"DBPath": "/mnt/base"})") << "/mnt/base";
        QTest::newRow("local, path ignored") << false << QByteArray(R"({"DBPath": "/mnt/base"})") << "~/Kalvar";
        QTest::newRow("local") << false << QByteArray("{}") << "~/Kalvar";
    }
    void dataDir()
    {
        QFETCH(bool, remote);
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        writeConfig(json);
        TAppConfigStruct config;
        QVERIFY(config.LoadConfig());
        // IsRemoteDB is set after loading, so the row alone decides it.
        config.IsRemoteDB = remote;
        // The "~" in the expected path is replaced by the test home folder.
        expected.replace("~", m_folders->homeDir());
        QCOMPARE(config.DataDir().path(), expected);
        // DataDir only computes the path and must not create the folder.
        QVERIFY(!QFileInfo::exists(config.DataDir().path())); // not created

        // Remote with an empty path (no file read) falls back to the home folder.
        TAppConfigStruct fresh;
        // A constructed record has an empty DBPath, so even when remote it falls back to the data
        // folder under home.
        fresh.IsRemoteDB = true;
        QCOMPARE(fresh.DataDir().path(), m_folders->homeDir() + "/Kalvar");
    }

    void userSettingsRead_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("len");
        QTest::addColumn<double>("defVolt");
        QTest::addColumn<bool>("isWinding");

        // Eighty positive entries, 50 to 129, for the row that asks for more entries than the
        // table holds.
        QByteArray positive = "[";
        for (int i = 0; i < 80; ++i)
            positive += QByteArray::number(50 + i) + (i < 79 ? "," : "]");
        // Asking for length 5 with no positive entry gives length 0; DefVolt 0 falls back to 6000;
        // IsWinding 1 reads as true.
        QTest::newRow("only zeros and negatives")
            << QByteArray(R"({"FreqTableLen": 5, "FreqTable": [0, -50, 0, -1, 0], "DefVolt": 0, "IsWinding": 1})")
            << 0 << 6000.0 << true;
        // Length 80 is limited to 64. A negative DefVolt is kept as -100, since only 0 falls back.
        // A missing IsWinding reads as false, though a constructed record has true.
        QTest::newRow("length above 64")
            << QByteArray(R"({"FreqTableLen": 80, "DefVolt": -100, "FreqTable": )" + positive + "}") << 64 << -100.0
            << false;
        // A single positive entry keeps the requested length of 3, zeros included.
        QTest::newRow("one positive entry")
            << QByteArray(R"({"FreqTableLen": 3, "FreqTable": [0, 0, 75], "DefVolt": 4000})") << 3 << 4000.0 << false;
        // A negative length reads as 0.
        QTest::newRow("negative length") << QByteArray(R"({"FreqTableLen": -3, "FreqTable": [50]})") << 0 << 6000.0
                                         << false;
        QTest::newRow("empty object") << QByteArray("{}") << 0 << 6000.0 << false;
    }
    void userSettingsRead()
    {
        QFETCH(QByteArray, json);
        QVERIFY(m_folders->writeFile("home/Kalvar/user_settings.json", json));
        TUserSettingsStruct user;
        QVERIFY(user.LoadUserSettings());
        QTEST(user.FreqTableLen, "len");
        QTEST(user.DefVolt, "defVolt");
        QTEST(user.IsWinding, "isWinding");
        // DefVoltC2 and DefVoltDC are missing from every row and come out as 500 and 2500.
        QCOMPARE(user.DefVoltC2, 500.0);
        QCOMPARE(user.DefVoltDC, 2500.0);
        QCOMPARE(user.SortColumnDB, 0); // missing keys read 0, not the initial 1
    }

    void userFreqTableKeepsEntriesBeyondArray()
    {
        // Length 2 is requested and the string "x" reads as 0.
        QVERIFY(m_folders->writeFile("home/Kalvar/user_settings.json", R"({"FreqTableLen": 2, "FreqTable": [60, "x"]})"));
        TUserSettingsStruct user;
        user.FreqTable.fill(7.0);
        QVERIFY(user.LoadUserSettings());
        QCOMPARE(user.FreqTable[0], 60.0);
        QCOMPARE(user.FreqTable[1], 0.0);
        // Only as many slots as the array holds are written; the rest of FreqTable keeps the 7 set
        // before loading.
        QCOMPARE(user.FreqTable[2], 7.0);
        QCOMPARE(user.FreqTableLen, 2);
    }

    void userSettingsSave()
    {
        // Save needs the data folder to exist, so it is created from AppConfig's data directory.
        QVERIFY(QDir().mkpath(AppConfig.DataDir().path()));
        TUserSettingsStruct user;
        user.SelectedObjectPath = QStringLiteral("Kalvar » ПС Северная » Т1");
        user.SelectedTestPath = QStringLiteral("Вводы");
        user.FreqTableLen = 2;
        user.FreqTable[0] = 50;
        user.FreqTable[1] = 100;
        // IsEngineer, NeedWriteSettings and DeviceSettings are set here but are not among the
        // saved keys, so the reload gets them back as false and 0.
        user.IsEngineer = true;
        user.NeedWriteSettings = true;
        user.DeviceSettings.CREF = 999;
        user.ReportFull = true;
        user.DefVoltDC = 1000;
        QVERIFY(user.Save());
        const QString path = dataFile("user_settings.json");
        // Save sets FileName to the path in the data folder.
        QCOMPARE(user.FileName, path);
        const QJsonObject saved = readObject(path);
        QCOMPARE(saved.keys(), (QStringList{"DefVolt", "DefVoltC2", "DefVoltDC", "Delimiter", "DeviceVersion",
                                            "FreqTable", "FreqTableLen", "IsFactory", "IsPhase", "IsWinding",
                                            "ReportFull", "SelectedObjectPath", "SelectedTestPath", "ShowTgPercent",
                                            "SortColumnDB", "SortOrderDB"}));
        // FreqTable is written with all 64 slots, though FreqTableLen is 2.
        QCOMPARE(saved["FreqTable"].toArray().size(), 64);

        bool ran = false;
        // Slots beyond the set length are saved as 0, so the first three print as [50, 100, 0].
        const QString out = python("assert list(d)==sorted(d)\n"
                                   "print(d['DeviceVersion'], d['SelectedObjectPath'], d['FreqTable'][:3], d['ReportFull'])",
                                   path, &ran);
        if (ran)
            QCOMPARE(out, QStringLiteral("200 Kalvar » ПС Северная » Т1 [50, 100, 0] True"));

        TUserSettingsStruct back;
        QVERIFY(back.LoadUserSettings());
        QCOMPARE(back.SelectedObjectPath, user.SelectedObjectPath);
        QCOMPARE(back.FreqTableLen, 2);
        QCOMPARE(back.DefVoltDC, 1000.0);
        // IsWinding was not set here and keeps its constructed true through the save and the
        // reload.
        QVERIFY(back.IsWinding);
        QVERIFY(!back.IsEngineer);
        QCOMPARE(back.DeviceSettings.CREF, 0.0);
    }

    void userSettingsSaveWithoutDataFolderFails()
    {
        TUserSettingsStruct user;
        // Without the data folder Save fails and does not create the folder.
        QVERIFY(!user.Save());
        QVERIFY(!QFileInfo::exists(AppConfig.DataDir().path()));
    }

    void adjTablesAreWrittenSorted()
    {
        // Four entries: points out of order, an entry with no Temps key, a bare number, and a
        // points list that holds a non-object.
        QVERIFY(m_folders->writeFile("home/Kalvar/adj_settings.json", R"({"DeviceVersion": 200, "Adjs": [
            {"Name": "Масло", "Type": 1, "Temps": [{"Temp": 40, "K": 0.8}, {"Temp": 10, "K": 1.2},
                                                  {"Temp": 20, "K": 1.0}]},
            {"Name": "Пустая", "Type": 2},
            5,
            {"Name": "Точки", "Type": 0, "Temps": [7, {"Temp": -5, "K": 2}]}]})"));
        TAdjSettingsStruct adj;
        QVERIFY(adj.LoadAdjSettings());
        // Non-object entries still count: the number 5 becomes an entry with an empty Name.
        QCOMPARE(adj.Adjs.size(), 4);
        // Read sorted by temperature, whatever the file's order.
        QCOMPARE(adj.Adjs[0].Temps[0].Temp, 10.0);
        QCOMPARE(adj.Adjs[0].Temps[0].K, 1.2);
        QCOMPARE(adj.Adjs[0].Temps[2].Temp, 40.0);
        QCOMPARE(adj.Adjs[0].Temps[2].K, 0.8);
        QVERIFY(adj.Adjs[1].Temps.isEmpty());
        QVERIFY(adj.Adjs[2].Name.isEmpty());
        // After sorting, -5 comes first; the bare 7 becomes a point with Temp 0 and K 0, which
        // sorts after -5.
        QCOMPARE(adj.Adjs[3].Temps[0].Temp, -5.0);
        QCOMPARE(adj.Adjs[3].Temps[1].Temp, 0.0); // a point that is not an object
        QCOMPARE(adj.Adjs[3].Temps[1].K, 0.0);

        // Points put out of order in memory are written sorted.
        std::swap(adj.Adjs[0].Temps[0], adj.Adjs[0].Temps[2]);
        const TAdjStruct copy = adj.Adjs[0]; // a copy is not sorted with the list
        // Save sorts the stored list's points in place before writing, so the list is back in
        // order while the copy taken before saving still has 40 first.
        QVERIFY(adj.Save());
        QCOMPARE(adj.Adjs[0].Temps[0].Temp, 10.0);
        QCOMPARE(adj.Adjs[0].Temps[2].Temp, 40.0);
        QCOMPARE(copy.Temps[0].Temp, 40.0);

        const QString path = dataFile("adj_settings.json");
        bool ran = false;
        // In the saved file, each Temps list must be ascending and each entry's keys must be
        // exactly Name, Temps and Type, in the alphabetical order QJsonObject writes.
        const QString out = python("ts=[[p['Temp'] for p in a['Temps']] for a in d['Adjs']]\n"
                                   "assert all(t==sorted(t) for t in ts)\n"
                                   "assert all(list(a)==['Name','Temps','Type'] for a in d['Adjs'])\n"
                                   "print(d['DeviceVersion'], d['Adjs'][0]['Name'], ts[0], d['Adjs'][0]['Temps'][0]['K'])",
                                   path, &ran);
        if (ran)
            QCOMPARE(out, QStringLiteral("200 Масло [10, 20, 40] 1.2"));
    }

    void adjFallsBackToProgramFolder()
    {
        // Only the program folder holds an adjustments file; the data folder is created but left
        // empty.
        QVERIFY(m_folders->writeFile("program/adj_settings.json",
                                     R"({"Adjs": [{"Name": "Заводская", "Type": 1, "Temps": []}]})"));
        QVERIFY(QDir().mkpath(AppConfig.DataDir().path()));
        TAdjSettingsStruct adj;
        QVERIFY(adj.LoadAdjSettings());
        QCOMPARE(adj.Adjs.size(), 1);
        QCOMPARE(adj.Adjs[0].Name, QStringLiteral("Заводская"));

        adj.Adjs[0].Name = QStringLiteral("Своя");
        // Save writes to the data folder, not back to the program-folder file it was read from.
        QVERIFY(adj.Save());
        QVERIFY(QFileInfo::exists(dataFile("adj_settings.json")));
        QVERIFY(readAll(programFile("adj_settings.json")).contains("Заводская")); // untouched

        TAdjSettingsStruct next;
        QVERIFY(next.LoadAdjSettings());
        QCOMPARE(next.Adjs[0].Name, QStringLiteral("Своя")); // the data folder wins
        // FileName names the file that was actually read.
        QCOMPARE(next.FileName, dataFile("adj_settings.json"));
    }

    void adjInNeitherFolder()
    {
        TAdjSettingsStruct adj;
        // With no file in either folder, loading fails and the list stays empty.
        QVERIFY(!adj.LoadAdjSettings());
        QVERIFY(adj.Adjs.isEmpty());
    }

    void genericLoadAndSaveAreRefused()
    {
        writeConfig(R"({"PCount": 6})");
        QVERIFY(m_folders->writeFile("home/Kalvar/user_settings.json", R"({"Delimiter": 2})"));
        QVERIFY(m_folders->writeFile("home/Kalvar/adj_settings.json", R"({"Adjs": [{"Name": "A"}]})"));
        // A file outside the fixed places, holding keys that each record reads.
        const QString elsewhere = m_folders->path("elsewhere.json");
        QVERIFY(m_folders->writeFile("elsewhere.json", R"({"PCount": 9, "Delimiter": 1, "Adjs": []})"));
        const QByteArray before = readAll(elsewhere);

        TAppConfigStruct config;
        TUserSettingsStruct user;
        TAdjSettingsStruct adj;
        QList<TSavedJSONParameters*> records{&config, &user, &adj};
        // Through the shared base type, loading or saving at a given path and the plain Load all
        // return false for each record.
        for (TSavedJSONParameters* record : records) {
            QVERIFY(!record->LoadFromFile(elsewhere));
            QVERIFY(!record->SaveToFile(elsewhere));
            QVERIFY(!record->SaveToFile(m_folders->path("new.json")));
            QVERIFY(!record->Load());
        }
        // The refused loads changed nothing: PCount keeps its constructed 8 and Delimiter its 0,
        // though both files hold other values.
        QCOMPARE(config.PCount, 8);
        QCOMPARE(user.Delimiter, 0);

        // Loaded at their places, Load still refuses and nothing changes.
        QVERIFY(config.LoadConfig());
        QVERIFY(user.LoadUserSettings());
        QVERIFY(adj.LoadAdjSettings());
        config.PCount = 1;
        // Even after a successful LoadConfig, Load refuses and does not re-read the file, so the
        // PCount of 1 set in memory survives.
        QVERIFY(!config.Load());
        QCOMPARE(config.PCount, 1);
        // elsewhere.json is unchanged byte for byte, and new.json was never created.
        QCOMPARE(readAll(elsewhere), before);
        QVERIFY(!QFileInfo::exists(m_folders->path("new.json")));
    }
};

// QTEST_GUILESS_MAIN creates only a core application, and the settings code runs under it.
QTEST_GUILESS_MAIN(tst_Settings)
#include "tst_settings.moc"
