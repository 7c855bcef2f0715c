/*
 * Tests how the device records read and write their JSON: TDeviceStruct, TDevParamStruct,
 * TStatusStruct, TMeasurementResultsStruct with its per-channel TResultValue records,
 * TMeasurementResultsAddStruct and TMeasurementDataStruct. FromJson reads a board reply or a file,
 * FromStoredJson reads a stored measurement, and WriteJson or ToJson write sections that
 * SaveJsonToFile stores. The global StatusTimeLeft is shared state: a status read by
 * TStatusStruct::FromJson or found beside "RESULTS" sets it, while one nested inside "RESULTS" or
 * read by FromStoredJson does not. For that reason init resets it and tests preset it to detect
 * writes. Round trips go through a temporary directory, and one test cross-checks the written form
 * with python3.
 */
#include "DeviceStructs.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Invalid or non-object text gives an empty object, since object() of a null document is empty.
QJsonObject parse(const QByteArray& text)
{
    return QJsonDocument::fromJson(text).object();
}

QJsonArray numbers(int count, double first, double step = 1.0)
{
    // numbers(3, 100) gives [100, 101, 102]; numbers(24, 50, 25) runs from 50 to 625.
    QJsonArray array;
    for (int i = 0; i < count; ++i)
        array.append(first + i * step);
    return array;
}

using Rec = TMeasurementResultsStruct;

// A results record with a distinct value in every written field.
void fillDistinct(Rec& r)
{
    // Each channel's values sit on their own base, 1000, 2000 or 3000, so a field read into the
    // wrong channel or record shows up in compareStored.
    r.Errors = 0x401;
    r.Avrgs = 7;
    r.State = 3;
    r.Serial = 65535;
    r.Ver = 2.5;
    r.DCV = 1000.5;
    r.ACV = 10000.25;
    r.FreqMeas = 55.5;
    r.Temper = 41.0;
    r.TransTemper = 38.0;
    r.TransCurr = 0.75;
    r.InvCurrent = 3.5;
    r.InvVoltage = 310.0;
    r.METHODID = 34;
    r.Counter = 12;
    r.Averages = 9;
    r.M_ID = 4242;
    for (int ch = 0; ch < Rec::ChannelCount; ++ch) {
        const double base = (ch + 1) * 1000.0;
        r.Channel[ch][Rec::RecCurrent].Val = base + 1;
        r.Channel[ch][Rec::RecCapacitance].Val = base + 19;
        r.Channel[ch][Rec::RecTg].Val = base + 20;
        r.Channel[ch][Rec::RecResistance].Val = base + 14;
        for (int i = 0; i < 2; ++i) {
            r.Channel[ch][Rec::RecCapacitance].Val2Fr[i] = base + 190 + i;
            r.Channel[ch][Rec::RecTg].Val2Fr[i] = base + 200 + i;
        }
        for (int i = 0; i < 24; ++i) {
            r.Channel[ch][Rec::RecCapacitance].ValArr[i] = base + 1900 + i;
            r.Channel[ch][Rec::RecTg].ValArr[i] = base + 2000 + i;
            // Frequency and voltage arrays are stored once, from channel A.
            r.Channel[ch][Rec::RecFrequency].ValArr[i] = 50.0 + 10 * i;
            r.Channel[ch][Rec::RecVoltage].ValArr[i] = 100.0 * (i + 1);
        }
        for (int i = 0; i < 4; ++i) {
            r.Channel[ch][Rec::RecResistance].Val4[i] = base + 140 + i;
            // Ratio values exist for the first two channels only, matching R_ratio and R_ratio2.
            if (ch < 2)
                r.Channel[ch][Rec::RecRatio].Val4[i] = base + 410 + i;
        }
        r.Channel[ch][Rec::RecResistance].Graph = {base, base + 0.5, base + 1.5};
        r.Channel[ch][Rec::RecResistance].GraphLen = 3;
    }
    // Set after the loop, so only channel A carries a scalar voltage; 9999 differs from every
    // array value.
    r.Channel[0][Rec::RecVoltage].Val = 9999.0;
}

// Compares everything that a measurement file carries.
void compareStored(const Rec& a, const Rec& b)
{
    // The read-back record comes first, so a failure reports the read value as actual.
    QCOMPARE(b.Errors, a.Errors);
    QCOMPARE(b.Avrgs, a.Avrgs);
    QCOMPARE(b.State, a.State);
    QCOMPARE(b.Serial, a.Serial);
    QCOMPARE(b.Ver, a.Ver);
    QCOMPARE(b.DCV, a.DCV);
    QCOMPARE(b.ACV, a.ACV);
    QCOMPARE(b.FreqMeas, a.FreqMeas);
    QCOMPARE(b.Temper, a.Temper);
    QCOMPARE(b.TransTemper, a.TransTemper);
    QCOMPARE(b.TransCurr, a.TransCurr);
    QCOMPARE(b.InvCurrent, a.InvCurrent);
    QCOMPARE(b.InvVoltage, a.InvVoltage);
    QCOMPARE(b.METHODID, a.METHODID);
    QCOMPARE(b.Counter, a.Counter);
    QCOMPARE(b.Averages, a.Averages);
    QCOMPARE(b.M_ID, a.M_ID);
    QCOMPARE(b.Channel[0][Rec::RecVoltage].Val, a.Channel[0][Rec::RecVoltage].Val);
    for (int ch = 0; ch < Rec::ChannelCount; ++ch) {
        for (int no : {int(Rec::RecCurrent), int(Rec::RecCapacitance), int(Rec::RecTg), int(Rec::RecResistance)})
            QCOMPARE(b.Channel[ch][no].Val, a.Channel[ch][no].Val);
        for (int no : {int(Rec::RecCapacitance), int(Rec::RecTg)}) {
            QVERIFY(b.Channel[ch][no].Val2Fr == a.Channel[ch][no].Val2Fr);
            QVERIFY(b.Channel[ch][no].ValArr == a.Channel[ch][no].ValArr);
        }
        QVERIFY(b.Channel[ch][Rec::RecFrequency].ValArr == a.Channel[ch][Rec::RecFrequency].ValArr);
        QVERIFY(b.Channel[ch][Rec::RecVoltage].ValArr == a.Channel[ch][Rec::RecVoltage].ValArr);
        QVERIFY(b.Channel[ch][Rec::RecResistance].Val4 == a.Channel[ch][Rec::RecResistance].Val4);
        QCOMPARE(b.Channel[ch][Rec::RecResistance].Graph, a.Channel[ch][Rec::RecResistance].Graph);
        QCOMPARE(b.Channel[ch][Rec::RecResistance].GraphLen, a.Channel[ch][Rec::RecResistance].GraphLen);
    }
    // Only channels A and B have ratio values to compare.
    QVERIFY(b.Channel[0][Rec::RecRatio].Val4 == a.Channel[0][Rec::RecRatio].Val4);
    QVERIFY(b.Channel[1][Rec::RecRatio].Val4 == a.Channel[1][Rec::RecRatio].Val4);
}

} // namespace

class tst_DeviceStructs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // StatusTimeLeft is global; starting each test at 0 keeps one test's reads from leaking into
    // the next.
    void init() { StatusTimeLeft = 0; }

    void deviceReader()
    {
        TDeviceStruct d;
        d.DEVICETYPE = QStringLiteral("Kalvar");
        d.SERIAL = 5;
        // A file without a "DEVICE" object, or with a non-object one, leaves every field as it
        // was.
        d.FromJson(parse(R"({"OTHER": {}})"));
        QCOMPARE(d.DEVICETYPE, QStringLiteral("Kalvar"));
        d.FromJson(parse(R"({"DEVICE": "text"})"));
        QCOMPARE(d.SERIAL, 5);

        d.FromJson(parse(R"({"DEVICE": {"DEVICETYPE": "Board", "VER": "2.01", "SERIAL": 321, "HWVER": 1.5}})"));
        QCOMPARE(d.DEVICETYPE, QStringLiteral("Board"));
        QCOMPARE(d.VER, QStringLiteral("2.01"));
        QCOMPARE(d.SERIAL, 321);
        QCOMPARE(d.HWVER, 1.5);

        // Present section, wrong types: every field takes its neutral value.
        d.FromJson(parse(R"({"DEVICE": {"DEVICETYPE": 7, "VER": null, "SERIAL": "9", "HWVER": "1"}})"));
        QCOMPARE(d.DEVICETYPE, QString());
        QCOMPARE(d.VER, QString());
        QCOMPARE(d.SERIAL, 0);
        QCOMPARE(d.HWVER, 0.0);

        QJsonObject out;
        d.DEVICETYPE = QStringLiteral("K");
        d.SERIAL = 17;
        d.ToJson(out);
        QCOMPARE(out.keys(), QStringList {"DEVICE"});
        // QJsonObject keys come back sorted, so this lists every key ToJson writes and nothing
        // else.
        QCOMPARE(out["DEVICE"].toObject().keys(), (QStringList {"DEVICETYPE", "HWVER", "SERIAL", "VER"}));
        TDeviceStruct back;
        back.FromJson(out);
        QCOMPARE(back.DEVICETYPE, QStringLiteral("K"));
        QCOMPARE(back.SERIAL, 17);
    }

    void devParamKeepsPresetsForMissingSection()
    {
        TDevParamStruct p;
        p.LTCI = 10.0;
        p.LTCV = 141.0;
        // Without "DEVPARAM" the presets survive; once the section exists, a missing LTCV reads 0.
        p.FromJson(parse(R"({"DEVICE": {}})"));
        QCOMPARE(p.LTCI, 10.0);
        QCOMPARE(p.LTCV, 141.0);
        p.FromJson(parse(R"({"DEVPARAM": {"LTCI": 2.5}})"));
        QCOMPARE(p.LTCI, 2.5);
        QCOMPARE(p.LTCV, 0.0);
        QJsonObject out;
        p.ToJson(out);
        // Comparing whole objects also proves that ToJson writes no extra keys.
        QCOMPARE(out["DEVPARAM"].toObject(), parse(R"({"LTCI": 2.5, "LTCV": 0})"));
    }

    void statusSerial_data()
    {
        // Serial is taken only as a whole number from 0 to 65535; anything else, a quoted number
        // included, reads 0.
        QTest::addColumn<QByteArray>("serial");
        QTest::addColumn<int>("expected");
        QTest::newRow("in range") << QByteArray("1234") << 1234;
        QTest::newRow("largest") << QByteArray("65535") << 65535;
        QTest::newRow("above 16 bits") << QByteArray("70000") << 0;
        QTest::newRow("negative") << QByteArray("-1") << 0;
        QTest::newRow("fraction") << QByteArray("11.5") << 0;
        QTest::newRow("text") << QByteArray("\"12\"") << 0;
    }
    void statusSerial()
    {
        QFETCH(QByteArray, serial);
        QFETCH(int, expected);
        TStatusStruct s;
        // The serial text goes into the JSON unquoted, so the last row's value is a JSON string.
        s.FromJson(parse("{\"STATUS\": {\"Serial\": " + serial + "}}"));
        QCOMPARE(int(s.Serial), expected);
    }

    void statusReadWrite()
    {
        TStatusStruct s;
        // Defaults before any read: Serial 11, Temper 25, TransCurr 1.5.
        QCOMPARE(int(s.Serial), 11);
        QCOMPARE(s.Temper, 25.0);
        QCOMPARE(s.TransCurr, 1.5);

        // No "STATUS" object: nothing changes, TimeLeft included.
        StatusTimeLeft = 9;
        // An array under "STATUS" counts as no section.
        s.FromJson(parse(R"({"STATUS": [1, 2]})"));
        QCOMPARE(int(s.Serial), 11);
        QCOMPARE(StatusTimeLeft, 9);

        s.FromJson(parse(R"({"STATUS": {"Errors": 1024, "State": 3, "TimeLeft": 42, "Serial": 77,
                       "Ver": 1.25, "DCV": 1.5, "ACV": 2.5, "FreqMeas": 50, "Temper": 30,
                       "TransTemper": 31, "TransCurr": 0.5, "InvCurrent": 4, "InvVoltage": 5, "Avrgs": 6}})"));
        QCOMPARE(s.Errors, 1024);
        QCOMPARE(s.State, 3);
        QCOMPARE(StatusTimeLeft, 42);
        QCOMPARE(int(s.Serial), 77);
        QCOMPARE(s.Ver, 1.25);
        QCOMPARE(s.FreqMeas, 50.0);
        QCOMPARE(s.TransTemper, 31.0);
        QCOMPARE(s.InvVoltage, 5.0);
        QCOMPARE(s.Avrgs, 6);

        // Missing keys of a present section read as 0 (Temper too).
        s.FromJson(parse(R"({"STATUS": {"State": 1}})"));
        QCOMPARE(s.Temper, 0.0);
        QCOMPARE(int(s.Serial), 0);
        QCOMPARE(StatusTimeLeft, 0);

        s.Serial = 65535;
        StatusTimeLeft = 5;
        QJsonObject out;
        // WriteJson writes the full status under "STATUS", with TimeLeft taken from the global.
        s.WriteJson(out);
        const QJsonObject status = out["STATUS"].toObject();
        QCOMPARE(status.keys(), (QStringList {"ACV", "Avrgs", "DCV", "Errors", "FreqMeas", "InvCurrent",
                                              "InvVoltage", "Serial", "State", "Temper", "TimeLeft",
                                              "TransCurr", "TransTemper", "Ver"}));
        QCOMPARE(status["Serial"].toInt(), 65535);
        QCOMPARE(status["TimeLeft"].toInt(), 5);

        // ToJson of a status writes nothing.
        QJsonObject none;
        s.ToJson(none);
        QVERIFY(none.isEmpty());

        // copy is taken before EmulatorSteps changes; copy2 shows that the copy constructor
        // carries EmulatorSteps.
        TStatusStruct copy(s);
        s.EmulatorSteps = 7;
        TStatusStruct copy2(s);
        QCOMPARE(copy2.EmulatorSteps, 7.0);
        QCOMPARE(copy.Serial, s.Serial);
    }

    // A board reply: "STATUS" beside "RESULTS".
    void resultsFromBoardReply()
    {
        // The two-frequency arrays hold 2 values, so Tg_C2Fr's third element is dropped.
        QJsonObject res1 {{"ACVolt", 10000}, {"Cap_A_pf", 300.5}, {"Cap_B_pf", 301.5}, {"Cap_C_pf", 302.5},
                          {"Tg_A", 0.1}, {"Tg_B", 0.2}, {"Tg_C", 0.3},
                          {"Cap_A_pf2Fr", QJsonArray {1, 2}}, {"Tg_C2Fr", QJsonArray {5, 6, 7}}};
        // Cap_B_pfArr has 30 values for a 24-slot array, Tg_A_pfArr only 3, and UArr holds a
        // string that reads 0.
        QJsonObject res2 {{"Cap_B_pfArr", numbers(30, 1)}, {"Tg_A_pfArr", numbers(3, 100)},
                          {"FreqArr", numbers(24, 50, 25)}, {"UArr", QJsonArray {1, "x", 3}}};
        // R_15, R_60 and R_600 land in channels A, B and C of the resistance record, and R_ratio
        // and R_ratio2 land in channels A and B of the ratio record. R_600's six values are cut to
        // four.
        QJsonObject dcv {{"R_15", numbers(4, 15)}, {"R_60", numbers(4, 60)}, {"R_600", numbers(6, 600)},
                         {"R_ratio", numbers(4, 1.5)}, {"R_ratio2", numbers(2, 2.5)}};
        // R0 is channel A's series; the empty R2 clears the series preset on channel C, and R1 is
        // absent.
        QJsonObject graph {{"R0", numbers(600, 0)}, {"R2", QJsonArray {}}};
        QJsonObject results {{"Counter", 4}, {"METHODID", 44}, {"Averages", 3}, {"M_ID", 513},
                             {"MEAS", QJsonObject {{"I_PhA", 0.5}, {"I_PhC", 0.7}}},
                             {"RES1", res1}, {"RES2", res2}, {"DCV", dcv}, {"GRAPH", graph}};
        // The status sits beside "RESULTS", so this read also sets StatusTimeLeft to 8.
        QJsonObject reply {{"STATUS", QJsonObject {{"State", 3}, {"TimeLeft", 8}, {"Serial", 12}}},
                           {"RESULTS", results}};

        auto r = std::make_unique<Rec>();
        // Values that shorter arrays must leave alone.
        r->Channel[0][Rec::RecTg].ValArr.fill(-1);
        r->Channel[2][Rec::RecResistance].Graph = {1, 2};
        r->Channel[2][Rec::RecResistance].GraphLen = 2;
        r->FromJson(reply);

        QCOMPARE(r->State, 3);
        QCOMPARE(int(r->Serial), 12);
        QCOMPARE(StatusTimeLeft, 8);
        QCOMPARE(r->Counter, 4);
        QCOMPARE(r->METHODID, 44);
        QCOMPARE(r->Averages, 3);
        QCOMPARE(int(r->M_ID), 513);

        // Scalars: missing keys of a present section read 0, the record is marked.
        const TResultValue& iB = r->Channel[1][Rec::RecCurrent];
        QCOMPARE(iB.Val, 0.0);
        // No and Id are set by the read even when the value itself is missing from the reply.
        QCOMPARE(iB.No, 1);
        QCOMPARE(iB.Id, 1);
        QCOMPARE(r->Channel[2][Rec::RecCurrent].Val, 0.7);
        QCOMPARE(r->Channel[0][Rec::RecVoltage].Val, 10000.0);
        QCOMPARE(r->Channel[0][Rec::RecVoltage].Id, 2);
        QCOMPARE(r->Channel[1][Rec::RecCapacitance].Val, 301.5);
        QCOMPARE(r->Channel[1][Rec::RecCapacitance].Id, 8);
        QCOMPARE(r->Channel[2][Rec::RecTg].Val, 0.3);
        QCOMPARE(r->Channel[2][Rec::RecTg].No, 20);
        QCOMPARE(r->Channel[2][Rec::RecTg].Id, 0);

        // Arrays: at most the field's length; shorter arrays keep the rest.
        QCOMPARE(r->Channel[0][Rec::RecCapacitance].Val2Fr[1], 2.0);
        QCOMPARE(r->Channel[2][Rec::RecTg].Val2Fr[1], 6.0);
        const auto& capB = r->Channel[1][Rec::RecCapacitance].ValArr;
        QCOMPARE(capB[0], 1.0);
        QCOMPARE(capB[23], 24.0);
        const auto& tgA = r->Channel[0][Rec::RecTg].ValArr;
        QCOMPARE(tgA[2], 102.0);
        QCOMPARE(tgA[3], -1.0);
        QCOMPARE(tgA[23], -1.0);
        for (int ch = 0; ch < 3; ++ch) {
            // FreqArr and UArr are stored in every channel: element 23 is 50 + 23 * 25 = 625.
            QCOMPARE(r->Channel[ch][Rec::RecFrequency].ValArr[23], 50.0 + 23 * 25);
            QCOMPARE(r->Channel[ch][Rec::RecFrequency].No, 40);
            QCOMPARE(r->Channel[ch][Rec::RecFrequency].Id, 9);
            QCOMPARE(r->Channel[ch][Rec::RecVoltage].ValArr[1], 0.0); // a non-number element
            QCOMPARE(r->Channel[ch][Rec::RecVoltage].ValArr[2], 3.0);
        }
        // R_15 holds 15..18, so slot 3 is 18; R_600 holds 600..605, and its slot 3 is 603.
        QCOMPARE(r->Channel[0][Rec::RecResistance].Val4[3], 18.0);
        QCOMPARE(r->Channel[1][Rec::RecResistance].Val4[0], 60.0);
        QCOMPARE(r->Channel[2][Rec::RecResistance].Val4[3], 603.0);
        QCOMPARE(r->Channel[0][Rec::RecRatio].Val4[1], 2.5);
        QCOMPARE(r->Channel[0][Rec::RecRatio].Id, 4);
        QCOMPARE(r->Channel[1][Rec::RecRatio].Val4[1], 3.5);
        QCOMPARE(r->Channel[1][Rec::RecRatio].Val4[2], 0.0);

        // Series: the whole array; an empty one empties the record.
        QCOMPARE(r->Channel[0][Rec::RecResistance].GraphLen, 600);
        QCOMPARE(r->Channel[0][Rec::RecResistance].Graph.size(), 600);
        QCOMPARE(r->Channel[0][Rec::RecResistance].Graph[599], 599.0);
        QCOMPARE(r->Channel[2][Rec::RecResistance].GraphLen, 0);
        QVERIFY(r->Channel[2][Rec::RecResistance].Graph.isEmpty());
        // Channel B had no R1 and no preset series, so its length stays 0.
        QCOMPARE(r->Channel[1][Rec::RecResistance].GraphLen, 0);
    }

    void resultsHeader_data()
    {
        // A missing "RESULTS" leaves the header alone, while a present but non-object one resets
        // Counter, METHODID and M_ID to 0. An M_ID outside 0..65535 also reads 0.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("counter");
        QTest::addColumn<int>("methodId");
        QTest::addColumn<int>("mId");
        QTest::newRow("no RESULTS: unchanged") << QByteArray(R"({"OTHER": {}})") << 5 << 31 << 6;
        QTest::newRow("RESULTS null") << QByteArray(R"({"RESULTS": null})") << 0 << 0 << 0;
        QTest::newRow("RESULTS array") << QByteArray(R"({"RESULTS": [1]})") << 0 << 0 << 0;
        QTest::newRow("values") << QByteArray(R"({"RESULTS": {"Counter": 2, "METHODID": 45, "M_ID": 65535}})")
                                << 2 << 45 << 65535;
        QTest::newRow("M_ID above 16 bits") << QByteArray(R"({"RESULTS": {"M_ID": 65536}})") << 0 << 0 << 0;
        QTest::newRow("M_ID negative") << QByteArray(R"({"RESULTS": {"M_ID": -5}})") << 0 << 0 << 0;
    }
    void resultsHeader()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, counter);
        QFETCH(int, methodId);
        QFETCH(int, mId);
        // Preset header values show whether each row changed them.
        auto r = std::make_unique<Rec>();
        r->Counter = 5;
        r->METHODID = 31;
        r->M_ID = 6;
        r->Channel[0][Rec::RecTg].Val = 0.5;
        r->FromJson(parse(json));
        QCOMPARE(r->Counter, counter);
        QCOMPARE(r->METHODID, methodId);
        QCOMPARE(int(r->M_ID), mId);
        QCOMPARE(r->Channel[0][Rec::RecTg].Val, 0.5); // records are left
        QCOMPARE(int(r->Serial), 11);               // no status read
    }

    void freshResultsWrittenForm()
    {
        auto r = std::make_unique<Rec>();
        QCOMPARE(r->METHODID, 30);
        QJsonObject out;
        // WriteJson puts the status inside "RESULTS" and writes every array at full length even
        // with nothing measured; GRAPH series are empty arrays.
        r->WriteJson(out);
        QCOMPARE(out.keys(), QStringList {"RESULTS"});
        const QJsonObject results = out["RESULTS"].toObject();
        QCOMPARE(results.keys(), (QStringList {"Averages", "Counter", "DCV", "GRAPH", "MEAS", "METHODID", "M_ID",
                                               "RES1", "RES2", "STATUS"}));
        QCOMPARE(results["METHODID"].toInt(), 30);
        QCOMPARE(results["RES1"].toObject().size(), 16);
        QCOMPARE(results["RES2"].toObject().size(), 8);
        QCOMPARE(results["RES2"]["Tg_C_pfArr"].toArray().size(), 24);
        QCOMPARE(results["DCV"]["R_ratio2"].toArray().size(), 4);
        QCOMPARE(results["RES1"]["Cap_B_pf2Fr"].toArray().size(), 2);
        QCOMPARE(results["GRAPH"]["R1"].toArray(), QJsonArray());

        // The same form checked by an independent JSON reader.
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        // Without python3 the cross-check is skipped, not failed.
        if (python.isEmpty())
            QSKIP("python3 not available");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("results.json"));
        QVERIFY(TSavedJSONParameters::SaveJsonToFile(path, out));
        QProcess p;
        // The script prints METHODID, the nested Serial and Temper, and the length of every list
        // in the four sections, sorted by key.
        p.start(python, {QStringLiteral("-c"), QStringLiteral(
                             "import json,sys\n"
                             "r=json.load(open(sys.argv[1]))['RESULTS']\n"
                             "lens=sorted({k:len(v) for s in ('RES1','RES2','DCV','GRAPH') for k,v in r[s].items()"
                             " if isinstance(v,list)}.items())\n"
                             "print(r['METHODID'], r['STATUS']['Serial'], r['STATUS']['Temper'], lens)"),
                         path});
        // A hung interpreter fails the test after 60 seconds.
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        // Temper prints as 25, not 25.0, because the JSON text carries the whole-number value
        // without a fraction and Python reads it as an int.
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
                 QStringLiteral("30 11 25 [('Cap_A_pf2Fr', 2), ('Cap_A_pfArr', 24), ('Cap_B_pf2Fr', 2), "
                                "('Cap_B_pfArr', 24), ('Cap_C_pf2Fr', 2), ('Cap_C_pfArr', 24), ('FreqArr', 24), "
                                "('R0', 0), ('R1', 0), ('R2', 0), ('R_15', 4), ('R_60', 4), ('R_600', 4), "
                                "('R_ratio', 4), ('R_ratio2', 4), ('Tg_A2Fr', 2), ('Tg_A_pfArr', 24), "
                                "('Tg_B2Fr', 2), ('Tg_B_pfArr', 24), ('Tg_C2Fr', 2), ('Tg_C_pfArr', 24), "
                                "('UArr', 24)]"));
    }

    // A measurement file keeps the status and R_A..R_C inside "RESULTS";
    // reading it back gives what was written.
    void measurementFileRoundTrip()
    {
        auto written = std::make_unique<Rec>();
        fillDistinct(*written);
        TMeasurementResultsAddStruct add;
        add.Add_DateTime = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
        add.Add_TempAir = 18.5;
        add.Add_TempObj = 22.0;
        add.Add_TempRef = 20.0;
        add.IsTempCorrect = true;
        add.AvgIndex = 2;
        add.MethodName = QStringLiteral("Контроль tg и емкости");

        StatusTimeLeft = 17;
        QJsonObject file;
        // Each writer adds its own sections to the same object: the device version, "RESULTS",
        // then "RESULTSADD".
        WriteDeviceVersion(file);
        written->WriteJson(file);
        add.ToJson(file);
        QVERIFY(!file.contains("STATUS"));
        QCOMPARE(file.value("RESULTS")["STATUS"]["TimeLeft"].toInt(), 17);
        // R_B is channel B's resistance, 2000 + 14 = 2014.
        QCOMPARE(file.value("RESULTS")["RES1"]["R_B"].toDouble(), 2014.0);

        QTemporaryDir dir;
        // The name follows MeasurementFilePattern, measurement_*.json.
        const QString path = dir.filePath(QStringLiteral("measurement_20240305_140709_freq.json"));
        QVERIFY(TSavedJSONParameters::SaveJsonToFile(path, file));

        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The object is read back from disk, so the test covers the stored text rather than the
        // object in memory.
        const QJsonObject loaded = QJsonDocument::fromJson(f.readAll()).object();

        // A stored status never changes the live TimeLeft.
        StatusTimeLeft = 3;
        auto back = std::make_unique<Rec>();
        back->FromJson(loaded);
        // Everything fillDistinct set must come back, including the status held inside "RESULTS".
        compareStored(*written, *back);
        QCOMPARE(StatusTimeLeft, 3);

        TMeasurementResultsAddStruct addBack;
        addBack.FromJson(loaded);
        QCOMPARE(addBack.Add_DateTime, add.Add_DateTime);
        QCOMPARE(addBack.Add_TempAir, 18.5);
        QCOMPARE(addBack.Add_TempObj, 22.0);
        QCOMPARE(addBack.IsTempCorrect, true);
        QCOMPARE(addBack.AvgIndex, 2);
        QCOMPARE(addBack.MethodName, add.MethodName);

        // A status beside "RESULTS" (a board reply) takes precedence.
        QJsonObject both = loaded;
        both.insert("STATUS", QJsonObject {{"State", 2}, {"TimeLeft", 4}});
        auto reply = std::make_unique<Rec>();
        reply->FromJson(both);
        QCOMPARE(reply->State, 2);
        // The status beside "RESULTS" lacks Errors, so Errors reads 0 rather than the stored
        // 0x401.
        QCOMPARE(reply->Errors, 0);
        QCOMPARE(StatusTimeLeft, 4);
    }

    // A stored measurement never sets the live TimeLeft, whichever layout
    // its status has; the fields are read as from a board reply.
    void storedResultsLeaveTimeLeft_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("state");
        QTest::newRow("beside") << QByteArray(R"({"STATUS": {"State": 3, "TimeLeft": 40}, "RESULTS": {"Counter": 2}})")
                                << 3;
        QTest::newRow("inside") << QByteArray(R"({"RESULTS": {"Counter": 2, "STATUS": {"State": 1, "TimeLeft": 40}}})")
                                << 1;
        // When both are present, the status beside "RESULTS" wins, so the state is 2.
        QTest::newRow("both")
            << QByteArray(R"({"STATUS": {"State": 2, "TimeLeft": 40}, "RESULTS": {"STATUS": {"State": 1, "TimeLeft": 41}}})")
            << 2;
        QTest::newRow("status alone") << QByteArray(R"({"STATUS": {"State": 3, "TimeLeft": 40}})") << 3;
    }
    void storedResultsLeaveTimeLeft()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, state);
        StatusTimeLeft = 6;
        auto r = std::make_unique<Rec>();
        // FromStoredJson reads whichever status the text has but never writes the global.
        r->FromStoredJson(parse(json));
        QCOMPARE(r->State, state);
        QCOMPARE(StatusTimeLeft, 6);
        // The same text as a board reply sets it when the status is beside.
        auto live = std::make_unique<Rec>();
        live->FromJson(parse(json));
        QCOMPARE(live->State, state);
        // Only a status nested inside "RESULTS" leaves the global at 6; any text starting with
        // "STATUS" has it beside and sets 40.
        QCOMPARE(StatusTimeLeft, json.startsWith("{\"RESULTS\"") ? 6 : 40);
    }

    void resultsAddDefaultsAndDateTime()
    {
        TMeasurementResultsAddStruct add;
        QCOMPARE(add.Add_TempAir, 20.0);
        QCOMPARE(add.Add_TempRef, 20.0);
        QCOMPARE(add.Add_TempObj, 20.0);
        QJsonObject out;
        add.ToJson(out);
        // An unset date-time is written as an empty string; a non-string value would have returned
        // the "x" default.
        QCOMPARE(out.value("RESULTSADD")["Add_DateTime"].toString(QStringLiteral("x")), QString());
        QCOMPARE(out["RESULTSADD"].toObject().keys(),
                 (QStringList {"Add_DateTime", "Add_TempAir", "Add_TempObj", "Add_TempRef", "AvgIndex",
                               "IsTempCorrect", "MethodName"}));

        add.Add_TempAir = 5;
        // A non-object "RESULTSADD" leaves the fields as they were.
        add.FromJson(parse(R"({"RESULTSADD": 3})"));
        QCOMPARE(add.Add_TempAir, 5.0);
        // With the section present, a bad date reads invalid, missing temperatures read 0, and the
        // number 1 reads as true.
        add.FromJson(parse(R"({"RESULTSADD": {"Add_DateTime": "garbage", "IsTempCorrect": 1}})"));
        QVERIFY(!add.Add_DateTime.isValid());
        QCOMPARE(add.Add_TempAir, 0.0);
        QCOMPARE(add.IsTempCorrect, true);

        TMeasurementResultsAddStruct target;
        add.MethodName = QStringLiteral("m");
        // The target receives the method name, the flag and the temperatures as they stand now.
        add.CopyTo(&target);
        QCOMPARE(target.MethodName, QStringLiteral("m"));
        QCOMPARE(target.IsTempCorrect, true);
        QCOMPARE(target.Add_TempAir, 0.0);
    }

    void copyToAndClear()
    {
        auto source = std::make_unique<Rec>();
        fillDistinct(*source);
        source->EmulatorSteps = 9;
        source->Channel[0][Rec::RecTg].Graph = {7, 7};
        source->Channel[0][Rec::RecTg].GraphLen = 2;
        source->Channel[1][Rec::RecResistance].Graph.clear();
        source->Channel[1][Rec::RecResistance].GraphLen = 0;

        auto target = std::make_unique<Rec>();
        target->Averages = 1;
        target->M_ID = 2;
        target->Channel[1][Rec::RecResistance].Graph = {42};
        target->Channel[1][Rec::RecResistance].GraphLen = 1;
        // CopyTo skips Averages and M_ID, and the target's EmulatorSteps reads 1 rather than the
        // source's 9.
        source->CopyTo(target.get());

        QCOMPARE(target->Averages, 1);
        QCOMPARE(int(target->M_ID), 2);
        QCOMPARE(target->EmulatorSteps, 1.0);
        QCOMPARE(target->State, 3);
        QCOMPARE(target->Counter, 12);
        QCOMPARE(target->METHODID, 34);
        QCOMPARE(target->Channel[2][Rec::RecTg].ValArr, source->Channel[2][Rec::RecTg].ValArr);
        QCOMPARE(target->Channel[0][Rec::RecResistance].Graph, source->Channel[0][Rec::RecResistance].Graph);
        // An empty source series leaves the target's; other records' series are not copied.
        QCOMPARE(target->Channel[1][Rec::RecResistance].Graph, QVector<double> {42});
        QVERIFY(target->Channel[0][Rec::RecTg].Graph.isEmpty());

        // Copies are independent values.
        source->Channel[0][Rec::RecResistance].Graph[0] = -1;
        // The target keeps channel A's copied base of 1000.
        QCOMPARE(target->Channel[0][Rec::RecResistance].Graph[0], 1000.0);

        // Clear zeroes the header counts and every record's values, No and series, but keeps
        // METHODID and State.
        target->Clear();
        QCOMPARE(target->Counter, 0);
        QCOMPARE(target->Averages, 0);
        QCOMPARE(int(target->M_ID), 0);
        QCOMPARE(target->METHODID, 34);
        QCOMPARE(target->State, 3);
        QCOMPARE(target->Channel[1][Rec::RecResistance].GraphLen, 0);
        QVERIFY(target->Channel[1][Rec::RecResistance].Graph.isEmpty());
        QCOMPARE(target->Channel[2][Rec::RecCapacitance].Val, 0.0);
        QCOMPARE(target->Channel[2][Rec::RecCapacitance].No, 0);
    }

    void dataRecordReadsAndWritesNothing()
    {
        TMeasurementDataStruct d;
        // TMeasurementDataStruct ignores "STATUS": State and Serial keep their defaults of 0 and
        // 11, and WriteJson adds nothing.
        d.FromJson(parse(R"({"STATUS": {"State": 3, "Serial": 5}})"));
        QCOMPARE(d.State, 0);
        QCOMPARE(int(d.Serial), 11);
        QJsonObject out;
        d.WriteJson(out);
        QVERIFY(out.isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_DeviceStructs)
#include "tst_devicestructs.moc"
