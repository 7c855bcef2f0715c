// The database dialog in its view and choice modes, over a small database of
// two substations.

#include "Shots.h"

#include "DatabaseFixture.h"

#include "Settings.h"
#include "database/DatabaseWin.h"

#include <QDateTime>
#include <QFont>

namespace gallery {

namespace {

// Every sample time comes from here: one fixed year, with month, day, hour and minute given.
QDateTime At(int month, int day, int hour, int minute)
{
    return QDateTime(QDate(2024, month, day), QTime(hour, minute));
}

void Measurement(dbtest::TDatabaseFixture& db, const QString& testFolder, int kind, const char* tag,
                 const QDateTime& time, const QString& comment = QString())
{
    // The file name joins the time, to the second, with the tag. Two measurements in one test
    // therefore differ only by time, so equal time and equal tag would give the same path.
    const QString file = QStringLiteral("/measurement_%1_%2.json")
                             .arg(time.toString(QStringLiteral("yyyyMMdd_hhmmss")), QLatin1String(tag));
    db.makeMeasurement(testFolder + file, kind, kind, comment, time);
}

// North gets T-1 with three tests and T-2 with one test and no measurements. South gets AT-1 with
// one measured test and T-3 with no tests. The dialog thus shows filled, empty and bare branches.
void BuildDatabase(dbtest::TDatabaseFixture& db)
{
    const QString north = QStringLiteral("ПС 110 кВ Северная");
    const QString t1 = north + QStringLiteral("/Т-1 ТДН-16000_110");
    db.makeObject(t1, QStringLiteral("Т-1 ТДН-16000/110"), QStringLiteral("зав. № 84512, 1985 г."));
    // Each test folder is made before the measurements whose paths begin with it.
    db.makeTest(t1 + QStringLiteral("/Вводы ВН"), QStringLiteral("Вводы ВН"), 30, At(3, 5, 9, 40));
    Measurement(db, t1 + QStringLiteral("/Вводы ВН"), 30, "freqfix", At(3, 5, 10, 15));
    Measurement(db, t1 + QStringLiteral("/Вводы ВН"), 30, "freqfix", At(3, 5, 10, 42),
                QStringLiteral("после замены масла"));
    Measurement(db, t1 + QStringLiteral("/Вводы ВН"), 30, "freqfix", At(4, 18, 14, 5));
    db.makeTest(t1 + QStringLiteral("/Обмотки ВН-НН"), QStringLiteral("Обмотки ВН-НН"), 47, At(3, 5, 11, 0));
    Measurement(db, t1 + QStringLiteral("/Обмотки ВН-НН"), 47, "freqfixtr", At(3, 5, 11, 25));
    db.makeTest(t1 + QStringLiteral("/Изоляция R60"), QStringLiteral("Изоляция R60"), 49, At(3, 6, 8, 30));
    Measurement(db, t1 + QStringLiteral("/Изоляция R60"), 49, "r60tr", At(3, 6, 8, 52));
    const QString t2 = north + QStringLiteral("/Т-2 ТДН-16000_110");
    db.makeObject(t2, QStringLiteral("Т-2 ТДН-16000/110"));
    db.makeTest(t2 + QStringLiteral("/Вводы ВН"), QStringLiteral("Вводы ВН"), 34, At(3, 7, 10, 0));

    const QString south = QStringLiteral("ПС 220 кВ Южная");
    const QString at1 = south + QStringLiteral("/АТ-1 АТДЦТН-63000_220_110");
    db.makeObject(at1, QStringLiteral("АТ-1 АТДЦТН-63000/220/110"));
    db.makeTest(at1 + QStringLiteral("/Вводы 220 кВ"), QStringLiteral("Вводы 220 кВ"), 34, At(2, 20, 9, 0));
    Measurement(db, at1 + QStringLiteral("/Вводы 220 кВ"), 34, "freq", At(2, 20, 9, 35));
    // T-3 sits under one more folder level than the other objects, so the tree has a deeper
    // branch.
    const QString t3 = south + QStringLiteral("/ОРУ 35 кВ/Т-3 ТМН-6300_35");
    db.makeObject(t3, QStringLiteral("Т-3 ТМН-6300/35"));
}

void ShootDialog(QWidget* owner, int mode, bool readOnly, const QString& name)
{
    // The dialog is constructed, shot and destroyed when the function returns; it is never run
    // with exec.
    TDatabaseWin win(owner, nullptr, mode, readOnly);
    Shoot(name);
}

} // namespace

void ShootDatabase()
{
    dbtest::TDatabaseFixture db;
    BuildDatabase(db);
    // The configuration points at the fixture's data as a remote database before load, so the
    // dialog reads the sample.
    AppConfig.IsRemoteDB = true;
    AppConfig.DBPath = db.data();

    // The dialog takes the frame's geometry and font from its owner.
    db.Owner.resize(1024, 600);
    QFont font(QStringLiteral("Liberation Sans"), 12);
    font.setBold(true);
    db.Owner.setFont(font);
    // The selected object and test paths name T-1 and its bushing test. They are set before load
    // and before the view dialog is built.
    UserSettings.SelectedObjectPath = QStringLiteral(" » Kalvar » ПС 110 кВ Северная » Т-1 ТДН-16000/110");
    UserSettings.SelectedTestPath = QStringLiteral("Вводы ВН");
    db.load();

    ShootDialog(&db.Owner, TDatabaseWin::ModeView, false, QStringLiteral("database_view"));
    // The current test is cleared after the view shot, so both choice-mode dialogs are built with
    // no current test.
    DatabaseRoot->CurrentTest = nullptr;
    // Object choice is the only mode here that is opened read-only.
    ShootDialog(&db.Owner, TDatabaseWin::ModeObject, true, QStringLiteral("database_choose_object"));
    ShootDialog(&db.Owner, TDatabaseWin::ModeObjectOrTest, false, QStringLiteral("database_choose_test"));
}

} // namespace gallery
