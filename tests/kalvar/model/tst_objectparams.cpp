/*
 * Tests for TObjectParams, the transformer passport written under the "OBJECT" key. They cover
 * JSON writing and reading, saving to and loading from a file, clamping of counts read from a
 * file, tap-voltage arrays written only for windings with a tap changer, terminal names derived
 * from windings, autotransformer flag, PhasesMark and vector groups, and CopyTo. They also cover
 * the free JSON array helpers. sample() sets every persisted field away from its default, so a
 * field that is lost or reset shows up in comparePassports. comparePassports checks the persisted
 * fields one by one, while derived names, FileName and DeviceVersion are compared separately where
 * needed.
 */
#include "ObjectParams.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QJsonObject parse(const QByteArray& text)
{
    // There is no error check: malformed text gives an empty object, which FromJson treats as
    // having no OBJECT.
    return QJsonDocument::fromJson(text).object();
}

QJsonObject objectOf(TObjectParams& p)
{
    QJsonObject top;
    // ToJson takes a non-const object, since writing also refreshes the derived TerminalNames, as
    // the CopyTo test shows.
    p.ToJson(top);
    return top.value("OBJECT").toObject();
}

// A passport with no field left at its default.
TObjectParams sample()
{
    TObjectParams p;
    p.Brand = "ТДТН-40000/110";
    p.Manufacturer = "Maker";
    p.ProductionYear = "1987";
    p.FactoryNumber = "N-42";
    p.InputBrandsH = {"BH1", "BH2", "BH3"};
    p.InputBrandsM = {"BM1", "", "BM3"};
    p.InputBrandsL = {"BL1", "BL2", "BL3"};
    p.InputIsolH = {1, 2, 3};
    p.InputIsolM = {3, 2, 1};
    p.InputIsolL = {2, 2, 2};
    p.BaseTgH = {0.31, 0.32, 0.33};
    p.BaseTgM = {0.41, 0.42, 0.43};
    p.BaseTgL = {0.51, 0.52, 0.53};
    p.BaseCapH = {401.5, 402.5, 403.5};
    p.BaseCapM = {501, 502, 503};
    p.BaseCapL = {601, 602, 603};
    p.Phases = 1;
    p.Power = 40000;
    p.IsAutotransformer = 1;
    p.Windings = 3;
    p.Frequency = 60;
    p.PhasePower = {40000, 20000, 10000};
    p.PhaseVoltage = {110, 35, 10.5};
    p.PhaseCurrent = {210, 330, 550};
    p.VectorGroup = {0, 1, 3};
    p.GroupNumber = {0, 11, 5};
    p.ShortCircuitVoltage = {10.5, 17, 6.5};
    p.OLTC = 0;
    p.NLTC = 1;
    p.CountTaps = {19, 5, 3};
    p.NominalTap = {10, 3, 2};
    for (int k = 0; k < 19; ++k)
        p.TapVoltages[0][k] = 100000 + 1000 * k;
    for (int k = 0; k < 5; ++k)
        p.TapVoltages[1][k] = 36000 + 500 * k;
    p.WindingMaterial = 2;
    p.WindingIsol = 3;
    p.PhasesMark = 1;
    p.NoLoad.NoLoad_Loses = {11.5, 12.5, 13.5};
    p.NoLoad.NoLoad_Ratio = {0.9, 1.1, 1.0};
    return p;
}

void comparePassports(const TObjectParams& a, const TObjectParams& b)
{
    QCOMPARE(a.Brand, b.Brand);
    QCOMPARE(a.Manufacturer, b.Manufacturer);
    QCOMPARE(a.ProductionYear, b.ProductionYear);
    QCOMPARE(a.FactoryNumber, b.FactoryNumber);
    QCOMPARE(a.InputBrandsH, b.InputBrandsH);
    QCOMPARE(a.InputBrandsM, b.InputBrandsM);
    QCOMPARE(a.InputBrandsL, b.InputBrandsL);
    QCOMPARE(a.InputIsolH, b.InputIsolH);
    QCOMPARE(a.InputIsolM, b.InputIsolM);
    QCOMPARE(a.InputIsolL, b.InputIsolL);
    QCOMPARE(a.BaseTgH, b.BaseTgH);
    QCOMPARE(a.BaseTgM, b.BaseTgM);
    QCOMPARE(a.BaseTgL, b.BaseTgL);
    QCOMPARE(a.BaseCapH, b.BaseCapH);
    QCOMPARE(a.BaseCapM, b.BaseCapM);
    QCOMPARE(a.BaseCapL, b.BaseCapL);
    QCOMPARE(a.Phases, b.Phases);
    QCOMPARE(a.Power, b.Power);
    QCOMPARE(a.IsAutotransformer, b.IsAutotransformer);
    QCOMPARE(a.Windings, b.Windings);
    QCOMPARE(a.Frequency, b.Frequency);
    QCOMPARE(a.PhasePower, b.PhasePower);
    QCOMPARE(a.PhaseVoltage, b.PhaseVoltage);
    QCOMPARE(a.PhaseCurrent, b.PhaseCurrent);
    QCOMPARE(a.VectorGroup, b.VectorGroup);
    QCOMPARE(a.GroupNumber, b.GroupNumber);
    QCOMPARE(a.ShortCircuitVoltage, b.ShortCircuitVoltage);
    QCOMPARE(a.OLTC, b.OLTC);
    QCOMPARE(a.NLTC, b.NLTC);
    QCOMPARE(a.CountTaps, b.CountTaps);
    QCOMPARE(a.NominalTap, b.NominalTap);
    QCOMPARE(a.TapVoltages, b.TapVoltages);
    QCOMPARE(a.WindingMaterial, b.WindingMaterial);
    QCOMPARE(a.WindingIsol, b.WindingIsol);
    QCOMPARE(a.PhasesMark, b.PhasesMark);
    QCOMPARE(a.NoLoad.NoLoad_Loses, b.NoLoad.NoLoad_Loses);
    QCOMPARE(a.NoLoad.NoLoad_Ratio, b.NoLoad.NoLoad_Ratio);
}

// Holder of a passport in a file, as the object level keeps it.
struct TPassportFile : public TObjectParams
{
};

} // namespace

class tst_ObjectParams : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void defaultRecordWritesNoTapVoltages()
    {
        TObjectParams p;
        const QJsonObject o = objectOf(p);
        // OLTC and NLTC of -1 mean no tap changer, so no TapVoltages key is written. The default
        // object then has exactly 36 keys.
        QCOMPARE(o.value("Windings").toInt(), 2);
        QCOMPARE(o.value("OLTC").toInt(), -1);
        QCOMPARE(o.value("NLTC").toInt(), -1);
        QCOMPARE(o.value("CountTaps").toArray(), QJsonArray({19, 0, 5}));
        QCOMPARE(o.value("NominalTap").toArray(), QJsonArray({10, 0, 3}));
        QCOMPARE(o.value("PhaseVoltage").toArray(), QJsonArray({6.0, 0.4, 0.4}));
        QCOMPARE(o.value("BaseTgH").toArray(), QJsonArray({0.1, 0.1, 0.1}));
        QCOMPARE(o.value("BaseCapL").toArray(), QJsonArray({300.0, 300.0, 300.0}));
        QCOMPARE(o.value("NoLoad_Loses").toArray(), QJsonArray({0.0, 0.0, 0.0}));
        // IsAutotransformer is written as a number, not a JSON bool.
        QVERIFY(o.value("IsAutotransformer").isDouble());
        QVERIFY(o.value("InputBrandsH").isArray());
        QVERIFY(!o.contains("TapVoltagesHV"));
        QVERIFY(!o.contains("TapVoltagesMV"));
        QVERIFY(!o.contains("TapVoltagesLV"));
        QCOMPARE(o.size(), 36);
    }

    void roundTripKeepsEveryField()
    {
        TObjectParams original = sample();
        QJsonObject top{{"DeviceVersion", 200}, {"OBJECT", QJsonObject{{"stale", 1}}}};
        // ToJson replaces the whole OBJECT value, dropping "stale", and leaves sibling keys such
        // as DeviceVersion alone.
        original.ToJson(top);
        QVERIFY(!top.value("OBJECT").toObject().contains("stale"));
        QCOMPARE(top.value("DeviceVersion").toInt(), 200);

        TObjectParams read;
        read.FromJson(top);
        comparePassports(read, original);
        // Comparing the rewritten objects also covers the derived output that comparePassports
        // does not look at.
        QCOMPARE(objectOf(read), objectOf(original));
    }

    void roundTripThroughFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("object.json");
        TPassportFile written;
        // TPassportFile adds no members, so assigning through the base copies the whole sample.
        static_cast<TObjectParams&>(written) = sample();
        QVERIFY(written.SaveToFile(path));

        TPassportFile read;
        QVERIFY(read.LoadFromFile(path));
        // Loading sets DeviceVersion to 200 from the saved file.
        QCOMPARE(read.DeviceVersion, 200);
        comparePassports(read, written);
        QCOMPARE(read.TerminalNames, written.TerminalNames);
    }

    void tapArraysOnlyForNamedWindings_data()
    {
        // OLTC and NLTC each hold a winding index (0 HV, 1 MV, 2 LV) or -1. A TapVoltages array is
        // written only for the windings they name, so "none" writes no tap key at all.
        QTest::addColumn<int>("oltc");
        QTest::addColumn<int>("nltc");
        QTest::addColumn<QStringList>("present");
        QTest::newRow("none") << -1 << -1 << QStringList();
        QTest::newRow("on-load HV, off-circuit LV") << 0 << 2 << QStringList{"TapVoltagesHV", "TapVoltagesLV"};
        QTest::newRow("on-load MV only") << 1 << -1 << QStringList{"TapVoltagesMV"};
        QTest::newRow("off-circuit HV only") << -1 << 0 << QStringList{"TapVoltagesHV"};
    }

    void tapArraysOnlyForNamedWindings()
    {
        QFETCH(int, oltc);
        QFETCH(int, nltc);
        QFETCH(QStringList, present);
        TObjectParams p;
        p.Windings = 3;
        p.OLTC = oltc;
        p.NLTC = nltc;
        p.CountTaps = {19, 7, 5};
        for (int w = 0; w < 3; ++w)
            for (int k = 0; k < TObjectParams::MaxTaps; ++k)
                p.TapVoltages[w][k] = 1000 * (w + 1) + k;
        const QJsonObject o = objectOf(p);
        const char* keys[3] = {"TapVoltagesHV", "TapVoltagesMV", "TapVoltagesLV"};
        for (int w = 0; w < 3; ++w) {
            QCOMPARE(o.contains(keys[w]), present.contains(keys[w]));
            if (!present.contains(keys[w]))
                continue;
            const QJsonArray a = o.value(keys[w]).toArray();
            // Each written array holds CountTaps[w] entries. For example, MV gets 7 entries, from
            // 2000 to 2006.
            QCOMPARE(a.size(), p.CountTaps[w]);
            QCOMPARE(a.first().toDouble(), 1000.0 * (w + 1));
            QCOMPARE(a.last().toDouble(), 1000.0 * (w + 1) + p.CountTaps[w] - 1);
        }
    }

    void readingResetsMissingAndMistypedKeys()
    {
        TObjectParams p = sample();
        // Mistyped or missing values fall back to 0 or empty, not to the values they had before.
        // That applies to the bool IsAutotransformer, the text Power, the absent PhasePower and
        // NoLoad_Loses, the "x" and 1 array entries, and the 2.5 in an int array. Extra array
        // entries such as "d" are ignored.
        p.FromJson(parse(R"({"OBJECT": {
            "Brand": 5, "IsAutotransformer": true, "Windings": 3, "Power": "big",
            "PhaseVoltage": [110, "x"], "InputBrandsH": ["a", 1, "c", "d"],
            "InputIsolH": [1, 2.5, 3], "OLTC": 0, "NLTC": -1, "CountTaps": [6, 0, 0],
            "TapVoltagesHV": [1, 2, 3]}})"));
        QCOMPARE(p.Brand, QString());
        QCOMPARE(p.IsAutotransformer, 0);
        QCOMPARE(p.Windings, 3);
        QCOMPARE(p.Power, 0.0);
        QCOMPARE(p.PhasePower, (TObjectParams::TDouble3{0, 0, 0}));
        QCOMPARE(p.PhaseVoltage, (TObjectParams::TDouble3{110, 0, 0}));
        QCOMPARE(p.InputBrandsH, (TObjectParams::TString3{"a", "", "c"}));
        QCOMPARE(p.InputIsolH, (TObjectParams::TInt3{1, 0, 3}));
        QCOMPARE(p.NoLoad.NoLoad_Loses, (TObjectParams::TDouble3{0, 0, 0}));
        // A shorter tap array leaves the remaining positions at 0.
        QCOMPARE(p.TapVoltages[0][2], 3.0);
        QCOMPARE(p.TapVoltages[0][3], 0.0);
        QCOMPARE(p.TapVoltages[0][5], 0.0);
        // Positions beyond CountTaps and windings without a changer keep their values.
        QCOMPARE(p.TapVoltages[0][6], 106000.0);
        QCOMPARE(p.TapVoltages[1][0], 36000.0);
    }

    void missingObjectChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("no OBJECT") << QByteArray(R"({"DeviceVersion": 200})");
        QTest::newRow("OBJECT is an array") << QByteArray(R"({"OBJECT": [1, 2]})");
        QTest::newRow("OBJECT is a string") << QByteArray(R"({"OBJECT": "x"})");
    }

    void missingObjectChangesNothing()
    {
        QFETCH(QByteArray, json);
        const TObjectParams before = sample();
        TObjectParams p = before;
        // When OBJECT is missing or not an object, nothing changes, the derived names included.
        p.FromJson(parse(json));
        comparePassports(p, before);
        QCOMPARE(p.TerminalNames, before.TerminalNames);
    }

    // Values that size or index arrays are kept within them, whatever the file says.
    void countsFromFileAreClamped_data()
    {
        // Counts are clamped to 0 to 99 (MaxTaps), and PhasesMark to 0 to 2. A changer index
        // outside 0 to 2 becomes -1. NLTC 2 is kept in a two-winding passport, because LV sits at
        // index 2 and MV stays empty.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("oltc");
        QTest::addColumn<int>("nltc");
        QTest::addColumn<QList<int>>("countTaps");
        QTest::addColumn<QList<int>>("nominalTap");
        QTest::addColumn<int>("phasesMark");
        QTest::newRow("huge counts") << QByteArray(R"({"OBJECT": {"Windings": 2, "OLTC": 0, "NLTC": 2,
                "CountTaps": [100000, 0, 150], "NominalTap": [2147483647, 1, 500], "PhasesMark": 9}})")
            << 0 << 2 << QList<int>{99, 0, 99} << QList<int>{99, 1, 99} << 2;
        QTest::newRow("negative counts") << QByteArray(R"({"OBJECT": {"Windings": 2, "OLTC": 1, "NLTC": -1,
                "CountTaps": [-5, -1, -2147483648], "NominalTap": [-1, -7, 0], "PhasesMark": -4}})")
            << 1 << -1 << QList<int>{0, 0, 0} << QList<int>{0, 0, 0} << 0;
        QTest::newRow("changer on no winding") << QByteArray(R"({"OBJECT": {"Windings": 2, "OLTC": 7, "NLTC": -3,
                "CountTaps": [5, 5, 5], "NominalTap": [1, 1, 1], "PhasesMark": 1}})")
            << -1 << -1 << QList<int>{5, 5, 5} << QList<int>{1, 1, 1} << 1;
    }

    void countsFromFileAreClamped()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, oltc);
        QFETCH(int, nltc);
        QFETCH(QList<int>, countTaps);
        QFETCH(QList<int>, nominalTap);
        QFETCH(int, phasesMark);

        // Long tap arrays: reading must stop at the 99 positions held.
        QJsonObject top = parse(json);
        QJsonObject o = top.value("OBJECT").toObject();
        QJsonArray longArray;
        // Entry k holds k + 1, so the entry at CountTaps - 1 equals CountTaps. This shows the
        // clamped count is the one used for reading.
        for (int k = 0; k < 300; ++k)
            longArray.append(k + 1);
        o.insert("TapVoltagesHV", longArray);
        o.insert("TapVoltagesMV", longArray);
        o.insert("TapVoltagesLV", longArray);
        top.insert("OBJECT", o);

        TObjectParams p;
        p.FromJson(top);
        QCOMPARE(p.OLTC, oltc);
        QCOMPARE(p.NLTC, nltc);
        QCOMPARE(QList<int>(p.CountTaps.begin(), p.CountTaps.end()), countTaps);
        QCOMPARE(QList<int>(p.NominalTap.begin(), p.NominalTap.end()), nominalTap);
        QCOMPARE(p.PhasesMark, phasesMark);
        // TerminalLabels points into TerminalLabels2W at the clamped PhasesMark.
        QCOMPARE(p.TerminalLabels, &TerminalLabels2W[phasesMark]);
        for (int w = 0; w < 3; ++w) {
            if (p.HasTapChanger(w) && p.CountTaps[w] > 0)
                QCOMPARE(p.TapVoltages[w][p.CountTaps[w] - 1], double(p.CountTaps[w]));
        }
        // Writing it back stays within the arrays too.
        const QJsonObject written = objectOf(p);
        for (const char* key : {"TapVoltagesHV", "TapVoltagesMV", "TapVoltagesLV"})
            QVERIFY(written.value(key).toArray().size() <= TObjectParams::MaxTaps);
    }

    void outOfRangeValuesInMemoryStayWithinArrays()
    {
        TObjectParams p;
        p.OLTC = 0;
        p.CountTaps = {1000, 0, 0};
        p.PhasesMark = 17;
        p.VectorGroup = {9, -1, 2};
        const QJsonObject o = objectOf(p);
        // The writer also limits the array to MaxTaps entries when the out-of-range count comes
        // from memory rather than from a file.
        QCOMPARE(o.value("TapVoltagesHV").toArray().size(), TObjectParams::MaxTaps);
        // PhasesMark 17 falls back to the labels at index 0. HV's group code 9 still gives the
        // single name "A", and LV's code 2 gives the pair "b-c".
        QCOMPARE(p.TerminalLabels, &TerminalLabels2W[0]);
        QCOMPARE(p.TerminalNames[0][0], QString("A"));
        QCOMPARE(p.TerminalNames[1][2], QString("b-c"));
    }

    void terminalNames_data()
    {
        QTest::addColumn<int>("windings");
        QTest::addColumn<int>("autotransformer");
        QTest::addColumn<int>("mark");
        QTest::addColumn<QList<int>>("vectorGroups");
        // Names are listed phase by phase, with HV, MV and LV in each. A two-winding passport
        // leaves the MV column empty, or "-" when MV's group is 1. Four windings give the same
        // split labels as three windings with the Russian mark.
        QTest::addColumn<QStringList>("names"); // [phase][winding], row by row

        QTest::newRow("2W Russian, Yn/D") << 2 << 0 << 0 << QList<int>{0, 0, 1}
            << QStringList{"A", "", "a-b", "B", "", "b-c", "C", "", "c-a"};
        QTest::newRow("2W Russian, MV set to delta") << 2 << 0 << 0 << QList<int>{0, 1, 0}
            << QStringList{"A", "-", "a", "B", "-", "b", "C", "-", "c"};
        QTest::newRow("3W IEC") << 3 << 0 << 1 << QList<int>{0, 0, 0}
            << QStringList{"1U", "2U", "3U", "1V", "2V", "3V", "1W", "2W", "3W"};
        QTest::newRow("3W Russian takes split labels") << 3 << 0 << 0 << QList<int>{0, 0, 0}
            << QStringList{"A", "a1", "a2", "B", "b1", "b2", "C", "c1", "c2"};
        QTest::newRow("split LV Russian") << 4 << 0 << 0 << QList<int>{3, 0, 0}
            << QStringList{"A", "a1", "a2", "B", "b1", "b2", "C", "c1", "c2"};
        QTest::newRow("auto 3W Russian") << 3 << 1 << 0 << QList<int>{0, 2, 0}
            << QStringList{"A", "Am-Bm", "a", "B", "Bm-Cm", "b", "C", "Cm-Am", "c"};
        QTest::newRow("auto 2W IEEE, Y HV") << 2 << 1 << 2 << QList<int>{2, 0, 0}
            << QStringList{"H1-H2", "", "X1", "H2-H3", "", "X2", "H3-H1", "", "X3"};
        QTest::newRow("unknown group code gives single names") << 2 << 0 << 2 << QList<int>{5, 0, 3}
            << QStringList{"H1", "", "X1", "H2", "", "X2", "H3", "", "X3"};
    }

    void terminalNames()
    {
        QFETCH(int, windings);
        QFETCH(int, autotransformer);
        QFETCH(int, mark);
        QFETCH(QList<int>, vectorGroups);
        QFETCH(QStringList, names);
        TObjectParams p;
        p.Windings = windings;
        p.IsAutotransformer = autotransformer;
        p.PhasesMark = mark;
        p.VectorGroup = {vectorGroups[0], vectorGroups[1], vectorGroups[2]};
        // The names are derived only from Windings, IsAutotransformer, PhasesMark and VectorGroup.
        p.UpdateTerminalNames();
        QStringList got;
        for (int phase = 0; phase < 3; ++phase)
            for (int w = 0; w < 3; ++w)
                got << p.TerminalNames[phase][w];
        QCOMPARE(got, names);

        // Reading the same passport back derives the same names.
        TObjectParams read;
        QJsonObject top;
        p.ToJson(top);
        read.FromJson(top);
        // FromJson derives names from the same fields, so a round trip reproduces them.
        QCOMPARE(read.TerminalNames, p.TerminalNames);
    }

    void copyToKeepsDerivedNamesUntilNextReadOrWrite()
    {
        TObjectParams source = sample();     // 3 windings, autotransformer, IEC
        source.UpdateTerminalNames();
        source.FileName = "source.json";
        TObjectParams dest;                  // defaults: 2 windings, Russian
        dest.FileName = "dest.json";
        const auto namesBefore = dest.TerminalNames;
        // CopyTo copies the persisted fields only. The target keeps its FileName, its old
        // TerminalNames and its TerminalLabels until a later ToJson or FromJson refreshes them.
        source.CopyTo(&dest);
        comparePassports(dest, source);
        QCOMPARE(dest.FileName, QString("dest.json"));
        QCOMPARE(dest.TerminalNames, namesBefore);
        QCOMPARE(dest.TerminalLabels, &TerminalLabels2W[0]);
        QJsonObject top;
        dest.ToJson(top);
        // The write refreshed the names from the copied fields, which give the IEC name "1U".
        QCOMPARE(dest.TerminalNames, source.TerminalNames);
        QCOMPARE(dest.TerminalNames[0][0], QString("1U"));

        // Copies are independent values.
        dest.TapVoltages[0][0] = -1;
        dest.InputBrandsH[0] = "changed";
        QCOMPARE(source.TapVoltages[0][0], 100000.0);
        QCOMPARE(source.InputBrandsH[0], QString("BH1"));
    }

    void arrayHelpers()
    {
        const QJsonObject o = parse(R"({"i": [1, "2", 3.5, 4, 5], "s": ["x", null], "n": 7})");
        int ints[4] = {9, 9, 9, 9};
        ReadJsonIntArray(o, "i", ints, 4);
        // Entries that are not integral numbers ("2" and 3.5) read as 0, and entries past the
        // requested count of 4 are ignored.
        QCOMPARE(QList<int>(ints, ints + 4), (QList<int>{1, 0, 0, 4}));
        ReadJsonIntArray(o, "n", ints, 4);
        // A key whose value is not an array zeroes all four requested entries.
        QCOMPARE(QList<int>(ints, ints + 4), (QList<int>{0, 0, 0, 0}));
        QString texts[3] = {"a", "b", "c"};
        ReadJsonStringArray(o, "s", texts, 3);
        // A null entry and the position past the array's end both read as an empty string.
        QCOMPARE(QStringList(texts, texts + 3), (QStringList{"x", "", ""}));

        QJsonObject out;
        const int values[2] = {-1, 2};
        WriteJsonIntArray(out, "v", values, 2);
        // Each write helper emits exactly the requested count, so only "x" and "" of the three
        // texts are written.
        WriteJsonStringArray(out, "t", texts, 2);
        QCOMPARE(out.value("v").toArray(), QJsonArray({-1, 2}));
        QCOMPARE(out.value("t").toArray(), QJsonArray({"x", ""}));
    }
};

QTEST_GUILESS_MAIN(tst_ObjectParams)
#include "tst_objectparams.moc"
