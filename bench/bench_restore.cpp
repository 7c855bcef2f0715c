// Times the restore of the benchmark database's archive (40,000
// measurement files) into an empty data folder, next to Info-ZIP's unzip
// of the same archive into an empty folder. The restore checks every
// entry, replaces each file atomically and syncs once at the end; unzip
// does neither, so its time with one sync afterwards is shown as well.

#include "BenchDatabase.h"
#include "MessageBoxes.h"
#include "Settings.h"
#include "DatabaseArchive.h"

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <private/qzipwriter_p.h>

#include <algorithm>
#include <functional>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace benchdb;

// Number of timed rounds per measurement; Best keeps the fastest.
constexpr int Rounds = 3;

// Counts regular files at any depth; folders are not counted.
int CountFiles(const QString& folder)
{
    int count = 0;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

// syncfs flushes the whole file system holding the folder, not just the folder itself. When the
// folder can't be opened, nothing happens.
void SyncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
}

// Milliseconds of the fastest of a few rounds, each after its preparation.
double Best(const std::function<void()>& prepare, const std::function<bool()>& work, bool& ok)
{
    // The work runs before ok is read, so it runs in every round. Once a round fails, ok stays
    // false.
    double best = 1e12;
    for (int round = 0; round < Rounds; ++round) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        ok = work() && ok;
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);

    // Any box would be a failure here: it is noted and closed.
    QStringList boxes;
    QTimer boxWatch;
    // Every 10 ms, an open message box has its text noted and is closed with done(0), so a box
    // cannot stall the timed restore. Any noted box marks the restore as failed.
    QObject::connect(&boxWatch, &QTimer::timeout, [&boxes] {
        if (QMessageBox* box = ActiveMessageBox) {
            boxes << box->text();
            box->done(0);
        }
    });
    boxWatch.start(10);

    QTemporaryDir work;
    const QString source = work.filePath(QStringLiteral("source/base"));
    QElapsedTimer timer;
    timer.start();
    if (!Generate(source)) {
        out << "Could not generate the database\n";
        return 1;
    }
    // Counts 500 object.json, 4,000 settings.json and 40,000 measurement files: 44,500 in all.
    const int files = CountFiles(source);
    out << "Generated " << files << " files (" << MeasurementFiles << " measurements) in " << timer.elapsed()
        << " ms\n";

    const QString zipPath = work.filePath(QStringLiteral("base.zip"));
    timer.restart();
    {
        // The writer lives in its own scope, so it is closed and destroyed before the archive's
        // size is read.
        QZipWriter writer(zipPath);
        // Entries are stored under base, so unzip and the restore both produce a base folder that
        // CountFiles checks.
        if (!ZipAddFolder(writer, QStringLiteral("base"), source)) {
            out << "Could not archive the database\n";
            return 1;
        }
        writer.close();
    }
    out << "Archive of " << QFileInfo(zipPath).size() / 1024 << " KiB written in " << timer.elapsed() << " ms\n";
    out.flush();

    const QString restoreData = work.filePath(QStringLiteral("restored"));
    const QString unzipFolder = work.filePath(QStringLiteral("unzipped"));
    // The remote data path is pointed at restoreData, and the restored files are counted there
    // afterwards.
    AppConfig.IsRemoteDB = true;
    AppConfig.DBPath = restoreData;

    bool ok = true;
    // Each round starts from an empty folder. Syncing first means earlier writes are not flushed
    // during the timed span.
    const double unzip = Best([&] { QDir(unzipFolder).removeRecursively(); QDir().mkpath(unzipFolder); SyncFolder(work.path()); },
                              [&] {
                                  QProcess process;
                                  process.start(QStringLiteral("unzip"),
                                                {QStringLiteral("-qq"), zipPath, QStringLiteral("-d"), unzipFolder});
                                  // Allows 600,000 ms, ten minutes, per extraction.
                                  return process.waitForFinished(600000) && process.exitCode() == 0;
                              },
                              ok);
    // Only the last round's extraction is counted against the generated file count.
    const bool unzipOk = ok && CountFiles(unzipFolder + QStringLiteral("/base")) == files;
    // Same as the unzip above, but the final sync of the extracted folder falls inside the timed
    // span.
    const double unzipSync = Best([&] { QDir(unzipFolder).removeRecursively(); QDir().mkpath(unzipFolder); SyncFolder(work.path()); },
                                  [&] {
                                      QProcess process;
                                      process.start(QStringLiteral("unzip"),
                                                    {QStringLiteral("-qq"), zipPath, QStringLiteral("-d"), unzipFolder});
                                      const bool done = process.waitForFinished(600000) && process.exitCode() == 0;
                                      SyncFolder(unzipFolder);
                                      return done;
                                  },
                                  ok);
    // The extracted copy is removed before the restore is timed.
    QDir(unzipFolder).removeRecursively();

    // ok is reset, so the restore is judged only by its own rounds.
    ok = true;
    const double restore = Best([&] { QDir(restoreData).removeRecursively(); QDir().mkpath(restoreData); SyncFolder(work.path()); },
                                [&] { return RestoreDatabase(zipPath, nullptr); }, ok);
    // A pass needs every round to succeed, no message box, and the same file count as the source.
    const bool restoreOk = ok && boxes.isEmpty() && CountFiles(restoreData + QStringLiteral("/base")) == files;

    out << QString::asprintf("unzip:                      %9.1f ms%s\n", unzip, unzipOk ? "" : "  (FAILED)");
    out << QString::asprintf("unzip, then one sync:       %9.1f ms\n", unzipSync);
    out << QString::asprintf("RestoreDatabase:            %9.1f ms%s\n", restore, restoreOk ? "" : "  (FAILED)");
    out << QString::asprintf("RestoreDatabase / unzip:    %9.2f (target <= 3)\n", restore / unzip);
    out << QString::asprintf("RestoreDatabase / unzip+sync: %7.2f\n", restore / unzipSync);
    for (const QString& box : boxes)
        out << "Box: " << box << "\n";
    // Exits with 1 when either the restore or unzip failed.
    return restoreOk && unzipOk ? 0 : 1;
}
