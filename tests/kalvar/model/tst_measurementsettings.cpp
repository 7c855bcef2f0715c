/*
 * Tests for TMeasurementSettingsStruct: its defaults, SetDefaults, writing into a holder's
 * "SETTINGS" object, reading back through FromJson, and CopyTo. The written object has DEVICE,
 * MEAS, PARAM and CONTROL sections. The read tests cover older layouts and malformed input.
 * settingsOf turns a struct into its written JSON, so whole states can be compared as objects.
 * unusual() gives a struct with every field away from its default, so a field that is dropped,
 * reset or not copied shows up as a difference. The last test writes a file with
 * TSavedJSONParameters and has an external python3 check that it parses and that its keys are
 * sorted.
 */
#include "MeasurementSettings.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QJsonObject parse(const QByteArray& text)
{
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(text, &error).object();
    // A fixture that fails to parse gives an empty object. The warning makes such a fixture
    // visible, instead of letting it pass as a test of an empty holder.
    if (error.error != QJsonParseError::NoError)
        qWarning() << "bad fixture" << error.errorString() << text;
    return object;
}

QJsonObject settingsOf(const TMeasurementSettingsStruct& s)
{
    QJsonObject holder;
    // Comparing these objects stands in for comparing structs. Fields that are not written, such
    // as DeviceVersion, FileName and M_ID, are checked separately where they matter.
    s.WriteSettings(holder);
    return holder.value("SETTINGS").toObject();
}

QStringList keysOf(const QJsonObject& settings, const char* section)
{
    return settings.value(section).toObject().keys();
}

// Every field away from its default.
TMeasurementSettingsStruct unusual()
{
    TMeasurementSettingsStruct s;
    s.DeviceNum = 123;
    s.CREF = 1001.5;
    s.TGREF = 0.0025;
    s.M_ID = 77;
    s.MainFreq = 60;
    s.StartFreq = 20;
    s.StopFreq = 400;
    s.StepFreq = 5;
    s.TestV = 10000;
    s.MeasTime = 30;
    s.TestMode = 48;
    s.RIndex = 3;
    s.ActivePhase = 2;
    s.FreqTableLen = 3;
    // The whole table is filled (10, 20, ... 640) while FreqTableLen is 3. Tests can therefore
    // tell the used entries from the rest; for example, entry 63 is 640.
    for (int i = 0; i < FreqTableSize; ++i)
        s.FreqTable[i] = 10.0 * (i + 1);
    s.Command = QStringLiteral("Сброс");
    s.Relay = 4;
    s.Windings = 2;
    s.Windings2 = 1;
    s.Temp = -12.5;
    s.Phase = {false, true, true};
    s.Scheme = 53;
    s.TransformerConstruction = 3;
    s.BaseTgH = {0.2, 0.3, 0.4};
    s.BaseTgM = {0.5, 0.6, 0.7};
    s.BaseTgL = {0.8, 0.9, 1.0};
    s.BaseCapH = {100, 200, 300.5};
    s.BaseCapM = {400, 500, 600};
    s.BaseCapL = {700, 800, 900};
    s.DAR = {1.1, 1.2};
    s.PI = {2.1, 2.2};
    s.RIsol = 5000;
    s.DK2 = 2.5;
    s.NormIndex = 2;
    s.IsMain = false;
    s.Side = 4;
    s.Isol = 5;
    s.TestModeFree = 31;
    s.DeviceShortForm = false;
    s.IsC2 = true;
    return s;
}

} // namespace

class tst_MeasurementSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void defaults()
    {
        const TMeasurementSettingsStruct s;
        // These are spot checks of the constructor defaults. SetDefaults is expected to reproduce
        // the same written state, apart from the fields it keeps.
        QCOMPARE(s.DeviceVersion, 200);
        QVERIFY(s.FileName.isEmpty());
        QCOMPARE(s.DeviceNum, 11);
        QCOMPARE(s.StopFreq, 600.0);
        QCOMPARE(s.StepFreq, 2.5);
        QCOMPARE(s.TestV, 500);
        QCOMPARE(s.Windings2, -1);
        QCOMPARE(s.Temp, 20.0);
        QCOMPARE(s.Phase, (std::array<bool, 3>{true, false, false}));
        QCOMPARE(s.TransformerConstruction, 1);
        QCOMPARE(s.BaseTgL[2], 0.1);
        QCOMPARE(s.BaseCapM[1], 300.0);
        QCOMPARE(s.DAR, (std::array<double, 2>{1.5, 2.0}));
        QCOMPARE(s.PI, (std::array<double, 2>{1.3, 1.6}));
        QCOMPARE(s.RIsol, 3000.0);
        QVERIFY(s.IsMain);
        QVERIFY(!s.DeviceShortForm);
    }

    void setDefaultsKeepsVersionAndFileName()
    {
        TMeasurementSettingsStruct s = unusual();
        s.DeviceVersion = 7;
        s.FileName = QStringLiteral("/x/settings.json");
        // SetDefaults resets every written field, plus M_ID, Command and the table entries. It
        // keeps DeviceVersion and FileName.
        s.SetDefaults();
        QCOMPARE(s.DeviceVersion, 7);
        QCOMPARE(s.FileName, QStringLiteral("/x/settings.json"));
        QCOMPARE(settingsOf(s), settingsOf(TMeasurementSettingsStruct()));
        QCOMPARE(s.M_ID, 0);
        QVERIFY(s.Command.isEmpty());
        QCOMPARE(s.FreqTable[10], 0.0);
    }

    void fullAndShortForm()
    {
        TMeasurementSettingsStruct s = unusual();
        const QJsonObject full = settingsOf(s);
        // QJsonObject::keys() returns keys in sorted order, so every expected list is
        // alphabetical. paramKeys is sorted below for the same reason.
        QCOMPARE(full.keys(), (QStringList{"CONTROL", "DEVICE", "MEAS", "PARAM"}));
        QCOMPARE(keysOf(full, "DEVICE"), (QStringList{"CREF", "DeviceNum", "TGREF"}));
        const QStringList measKeys{"ActivePhase", "FreqTable", "FreqTableLen", "MainFreq", "MeasTime", "RIndex",
                                   "Relay", "StartFreq", "StepFreq", "StopFreq", "TestMode", "TestV"};
        QCOMPARE(keysOf(full, "MEAS"), measKeys);
        QStringList paramKeys{"Phase", "Temp", "Windings", "Windings2", "Scheme", "TransformerConstruction",
                              "DAR", "PI", "BaseTgH", "BaseTgM", "BaseTgL", "BaseCapH", "BaseCapM", "BaseCapL",
                              "RIsol", "DK2", "IsMain", "IsC2", "Side", "Isol", "NormIndex", "TestModeFree"};
        paramKeys.sort();
        QCOMPARE(keysOf(full, "PARAM"), paramKeys);
        QCOMPARE(keysOf(full, "CONTROL"), QStringList{"Command"});

        // The whole table goes out whatever its used length.
        QCOMPARE(full["MEAS"]["FreqTable"].toArray().size(), 64);
        QCOMPARE(full["MEAS"]["FreqTable"][63].toDouble(), 640.0);
        QCOMPARE(full["PARAM"]["Phase"].toArray(), (QJsonArray{false, true, true}));
        QVERIFY(full["PARAM"]["IsMain"].isBool());
        QCOMPARE(full["PARAM"]["BaseCapH"].toArray().size(), 3);
        QCOMPARE(full["PARAM"]["DAR"].toArray().size(), 2);
        QCOMPARE(full["CONTROL"]["Command"].toString(), QStringLiteral("Сброс"));

        s.DeviceShortForm = true;
        // In short form, DEVICE keeps only DeviceNum and PARAM is left out, while MEAS and CONTROL
        // are written exactly as in full form.
        const QJsonObject shortForm = settingsOf(s);
        QCOMPARE(shortForm.keys(), (QStringList{"CONTROL", "DEVICE", "MEAS"}));
        QCOMPARE(keysOf(shortForm, "DEVICE"), QStringList{"DeviceNum"});
        QCOMPARE(shortForm["MEAS"], full["MEAS"]);
        QCOMPARE(shortForm["CONTROL"], full["CONTROL"]);
    }

    void writeReplacesOnlySettings()
    {
        QJsonObject holder{{"TestName", "T1"}, {"SETTINGS", QJsonObject{{"stale", 1}}}};
        // WriteSettings replaces the whole SETTINGS value and leaves other keys of the holder in
        // place.
        TMeasurementSettingsStruct().WriteSettings(holder);
        QCOMPARE(holder.value("TestName").toString(), QStringLiteral("T1"));
        QVERIFY(!holder["SETTINGS"].toObject().contains("stale"));
    }

    void roundTrip()
    {
        const TMeasurementSettingsStruct source = unusual();
        QJsonObject holder;
        source.WriteSettings(holder);

        TMeasurementSettingsStruct target;
        // These pre-filled values reveal what FromJson does not touch: table entries past
        // FreqTableLen, M_ID and DeviceShortForm.
        target.FreqTable.fill(-1.0);
        target.M_ID = 5;
        target.DeviceShortForm = true;
        target.FromJson(holder);

        // Every JSON field is carried; the two in-memory fields are not.
        target.DeviceShortForm = false;
        QJsonObject back;
        target.WriteSettings(back);
        QJsonObject expected = holder["SETTINGS"].toObject();
        QJsonObject meas = expected["MEAS"].toObject();
        QJsonArray table = meas["FreqTable"].toArray();
        // FromJson read only the first FreqTableLen = 3 entries, so entries 3 to 63 still hold the
        // -1 filled in above.
        for (int i = 3; i < 64; ++i)
            table[i] = -1.0; // beyond FreqTableLen the reader keeps its own entries
        meas["FreqTable"] = table;
        expected["MEAS"] = meas;
        QCOMPARE(back["SETTINGS"].toObject(), expected);
        QCOMPARE(target.M_ID, 5);
    }

    void freqTable_data()
    {
        // Each row is the MEAS section, the FreqTableLen expected afterwards, and entries 0 to 3,
        // all starting from a table of 7s. A length above 64 is clamped to 64, so all 64 entries
        // are read. A short array zeroes the listed positions it lacks, up to the length; entry 2
        // becomes 0 and entry 3 stays 7. A negative length is kept and reads no entry. A non-array
        // zeroes the first FreqTableLen entries.
        QTest::addColumn<QByteArray>("meas");
        QTest::addColumn<int>("len");
        QTest::addColumn<QList<double>>("head"); // entries 0..3 afterwards

        QByteArray all64 = "[";
        for (int i = 0; i < 64; ++i)
            all64 += QByteArray::number(i + 1) + (i < 63 ? "," : "]");
        QTest::newRow("length above 64") << QByteArray(R"({"FreqTableLen": 100, "FreqTable": )" + all64 + "}")
                                         << 64 << QList<double>{1, 2, 3, 4};
        QTest::newRow("short array") << QByteArray(R"({"FreqTableLen": 3, "FreqTable": [100, 200]})") << 3
                                     << QList<double>{100, 200, 0, 7};
        QTest::newRow("negative length") << QByteArray(R"({"FreqTableLen": -2, "FreqTable": [100]})") << -2
                                         << QList<double>{7, 7, 7, 7};
        QTest::newRow("not an array") << QByteArray(R"({"FreqTableLen": 2, "FreqTable": 5})") << 2
                                      << QList<double>{0, 0, 7, 7};
    }
    void freqTable()
    {
        QFETCH(QByteArray, meas);
        QFETCH(int, len);
        QFETCH(QList<double>, head);
        TMeasurementSettingsStruct s;
        s.FreqTable.fill(7.0);
        s.FromJson(parse("{\"SETTINGS\": {\"MEAS\": " + meas + "}}"));
        QCOMPARE(s.FreqTableLen, len);
        QCOMPARE((QList<double>{s.FreqTable[0], s.FreqTable[1], s.FreqTable[2], s.FreqTable[3]}), head);
        // Entry 63 changes only when the whole table is read.
        if (len == 64)
            QCOMPARE(s.FreqTable[63], 64.0);
        else
            QCOMPARE(s.FreqTable[63], 7.0);
    }

    void holderWithoutUsableSettingsChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("json");
        // None of these holders yields an object-valued section with keys, and FromJson is
        // expected to leave every field as it was. This contrasts with a present but empty DEVICE
        // object, tested next.
        QTest::newRow("no SETTINGS") << QByteArray(R"({"DEVICE": {"DeviceNum": 5}})");
        QTest::newRow("empty SETTINGS") << QByteArray(R"({"SETTINGS": {}})");
        QTest::newRow("SETTINGS not an object") << QByteArray(R"({"SETTINGS": [1, 2]})");
        QTest::newRow("sections not objects")
            << QByteArray(R"({"SETTINGS": {"DEVICE": 1, "MEAS": [], "PARAM": "x", "CONTROL": null}})");
    }
    void holderWithoutUsableSettingsChangesNothing()
    {
        QFETCH(QByteArray, json);
        TMeasurementSettingsStruct s = unusual();
        const QJsonObject before = settingsOf(s);
        s.FromJson(parse(json));
        QCOMPARE(settingsOf(s), before);
    }

    void emptyDeviceSectionResetsOnlyDevice()
    {
        TMeasurementSettingsStruct s = unusual();
        QJsonObject expected = settingsOf(s);
        // An empty DEVICE object zeroes DeviceNum, CREF and TGREF instead of keeping them. Every
        // other section stays as written before.
        s.FromJson(parse(R"({"SETTINGS": {"DEVICE": {}}})"));
        QCOMPARE(s.DeviceNum, 0);
        QCOMPARE(s.CREF, 0.0);
        QCOMPARE(s.TGREF, 0.0);
        expected["DEVICE"] = QJsonObject{{"DeviceNum", 0}, {"CREF", 0}, {"TGREF", 0}};
        QCOMPARE(settingsOf(s), expected);
    }

    void olderLayoutReadsCompletely()
    {
        // PARAM keys inside MEAS, no PARAM section.
        const QJsonObject holder = parse(R"({"SETTINGS": {
            "DEVICE": {"DeviceNum": 42},
            "MEAS": {"MainFreq": 55, "TestMode": 47, "TestV": 10000, "FreqTableLen": 0,
                     "Temp": 35.5, "Windings": 1, "Windings2": 2, "Scheme": 20, "Phase": [true, true, false],
                     "TransformerConstruction": 2, "DAR": [1.4, 1.9], "PI": [1.2, 1.5],
                     "BaseTgH": [0.3, 0.3, 0.3], "BaseCapL": [10, 20, 30], "RIsol": 1000, "DK2": 3,
                     "IsMain": true, "IsC2": 1, "Side": 2, "Isol": 1, "NormIndex": 1, "TestModeFree": 33},
            "CONTROL": {"Command": "stop"}}})");
        // When there is no PARAM section, the PARAM keys are read from MEAS. A key missing there
        // becomes 0, as BaseTgM shows, rather than keeping its default.
        TMeasurementSettingsStruct s;
        s.FromJson(holder);
        QCOMPARE(s.DeviceNum, 42);
        QCOMPARE(s.MainFreq, 55.0);
        QCOMPARE(s.TestMode, 47);
        QCOMPARE(s.Temp, 35.5);
        QCOMPARE(s.Windings, 1);
        QCOMPARE(s.Windings2, 2);
        QCOMPARE(s.Scheme, 20);
        QCOMPARE(s.Phase, (std::array<bool, 3>{true, true, false}));
        QCOMPARE(s.TransformerConstruction, 2);
        QCOMPARE(s.DAR, (std::array<double, 2>{1.4, 1.9}));
        QCOMPARE(s.PI, (std::array<double, 2>{1.2, 1.5}));
        QCOMPARE(s.BaseTgH, (std::array<double, 3>{0.3, 0.3, 0.3}));
        QCOMPARE(s.BaseTgM, (std::array<double, 3>{0, 0, 0})); // missing in the file
        QCOMPARE(s.BaseCapL, (std::array<double, 3>{10, 20, 30}));
        QCOMPARE(s.RIsol, 1000.0);
        QCOMPARE(s.DK2, 3.0);
        QVERIFY(s.IsMain);
        // IsC2 was given as the number 1 and still reads as true.
        QVERIFY(s.IsC2);
        QCOMPARE(s.Side, 2);
        QCOMPARE(s.Isol, 1);
        QCOMPARE(s.NormIndex, 1);
        QCOMPARE(s.TestModeFree, 33);
        QCOMPARE(s.Command, QStringLiteral("stop"));
    }

    void paramSectionDecidesOverMeas()
    {
        TMeasurementSettingsStruct s;
        s.FromJson(parse(R"({"SETTINGS": {"MEAS": {"Scheme": 5, "Temp": 30},
                                           "PARAM": {"Scheme": 7, "IsMain": true}}})"));
        // Only PARAM is used for these keys when it exists. MEAS's Scheme 5 is overridden, and
        // MEAS's Temp is ignored.
        QCOMPARE(s.Scheme, 7);
        QCOMPARE(s.Temp, 0.0); // PARAM read last, key missing there
        QVERIFY(s.IsMain);
    }

    void measWithoutParamKeysClearsParams()
    {
        TMeasurementSettingsStruct s;
        s.Phase = {false, true, false};
        s.FromJson(parse(R"({"SETTINGS": {"MEAS": {"TestV": 700}}})"));
        QCOMPARE(s.TestV, 700);
        // The PARAM fields are read even though no MEAS key names them. Each one falls back to 0
        // or false, except Phase, which keeps its value when absent.
        QCOMPARE(s.Windings2, 0);
        QCOMPARE(s.TransformerConstruction, 0);
        QVERIFY(!s.IsMain);
        QCOMPARE(s.RIsol, 0.0);
        QCOMPARE(s.BaseCapH, (std::array<double, 3>{0, 0, 0}));
        QCOMPARE(s.Phase, (std::array<bool, 3>{false, true, false})); // unchanged
    }

    void phases_data()
    {
        QTest::addColumn<QByteArray>("phase");
        // Phase is only touched when it is an array. Position i becomes the entry's bool if that
        // entry is a JSON bool, and false otherwise. Positions past the array's end keep their
        // value, and entries past 3 are ignored.
        QTest::addColumn<QList<bool>>("expected"); // starting from true, true, true
        QTest::newRow("one false") << QByteArray("[false]") << QList<bool>{false, true, true};
        QTest::newRow("number") << QByteArray("1") << QList<bool>{true, true, true};
        QTest::newRow("non-booleans") << QByteArray(R"([1, "true", true])") << QList<bool>{false, false, true};
        QTest::newRow("four entries") << QByteArray("[false, false, false, true]") << QList<bool>{false, false, false};
        QTest::newRow("empty") << QByteArray("[]") << QList<bool>{true, true, true};
    }
    void phases()
    {
        QFETCH(QByteArray, phase);
        QFETCH(QList<bool>, expected);
        TMeasurementSettingsStruct s;
        s.Phase = {true, true, true};
        s.FromJson(parse(R"({"SETTINGS": {"PARAM": {"Phase": )" + phase + "}}}"));
        QCOMPARE((QList<bool>{s.Phase[0], s.Phase[1], s.Phase[2]}), expected);
    }

    void outOfRangeNumbersReadAsZero_data()
    {
        QTest::addColumn<QByteArray>("json");
        // DeviceNum is accepted only as an integral number within int range. Fractions, values
        // outside that range and text all read as 0.
        QTest::newRow("serial above int") << QByteArray(R"({"SETTINGS": {"DEVICE": {"DeviceNum": 3000000000}}})");
        QTest::newRow("serial below int") << QByteArray(R"({"SETTINGS": {"DEVICE": {"DeviceNum": -3000000000}}})");
        QTest::newRow("fraction") << QByteArray(R"({"SETTINGS": {"DEVICE": {"DeviceNum": 11.5}}})");
        QTest::newRow("text") << QByteArray(R"({"SETTINGS": {"DEVICE": {"DeviceNum": "11"}}})");
    }
    void outOfRangeNumbersReadAsZero()
    {
        QFETCH(QByteArray, json);
        TMeasurementSettingsStruct s;
        s.FromJson(parse(json));
        QCOMPARE(s.DeviceNum, 0);
    }

    void copyTo()
    {
        const TMeasurementSettingsStruct source = [] {
            TMeasurementSettingsStruct s = unusual();
            s.FreqTableLen = 2;
            s.DeviceShortForm = true;
            return s;
        }();
        TMeasurementSettingsStruct target;
        target.FreqTable.fill(-5.0);
        target.DeviceVersion = 3;
        target.FileName = QStringLiteral("/keep.json");
        // CopyTo copies only the first FreqTableLen table entries. It does copy the in-memory M_ID
        // and DeviceShortForm, and it leaves DeviceVersion and FileName of the target as they
        // were.
        source.CopyTo(&target);

        QCOMPARE(target.FreqTable[0], 10.0);
        QCOMPARE(target.FreqTable[1], 20.0);
        for (int i = 2; i < 64; ++i)
            QCOMPARE(target.FreqTable[i], -5.0);
        QCOMPARE(target.M_ID, 77);
        QVERIFY(target.DeviceShortForm);
        QCOMPARE(target.Command, source.Command);
        QCOMPARE(target.DeviceVersion, 3);
        QCOMPARE(target.FileName, QStringLiteral("/keep.json"));

        // Apart from the unused table entries the two agree.
        target.FreqTable = source.FreqTable;
        TMeasurementSettingsStruct full = source;
        target.DeviceShortForm = full.DeviceShortForm = false;
        QCOMPARE(settingsOf(target), settingsOf(full));

        // Nothing to copy: a negative length touches no entry; null is ignored.
        TMeasurementSettingsStruct odd;
        odd.FreqTableLen = -4;
        odd.FreqTable.fill(9.0);
        // The length -4 is copied as is, but no table entry is written, so entry 0 keeps the 10
        // copied before.
        odd.CopyTo(&target);
        QCOMPARE(target.FreqTableLen, -4);
        QCOMPARE(target.FreqTable[0], 10.0);
        // A null target is expected to be ignored rather than dereferenced.
        odd.CopyTo(nullptr);
    }

    void memberwiseCopyIsIndependent()
    {
        TMeasurementSettingsStruct a = unusual();
        // Copy construction must not share storage. Changing the source's arrays after the copy
        // leaves b's values.
        TMeasurementSettingsStruct b = a;
        a.FreqTable[0] = 1.0;
        a.BaseTgH[0] = 9.0;
        a.Phase[0] = true;
        QCOMPARE(b.FreqTable[0], 10.0);
        QCOMPARE(b.BaseTgH[0], 0.2);
        QVERIFY(!b.Phase[0]);
    }

    void writtenFileIsReadableElsewhere()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("settings.json");
        QJsonObject holder;
        // WriteDeviceVersion adds DeviceVersion 200 at the top level beside SETTINGS, which is
        // checked both in the text and by Python.
        WriteDeviceVersion(holder);
        holder.insert("TestName", "Ввод A");
        unusual().WriteSettings(holder);
        QVERIFY(TSavedJSONParameters::SaveJsonToFile(path, holder));

        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        // The saved text is indented by four spaces with keys in sorted order. DeviceVersion
        // therefore comes before SETTINGS, and CONTROL is the first section.
        QVERIFY(text.startsWith("{\n    \"DeviceVersion\": 200,\n    \"SETTINGS\": {\n        \"CONTROL\""));

        const QString python = QStandardPaths::findExecutable("python3");
        // The byte-level check above runs everywhere. The Python parse only runs where python3 can
        // be found.
        if (python.isEmpty())
            QSKIP("python3 not available");
        QProcess p;
        // The script asserts that every object's keys are already sorted, then prints selected
        // values. Python shows JSON booleans as True and False, which is why the expected line
        // reads [False, True, True] True.
        p.start(python, {"-c",
                         "import json,sys\n"
                         "d=json.load(open(sys.argv[1],encoding='utf-8'))\n"
                         "def sorted_keys(o):\n"
                         "    if isinstance(o,dict):\n"
                         "        assert list(o)==sorted(o), list(o)\n"
                         "        for v in o.values(): sorted_keys(v)\n"
                         "sorted_keys(d)\n"
                         "s=d['SETTINGS']\n"
                         "print(d['DeviceVersion'], s['DEVICE']['DeviceNum'], len(s['MEAS']['FreqTable']),"
                         " s['PARAM']['Phase'], s['PARAM']['IsC2'], s['CONTROL']['Command'])\n",
                         path});
        // Waits up to 60 s for the interpreter. The exit code 0 also confirms that the sorted-key
        // assertions held.
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
                 QStringLiteral("200 123 64 [False, True, True] True Сброс"));
    }
};

// The settings tests need no GUI, so the test runs without a widget application.
QTEST_GUILESS_MAIN(tst_MeasurementSettings)
#include "tst_measurementsettings.moc"
