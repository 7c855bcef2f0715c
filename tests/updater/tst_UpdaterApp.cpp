// The updater's application set-up: Qt's own texts in Russian, and an end
// by SIGTERM (as "sudo reboot" ends it) that cleans up as a normal close.

#include "AppSetup.h"
#include "MainWindow.h"
#include "ProgramDir.h"
#include "TestFolders.h"
#include "UpdaterTestSupport.h"
#include "Util.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QTimer>
#include <QtTest>

#include <cstdio>

namespace {

const char* const ChildFlag = "--terminated-child";

// The child: an updater window that has unpacked an archive, with a box
// open and another one to follow, as at the end of a run. It prints
// "ready" once the first box is up and waits to be ended.
int RunTerminatedChild(const QString& archive, const QString& programDir)
{
    int argc = 1;
    char name[] = "updater";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    SetProgramDir(programDir);
    QuitOnTermination();
    int result = 0;
    {
        MainWindow window;
        window.show();
        window.AnalyseArchive(archive);
        QTimer::singleShot(0, [] {
            QTimer::singleShot(0, [] {
                std::printf("ready\n");
                std::fflush(stdout);
            });
            ShowCriticalBox(QStringLiteral("Информация"), QStringLiteral("first"), QStringLiteral("OK"));
            ShowCriticalBox(QStringLiteral("Информация"), QStringLiteral("second"), QStringLiteral("OK"));
        });
        result = QApplication::exec();
    }
    return result;
}

QStringList TreeOf(const QString& root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(root).relativeFilePath(it.next());
    entries.sort();
    return entries;
}

} // namespace

class TestUpdaterApp : public QObject
{
    Q_OBJECT

private slots:
    // The file dialog's own messages and buttons come from Qt's translation.
    void qtTextsInRussian()
    {
        TTestFolders folders;
        const QString source = QStringLiteral("%1\nFile not found.\nPlease verify the correct file name was given.");
        if (!QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_ru.qm"))
            QSKIP("qtbase_ru.qm is not installed (qt6-translations-l10n)");
        QCOMPARE(QCoreApplication::translate("QFileDialog", source.toUtf8().constData()), source);
        QVERIFY(InstallQtTranslation());
        QVERIFY(QCoreApplication::translate("QFileDialog", source.toUtf8().constData()).contains("Файл не найден."));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Отмена"));
    }

    // SIGTERM while boxes are open: the child ends normally and the folder
    // it unpacked the archive into is gone.
    void terminationRemovesUnpackedArchive()
    {
        TTestFolders folders;
        const QString zip = folders.path("update.zip");
        QVERIFY(WriteZip(zip, {{"fw_12_1_0_v1.39.bin", TestImage(5000)}, {"kalvar_mod/kalvar", "program"}}));
        const QString temp = folders.path("tmp");
        QVERIFY(QDir().mkpath(temp));

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TMPDIR", temp);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {ChildFlag, zip, folders.programDir()});
        QVERIFY(child.waitForStarted(10000));
        QByteArray output;
        QElapsedTimer timer;
        timer.start();
        while (!output.contains("ready\n") && timer.elapsed() < 60000 && child.state() == QProcess::Running) {
            child.waitForReadyRead(200);
            output += child.readAllStandardOutput();
        }
        QVERIFY2(output.contains("ready\n"), output.constData());
        const QStringList unpacked = TreeOf(temp);
        QCOMPARE(unpacked.size(), 4); // the folder, the image, the module folder and file
        QVERIFY(unpacked.first().startsWith("firmware-"));

        child.terminate();
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(TreeOf(temp), QStringList());
    }
};

int main(int argc, char** argv)
{
    if (argc == 4 && qstrcmp(argv[1], ChildFlag) == 0)
        return RunTerminatedChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    QApplication application(argc, argv);
    TestUpdaterApp test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_UpdaterApp.moc"
