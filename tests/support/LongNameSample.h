/*
 * Fills a temporary database with one object built from these long names. Build writes the object
 * with its passport, then three tests' settings.json files, and one stored bushing run beside its
 * test's settings. ObjectPath and TestPath give the breadcrumb texts, joined by " » ", under which
 * the tests find these names. Passport puts the long bushing type on every phase of all three
 * windings.
 */
#pragma once

// An object whose plant, object, brand and test names are as long as the
// program takes them (50 characters; bushing types 100), with a stored
// bushing measurement, in a temporary database. Used by the screen-size
// tests and the gallery.

#include "ComplexReportSample.h"

#include <QJsonArray>
#include <QJsonObject>

namespace longnames {

inline const QString Plant = QStringLiteral("ПС 500 кВ Магистральная-Широкошумная-Щёлковская №1");
inline const QString ObjectName = QStringLiteral("Т-12 ТРДЦНМ-630000/500/220 ЩЖШ зав. № 8451298-МШЖШ");
// The object's folder is the plant folder followed by a shortened object name with the slashes
// written as underscores, since a slash would open a further folder level.
inline const QString ObjectFolder = Plant + QStringLiteral("/Т-12 ТРДЦНМ-630000_500_220");
inline const QString Brand = QStringLiteral("ТРДЦНМ-630000/500/220-У1 модернизированный ЩЖШМ-24");
inline const QString BushingType =
    QStringLiteral("ГМЛБ-500/3150-У1 маслонаполненный герметичный ЩЖШ ГМЛБ-500/3150-У1 маслонаполненный герметичный ЩЖШМ");
inline const QString Bushings = QStringLiteral("Вводы ВН и СН после капитального ремонта ШМЖ 20245");
inline const QString Windings = QStringLiteral("Обмотки ВН-СН-НН после капремонта и сушки ЖШМЩ 245");
inline const QString Free = QStringLiteral("Свободное измерение шинного моста Ш-Щ-Ж после ТО-2");
inline const QString Comment = QStringLiteral("Замер после замены масла в баке и сушки активной ч");

// Breadcrumb text for the object: "Plant » ObjectName"; TestPath appends " » " and the test name.
inline QString ObjectPath()
{
    return Plant + QStringLiteral(" » ") + ObjectName;
}

inline QString TestPath(const QString& test)
{
    return ObjectPath() + QStringLiteral(" » ") + test;
}

// Three windings, each with the long type on all three phases, plus three per-phase passport tg
// and capacitance values for the H winding.
inline QJsonObject Passport()
{
    const QJsonArray types {BushingType, BushingType, BushingType};
    return QJsonObject {{"Brand", Brand},
                        {"Manufacturer", Brand},
                        {"FactoryNumber", QStringLiteral("ЗМШ-8451298/2024-ЩЖШМ-000000000000000000000000000")},
                        {"Windings", 3},
                        {"InputBrandsH", types},
                        {"InputBrandsM", types},
                        {"InputBrandsL", types},
                        {"BaseTgH", QJsonArray {0.40, 0.38, 0.42}},
                        {"BaseCapH", QJsonArray {300.0, 305.0, 298.0}}};
}

// Writes settings.json in the test's own folder under ObjectFolder, with the given settings, the
// test name, the long comment and a fixed save time; returns whether the write succeeded.
inline bool WriteTest(dbtest::TDatabaseFixture& db, const QString& name, const QJsonObject& settings)
{
    return dbtest::writeJson(db.base(ObjectFolder + QLatin1Char('/') + name + QStringLiteral("/settings.json")),
                             {{"DeviceVersion", 200}, {"SETTINGS", settings}, {"TestName", name},
                              {"Comment", Comment}, {"SaveDateTime", "2024-03-01T09:00:00"}});
}

// The object, a bushing test with one stored run, a winding and a free test.
inline bool Build(dbtest::TDatabaseFixture& db)
{
    // Each later result is combined as "write && ok", so every write is still attempted after one
    // fails, and Build returns false if any of them failed.
    bool ok = db.makeObject(ObjectFolder, ObjectName, Comment, Passport());
    // The same first argument, 30, is passed to MeasurementFileName below for the stored run.
    const QJsonObject bushings = complexsample::Settings(30, 0, 0, 0, {true, true, true});
    ok = WriteTest(db, Bushings, bushings) && ok;
    using Values = TBoardSimulator::TChannelValues;
    // One set of values for each of the three channels, built by the simulator's helper for the
    // RESULTS section.
    const QJsonObject results = TBoardSimulator::FixedFrequencyResults(
        {Values {120.5, 0.0045, 306.0}, Values {118.2, 0.0041, 301.5}, Values {121.0, 0.0055, 299.0}});
    // One timestamp serves as the run's Add_DateTime, its SaveDateTime and its file name, so all
    // three agree.
    const QDateTime saved(QDate(2024, 3, 5), QTime(10, 15));
    QJsonObject file {{"DeviceVersion", 200},
                      {"SETTINGS", bushings},
                      {"RESULTS", results},
                      {"RESULTSADD", QJsonObject {{"Add_DateTime", saved.toString(Qt::ISODate)},
                                                  {"Add_TempAir", 12.5}, {"Add_TempObj", 18.0}}},
                      {"Comment", Comment},
                      {"SaveDateTime", saved.toString(Qt::ISODate)}};
    // The measurement file sits in the bushing test's folder beside its settings.json.
    ok = dbtest::writeJson(db.base(ObjectFolder + QLatin1Char('/') + Bushings + QLatin1Char('/')
                                   + MeasurementFileName(30, saved)),
                           file)
         && ok;
    // The winding and free tests get settings only, with no stored run.
    ok = WriteTest(db, Windings, complexsample::Settings(47, 35, -1, 19, {true, false, false})) && ok;
    ok = WriteTest(db, Free, complexsample::Settings(52, 34, 0, 0, {true, true, true})) && ok;
    return ok;
}

} // namespace longnames
