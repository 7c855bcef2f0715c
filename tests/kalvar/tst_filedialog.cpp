/*
 * Tests the file chooser that `SelectFile` opens: its look, where it starts, which sidebar places
 * it lists, what it returns, and the filter it remembers in `FileDialogFilter`. Each test starts a
 * `TDialogDriver` before calling `SelectFile`. The driver's timer fires inside the modal dialog's
 * event loop, runs the test's checks on the dialog once, and then accepts or rejects it so that
 * `SelectFile` returns. `init` clears the remembered filter and empties the folder that stands for
 * the stick before every test. Only the working folder's contents are left to each test to clean
 * up.
 */
#include "Constants.h"
#include "FileDialog.h"
#include "MessageBoxWatcher.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// The single filter most tests pass in. Tests compare it with `selectedNameFilter()` and
// `FileDialogFilter`, so its text must match exactly.
const QString ArchiveFilter = QStringLiteral("Архив базы данных (*.zip)");

// Returns the first visible `QFileDialog` among the top-level widgets, or null while none is
// shown. Hidden dialogs left over from earlier calls are skipped.
QFileDialog* OpenDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

// Runs `action` on the file dialog once it is shown; the action accepts or
// rejects it. Any other box that opens meanwhile (an overwrite question)
// is counted and answered. Once a check has failed, every modal dialog is
// rejected.
class TDialogDriver
{
public:
    // The timer is a member, so it keeps ticking every 5 ms for the driver's whole scope, even
    // after its action has run. A driver must therefore be declared before the `SelectFile` call
    // it serves.
    explicit TDialogDriver(std::function<void(QFileDialog*)> action)
        : m_action(std::move(action))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            TCloseModalsOnFailure closeOnFailure;
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                    // An open message box is answered before the file dialog is looked at. One box
                    // is handled per tick, and the dialog waits for a later tick.
                    ++otherBoxes;
                    box->done(QMessageBox::Yes);
                    return;
                }
            }
            QFileDialog* dialog = OpenDialog();
            // `m_done` makes the action run only once per driver. Later ticks with the dialog
            // still open, or on a dialog from another call, only answer message boxes.
            if (!dialog || m_done)
                return;
            // The flag is set before the action runs. A `QCOMPARE` that fails inside the action
            // returns from it early, and the driver must stay spent even then.
            m_done = true;
            m_action(dialog);
        });
        m_timer.start(5);
    }

    int otherBoxes = 0;

private:
    std::function<void(QFileDialog*)> m_action;
    QTimer m_timer;
    bool m_done = false;
};

// Turns sidebar URLs into absolute local paths so they can be compared with the folder strings
// kept by the test class.
QStringList LocalPaths(const QList<QUrl>& urls)
{
    QStringList paths;
    for (const QUrl& url : urls)
        paths << QFileInfo(url.toLocalFile()).absoluteFilePath();
    return paths;
}

} // namespace

class tst_FileDialog : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;
    // `initTestCase` makes this the process's current directory, so a dialog that opens on "."
    // shows it.
    QString m_work;      // the current folder, "."
    QString m_media;     // stands in for the USB stick's mount point
    QString m_documents;

private Q_SLOTS:
    // `m_media` is only named here. `init` removes it before each test, and a test creates it when
    // it needs a stick to be present.
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        m_work = m_root.filePath(QStringLiteral("work"));
        m_media = m_root.filePath(QStringLiteral("media"));
        QVERIFY(QDir().mkpath(m_work));
        QVERIFY(QDir::setCurrent(m_work));
        const QStringList documents = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation);
        QVERIFY(!documents.isEmpty());
        m_documents = documents.first();
        // The documents folder may not exist on a fresh machine. It is created because
        // `startFolderAndSideBar` expects it as the last sidebar place.
        QVERIFY(QDir().mkpath(m_documents));
    }

    void init()
    {
        // Each test starts with no remembered filter, so the dialog offers the caller's first
        // filter unless the test sets one.
        FileDialogFilter.clear();
        QDir(m_media).removeRecursively();
        // Points the chooser at the test's media folder. Without this it would use the host's real
        // mount folder (see `mediaFolderOverride`).
        SetRemovableMediaDir(m_media);
    }

    void mediaFolderOfHost_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("folder");
        // The host name must match exactly. A name in other letter case, an empty name or any
        // other name falls back to the Orange Pi folder.
        QTest::newRow("Raspberry Pi") << "raspberrypi" << "/media/rpi";
        QTest::newRow("Orange Pi") << "orangepi" << "/media/orangepi";
        QTest::newRow("other letter case") << "RaspberryPi" << "/media/orangepi";
        QTest::newRow("no host name") << "" << "/media/orangepi";
    }

    void mediaFolderOfHost()
    {
        QFETCH(QString, host);
        QFETCH(QString, folder);
        QCOMPARE(RemovableMediaDirForHost(host), folder);
    }

    void mediaFolderOverride()
    {
        // `init` has set the override. Clearing it with an empty string brings back the
        // host-derived folder.
        QCOMPARE(RemovableMediaDir(), m_media);
        SetRemovableMediaDir(QString());
        QCOMPARE(RemovableMediaDir(), RemovableMediaDirForHost(QSysInfo::machineHostName()));
        // Restores the override for the rest of this test. `init` sets it again before the next
        // one.
        SetRemovableMediaDir(m_media);
    }

    void look_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("acceptText");
        QTest::newRow("save") << true << QStringLiteral("C") + QStringLiteral("охранить");
        QTest::newRow("open") << false << QStringLiteral("Открыть");
    }

    // The dialog's settings, then a cancel that changes nothing.
    void look()
    {
        QFETCH(bool, save);
        QFETCH(QString, acceptText);
        if (save)
            QCOMPARE(acceptText.at(0).unicode(), ushort(0x43)); // Latin C

        // A remembered filter that is not in the caller's list. Checks below show it is neither
        // offered nor changed by a cancel.
        FileDialogFilter = QStringLiteral("Отчет (*.odt)");
        // `checked` stays false if any `QCOMPARE` inside the action fails, because the failure
        // returns from the lambda. `QVERIFY(checked)` then reports that the checks did not all
        // pass.
        bool checked = false;
        TDialogDriver driver([&](QFileDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Сохранить архив"));
            QCOMPARE(dialog->acceptMode(), save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
            QCOMPARE(dialog->fileMode(), QFileDialog::AnyFile);
            QCOMPARE(dialog->viewMode(), QFileDialog::List);
            // The options must be exactly these two flags. Overwrite confirmation is off, which is
            // why `saveOverExistingFile` sees no question.
            QCOMPARE(dialog->options(), QFileDialog::DontConfirmOverwrite | QFileDialog::DontUseNativeDialog);
            QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
            QVERIFY(dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
            QVERIFY(dialog->windowFlags().testFlag(Qt::BypassWindowManagerHint));
            QVERIFY(QApplication::testAttribute(Qt::AA_DontUseNativeDialogs));
            QCOMPARE(dialog->font().family(), QStringLiteral("Liberation Sans"));
            QCOMPARE(dialog->font().pointSize(), 13);
            QCOMPARE(dialog->labelText(QFileDialog::LookIn), QStringLiteral("Путь"));
            QCOMPARE(dialog->labelText(QFileDialog::FileName), QStringLiteral("Имя файла"));
            QCOMPARE(dialog->labelText(QFileDialog::FileType), QStringLiteral("Тип файла"));
            QCOMPARE(dialog->labelText(QFileDialog::Accept), acceptText);
            QCOMPARE(dialog->labelText(QFileDialog::Reject), QStringLiteral("Отмена"));
            // Only the caller's filter is listed. The remembered report filter is not added.
            QCOMPARE(dialog->nameFilters(), QStringList{ArchiveFilter});
            QCOMPARE(dialog->selectedNameFilter(), ArchiveFilter);
            checked = true;
            dialog->reject();
        });

        QString fileName = QStringLiteral("base_1.zip");
        QVERIFY(!SelectFile(nullptr, QStringLiteral("Сохранить архив"), ArchiveFilter, fileName, save));
        QVERIFY(checked);
        // A rejected dialog leaves the proposed name and the remembered filter untouched.
        QCOMPARE(fileName, QStringLiteral("base_1.zip"));
        QCOMPARE(FileDialogFilter, QStringLiteral("Отчет (*.odt)"));
    }

    void startFolderAndSideBar_data()
    {
        // `QStringList()` creates no media folder. `{""}` creates the folder with nothing in it.
        // An entry ending in "/" becomes a subfolder, and any other entry becomes an empty file.
        QTest::addColumn<QStringList>("mediaContents"); // null: no media folder
        QTest::addColumn<bool>("mounted");
        QTest::newRow("no media folder") << QStringList() << false;
        // Expected rule: the dialog starts in the media folder, and lists it in the sidebar, only
        // when that folder holds at least one entry.
        QTest::newRow("empty media folder") << QStringList{""} << false;
        QTest::newRow("a stick mounted") << QStringList{"STICK/"} << true;
        QTest::newRow("a file in the media folder") << QStringList{"base_1.zip"} << true;
    }

    void startFolderAndSideBar()
    {
        QFETCH(QStringList, mediaContents);
        QFETCH(bool, mounted);

        // `isEmpty()` is true only for the first row. `{""}` has one element, so the empty-folder
        // row still creates the folder.
        if (!mediaContents.isEmpty())
            QVERIFY(QDir().mkpath(m_media));
        for (const QString& entry : mediaContents) {
            if (entry.endsWith(QLatin1Char('/'))) {
                QVERIFY(QDir(m_media).mkpath(entry));
            } else if (!entry.isEmpty()) {
                QFile file(QDir(m_media).filePath(entry));
                QVERIFY(file.open(QIODevice::WriteOnly));
            }
        }

        QStringList sideBar;
        QString directory;
        TDialogDriver driver([&](QFileDialog* dialog) {
            sideBar = LocalPaths(dialog->sidebarUrls());
            directory = dialog->directory().absolutePath();
            dialog->reject();
        });
        QString fileName = QStringLiteral("base_1.zip");
        QVERIFY(!SelectFile(nullptr, QStringLiteral("Открыть архив"), ArchiveFilter, fileName, false));

        // For example, with "STICK/" the dialog opens in `m_media` and the sidebar reads work,
        // media, documents. With an empty media folder it opens in `m_work` and the sidebar reads
        // work, documents.
        const QString start = mounted ? m_media : m_work;
        QCOMPARE(directory, start);
        QStringList expected{m_work};
        if (mounted)
            expected << m_media;
        expected << m_documents;
        QCOMPARE(sideBar, expected);
    }

    // Saving over a file on the stick asks nothing and returns its path.
    void saveOverExistingFile()
    {
        QVERIFY(QDir().mkpath(m_media));
        QFile existing(QDir(m_media).filePath(QStringLiteral("base_1.zip")));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.close();

        // `QFileDialog::accept` is protected. Calling it through a `QDialog` pointer reaches the
        // same virtual override, which resolves the typed name against the current folder.
        TDialogDriver driver([](QFileDialog* dialog) { static_cast<QDialog*>(dialog)->accept(); });
        QString fileName = QStringLiteral("base_1.zip");
        QVERIFY(SelectFile(nullptr, QStringLiteral("Сохранить архив"), ArchiveFilter, fileName, true));
        // No message box means that overwriting was not asked about.
        QCOMPARE(driver.otherBoxes, 0);
        // The media folder holds a file, so the dialog started there and the name resolves to the
        // stick's copy.
        QCOMPARE(fileName, QFileInfo(existing).absoluteFilePath());
        // Accepting a dialog stores the filter that was selected in it.
        QCOMPARE(FileDialogFilter, ArchiveFilter);
    }

    void openChosenFile()
    {
        QVERIFY(QDir().mkpath(m_media + QStringLiteral("/old")));
        const QString chosen = m_media + QStringLiteral("/old/base_7.zip");
        QFile file(chosen);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        TDialogDriver driver([&](QFileDialog* dialog) {
            TMessageBoxWatcher::chooseFile(dialog, chosen);
        });
        // Starts empty, so only the chosen file can fill it.
        QString fileName;
        QVERIFY(SelectFile(nullptr, QStringLiteral("Открыть архив"), ArchiveFilter, fileName, false));
        QCOMPARE(fileName, chosen);
    }

    // The filter accepted last is offered first, also to another caller
    // whose list contains it; a cancelled choice is not remembered.
    void filterRemembered()
    {
        const QString reports = QStringLiteral("Отчет (*.odt);;Отчет PDF (*.pdf);;") + ArchiveFilter;
        const QString pdf = QStringLiteral("Отчет PDF (*.pdf)");

        // This driver stays alive for the whole test, but its action is spent after the first
        // dialog, so it only answers message boxes. Each later driver acts on the next dialog that
        // opens.
        TDialogDriver first([](QFileDialog* dialog) { static_cast<QDialog*>(dialog)->accept(); });
        QString fileName = QStringLiteral("base_1.zip");
        QVERIFY(SelectFile(nullptr, QStringLiteral("Сохранить архив"), ArchiveFilter, fileName, true));
        QCOMPARE(FileDialogFilter, ArchiveFilter);

        QString offered;
        // The report list contains the archive filter remembered above, so that filter is offered
        // even though it is last in the list.
        TDialogDriver second([&](QFileDialog* dialog) {
            offered = dialog->selectedNameFilter();
            dialog->selectNameFilter(pdf);
            dialog->reject();
        });
        fileName = QStringLiteral("Report_1.pdf");
        QVERIFY(!SelectFile(nullptr, QStringLiteral("Отчет"), reports, fileName, true));
        QCOMPARE(offered, ArchiveFilter);
        // The PDF filter was selected, but the dialog was cancelled, so the remembered filter does
        // not change.
        QCOMPARE(FileDialogFilter, ArchiveFilter);

        TDialogDriver third([&](QFileDialog* dialog) {
            dialog->selectNameFilter(pdf);
            static_cast<QDialog*>(dialog)->accept();
        });
        QVERIFY(SelectFile(nullptr, QStringLiteral("Отчет"), reports, fileName, true));
        // After an accept, the selected PDF filter becomes the remembered one.
        QCOMPARE(FileDialogFilter, pdf);
        // `fileName` still holds the name from before the cancelled second call, and the accepted
        // path keeps that file name.
        QCOMPARE(QFileInfo(fileName).fileName(), QStringLiteral("Report_1.pdf"));

        // A caller without that filter gets its own.
        TDialogDriver fourth([&](QFileDialog* dialog) {
            offered = dialog->selectedNameFilter();
            dialog->reject();
        });
        // The remembered PDF filter is not in this caller's single-filter list, so the caller's
        // own filter is offered.
        QVERIFY(!SelectFile(nullptr, QStringLiteral("Открыть архив"), ArchiveFilter, fileName, false));
        QCOMPARE(offered, ArchiveFilter);
    }
    // Saving: the proposed name takes the suffix of the type offered first;
    // a name without a suffix, or with that suffix in any case, stays.
    void proposedNameTakesTheOfferedSuffix_data()
    {
        // `remembered` becomes `FileDialogFilter`. `proposed` is passed to `SelectFile`, and
        // `shown` is what the name field must hold.
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("shown");
        const QString pdf = QStringLiteral("Документ PDF (*.pdf)");
        const QString odt = QStringLiteral("Текст OpenDocument (*.odt)");
        QTest::newRow("pdf offered") << pdf << "Report_20240101_080000.odt" << "Report_20240101_080000.pdf";
        QTest::newRow("odt offered") << odt << "Report_1.pdf" << "Report_1.odt";
        // With nothing remembered, the first type in the list (".odt") is offered.
        QTest::newRow("first type by default") << QString() << "Report_1.pdf" << "Report_1.odt";
        // Only the text after the last dot is replaced. The earlier dots in ".110" and "v1.2"
        // stay.
        QTest::newRow("dots and Cyrillic") << pdf << "Отчёт Т-1 ТДН-16000.110 v1.2.odt" << "Отчёт Т-1 ТДН-16000.110 v1.2.pdf";
        // 46 letters plus ".odt" make a 50-character name. Its length does not change after the
        // swap.
        QTest::newRow("50 characters") << pdf << QString(46, QChar(0x0416)) + ".odt" << QString(46, QChar(0x0416)) + ".pdf";
        QTest::newRow("no suffix") << pdf << "Report" << "Report";
        // ".PDF" already matches the offered ".pdf" when case is ignored, so the name stays as it
        // is.
        QTest::newRow("suffix in capitals") << pdf << "REPORT.PDF" << "REPORT.PDF";
        // The archive filter is not in this list, so the first type applies, as when nothing is
        // remembered.
        QTest::newRow("another caller's filter") << ArchiveFilter << "Report_1.pdf" << "Report_1.odt";
    }
    void proposedNameTakesTheOfferedSuffix()
    {
        QFETCH(QString, remembered);
        QFETCH(QString, proposed);
        QFETCH(QString, shown);
        FileDialogFilter = remembered;
        QString name;
        TDialogDriver driver([&](QFileDialog* dialog) {
            // Reads the typed name from the dialog's own name field, which the widget dialog names
            // `fileNameEdit`.
            name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
            dialog->reject();
        });
        QString fileName = proposed;
        QVERIFY(!SelectFile(nullptr, QStringLiteral("Сохранить отчёт"),
                            QStringLiteral("Текст OpenDocument (*.odt);;Документ PDF (*.pdf)"), fileName, true));
        QCOMPARE(name, shown);
        // The suffix swap affects only the field. A cancel hands back the caller's name unchanged.
        QCOMPARE(fileName, proposed);
    }

    // The dialog fills the screen; its buttons, fields, list rows and side
    // bar places are at least a finger high.
    void madeForFingers()
    {
        // A subfolder in the media folder makes the dialog open there (see
        // `startFolderAndSideBar`). The list view then has at least one row to measure.
        QVERIFY(QDir().mkpath(m_media + QStringLiteral("/stick")));
        // This file is left in the working folder, which `init` does not clear, so the test
        // removes it at the end.
        QFile file(m_work + QStringLiteral("/base_7.zip"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QRect geometry;
        QRect screen;
        QStringList low;
        // Counts the two views whose first row was measured. If a check inside the action fails,
        // the loop stops early and the count at the end is below 2.
        int rowsChecked = 0;
        TDialogDriver driver([&](QFileDialog* dialog) {
            for (const char* name : {"listView", "sidebar"}) {
                auto* view = dialog->findChild<QAbstractItemView*>(QLatin1String(name));
                QVERIFY(view);
                // The folder's rows come from another thread.
                QModelIndex first;
                // The first row index becomes valid only after the folder model has loaded. The
                // test waits up to 10 s and names the view if it times out.
                QTRY_VERIFY2_WITH_TIMEOUT((first = view->model()->index(0, 0, view->rootIndex())).isValid(), name,
                                          10000);
                QVERIFY2(view->visualRect(first).height() >= 48, name);
                ++rowsChecked;
            }
            geometry = dialog->geometry();
            screen = dialog->screen()->geometry();
            const QList<QWidget*> children = dialog->findChildren<QWidget*>();
            for (QWidget* w : children) {
                // Only visible buttons, combo boxes and line edits must be 48 px high. Hidden
                // widgets and other kinds are not checked.
                const bool target = qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w)
                                    || qobject_cast<QLineEdit*>(w);
                if (target && w->isVisible() && w->height() < 48)
                    low << QStringLiteral("%1 %2").arg(QLatin1String(w->metaObject()->className()), w->objectName());
            }
            auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            QVERIFY(types);
            QStyleOptionViewItem option;
            option.initFrom(types->view());
            const QModelIndex type = types->model()->index(0, 0);
            // The type list's drop-down rows are measured through the item delegate's size hint
            // for its first entry. This is needed because the popup is never opened.
            QVERIFY(types->itemDelegate()->sizeHint(option, type).height() >= 48);
            dialog->reject();
        });
        QString fileName = QStringLiteral("base_1.zip");
        QVERIFY(!SelectFile(nullptr, QStringLiteral("Открыть архив"), ArchiveFilter, fileName, false));
        QCOMPARE(rowsChecked, 2);
        // Equal sizes mean the dialog covers the whole screen it is on.
        QCOMPARE(geometry.size(), screen.size());
        QVERIFY2(low.isEmpty(), qPrintable(low.join(QStringLiteral(", "))));
        QFile::remove(m_work + QStringLiteral("/base_7.zip"));
    }
};

QTEST_MAIN(tst_FileDialog)
#include "tst_filedialog.moc"
