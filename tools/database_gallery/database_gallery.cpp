// Screenshots of the database dialog at the instrument's 1024x600 with a
// small database of two substations, for a look at the layout.
//   database_gallery [output folder]   (QT_QPA_PLATFORM=offscreen)

#include "Settings.h"
#include "database/DatabaseLevel.h"
#include "database/DatabaseWin.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTemporaryDir>
#include <QTreeView>

namespace {

// Writes a small JSON database into a temporary folder, points the application configuration at
// it, loads it and saves three screenshots of TDatabaseWin in different modes. BuildDatabase
// writes object.json, settings.json and measurement files through WriteJson, which puts every path
// under Base, so main sets Base before building. ReloadDatabase then reads the folder, and Shoot
// opens each window, lets events run and grabs it. The exit code is 0 only when all three images
// were saved.
QString Base;

// Parent folders are created first, and a file that cannot be opened is skipped without any error.
void WriteJson(const QString& relative, const QJsonObject& object)
{
    const QString path = Base + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(QJsonDocument(object).toJson());
}

QString Iso(const QDateTime& time)
{
    return time.toString(Qt::ISODate);
}

// The Comment key is written only for a non-empty comment, so objects without one have no such key
// at all.
void Object(const QString& folder, const QString& name, const QString& comment = QString())
{
    QJsonObject object{{"DeviceVersion", 200}, {"OBJECT", QJsonObject()}, {"TechnologyIndex", name}};
    if (!comment.isEmpty())
        object.insert("Comment", comment);
    WriteJson(folder + "/object.json", object);
}

void Test(const QString& folder, const QString& name, int kind, const QDateTime& saved)
{
    WriteJson(folder + "/settings.json", {{"DeviceVersion", 200},
                                          {"SETTINGS", QJsonObject{{"MEAS", QJsonObject{{"TestMode", kind}}}}},
                                          {"TestName", name},
                                          {"SaveDateTime", Iso(saved)}});
}

// The file name holds the time as yyyyMMdd_hhmmss plus the tag, e.g. 10:15 with "freqfix" ends in
// _101500_freqfix.json, so the three "freqfix" files in one folder get distinct names.
void Measurement(const QString& testFolder, int kind, const QString& tag, const QDateTime& time,
                 const QString& comment = QString())
{
    QJsonObject object{{"DeviceVersion", 200},
                       {"SETTINGS", QJsonObject{{"MEAS", QJsonObject{{"TestMode", kind}}}}},
                       {"RESULTS", QJsonObject{{"METHODID", kind}}},
                       {"SaveDateTime", Iso(time)}};
    if (!comment.isEmpty())
        object.insert("Comment", comment);
    WriteJson(testFolder + QStringLiteral("/measurement_%1_%2.json").arg(time.toString("yyyyMMdd_hhmmss"), tag),
              object);
}

// The year is fixed, so saved times do not depend on the current date.
QDateTime At(int month, int day, int hour, int minute)
{
    return QDateTime(QDate(2024, month, day), QTime(hour, minute));
}

// A slash in a folder path adds a level, so the Т-3 object sits one folder deeper, under ОРУ 35
// кВ. Folder names use underscores where the shown names have slashes, because a slash would split
// the path. Т-2 has a test without measurements and Т-3 has no tests, so the tree also shows empty
// levels.
void BuildDatabase()
{
    const QString north = QStringLiteral("ПС 110 кВ Северная");
    const QString t1 = north + QStringLiteral("/Т-1 ТДН-16000_110");
    Object(t1, QStringLiteral("Т-1 ТДН-16000/110"), QStringLiteral("зав. № 84512, 1985 г."));
    Test(t1 + QStringLiteral("/Вводы ВН"), QStringLiteral("Вводы ВН"), 30, At(3, 5, 9, 40));
    Measurement(t1 + QStringLiteral("/Вводы ВН"), 30, "freqfix", At(3, 5, 10, 15));
    Measurement(t1 + QStringLiteral("/Вводы ВН"), 30, "freqfix", At(3, 5, 10, 42),
                QStringLiteral("после замены масла"));
    Measurement(t1 + QStringLiteral("/Вводы ВН"), 30, "freqfix", At(4, 18, 14, 5));
    Test(t1 + QStringLiteral("/Обмотки ВН-НН"), QStringLiteral("Обмотки ВН-НН"), 47, At(3, 5, 11, 0));
    Measurement(t1 + QStringLiteral("/Обмотки ВН-НН"), 47, "freqfixtr", At(3, 5, 11, 25));
    Test(t1 + QStringLiteral("/Изоляция R60"), QStringLiteral("Изоляция R60"), 49, At(3, 6, 8, 30));
    Measurement(t1 + QStringLiteral("/Изоляция R60"), 49, "r60tr", At(3, 6, 8, 52));
    const QString t2 = north + QStringLiteral("/Т-2 ТДН-16000_110");
    Object(t2, QStringLiteral("Т-2 ТДН-16000/110"));
    Test(t2 + QStringLiteral("/Вводы ВН"), QStringLiteral("Вводы ВН"), 34, At(3, 7, 10, 0));

    const QString south = QStringLiteral("ПС 220 кВ Южная");
    const QString at1 = south + QStringLiteral("/АТ-1 АТДЦТН-63000_220_110");
    Object(at1, QStringLiteral("АТ-1 АТДЦТН-63000/220/110"));
    Test(at1 + QStringLiteral("/Вводы 220 кВ"), QStringLiteral("Вводы 220 кВ"), 34, At(2, 20, 9, 0));
    Measurement(at1 + QStringLiteral("/Вводы 220 кВ"), 34, "freq", At(2, 20, 9, 35));
    const QString t3 = south + QStringLiteral("/ОРУ 35 кВ/Т-3 ТМН-6300_35");
    Object(t3, QStringLiteral("Т-3 ТМН-6300/35"));
}

// Runs events in slices of up to 20 ms until ms milliseconds have passed, so pending layout and
// paint work is done before a grab.
void Settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The window is resized again after settling and given a short second pause, so the grab sees
// 1024x600 after whatever ran during the first pause; the window is destroyed when the function
// returns.
bool Shoot(QWidget& owner, int mode, bool readOnly, const QString& file)
{
    TDatabaseWin win(&owner, nullptr, mode, readOnly);
    win.resize(1024, 600);
    Settle(250);
    win.resize(1024, 600);
    Settle(50);
    const bool saved = win.grab().save(file);
    qInfo().noquote() << (saved ? "wrote" : "could not write") << file;
    return saved;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // Without an argument the images go to "gallery" under the working folder.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("gallery");
    QDir().mkpath(out);

    // The temporary folder is removed when data goes out of scope at the end of main; the database
    // lives in its "base" subfolder while DBPath names the parent.
    QTemporaryDir data;
    Base = data.filePath(QStringLiteral("base"));
    BuildDatabase();
    // The configuration must be set before ReloadDatabase reads it below.
    AppConfig.IsRemoteDB = true;
    AppConfig.DBPath = data.path();

    QWidget owner;
    owner.resize(1024, 600);
    QFont font(QStringLiteral("Liberation Sans"), 12);
    font.setBold(true);
    owner.setFont(font);
    // These selections let the first window open on Т-1 and its "Вводы ВН" test.
    UserSettings.SelectedObjectPath = QStringLiteral(" » Kalvar » ПС 110 кВ Северная » Т-1 ТДН-16000/110");
    UserSettings.SelectedTestPath = QStringLiteral("Вводы ВН");
    ReloadDatabase(QDir(data.path()), &owner);

    bool ok = Shoot(owner, TDatabaseWin::ModeView, false, out + QStringLiteral("/database_view.png"));
    // CurrentTest is cleared after the view shot, so the next two windows open with no current
    // test.
    DatabaseRoot->CurrentTest = nullptr;
    // Shoot stands left of &&, so every shot is still taken after an earlier one failed.
    ok = Shoot(owner, TDatabaseWin::ModeObject, true, out + QStringLiteral("/database_choose_object.png")) && ok;
    ok = Shoot(owner, TDatabaseWin::ModeObjectOrTest, false, out + QStringLiteral("/database_choose_test.png")) && ok;
    // The loaded tree is freed and the global reset before the temporary folder goes away.
    delete DatabaseRoot;
    DatabaseRoot = nullptr;
    return ok ? 0 : 1;
}
