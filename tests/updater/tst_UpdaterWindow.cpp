// The updater's window against simulated boards: the instrument search,
// version reading, row states, files and archives, and the update run with
// its failures.

#include "FakeCommands.h"
#include "MainWindow.h"
#include "MessageBoxWatcher.h"
#include "MessageBoxes.h"
#include "ModuleInstall.h"
#include "ProgramDir.h"
#include "TestFolders.h"
#include "UpdaterState.h"
#include "UpdaterTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include <memory>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// The window's texts, compared verbatim. SuccessText holds a line break, just as the window shows
// it.
const QString SearchText = QStringLiteral("Поиск прибора...");
const QString NotFoundText = QStringLiteral("Прибор не найден!");
const QString FailureText = QStringLiteral("Произошла ошибка обновления!");
const QString SuccessText = QStringLiteral("Все модули успешно обновлены!\nПрибор необходимо перезагрузить");
const QString CancelledText = QStringLiteral("Обновление отменено!");
const QString InstallFinishedText = QStringLiteral("Прерванное обновление модуля Program завершено!");
const QString InstallUndoneText =
    QStringLiteral("Прерванное обновление модуля Program отменено!\nВосстановлена прежняя версия");

// A missing or unreadable file gives an empty array, the same as an empty file. Where existence
// matters, the tests ask QFileInfo::exists.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Parent folders are created first. The result is true only when the file opened and every byte
// was written.
bool Write(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Answers the styled boxes: the question with answer, any other with OK.
TMessageBoxWatcher::TAction Answer(bool yes)
{
    // A box with one button gets that button clicked whatever yes says; otherwise Да or Нет is
    // clicked. The return after the first click keeps a box from being pressed twice. A box with
    // several buttons and neither text stays open.
    return [yes](QMessageBox* box) {
        for (QAbstractButton* button : box->buttons()) {
            const QString text = button->text();
            if (box->buttons().size() == 1 || (yes && text == QStringLiteral("Да"))
                || (!yes && text == QStringLiteral("Нет"))) {
                button->click();
                return;
            }
        }
    };
}

// Only the texts, in the order the boxes appeared; titledTexts is used where the title matters
// too.
QStringList Texts(const TMessageBoxWatcher& watcher)
{
    QStringList texts;
    for (const auto& box : watcher.seen)
        texts << box.text;
    return texts;
}

} // namespace

// Each test gets fresh helpers from init. cleanup drops them in reverse order, so the window goes
// before the folders and fakes it was built on.
class TestUpdaterWindow : public QObject
{
    Q_OBJECT

private:
    // The test's own folders; program() and folders->path() build paths below them.
    std::unique_ptr<TTestFolders> folders;
    // Records the commands the updater runs, read back with calls(); setFailure makes one of them
    // fail.
    std::unique_ptr<TFakeCommands> fakes;
    // Short timeouts; single tests change fields of UpdaterTimings on top of them.
    std::unique_ptr<TFastTimings> timings;
    // Archives are unpacked in the test's own temporary folder.
    std::unique_ptr<TTempFolderOverride> temporary;
    std::unique_ptr<MainWindow> window;
    // Qt's plain box of a missing version file would block a test.
    std::unique_ptr<TPlainBoxCloser> plainBoxes;

    QTableWidget* table() const { return window->findChild<QTableWidget*>("tableWidget"); }
    QPushButton* button(const char* name) const { return window->findChild<QPushButton*>(name); }
    // Empty both for a missing item and for an empty text.
    QString cell(int row, int column) const
    {
        const QTableWidgetItem* item = table()->item(row, column);
        return item ? item->text() : QString();
    }
    // Gives -1 when the row has no item or no RowStatusRole value, as with module rows.
    int status(int row) const
    {
        const QTableWidgetItem* item = table()->item(row, 0);
        return item && item->data(RowStatusRole).isValid() ? item->data(RowStatusRole).toInt() : -1;
    }
    QString program(const QString& name) const { return QDir(folders->programDir()).filePath(name); }

    // Builds the window and waits for its first search to end.
    bool openWindow(const QJsonArray& devices)
    {
        // The configuration must exist before the window is built, since the window starts its
        // search on construction.
        if (!WriteUpdaterConfig(folders->programDir(), devices))
            return false;
        window.reset(new MainWindow);
        window->show();
        QElapsedTimer timer;
        timer.start();
        // Polls every 20 ms for up to 20 s until the window is idle and its caption has left both
        // the start text and the search text. It returns false on timeout, so the caller's QVERIFY
        // fails.
        while (timer.elapsed() < 20000) {
            const QString caption = button("button_DeviceType")->text();
            if (!IsBusy && caption != SearchText && caption != QStringLiteral("Прибор"))
                return true;
            QTest::qWait(20);
        }
        return false;
    }

    // Runs the update (the Update button) to its end.
    void runUpdate()
    {
        // The button must be enabled, or the click below would do nothing. A failing QVERIFY here
        // returns only from this helper.
        QVERIFY(button("buttonUpdate")->isEnabled());
        // The click runs the whole update before it returns; IsBusy being false afterwards shows
        // the run has ended.
        button("buttonUpdate")->click();
        QVERIFY(!IsBusy);
    }

    // The instrument of most tests: a main board and a program module.
    QJsonArray instrument(int port, int idDev = 12)
    {
        // Row 0 is the main board on CPU 0 at port. Row 1 is the module Program with executable
        // kalvar from folder kalvar_mod. idDev 12 makes row 0's image names start with
        // fw_12_1_0_v.
        return QJsonArray {DeviceJson(QStringLiteral("Kalvar"), idDev,
                                      {BoardJson(QStringLiteral("Main board"), QStringLiteral("Vantor"), true, 0, port),
                                       ModuleJson(QStringLiteral("Program"), QStringLiteral("kalvar"),
                                                  QStringLiteral("kalvar_mod"))})};
    }

    // An archive with a firmware image for the main board and the module.
    QString makeArchive(const QByteArray& image, const QString& version = QStringLiteral("1.39"),
                        bool moduleDigests = true)
    {
        QTemporaryDir source;
        source.setAutoRemove(false);
        // The image name fits row 0, so one archive offers version to both rows.
        const QString fw = QStringLiteral("fw_12_1_0_v") + version + QStringLiteral(".bin");
        // The version file ends with a newline, which the module row shows as it stands: 1.39\n.
        const QByteArray ver = version.toUtf8() + "\n";
        QList<QPair<QString, QByteArray>> entries {{"images/" + fw, image}};
        const auto digest = [](const QByteArray& data) {
            return QCryptographicHash::hash(data, QCryptographicHash::Sha256);
        };
        // Digests are the raw 32 bytes of SHA-256, not hex text; a digest file holding hex is
        // refused.
        entries << qMakePair(QString("images/" + fw + ".sha256"), QByteArray(digest(image)));
        entries << qMakePair(QString("kalvar_mod/kalvar"), QByteArray("new program"));
        entries << qMakePair(QString("kalvar_mod/kalvar.ver"), QByteArray(ver));
        entries << qMakePair(QString("kalvar_mod/lib/libx.so"), QByteArray("library"));
        // With moduleDigests false the module files have no digests, which moduleFailures needs.
        if (moduleDigests) {
            entries << qMakePair(QString("kalvar_mod/kalvar.sha256"), QByteArray(digest("new program")));
            entries << qMakePair(QString("kalvar_mod/kalvar.ver.sha256"), QByteArray(digest(ver)));
            entries << qMakePair(QString("kalvar_mod/lib/libx.so.sha256"), QByteArray(digest("library")));
        }
        // Each call writes the same update.zip and replaces the previous one. An empty string
        // means the zip could not be written.
        const QString path = folders->path("update.zip");
        return WriteZip(path, entries) ? path : QString();
    }

    // A zip of these files, each with its raw digest beside it.
    QString makeZip(const QString& name, const QList<QPair<QString, QByteArray>>& files)
    {
        // Each file is followed by its raw SHA-256 digest under its name plus .sha256.
        QList<QPair<QString, QByteArray>> entries;
        for (const auto& file : files)
            entries << file
                    << qMakePair(file.first + ".sha256", QCryptographicHash::hash(file.second, QCryptographicHash::Sha256));
        const QString path = folders->path(name);
        return WriteZip(path, entries) ? path : QString();
    }

    // Every entry below the program folder with its content.
    QMap<QString, QByteArray> programSnapshot() const
    {
        // Keys are absolute paths of files and folders, hidden ones included, so comparing two
        // snapshots shows any entry added, removed or changed.
        QMap<QString, QByteArray> entries;
        QDirIterator it(folders->programDir(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            entries.insert(path, ReadAll(path));
        }
        return entries;
    }

    // A module folder of its own (as on a memory stick): the program, its
    // version file and a library, each with its digest unless left out.
    QString makeModuleFolder(const QString& folder, const QString& leftOut = QString())
    {
        // The file named by leftOut is written without its digest. The returned path is the
        // program file, which is what a file dialog hands back; an empty string means a write
        // failed.
        const QList<QPair<QString, QByteArray>> files {
            {"kalvar", "new program"}, {"kalvar.ver", "1.39\n"}, {"lib/libx.so", "library"}};
        for (const auto& file : files)
            if (!WriteWithDigest(QDir(folder).filePath(file.first), file.second, file.first != leftOut))
                return QString();
        return QDir(folder).filePath("kalvar");
    }

private slots:
    // Keeps the application running when windows close, since each test closes or destroys its
    // window.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void init()
    {
        ResetUpdaterState();
        folders.reset(new TTestFolders);
        // Archives are unpacked below temporary inside the test folder, so one test's files never
        // reach another.
        QVERIFY(QDir().mkpath(folders->path("temporary")));
        temporary.reset(new TTempFolderOverride(folders->path("temporary")));
        fakes.reset(new TFakeCommands);
        timings.reset(new TFastTimings);
        plainBoxes.reset(new TPlainBoxCloser);
        // A missing version file shows a modal box: most tests have one.
        QVERIFY(Write(program("kalvar.ver"), "1.38\n"));
    }

    void cleanup()
    {
        // The window goes first, while the helpers it may use still exist.
        window.reset();
        plainBoxes.reset();
        timings.reset();
        fakes.reset();
        temporary.reset();
        folders.reset();
        // Lets queued events of the destroyed objects be handled before the next test.
        QTest::qWait(10);
    }

    // Devices are tried in configuration order until one answers with the right type on a main
    // board.
    void searchTakesTheFirstDeviceThatAnswers()
    {
        // Three simulators: one of another type, and two that would both match. Only the first of
        // those two may be taken.
        TBoardSimProcess other({"--type", "Other"});
        TBoardSimProcess first({"--serial", "777", "--versions", "1.38 2.10"});
        TBoardSimProcess second({"--serial", "999"});
        QVERIFY(other.isRunning() && first.isRunning() && second.isRunning());
        // Written with a newline, which row 4 below shows as part of its version.
        QVERIFY(Write(program("kalvar.ver"), "1.37\n"));
        const QJsonArray devices {
            DeviceJson("Unreachable", 1, {BoardJson("M", "Vantor", true, 0, UnusedLoopbackPort())}),
            // Answers, but with another type; its second board would match but is not a main board.
            DeviceJson("Wrong type", 2, {BoardJson("M", "Vantor", true, 0, other.port()),
                                         BoardJson("S", "Other", false, 0, other.port())}),
            DeviceJson("Kalvar", 12,
                       {BoardJson("Main", "Vantor", true, 0, first.port()),
                        BoardJson("Second CPU", "Vantor", false, 1, first.port()),
                        BoardJson("Unlisted CPU", "Vantor", false, 5, first.port()),
                        BoardJson("Switched off", "Vantor", false, 0, UnusedLoopbackPort()),
                        ModuleJson("Program", "kalvar", "kalvar_mod"),
                        ModuleJson("Without version", "tool", "tool_mod")}),
            DeviceJson("Later", 13, {BoardJson("Main", "Vantor", true, 0, second.port())})};
        TMessageBoxWatcher boxes;
        QVERIFY(openWindow(devices));

        // Zero-based: device 0 is unreachable and device 1 answers with the wrong type, so device
        // 2 is taken and device 3 is never asked.
        QCOMPARE(CurrentDevice, 2);
        QVERIFY(DeviceFound);
        QCOMPARE(button("button_DeviceType")->text(), QStringLiteral("Прибор Kalvar  № 777"));
        QCOMPARE(table()->rowCount(), 6);
        const QStringList current {"1.38", "2.10", "", "???", "1.37\n", "???"};
        for (int row = 0; row < 6; ++row)
            QCOMPARE(cell(row, 1), current[row]);
        QCOMPARE(status(0), int(RowPlain));
        QCOMPARE(status(1), int(RowPlain));
        QCOMPARE(status(3), int(RowFailed));
        QCOMPARE(status(4), -1); // module rows carry no icon
        // The only box is for the missing tool.ver, and no plain Qt box appears.
        QCOMPARE(boxes.titledTexts(),
                 QStringList({"Внимание! | Не могу прочитать файл " + QDir::cleanPath(program("tool.ver"))}));
        QCOMPARE(plainBoxes->texts, QStringList());
        // The window is idle again; nothing can be updated yet.
        QVERIFY(button("buttonClose")->isEnabled());
        QVERIFY(button("buttonArchive")->isEnabled());
        QVERIFY(!button("buttonUpdate")->isEnabled());
        QVERIFY(!window->GetCellButton(3, 3)->isEnabled()); // "???" row cannot be opened
        QVERIFY(window->GetCellButton(0, 3)->isEnabled());
    }

    void nothingFound()
    {
        // Without a newline this time, so row 1 below shows 1.38.
        QVERIFY(Write(program("kalvar.ver"), "1.38"));
        // Nothing listens on the port, so the search ends with the not-found caption. The module
        // row is still read from its file.
        QVERIFY(openWindow(instrument(UnusedLoopbackPort())));
        QCOMPARE(button("button_DeviceType")->text(), NotFoundText);
        QVERIFY(!DeviceFound);
        QCOMPARE(cell(0, 1), QStringLiteral("???"));
        QCOMPARE(cell(1, 1), QStringLiteral("1.38"));
        QCOMPARE(plainBoxes->texts.size(), 0);

        // No configuration at all: an empty table.
        QVERIFY(QFile::remove(program("updater.json")));
        // The state is reset so the earlier search does not carry over. openWindow is not used
        // because there is no configuration to write.
        ResetUpdaterState();
        window.reset(new MainWindow);
        // The caption is waited for, since the search runs in the event loop.
        QTRY_COMPARE_WITH_TIMEOUT(button("button_DeviceType")->text(), NotFoundText, 5000);
        QCOMPARE(table()->rowCount(), 0);
    }

    // current and fresh are the texts put in columns 1 and 2. The flags tell whether the include
    // button is enabled, whether it is checked (row left out) and whether the open button is
    // enabled. Only the newer row, 1.37 to 1.38, is taken. The same or older version, an unknown
    // current version, no file or an unparsable name all leave the row out.
    void rowStateFollowsVersions_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("fresh");
        QTest::addColumn<bool>("includeEnabled");
        QTest::addColumn<bool>("leftOut");
        QTest::addColumn<bool>("openEnabled");
        QTest::newRow("same") << "1.38" << "1.38" << true << true << true;
        QTest::newRow("newer") << "1.37" << "1.38" << true << false << true;
        QTest::newRow("numbers, not texts") << "1.9" << "1.10" << true << true << true;
        QTest::newRow("older file") << "1.39" << "1.38" << true << true << true;
        QTest::newRow("unknown current") << "???" << "1.38" << false << true << false;
        QTest::newRow("no file") << "1.30" << "" << false << true << true;
        QTest::newRow("bad name") << "1.30" << "BAD" << true << true << true;
    }
    void rowStateFollowsVersions()
    {
        QFETCH(QString, current);
        QFETCH(QString, fresh);
        QFETCH(bool, includeEnabled);
        QFETCH(bool, leftOut);
        QFETCH(bool, openEnabled);
        // Every board is unreachable, so the search sets no version. Rows 1 and 2 have CPU -1 and
        // INT_MAX.
        QVERIFY(openWindow({DeviceJson("D", 1, {BoardJson("B", "Vantor", false, 0, UnusedLoopbackPort()),
                                                 BoardJson("Bad CPU", "Vantor", false, -1, UnusedLoopbackPort()),
                                                 BoardJson("Huge CPU", "Vantor", false, 2147483647,
                                                           UnusedLoopbackPort())})}));
        for (int row = 0; row < 3; ++row) {
            // The texts are set by hand and UpdateRowState recomputes the row, since setting a
            // cell alone does not change the row state.
            table()->item(row, 1)->setText(current);
            table()->item(row, 2)->setText(fresh);
            window->UpdateRowState(row);
        }
        QPushButton* include = window->GetCellButton(0, 4);
        QCOMPARE(include->isEnabled(), includeEnabled);
        // Checked means left out, and a left-out row shows no icon on its include button.
        QCOMPARE(include->isChecked(), leftOut);
        QCOMPARE(include->icon().isNull(), leftOut);
        QCOMPARE(window->GetCellButton(0, 3)->isEnabled(), openEnabled);
        window->UpdateStartButton();
        // Update is enabled exactly when row 0 is taken, since rows 1 and 2 never are.
        QCOMPARE(button("buttonUpdate")->isEnabled(), !leftOut);
        // A board without a valid CPU index is never offered.
        for (int row = 1; row < 3; ++row) {
            QVERIFY(!window->GetCellButton(row, 4)->isEnabled());
            QVERIFY(window->GetCellButton(row, 4)->isChecked());
        }

        // The include button toggles the row and the Update button, also while busy.
        if (includeEnabled && leftOut) {
            window->SetBusy(true);
            // A disabled button ignores click(), so it is enabled by hand whatever SetBusy did to
            // it.
            include->setEnabled(true);
            include->click();
            QVERIFY(!include->isChecked());
            QVERIFY(!include->icon().isNull());
            QVERIFY(button("buttonUpdate")->isEnabled());
            window->SetBusy(false);
        }
    }

    // A chosen image is accepted only with a matching raw digest beside it.
    void openButtonTakesCheckedFilesOnly()
    {
        TBoardSimProcess board;
        QVERIFY(openWindow(instrument(board.port())));
        const QString good = program("firmware/fw_12_1_0_v1.40.bin");
        QVERIFY(WriteWithDigest(good, TestImage(1000)));
        const QString hex = program("firmware/fw_12_1_0_v1.41.bin");
        QVERIFY(Write(hex, "image"));
        // The digest file holds hex text instead of the raw bytes, so it does not match.
        QVERIFY(Write(hex + ".sha256", QCryptographicHash::hash("image", QCryptographicHash::Sha256).toHex()));
        const QString bare = program("firmware/fw_12_1_0_v1.42.bin");
        QVERIFY(Write(bare, "image"));

        TMessageBoxWatcher boxes;
        // Answers for four clicks, in order: the hex-digest file, the file without a digest, a
        // cancelled dialog (empty string) and the good file.
        TFileDialogAnswerer dialogs({hex, bare, QString(), good});
        for (int i = 0; i < 4; ++i)
            window->GetCellButton(0, 3)->click();
        QCOMPARE(dialogs.seen.size(), 4);
        QCOMPARE(dialogs.seen[0].title, QStringLiteral("Открыть файл с прошивкой"));
        QCOMPARE(dialogs.seen[0].filters, QStringList({"fw_12_1_0_v*.bin"}));
        QCOMPARE(dialogs.seen[0].directory, program("firmware"));
        QCOMPARE(dialogs.seen[0].sidebar, QStringList({program("firmware")}));
        // Only two boxes: the cancelled dialog shows none, and neither does the good file.
        QCOMPARE(Texts(boxes), QStringList({"Не соответствует сертификат fw_12_1_0_v1.41.bin.sha256",
                                            "Не найден сертификат fw_12_1_0_v1.42.bin.sha256"}));
        QCOMPARE(cell(0, 2), QStringLiteral("1.40"));
        // FilePathRole on the column 2 item keeps the chosen file for the run.
        QCOMPARE(table()->item(0, 2)->data(FilePathRole).toString(), good);
        QVERIFY(IsRowSelectedAndStartEnabled(0));
    }

    // True when the row is taken and the Update button can be pressed.
    bool IsRowSelectedAndStartEnabled(int row)
    {
        return window->IsRowSelected(row) && button("buttonUpdate")->isEnabled();
    }

    // An archive fills both rows at once and is unpacked into a folder of its own.
    void archiveOffersFilesToRows()
    {
        TBoardSimProcess board;
        QVERIFY(Write(program("kalvar.ver"), "1.38\n"));
        QVERIFY(openWindow(instrument(board.port())));
        const QString zip = makeArchive(TestImage(5000));
        QVERIFY(!zip.isEmpty());
        TMessageBoxWatcher boxes;
        TFileDialogAnswerer dialogs({zip});
        button("buttonArchive")->click();
        QCOMPARE(dialogs.seen.size(), 1);
        QCOMPARE(dialogs.seen[0].filters, QStringList({"*.zip"}));
        // The archive dialog starts in the program folder, in its cleaned form.
        QCOMPARE(dialogs.seen[0].directory, QDir::cleanPath(folders->programDir()));
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(cell(0, 2), QStringLiteral("1.39"));
        QCOMPARE(cell(1, 2), QStringLiteral("1.39\n"));
        QVERIFY(window->IsRowSelected(0));
        QVERIFY(window->IsRowSelected(1));
        // Extracted into a private folder of its own, not a shared one.
        const QString path = table()->item(0, 2)->data(FilePathRole).toString();
        QVERIFY(path.endsWith("/images/fw_12_1_0_v1.39.bin"));
        QVERIFY(!path.startsWith(QDir::tempPath() + "/firmware/"));
        // ArchiveRootRole holds the unpacked folder for the module row. Group and others must have
        // no read or write rights on it.
        const QFileInfo folder(table()->item(1, 2)->data(ArchiveRootRole).toString());
        QVERIFY(folder.isDir());
        QCOMPARE(folder.permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
                 QFile::Permissions());
    }

    // Archive problems show messages and leave the rows as they were.
    void archiveMessages()
    {
        TBoardSimProcess board;
        QVERIFY(Write(program("kalvar.ver"), "1.38\n"));
        QVERIFY(openWindow(instrument(board.port())));
        // An image without its digest: one message per row, the row unchanged.
        QVERIFY(WriteZip(folders->path("nodigest.zip"), {{"fw_12_1_0_v1.39.bin", "image"}}));
        TMessageBoxWatcher boxes;
        window->AnalyseArchive(folders->path("nodigest.zip"));
        // Two identical boxes for the one missing digest.
        QCOMPARE(Texts(boxes), QStringList(2, "Не найден сертификат fw_12_1_0_v1.39.bin.sha256"));
        QCOMPARE(cell(0, 2), QString());

        // A hostile archive is not extracted at all.
        QVERIFY(WriteRawZip(folders->path("evil.zip"), {{"../../evil.txt", "x", false}}));
        window->AnalyseArchive(folders->path("evil.zip"));
        QCOMPARE(boxes.lastText(), QStringLiteral("Не могу распаковать архив evil.zip"));
        // Nothing was written above the temporary folder.
        QVERIFY(!QFileInfo::exists(QDir::tempPath() + "/evil.txt"));
        QCOMPARE(cell(0, 2), QString());
    }

    // The whole road: a 100 KiB image written, checked byte for byte, the
    // board back with the new version, the module copied, the backup taken
    // and the reboot asked for.
    void fullRun()
    {
        // One CPU at 1.38 that comes back as 1.39 200 ms after the finish.
        TBoardSimProcess board({"--versions", "1.38", "--next-version", "1.39", "--cpu-zero-silent", "--reboot-ms",
                                "200"});
        QVERIFY(board.isRunning());
        QVERIFY(Write(program("kalvar.ver"), "1.38\n"));
        QVERIFY(Write(program("kalvar"), "old program"));
        // A file in a sub-folder of the program folder, to see what the backup keeps of it.
        QVERIFY(Write(program("base/db.json"), "{}"));
        QVERIFY(openWindow(instrument(board.port())));
        // 100 KiB, that is 102400 bytes, with seed 7.
        const QByteArray image = TestImage(100 * 1024, 7);
        window->AnalyseArchive(makeArchive(image));
        QVERIFY(window->IsRowSelected(0) && window->IsRowSelected(1));

        // Yes to the reboot question, so sudo reboot runs.
        TMessageBoxWatcher boxes(Answer(true));
        runUpdate();

        // The simulator stored exactly the image that was sent for CPU 0.
        QCOMPARE(board.savedImage(0), image);
        QCOMPARE(cell(0, 1), QStringLiteral("1.39"));
        QCOMPARE(status(0), int(RowOk));
        QCOMPARE(cell(1, 1), QStringLiteral("1.39\n"));
        QCOMPARE(status(1), int(RowOk));
        QCOMPARE(ReadAll(program("kalvar")), QByteArray("new program"));
        QCOMPARE(ReadAll(program("lib/libx.so")), QByteArray("library"));
        // The backup is taken after the module install, so it already holds the new program.
        QCOMPARE(ReadAll(program("update.old/kalvar")), QByteArray("new program"));
        QVERIFY(QFileInfo(program("update.old/base")).isDir());
        // The base folder is copied as an empty folder, without its contents.
        QVERIFY(!QFileInfo::exists(program("update.old/base/db.json")));
        QCOMPARE(Texts(boxes), QStringList({SuccessText}));
        const QList<QStringList> sudo = fakes->calls("sudo");
        // Mode 755 on the module's program first, then the reboot; nothing else goes through sudo.
        QCOMPARE(sudo, QList<QStringList>({{"sudo", "chmod", "755", QDir::cleanPath(program("kalvar"))},
                                           {"sudo", "reboot"}}));
        QProgressBar* progress = window->findChild<QProgressBar*>("progressBar");
        // The bar counts bytes: its maximum and last value are the image size, and it is hidden
        // again at the end.
        QCOMPARE(progress->maximum(), image.size());
        QCOMPARE(progress->value(), image.size());
        QVERIFY(progress->isHidden());
        QCOMPARE(button("buttonUpdate")->text(), QStringLiteral("Запустить\nобновление"));
        QVERIFY(button("buttonClose")->isEnabled());
    }

    void answeringNoLeavesTheWindowIdle()
    {
        // Only the board row gets a file, so no module is installed.
        TBoardSimProcess board({"--next-version", "1.39"});
        QVERIFY(openWindow(instrument(board.port())));
        const QString image = program("firmware/fw_12_1_0_v1.39.bin");
        QVERIFY(WriteWithDigest(image, TestImage(3000)));
        TFileDialogAnswerer dialogs({image});
        window->GetCellButton(0, 3)->click();
        TMessageBoxWatcher boxes(Answer(false));
        runUpdate();
        QCOMPARE(Texts(boxes), QStringList({SuccessText}));
        // No to the reboot question means no reboot, and with no module there is no chmod either;
        // the backup is still made.
        QCOMPARE(fakes->calls("sudo"), QList<QStringList>());
        QCOMPARE(status(0), int(RowOk));
        QVERIFY(QFileInfo(program("update.old")).isDir());
    }

    // Every failure ends with the row marked failed, the error message, no
    // success question, no backup and no reboot.
    void failures_data()
    {
        // The columns are the simulator's arguments, whether the module row after the failed board
        // still gets installed, and row 0's version column once the run has ended.
        QTest::addColumn<QStringList>("simArguments");
        QTest::addColumn<bool>("runGoesOn"); // the module row after it is still installed
        QTest::addColumn<QString>("versionAfter"); // what the board reports when the run has ended
        QTest::newRow("silent at a block") << QStringList {"--fault", "silent:write=3"} << false << "1.38";
        QTest::newRow("refused block") << QStringList {"--fault", "exception:write=3"} << false << "1.38";
        QTest::newRow("dropped at a block") << QStringList {"--fault", "drop:write=3"} << false << "1.38";
        QTest::newRow("wrong CRC") << QStringList {"--corrupt"} << false << "1.38";
        // The board refuses the finish, yet carries it out and restarts.
        QTest::newRow("finish refused") << QStringList {"--fault", "exception:finish"} << false << "1.39";
        // A board that never returns, or returns with an unexpected version or none, fails only
        // after the upload. The run then goes on to install the module row.
        QTest::newRow("never back") << QStringList {"--never-back"} << true << "???";
        QTest::newRow("back with another version") << QStringList {"--next-version", "1.390"} << true << "1.390";
        QTest::newRow("back without a version")
            << QStringList {"--next-version", "1.39", "--fault", "silent:ver"} << true << "???";
    }
    void failures()
    {
        QFETCH(QStringList, simArguments);
        QFETCH(bool, runGoesOn);
        QFETCH(QString, versionAfter);
        // Adds 1.39, the archive's version, unless the row sets its own.
        if (!simArguments.contains("--next-version"))
            simArguments << "--next-version" << "1.39";
        TBoardSimProcess board(simArguments);
        QVERIFY(board.isRunning());
        QVERIFY(Write(program("kalvar.ver"), "1.38\n"));
        // Three attempts keep the wait for a board that does not return short.
        UpdaterTimings.RebootAttempts = 3;
        // A board that restarts after the run stopped is waited for when the
        // run reads the versions at its end.
        if (simArguments.contains("exception:finish"))
            UpdaterTimings.ConnectTries = 40;
        // The version is read once at the search: the fault for "ver" must not hit it.
        QVERIFY(openWindow(instrument(board.port())));
        window->AnalyseArchive(makeArchive(TestImage(2000)));
        if (cell(0, 1) == QStringLiteral("???")) {
            // The search read no version (silent "ver"): offer the row by hand.
            table()->item(0, 1)->setText("1.38");
            window->UpdateRowState(0);
        }
        QVERIFY(window->IsRowSelected(0) && window->IsRowSelected(1));

        TMessageBoxWatcher boxes(Answer(true));
        runUpdate();
        QCOMPARE(status(0), int(RowFailed));
        QCOMPARE(Texts(boxes), QStringList({FailureText}));
        // A failed run makes no backup.
        QVERIFY(!QFileInfo::exists(program("update.old")));
        // The module's chmod is the only sudo call that can happen; the reboot never follows a
        // failure.
        QCOMPARE(fakes->calls("sudo").size(), runGoesOn ? 1 : 0); // only the module's chmod
        QCOMPARE(QFileInfo::exists(program("kalvar")), runGoesOn);
        // When the run stops at the board, the module row is left untouched as RowPlain.
        QCOMPARE(status(1), runGoesOn ? int(RowOk) : int(RowPlain));
        QCOMPARE(cell(0, 1), versionAfter);
    }

    // Success only when the board was seen to restart: one that answers
    // throughout the wait runs its old image, whatever version it reports.
    void restartMustBeSeen_data()
    {
        QTest::addColumn<QStringList>("simArguments");
        QTest::addColumn<QString>("fileVersion");
        QTest::addColumn<bool>("imageStored");
        QTest::addColumn<QString>("versionAfter");
        // With lost:finish the board never acts on the finish, so it keeps answering 1.38 and
        // stores no image. The no-restart board stores the image and even reports 1.39, yet it is
        // never seen to go away.
        QTest::newRow("finish lost, same version")
            << QStringList {"--fault", "lost:finish"} << "1.38" << false << "1.38";
        QTest::newRow("finish lost, newer file")
            << QStringList {"--fault", "lost:finish"} << "1.39" << false << "1.38";
        QTest::newRow("never goes away") << QStringList {"--no-restart", "--next-version", "1.39"} << "1.39" << true
                                         << "1.39";
    }
    void restartMustBeSeen()
    {
        QFETCH(QStringList, simArguments);
        QFETCH(QString, fileVersion);
        QFETCH(bool, imageStored);
        QFETCH(QString, versionAfter);
        // Appends to the fetched copy, so every row's board starts at version 1.38.
        TBoardSimProcess board(simArguments << "--versions" << "1.38");
        QVERIFY(board.isRunning());
        // Three attempts keep the wait short.
        UpdaterTimings.RebootAttempts = 3;
        // A poll that went unanswered would count as the board gone: give
        // a loaded machine time to answer.
        UpdaterTimings.ReplyTimeoutMs = 2000;
        QVERIFY(openWindow(instrument(board.port())));
        const QByteArray image = TestImage(2000, 3);
        const QString file = program("firmware/fw_12_1_0_v" + fileVersion + ".bin");
        QVERIFY(WriteWithDigest(file, image));
        TFileDialogAnswerer dialogs({file});
        window->GetCellButton(0, 3)->click();
        QCOMPARE(cell(0, 2), fileVersion);
        // A file with the current version is not taken by itself, so include is clicked to take
        // it.
        if (!window->IsRowSelected(0))
            window->GetCellButton(0, 4)->click(); // the same version, taken by hand
        QVERIFY(window->IsRowSelected(0));

        TMessageBoxWatcher boxes(Answer(true));
        runUpdate();
        // The CRC request comes only after every block, so the whole image went out.
        QVERIFY(board.requests().contains("crc")); // the image went out whole
        // lost:finish stores no image, while the no-restart board does store it.
        QCOMPARE(board.savedImage(0), imageStored ? image : QByteArray());
        QCOMPARE(status(0), int(RowFailed));
        QCOMPARE(cell(0, 1), versionAfter);
        QCOMPARE(Texts(boxes), QStringList({FailureText}));
        QVERIFY(!QFileInfo::exists(program("update.old")));
        QCOMPARE(fakes->calls("sudo"), QList<QStringList>());
    }

    // A board that reports another type than its row's (a wrong address in
    // the configuration) shows no version and is sent nothing by the run;
    // the operator is told both types, and the run goes on with the next row.
    void boardOfAnotherType()
    {
        // other answers with type Bar while its row expects Foo; main is the real main board.
        TBoardSimProcess other({"--type", "Bar", "--versions", "1.38", "--next-version", "1.39"});
        TBoardSimProcess main({"--versions", "1.38", "--next-version", "1.39"});
        QVERIFY(other.isRunning() && main.isRunning());
        // Replies come late on a loaded machine: each must still be read.
        UpdaterTimings.ReplyTimeoutMs = 5000;
        const QString typeText = QStringLiteral("Не совпадает тип платы Foo board:\nполучен «Bar», ожидается «Foo»");
        TMessageBoxWatcher boxes(Answer(true));
        // The Foo row has CPU 0 and a sixth argument of 2, which makes its image names start with
        // fw_12_2_0_v.
        QVERIFY(openWindow({DeviceJson("Kalvar", 12, {BoardJson("Foo board", "Foo", false, 0, other.port(), 2),
                                                       BoardJson("Main board", "Vantor", true, 0, main.port())})}));
        // For the board of the wrong type the search asks only its type and shows no version.
        QCOMPARE(cell(0, 1), QStringLiteral("???"));
        QCOMPARE(status(0), int(RowFailed));
        QCOMPARE(cell(1, 1), QStringLiteral("1.38"));
        QCOMPARE(other.requests(), QStringList({"type"}));
        QCOMPARE(boxes.titledTexts(), QStringList({"Внимание! | " + typeText}));

        // The row taken by hand, as if the board had answered before.
        table()->item(0, 1)->setText("1.38");
        window->UpdateRowState(0);
        const QString otherFile = program("firmware/fw_12_2_0_v1.39.bin");
        const QString mainFile = program("firmware/fw_12_1_0_v1.39.bin");
        const QByteArray image = TestImage(1000, 5);
        QVERIFY(WriteWithDigest(otherFile, TestImage(1000, 6)) && WriteWithDigest(mainFile, image));
        TFileDialogAnswerer dialogs({otherFile, mainFile});
        // Both rows get images; row 0's is meant for the board of the wrong type.
        window->GetCellButton(0, 3)->click();
        window->GetCellButton(1, 3)->click();
        QVERIFY(window->IsRowSelected(0) && window->IsRowSelected(1));

        runUpdate();
        // The run asks the type again and then skips the row: no write, CRC or finish is sent.
        const QStringList sent = other.requests();
        QVERIFY(!sent.contains("write") && !sent.contains("crc") && !sent.contains("finish"));
        QVERIFY(sent.size() > 1); // asked again by the run
        QCOMPARE(sent.count("type"), sent.size());
        QCOMPARE(other.savedImage(0), QByteArray());
        QCOMPARE(status(0), int(RowFailed));
        // The run moves on, and the main board still gets its image and its new version.
        QCOMPARE(main.savedImage(0), image);
        QCOMPARE(cell(1, 1), QStringLiteral("1.39"));
        QCOMPARE(status(1), int(RowOk));
        // The type message appears at the search and again during the run, followed by the failure
        // message of the whole run.
        QCOMPARE(Texts(boxes), QStringList({typeText, typeText, FailureText}));
        QVERIFY(!QFileInfo::exists(program("update.old")));
    }

    // "Отмена" stops the run where it is: nothing more is written or
    // copied, no backup, and the end box says the run was cancelled. The
    // board whose wait was cut short shows what it reports afterwards.
    void cancelStopsTheRun_data()
    {
        QTest::addColumn<bool>("secondBoard"); // row 1: a second board to be written next
        QTest::addColumn<bool>("whenFailed");  // press once row 0 has failed, else in its reboot wait
        QTest::newRow("reboot wait, module next") << false << false;
        QTest::newRow("reboot wait, board next") << true << false;
        QTest::newRow("row failed, then cancel") << true << true;
    }
    void cancelStopsTheRun()
    {
        QFETCH(bool, secondBoard);
        QFETCH(bool, whenFailed);
        // The main board, row 0, never comes back from its restart.
        TBoardSimProcess main({"--never-back", "--next-version", "1.39"});
        // The second board is slow to answer before its write: the press
        // lands while the run asks it.
        TBoardSimProcess second({"--next-version", "1.39", "--fault", "late=2000:type"});
        QVERIFY(main.isRunning() && second.isRunning());
        // Its version is read only once it has told its type.
        UpdaterTimings.ReplyTimeoutMs = 5000;
        // Two attempts make row 0 fail soon enough for the press that waits for its failure.
        if (whenFailed)
            UpdaterTimings.RebootAttempts = 2;
        QVERIFY(Write(program("kalvar.ver"), "1.38\n"));
        QJsonArray boards {BoardJson("Main board", "Vantor", true, 0, main.port())};
        if (secondBoard)
            boards << BoardJson("Second board", "Vantor", false, 0, second.port(), 2);
        boards << ModuleJson("Program", "kalvar", "kalvar_mod");
        QVERIFY(openWindow({DeviceJson("Kalvar", 12, boards)}));
        // The module is the last row: row 1 without the second board, row 2 with it.
        const int moduleRow = boards.size() - 1;
        window->AnalyseArchive(makeArchive(TestImage(3000)));
        // The second board's image is chosen by hand, since the archive only fits row 0 and the
        // module.
        if (secondBoard) {
            const QString file = program("firmware/fw_12_2_0_v1.39.bin");
            QVERIFY(WriteWithDigest(file, TestImage(1000, 2)));
            TFileDialogAnswerer dialogs({file});
            window->GetCellButton(1, 3)->click();
        }
        // Every row must be taken before the run.
        for (int row = 0; row <= moduleRow; ++row)
            QVERIFY(window->IsRowSelected(row));

        QPushButton* update = button("buttonUpdate");
        // pressed makes the button be pressed only once, although the timer keeps firing.
        bool pressed = false;
        QTimer poll;
        poll.setInterval(10);
        // The timer fires inside the run's own event loop, so the press lands during the run. It
        // comes either once row 0 is marked failed or while the label shows row 0's reboot wait.
        connect(&poll, &QTimer::timeout, [&] {
            const QString step = window->findChild<QLabel*>("label_Update")->text();
            const bool now = whenFailed ? status(0) == int(RowFailed)
                                        : step == QStringLiteral("Main board. Ожидание перезагрузки...");
            if (pressed || !now)
                return;
            pressed = true;
            QVERIFY(update->isEnabled());
            update->click();
        });
        poll.start();
        TMessageBoxWatcher boxes(Answer(true));
        runUpdate();
        poll.stop();
        QVERIFY(pressed);

        if (secondBoard)
            QVERIFY(!second.requests().contains("write"));
        // The module was never installed, so its program never appeared.
        QVERIFY(!QFileInfo::exists(program("kalvar")));
        QCOMPARE(fakes->calls("sudo"), QList<QStringList>());
        QVERIFY(!QFileInfo::exists(program("update.old")));
        QCOMPARE(Texts(boxes), QStringList({CancelledText}));
        QCOMPARE(status(0), int(RowFailed));
        QCOMPARE(cell(0, 1), QStringLiteral("???")); // what the board tells now: nothing
        if (secondBoard)
            QCOMPARE(status(1), int(RowPlain));
        QCOMPARE(status(moduleRow), int(RowPlain));
        // The cancel request is cleared when the run ends, so it cannot stop the next run or
        // search.
        QVERIFY(!CancelRequested);
        QCOMPARE(update->text(), QStringLiteral("Запустить\nобновление"));
    }

    // A board that restarted with its new image while its wait was cut
    // short shows that version when the run has ended.
    void cancelledRowShowsWhatTheBoardRuns()
    {
        // The main board gets no file; only row 1's board is written.
        TBoardSimProcess main;
        // Slow to tell its type: the press lands while the run asks it.
        TBoardSimProcess board({"--next-version", "1.39", "--fault", "late=2500:type"});
        QVERIFY(main.isRunning() && board.isRunning());
        UpdaterTimings.ReplyTimeoutMs = 5000;
        QVERIFY(openWindow({DeviceJson("Kalvar", 12, {BoardJson("Main board", "Vantor", true, 0, main.port()),
                                                       BoardJson("Board", "Vantor", false, 0, board.port(), 2)})}));
        const QByteArray image = TestImage(1500, 4);
        const QString file = program("firmware/fw_12_2_0_v1.39.bin");
        QVERIFY(WriteWithDigest(file, image));
        TFileDialogAnswerer dialogs({file});
        window->GetCellButton(1, 3)->click();
        QVERIFY(window->IsRowSelected(1) && !window->IsRowSelected(0));

        // Pressed once the board, back after its restart, is asked its type.
        bool pressed = false;
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, [&] {
            const QStringList requests = board.requests();
            // Waits until a type request follows the finish. A last type index below the finish
            // index means the board has not been asked again since it finished.
            if (pressed || !requests.contains("finish") || requests.lastIndexOf("type") < requests.indexOf("finish"))
                return;
            pressed = true;
            button("buttonUpdate")->click();
        });
        poll.start();
        TMessageBoxWatcher boxes(Answer(true));
        runUpdate();
        poll.stop();
        QVERIFY(pressed);
        // The image was written and finished before the press, so the board runs the new one.
        QCOMPARE(board.savedImage(0), image);
        QCOMPARE(cell(1, 1), QStringLiteral("1.39"));
        // The row still counts as failed because its wait was cut short, but it shows 1.39.
        QCOMPARE(status(1), int(RowFailed));
        QCOMPARE(Texts(boxes), QStringList({CancelledText}));
    }

    void moduleFailures_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("digests");
        // A module folder that is empty, points outside the archive, or holds files without
        // digests must fail its install.
        QTest::newRow("empty folder name") << "" << true;
        QTest::newRow("folder outside the archive") << "../kalvar_mod" << true;
        QTest::newRow("files without digests") << "kalvar_mod" << false;
    }
    void moduleFailures()
    {
        QFETCH(QString, folder);
        QFETCH(bool, digests);
        QVERIFY(Write(program("kalvar.ver"), "1.38\n"));
        QVERIFY(openWindow({DeviceJson("Kalvar", 12, {BoardJson("Main", "Vantor", true, 0, UnusedLoopbackPort()),
                                                       ModuleJson("Program", "kalvar", folder)})}));
        QVERIFY(!window->IsRowSelected(0));
        TMessageBoxWatcher boxes(Answer(true));
        window->AnalyseArchive(makeArchive(TestImage(100), "1.39", digests));
        // Only the module's own file is checked when it is offered.
        if (!digests)
            QVERIFY(boxes.count() > 0);
        // The boxes from the offer are cleared, so only the run's boxes are compared.
        boxes.seen.clear();
        if (!window->IsRowSelected(1)) {
            // Offered by hand from an earlier pick: the install must still check.
            table()->item(1, 2)->setText("1.39\n");
            const QString image = table()->item(0, 2)->data(FilePathRole).toString();
            // The archive root is the image path up to /images/, which is the folder the archive
            // was unpacked into.
            table()->item(1, 2)->setData(ArchiveRootRole, image.left(image.indexOf("/images/")));
            // Row state and the Update button are recomputed after the edits by hand.
            window->UpdateRowState(1);
            window->UpdateStartButton();
        }
        QVERIFY(window->IsRowSelected(1));
        runUpdate();
        QCOMPARE(status(1), int(RowFailed));
        QCOMPARE(Texts(boxes), QStringList({FailureText}));
        // There was no program file before, and the failed install leaves none.
        QVERIFY(!QFileInfo::exists(program("kalvar")));
        QCOMPARE(fakes->calls("sudo"), QList<QStringList>());
    }

    // A module opened with its row's button is installed from its own folder.
    void moduleOpenedOnItsOwn()
    {
        TBoardSimProcess board;
        QVERIFY(Write(program("kalvar.ver"), "1.38\n"));
        QVERIFY(Write(program("kalvar"), "old program"));
        QVERIFY(openWindow(instrument(board.port())));
        const QString module = makeModuleFolder(folders->path("stick/kalvar_mod"));
        QVERIFY(!module.isEmpty());
        TMessageBoxWatcher boxes(Answer(true));
        TFileDialogAnswerer dialogs({module});
        window->GetCellButton(1, 3)->click();
        QCOMPARE(dialogs.seen.size(), 1);
        // For a module row, the dialog filter is the executable's name.
        QCOMPARE(dialogs.seen[0].filters, QStringList({"kalvar"}));
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(cell(1, 2), QStringLiteral("1.39\n"));
        QVERIFY(IsRowSelectedAndStartEnabled(1));

        runUpdate();
        QCOMPARE(Texts(boxes), QStringList({SuccessText}));
        QCOMPARE(status(1), int(RowOk));
        QCOMPARE(cell(1, 1), QStringLiteral("1.39\n"));
        QCOMPARE(ReadAll(program("kalvar")), QByteArray("new program"));
        QCOMPARE(ReadAll(program("lib/libx.so")), QByteArray("library"));
        // Mode 755 on the new program, then the reboot that Answer(true) accepted.
        QCOMPARE(fakes->calls("sudo"), QList<QStringList>({{"sudo", "chmod", "755", QDir::cleanPath(program("kalvar"))},
                                                          {"sudo", "reboot"}}));
    }

    // A module whose folder the run could not install is not offered.
    void moduleOpenedOnItsOwnNeedsItsFolder_data()
    {
        QTest::addColumn<QString>("folder"); // below the test root; "program/..." below the program folder
        QTest::addColumn<QString>("leftOut");
        QTest::addColumn<QString>("wrong");
        QTest::addColumn<QString>("absent");
        QTest::addColumn<QString>("message");
        QTest::newRow("module without digest")
            << "stick/m" << "kalvar" << "" << "" << "Не найден сертификат kalvar.sha256";
        QTest::newRow("version file without digest")
            << "stick/m" << "kalvar.ver" << "" << "" << "Не найден сертификат kalvar.ver.sha256";
        QTest::newRow("no version file") << "stick/m" << "" << "" << "kalvar.ver" << "Не найден файл kalvar.ver";
        QTest::newRow("library with a wrong digest")
            << "stick/m" << "" << "lib/libx.so" << "" << "Не соответствует сертификат libx.so.sha256";
        // A folder inside the program folder itself, which the install's copy skips, is refused by
        // its name.
        QTest::newRow("folder the copy skips")
            << "program/firmware" << "" << "" << "" << "Не могу установить модуль из папки firmware";
    }
    void moduleOpenedOnItsOwnNeedsItsFolder()
    {
        QFETCH(QString, folder);
        QFETCH(QString, leftOut);
        QFETCH(QString, wrong);
        QFETCH(QString, absent);
        QFETCH(QString, message);
        TBoardSimProcess board;
        QVERIFY(Write(program("kalvar.ver"), "1.38\n"));
        QVERIFY(openWindow(instrument(board.port())));
        // mid(8) drops the eight characters of program/.
        const QString path = folder.startsWith("program/") ? program(folder.mid(8)) : folders->path(folder);
        const QString module = makeModuleFolder(path, leftOut);
        QVERIFY(!module.isEmpty());
        if (!wrong.isEmpty())
            QVERIFY(Write(QDir(path).filePath(wrong) + ".sha256", QByteArray(32, 'x')));
        // Both the file and its digest are removed, so only its absence is reported.
        if (!absent.isEmpty()) {
            QVERIFY(QFile::remove(QDir(path).filePath(absent)));
            QVERIFY(QFile::remove(QDir(path).filePath(absent) + ".sha256"));
        }
        // A watcher without an action, since none of these boxes asks a question.
        TMessageBoxWatcher boxes;
        TFileDialogAnswerer dialogs({module});
        window->GetCellButton(1, 3)->click();
        QCOMPARE(dialogs.seen.size(), 1);
        QCOMPARE(Texts(boxes), QStringList({message}));
        // The refused module leaves the row empty and not taken, with nothing to update.
        QCOMPARE(cell(1, 2), QString());
        QVERIFY(!window->IsRowSelected(1));
        QVERIFY(!button("buttonUpdate")->isEnabled());
    }

    // A press of the Update button while the versions are read stops the
    // reading; the next search is not stopped by it.
    void startPressedWhileVersionsAreRead()
    {
        // Each version reply is held 600 ms, long enough to press Update while the versions are
        // read.
        TBoardSimProcess board({"--fault", "late=600:ver"});
        UpdaterTimings.ReplyTimeoutMs = 5000;
        QVERIFY(openWindow(instrument(board.port())));
        const QString image = program("firmware/fw_12_1_0_v1.39.bin");
        QVERIFY(WriteWithDigest(image, TestImage(1000)));
        TFileDialogAnswerer dialogs({image});
        window->GetCellButton(0, 3)->click();
        QVERIFY(window->IsRowSelected(0));

        bool pressed = false;
        QTimer poll;
        poll.setInterval(10);
        // The press comes while the label shows the version reading, and the Update button must
        // already be enabled then.
        connect(&poll, &QTimer::timeout, [&] {
            if (pressed || !IsBusy || window->findChild<QLabel*>("label_Update")->text()
                                          != QStringLiteral("Считываю версии модулей..."))
                return;
            pressed = true;
            QVERIFY(button("buttonUpdate")->isEnabled());
            button("buttonUpdate")->click();
        });
        poll.start();
        // A new search, which blocks in its own event loop while the timer fires.
        button("button_DeviceType")->click();
        poll.stop();
        QVERIFY(pressed);
        QVERIFY(!IsBusy);
        QCOMPARE(cell(0, 1), QStringLiteral("???"));

        // A second search runs to its end, so the press left no cancel request behind.
        button("button_DeviceType")->click();
        // 1024 is the serial this simulator reports when given no --serial.
        QCOMPARE(button("button_DeviceType")->text(), QStringLiteral("Прибор Kalvar  № 1024"));
        QCOMPARE(cell(0, 1), QStringLiteral("1.38"));
        QVERIFY(!CancelRequested);
    }

    void cancelledSearchEndsIdle()
    {
        // The first device never answers its type; the second would be found if it were asked.
        TBoardSimProcess silent({"--fault", "silent:type"});
        TBoardSimProcess later;
        UpdaterTimings.ReplyTimeoutMs = 5000;
        QVERIFY(WriteUpdaterConfig(folders->programDir(),
                                   {DeviceJson("A", 1, {BoardJson("M", "Vantor", true, 0, silent.port())}),
                                    DeviceJson("B", 2, {BoardJson("M", "Vantor", true, 0, later.port())})}));
        // The window is built directly, without openWindow, to watch the search while it runs.
        window.reset(new MainWindow);
        // The search runs inside the event loop: look at it from a timer.
        bool sawSearch = false;
        QElapsedTimer timer;
        // After 600 ms the search is still waiting on the silent board. The lambda records what
        // the window shows at that moment and then sets CancelRequested itself.
        QTimer::singleShot(600, [&] {
            sawSearch = IsBusy && button("button_DeviceType")->text() == SearchText
                && button("buttonClose")->isEnabled() && !button("buttonArchive")->isEnabled();
            timer.start();
            CancelRequested = true;
        });
        QTRY_COMPARE_WITH_TIMEOUT(button("button_DeviceType")->text(), NotFoundText, 8000);
        QVERIFY(sawSearch);
        // The search must stop within 3 s of the request, well before the 5 s reply timeout.
        QVERIFY(timer.elapsed() < 3000);
        QVERIFY(!IsBusy);
        QCOMPARE(button("button_DeviceType")->text(), NotFoundText);
        QVERIFY(!CancelRequested);
        QVERIFY(!DeviceFound); // device B was not asked
        QVERIFY(button("button_DeviceType")->isEnabled());
    }

    void cancelAndCloseDuringARun()
    {
        // Every write reply is held back, so the run is still writing when the press comes.
        TBoardSimProcess board({"--next-version", "1.39", "--fault", "late=20:write"});
        QVERIFY(openWindow(instrument(board.port())));
        const QString image = program("firmware/fw_12_1_0_v1.39.bin");
        // 200 blocks of 240 bytes, 48000 bytes in all.
        QVERIFY(WriteWithDigest(image, TestImage(240 * 200)));
        TFileDialogAnswerer dialogs({image});
        window->GetCellButton(0, 3)->click();

        TMessageBoxWatcher boxes(Answer(true));
        QPushButton* update = button("buttonUpdate");
        bool sawCancelText = false;
        // Pressed once the write has begun (the board holds its reply for
        // 20 s), however long the run took to get there.
        QTimer press;
        press.setInterval(20);
        QObject::connect(&press, &QTimer::timeout, [&] {
            // Waits until row 0 is being updated.
            if (status(0) != int(RowUpdating))
                return;
            // Stopped at once, so the presses below happen only once.
            press.stop();
            // During a run the Update button reads Отмена and is enabled.
            sawCancelText = update->text() == QStringLiteral("Отмена") && update->isEnabled();
            update->click();
            // The first press requests cancellation and disables the button, so the second press
            // is ignored.
            QVERIFY(CancelRequested);
            QVERIFY(!update->isEnabled());
            update->click(); // a second press changes nothing
            // Closing the window mid-run only records CloseRequested; the run still ends with its
            // box.
            window->close();
        });
        press.start();
        update->click();
        QVERIFY(sawCancelText);
        QCOMPARE(status(0), int(RowFailed));
        QCOMPARE(Texts(boxes), QStringList({CancelledText}));
        QVERIFY(!CancelRequested);
        QVERIFY(CloseRequested);
        QVERIFY(!window->isVisible());
        // The simulator never got a finish, so it stored no image.
        QVERIFY(board.savedImage(0).isEmpty());
    }

    // The dialog's filter is only a hint: a typed name of another board's
    // image, or another file of a module, is refused and the row keeps its
    // choice.
    void openButtonRefusesAnotherRowsFile()
    {
        TBoardSimProcess board;
        QVERIFY(openWindow(instrument(board.port())));
        const QString own = program("firmware/fw_12_1_0_v1.40.bin");
        QVERIFY(WriteWithDigest(own, TestImage(1000)));
        const QString other = program("firmware/fw_12_2_0_v2.05.bin");
        QVERIFY(WriteWithDigest(other, TestImage(1000, 2)));
        const QString module = makeModuleFolder(folders->path("stick/kalvar_mod"));
        QVERIFY(!module.isEmpty());
        const QString helper = folders->path("stick/kalvar_mod/kalvar_helper");
        QVERIFY(WriteWithDigest(helper, "helper"));

        TMessageBoxWatcher boxes;
        // Answered in order: row 0's own image and another board's image, then the module and a
        // second file of its folder for row 1.
        TFileDialogAnswerer dialogs({own, other, module, helper});
        window->GetCellButton(0, 3)->click();
        window->GetCellButton(0, 3)->click();
        window->GetCellButton(1, 3)->click();
        window->GetCellButton(1, 3)->click();
        QCOMPARE(dialogs.seen.size(), 4);
        // Only the wrong picks show boxes, and each row keeps its first choice.
        QCOMPARE(boxes.titledTexts(), QStringList({"Внимание! | Не подходит прошивка fw_12_2_0_v2.05.bin",
                                                   "Внимание! | Не подходит прошивка kalvar_helper"}));
        QCOMPARE(cell(0, 2), QStringLiteral("1.40"));
        QCOMPARE(table()->item(0, 2)->data(FilePathRole).toString(), own);
        QCOMPARE(cell(1, 2), QStringLiteral("1.39\n"));
        QCOMPARE(table()->item(1, 2)->data(FilePathRole).toString(), module);

        // No to the reboot question; the run writes only the own image.
        TMessageBoxWatcher runBoxes(Answer(false));
        runUpdate();
        QCOMPARE(board.savedImage(0), TestImage(1000));
    }

    // Other dot-less files of the module folder are not the module.
    void archiveModuleIsItsOwnFile()
    {
        TBoardSimProcess board;
        QVERIFY(Write(program("kalvar"), "old program"));
        QVERIFY(openWindow(instrument(board.port())));
        const auto digest = [](const QByteArray& data) {
            return QCryptographicHash::hash(data, QCryptographicHash::Sha256);
        };
        QList<QPair<QString, QByteArray>> entries;
        // kalvar_mod also holds LICENSE and kalvar_helper, which have no dot just like the
        // program, and old_mod holds another kalvar. Only kalvar_mod/kalvar is the module.
        for (const auto& file : QList<QPair<QString, QByteArray>> {{"kalvar_mod/kalvar", "new program"},
                                                                   {"kalvar_mod/kalvar.ver", "1.39\n"},
                                                                   {"kalvar_mod/LICENSE", "licence"},
                                                                   {"kalvar_mod/kalvar_helper", "helper"},
                                                                   {"old_mod/kalvar", "older program"},
                                                                   {"old_mod/kalvar.ver", "1.20\n"}})
            entries << file << qMakePair(file.first + ".sha256", digest(file.second));
        QVERIFY(WriteZip(folders->path("update.zip"), entries));
        TMessageBoxWatcher boxes(Answer(false));
        window->AnalyseArchive(folders->path("update.zip"));
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(cell(1, 2), QStringLiteral("1.39\n"));
        QVERIFY(table()->item(1, 2)->data(FilePathRole).toString().endsWith("/kalvar_mod/kalvar"));
        QVERIFY(window->IsRowSelected(1));

        runUpdate();
        QCOMPARE(Texts(boxes), QStringList({SuccessText}));
        QCOMPARE(status(1), int(RowOk));
        QCOMPARE(cell(1, 1), QStringLiteral("1.39\n"));
        QCOMPARE(ReadAll(program("kalvar")), QByteArray("new program"));
        QCOMPARE(ReadAll(program("kalvar.ver")), QByteArray("1.39\n"));
        // Answer(false) declined the reboot, so only chmod ran.
        QCOMPARE(fakes->calls("sudo"), QList<QStringList>({{"sudo", "chmod", "755", QDir::cleanPath(program("kalvar"))}}));
    }

    // A module whose version file is missing from the archive is not
    // offered; a row that names it all the same copies nothing.
    void archiveModuleWithoutVersionFile()
    {
        TBoardSimProcess board;
        QVERIFY(Write(program("kalvar"), "old program"));
        QVERIFY(openWindow(instrument(board.port())));
        // The module folder has no kalvar.ver; every file still gets its digest from makeZip.
        const QString zip = makeZip("update.zip", {{"images/fw_12_1_0_v1.39.bin", TestImage(1000)},
                                                   {"kalvar_mod/kalvar", "new program"},
                                                   {"kalvar_mod/lib/libx.so", "library"}});
        QVERIFY(!zip.isEmpty());
        // The program folder before anything happens, to prove the run copies nothing.
        const QMap<QString, QByteArray> before = programSnapshot();
        TMessageBoxWatcher boxes(Answer(true));
        window->AnalyseArchive(zip);
        QCOMPARE(boxes.titledTexts(), QStringList({"Внимание! | Не найден файл kalvar.ver"}));
        QCOMPARE(cell(1, 2), QString());
        QVERIFY(!window->IsRowSelected(1));
        // The module row's include button stays disabled, as there is nothing to take.
        QVERIFY(!window->GetCellButton(1, 4)->isEnabled());
        QCOMPARE(cell(0, 2), QStringLiteral("1.39")); // the rest of the archive is offered

        // Named by hand as if chosen: the run refuses it before any copy.
        boxes.seen.clear();
        // Leaves row 0 out, so only the module row runs.
        window->GetCellButton(0, 4)->click(); // the board is left out
        const QString image = table()->item(0, 2)->data(FilePathRole).toString();
        const QString root = image.left(image.indexOf("/images/"));
        table()->item(1, 2)->setText("1.39\n");
        // The path and the archive root point into the unpacked archive, which has no kalvar.ver.
        table()->item(1, 2)->setData(FilePathRole, root + "/kalvar_mod/kalvar");
        table()->item(1, 2)->setData(ArchiveRootRole, root);
        window->UpdateRowState(1);
        window->UpdateStartButton();
        QVERIFY(window->IsRowSelected(1) && !window->IsRowSelected(0));
        runUpdate();
        QCOMPARE(status(1), int(RowFailed));
        QCOMPARE(Texts(boxes), QStringList({FailureText}));
        // Not one entry of the program folder changed.
        QCOMPARE(programSnapshot(), before);
        QCOMPARE(fakes->calls("sudo"), QList<QStringList>());
    }

    // An image of no bytes is refused when it is chosen, from an archive or
    // by its row's button.
    void emptyImageRefusedWhenChosen()
    {
        TBoardSimProcess board;
        QVERIFY(Write(program("kalvar.ver"), "1.38\n"));
        QVERIFY(openWindow(instrument(board.port())));
        // A zero-byte image that has a valid digest.
        const QString zip = makeZip("update.zip", {{"fw_12_1_0_v1.39.bin", QByteArray()},
                                                   {"kalvar_mod/kalvar", "new program"},
                                                   {"kalvar_mod/kalvar.ver", "1.39\n"}});
        TMessageBoxWatcher boxes;
        window->AnalyseArchive(zip);
        QCOMPARE(boxes.titledTexts(), QStringList({"Внимание! | Пустой файл прошивки fw_12_1_0_v1.39.bin"}));
        QCOMPARE(cell(0, 2), QString());
        QVERIFY(!window->IsRowSelected(0));
        // The module part of the archive is still offered.
        QCOMPARE(cell(1, 2), QStringLiteral("1.39\n"));

        boxes.seen.clear();
        const QString file = program("firmware/fw_12_1_0_v1.40.bin");
        QVERIFY(WriteWithDigest(file, QByteArray()));
        TFileDialogAnswerer dialogs({file});
        window->GetCellButton(0, 3)->click();
        QCOMPARE(boxes.titledTexts(), QStringList({"Внимание! | Пустой файл прошивки fw_12_1_0_v1.40.bin"}));
        QCOMPARE(cell(0, 2), QString());
        QVERIFY(!window->IsRowSelected(0));
    }

    // Two images for one board: the archive is refused whole, the rows keep
    // what they had and its unpacked files are gone.
    void archiveWithTwoImagesForOneBoard()
    {
        TBoardSimProcess board;
        QVERIFY(Write(program("kalvar.ver"), "1.38\n"));
        QVERIFY(openWindow(instrument(board.port())));
        window->AnalyseArchive(makeArchive(TestImage(1000)));
        QCOMPARE(cell(0, 2), QStringLiteral("1.39"));
        const QString image = table()->item(0, 2)->data(FilePathRole).toString();
        // Two names for row 0: the .bin in images and a .rpd at the top with another version.
        const QString zip = makeZip("double.zip", {{"images/fw_12_1_0_v1.39.bin", TestImage(1000, 2)},
                                                   {"kalvar_mod/kalvar", "newer program"},
                                                   {"kalvar_mod/kalvar.ver", "1.40\n"},
                                                   {"fw_12_1_0_v1.40.rpd", TestImage(1000, 3)}});
        const QString temp = folders->path("tmp");
        QVERIFY(QDir().mkpath(temp));
        TMessageBoxWatcher boxes;
        {
            // The override holds only while the second archive is analysed, so its temporary
            // folder can be checked for emptiness afterwards.
            TTempFolderOverride tmpdir(temp);
            window->AnalyseArchive(zip);
        }
        QCOMPARE(boxes.titledTexts(), QStringList({"Внимание! | В архиве две прошивки одной платы: "
                                                   "images/fw_12_1_0_v1.39.bin и fw_12_1_0_v1.40.rpd"}));
        QCOMPARE(cell(0, 2), QStringLiteral("1.39"));
        QCOMPARE(table()->item(0, 2)->data(FilePathRole).toString(), image);
        // The first archive's unpacked image is still there and unchanged.
        QCOMPARE(ReadAll(image), TestImage(1000));
        QCOMPARE(cell(1, 2), QStringLiteral("1.39\n"));
        // The refused archive's unpacked files were removed.
        QCOMPARE(QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }

    // A new archive replaces what the one before offered: a row it does not
    // supply is no longer chosen and is not written. A file picked by hand
    // stays.
    void newArchiveReplacesEarlierChoices()
    {
        TBoardSimProcess board({"--next-version", "1.39"});
        QVERIFY(Write(program("kalvar.ver"), "1.38\n"));
        QVERIFY(openWindow(instrument(board.port())));
        window->AnalyseArchive(makeArchive(TestImage(2000)));
        QVERIFY(window->IsRowSelected(0) && window->IsRowSelected(1));
        // An archive that supplies only the module row.
        const QString moduleOnly = makeZip("module.zip", {{"kalvar_mod/kalvar", "newer program"},
                                                          {"kalvar_mod/kalvar.ver", "1.40\n"}});
        TMessageBoxWatcher boxes(Answer(false));
        window->AnalyseArchive(moduleOnly);
        QCOMPARE(boxes.count(), 0);
        // Row 0's file from the earlier archive is dropped: no text, no path, not taken, and its
        // include button disabled.
        QCOMPARE(cell(0, 2), QString());
        QVERIFY(!table()->item(0, 2)->data(FilePathRole).isValid());
        QVERIFY(!window->IsRowSelected(0));
        QVERIFY(!window->GetCellButton(0, 4)->isEnabled());
        QCOMPARE(cell(1, 2), QStringLiteral("1.40\n"));
        QVERIFY(window->IsRowSelected(1));

        runUpdate();
        QCOMPARE(Texts(boxes), QStringList({SuccessText}));
        // Row 0 was not taken, so no image was written.
        QVERIFY(!board.requests().contains("write"));
        QCOMPARE(ReadAll(program("kalvar")), QByteArray("newer program"));

        const QString own = program("firmware/fw_12_1_0_v1.39.bin");
        QVERIFY(WriteWithDigest(own, TestImage(1000, 5)));
        TFileDialogAnswerer dialogs({own});
        window->GetCellButton(0, 3)->click();
        // This time row 0's file was picked by hand, so the module-only archive leaves it in
        // place.
        window->AnalyseArchive(moduleOnly);
        QCOMPARE(cell(0, 2), QStringLiteral("1.39"));
        QCOMPARE(table()->item(0, 2)->data(FilePathRole).toString(), own);
        QVERIFY(window->IsRowSelected(0));
    }

    // A module install that fails leaves the old program as it was.
    void moduleInstallFailsWhole_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("chmod fails") << "chmod";
        QTest::newRow("a folder where a file goes") << "folder";
    }
    void moduleInstallFailsWhole()
    {
        QFETCH(QString, fault);
        TBoardSimProcess board;
        QVERIFY(Write(program("kalvar"), "old program"));
        // Either a folder stands where the program's digest file goes, or the fake sudo chmod
        // fails with exit code 1.
        if (fault == "folder")
            QVERIFY(Write(program("kalvar.sha256/inside"), "in the way"));
        else
            fakes->setFailure("sudo", "chmod", "chmod: cannot change permissions", 1);
        QVERIFY(openWindow(instrument(board.port())));
        // Every entry below the program folder, with contents, taken before the install.
        QMap<QString, QByteArray> before;
        QDirIterator it(folders->programDir(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            before.insert(path, ReadAll(path));
        }
        const QString module = makeModuleFolder(folders->path("stick/kalvar_mod"));
        TMessageBoxWatcher boxes(Answer(true));
        TFileDialogAnswerer dialogs({module});
        window->GetCellButton(1, 3)->click();
        QVERIFY(window->IsRowSelected(1));

        runUpdate();
        QCOMPARE(status(1), int(RowFailed));
        QCOMPARE(Texts(boxes), QStringList({FailureText}));
        QMap<QString, QByteArray> after;
        QDirIterator again(folders->programDir(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                           QDirIterator::Subdirectories);
        while (again.hasNext()) {
            const QString path = again.next();
            after.insert(path, ReadAll(path));
        }
        // After the failure the folder is exactly as it was.
        QCOMPARE(after, before);
        QCOMPARE(cell(1, 1), QStringLiteral("1.38\n"));
        // In the chmod case one chmod was tried; the folder case never reached it.
        QCOMPARE(fakes->calls("sudo").size(), fault == "chmod" ? 1 : 0);
    }

    // A module install killed at one of its steps (a child process that ends
    // there, as at a power cut), then the updater started again: the folder
    // holds a whole executable program with its own version and nothing
    // else of the install, and a box says whether it was finished or undone.
    void installCutShort_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("file"); // empty: the step's first call
        QTest::addColumn<bool>("chmodFails");
        QTest::addColumn<bool>("finished");
        // step is the name the install passes to StepHook, and file is the end of its target path.
        // finished tells whether the next start completes the install or undoes it.
        QTest::newRow("copy of the first file") << "copy" << "lib/libx.so" << false << false;
        QTest::newRow("check of the program") << "check" << "kalvar" << false << false;
        QTest::newRow("old program kept aside") << "keep" << "kalvar" << false << false;
        QTest::newRow("every copy in place") << "ready" << "" << false << false;
        QTest::newRow("rename of the first file") << "rename" << "lib/libx.so" << false << true;
        QTest::newRow("rename of the program") << "rename" << "kalvar" << false << true;
        QTest::newRow("rename of the version file") << "rename" << "kalvar.ver" << false << true;
        QTest::newRow("sudo chmod") << "chmod" << "kalvar" << false << true;
        QTest::newRow("old program dropped") << "drop" << "kalvar" << false << true;
        QTest::newRow("last step") << "done" << "" << false << true;
        // chmodFails makes chmod fail, so the install reaches its restore step.
        QTest::newRow("putting back after a failed chmod") << "restore" << "kalvar.ver" << true << false;
        QTest::newRow("putting back the program") << "restore" << "kalvar" << true << false;
    }
    void installCutShort()
    {
        QFETCH(QString, step);
        QFETCH(QString, file);
        QFETCH(bool, chmodFails);
        QFETCH(bool, finished);
        // Mode 755; a finished install must keep the same owner, group and other bits.
        const QFile::Permissions executable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
            | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        QVERIFY(Write(program("kalvar"), "old program"));
        QVERIFY(QFile::setPermissions(program("kalvar"), executable));
        QVERIFY(Write(program("kalvar.ver"), "1.38\n"));
        QVERIFY(Write(program("lib/libx.so"), "old library"));
        // Copied from the archive without modes.
        const QString module = makeModuleFolder(folders->path("stick/kalvar_mod"));
        // The new program has no execute bit, so only the install's chmod can make it executable.
        QVERIFY(!(QFileInfo(module).permissions() & QFile::ExeOwner));
        if (chmodFails)
            fakes->setFailure("sudo", "chmod", "chmod: cannot change permissions", 1);

        // The install runs in a child process, so it can end at the chosen step without ending the
        // test.
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // Returns true to let every other step go on. At the chosen step, _exit ends the
            // process without destructors or exit handlers, much as a kill would.
            TModuleInstall::StepHook = [step, file](const QString& s, const QString& target) {
                if (s == step && (file.isEmpty() || target.endsWith("/" + file)))
                    _exit(3);
                return true;
            };
            TModuleInstall install(QFileInfo(module).path(), folders->programDir(), "kalvar", "Program");
            install.Install();
            // Exit code 0 means the hook never fired, which the parent's check for 3 reports.
            _exit(0);
        }
        int exitStatus = 0;
        // The parent waits for the child and checks that it ended normally with code 3.
        QCOMPARE(waitpid(child, &exitStatus, 0), child);
        QVERIFY(WIFEXITED(exitStatus));
        QCOMPARE(WEXITSTATUS(exitStatus), 3); // it ended at the step

        TMessageBoxWatcher boxes(Answer(true));
        // The next window start finds what the cut install left and finishes or undoes it. The
        // unused port keeps the search from finding a board.
        QVERIFY(openWindow(instrument(UnusedLoopbackPort())));
        // The one box of that recovery may come late, so it is waited for up to 20 s.
        QTRY_COMPARE_WITH_TIMEOUT(boxes.count(), 1, 20000);
        QCOMPARE(boxes.seen[0].title, QStringLiteral("Информация"));
        QCOMPARE(boxes.seen[0].text, finished ? InstallFinishedText : InstallUndoneText);

        // Undone means the three old files and nothing more; finished means the three new files
        // with their digests.
        QMap<QString, QByteArray> expected {{"kalvar", "old program"}, {"kalvar.ver", "1.38\n"},
                                            {"lib/libx.so", "old library"}};
        if (finished) {
            expected.clear();
            for (const QString name : {"kalvar", "kalvar.ver", "lib/libx.so"}) {
                const QString source = QDir(QFileInfo(module).path()).filePath(name);
                expected.insert(name, ReadAll(source));
                expected.insert(name + ".sha256", ReadAll(source + ".sha256"));
            }
        }
        // The configuration is the only other file expected.
        expected.insert("updater.json", ReadAll(program("updater.json")));
        QMap<QString, QByteArray> files;
        // Files only, hidden and system ones too, so any leftover temporary file of the install
        // would show.
        QDirIterator it(folders->programDir(), QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files.insert(QDir(folders->programDir()).relativeFilePath(path), ReadAll(path));
        }
        QCOMPARE(files, expected);
        // lib holds libx.so alone, and its digest as well when the install was finished.
        QCOMPARE(QDir(program("lib")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(),
                 finished ? 2 : 1);
        // The User bits are masked out; the owner, group and other bits must equal 755 in both
        // outcomes.
        QCOMPARE(QFileInfo(program("kalvar")).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                 executable);
        // The window read kalvar.ver after the recovery.
        QCOMPARE(cell(1, 1), finished ? QStringLiteral("1.39\n") : QStringLiteral("1.38\n"));
    }

    // After a good run "update.old" holds the program folder, also one
    // without sub-folders; a backup that cannot be made is shown.
    void backupOfTheProgramFolder_data()
    {
        QTest::addColumn<bool>("blocked");
        QTest::newRow("made") << false;
        QTest::newRow("cannot be made") << true;
    }
    void backupOfTheProgramFolder()
    {
        QFETCH(bool, blocked);
        TBoardSimProcess board({"--next-version", "1.39"});
        // A file named update.old blocks the backup folder.
        if (blocked)
            QVERIFY(Write(program("update.old"), "in the way"));
        QVERIFY(openWindow(instrument(board.port())));
        // The image comes from outside the program folder, which therefore stays without
        // sub-folders.
        const QString image = folders->path("stick/fw_12_1_0_v1.39.bin");
        QVERIFY(WriteWithDigest(image, TestImage(3000)));
        TFileDialogAnswerer dialogs({image});
        window->GetCellButton(0, 3)->click();
        QVERIFY(QDir(folders->programDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());

        TMessageBoxWatcher boxes(Answer(false));
        runUpdate();
        QCOMPARE(status(0), int(RowOk));
        if (blocked) {
            // A warning comes first, then the success box: a failed backup does not fail the run.
            QCOMPARE(boxes.titledTexts(), QStringList({"Внимание! | Не могу создать резервную копию update.old",
                                                       "Информация | " + SuccessText}));
            QCOMPARE(ReadAll(program("update.old")), QByteArray("in the way"));
        } else {
            QCOMPARE(Texts(boxes), QStringList({SuccessText}));
            // This run left kalvar.ver alone, so its copy still reads 1.38.
            QCOMPARE(ReadAll(program("update.old/kalvar.ver")), QByteArray("1.38\n"));
            QCOMPARE(ReadAll(program("update.old/updater.json")), ReadAll(program("updater.json")));
        }
    }

    // What a killed run left half-made is gone once the window opens: the
    // hidden copy meant for "update.old" and the folder of an unpacked
    // archive. The backup itself and other folders stay.
    void startRemovesWhatAKilledRunLeft()
    {
        // update.old is a finished backup and must stay; .update.old.copy is the half-made hidden
        // copy.
        QVERIFY(Write(program("update.old/kalvar"), "older"));
        QVERIFY(Write(program(".update.old.copy/kalvar"), "half"));
        QVERIFY(Write(program(".update.old.copy/lib/a.so"), "half"));
        const QString temp = folders->path("tmp");
        // firmware-* folders in the temporary folder are unpacked archives; other-* is not one and
        // stays.
        QVERIFY(Write(temp + "/firmware-AbCdEf/fw_12_1_0_v1.39.bin", "image"));
        QVERIFY(Write(temp + "/firmware-AbCdEf/kalvar_mod/kalvar", "program"));
        QVERIFY(Write(temp + "/other-AbCdEf/keep", "keep"));
        {
            // The override is only needed while the window starts.
            TTempFolderOverride tmpdir(temp);
            QVERIFY(openWindow(instrument(UnusedLoopbackPort())));
        }
        QCOMPARE(QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList({"other-AbCdEf"}));
        QVERIFY(!QFileInfo::exists(program(".update.old.copy")));
        QCOMPARE(ReadAll(program("update.old/kalvar")), QByteArray("older"));
    }

    void restartWaits()
    {
        // The default timings, not TFastTimings' ones, are what RestartWaitMs is checked against.
        UpdaterTimings = TUpdaterTimings();
        // 7000 ms for the listed types. Names that only contain or resemble one, such as ostrel or
        // Vantor2, get 2000 ms.
        QCOMPARE(RestartWaitMs("Vantor"), 7000);
        QCOMPARE(RestartWaitMs("XOSTREL-2"), 7000);
        QCOMPARE(RestartWaitMs("ostrel"), 2000);
        QCOMPARE(RestartWaitMs("Vantor2"), 2000);
    }
};

QTEST_MAIN(TestUpdaterWindow)
#include "tst_UpdaterWindow.moc"
