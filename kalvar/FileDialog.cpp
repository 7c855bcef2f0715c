/*
 * Builds the program's touch-screen file chooser and the helpers around it. It picks the
 * removable-media folder to start in and enlarges every control of a non-native Qt file dialog.
 * When saving, it swaps the proposed file's suffix for the one in the offered filter. It also
 * keeps the chosen name filter in FileDialogFilter between calls. MayReplaceFile is the separate
 * overwrite question that callers ask after SelectFile.
 */
#include "FileDialog.h"

#include "Constants.h"
#include "Delegates.h"
#include "MessageBoxes.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QLineEdit>
#include <QList>
#include <QListView>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QSysInfo>
#include <QToolButton>
#include <QUrl>

QString RaspberryPiHostName = QStringLiteral("raspberrypi");

namespace {

// Empty means no override; RemovableMediaDir then derives the folder from the host name.
QString MediaDirOverride;

constexpr int ToolIconSize = 32;

// The dialog fills the screen, and every button, field and row is a
// finger high.
void AdaptToTouch(QFileDialog& dialog, QWidget* parent)
{
    // Without a parent the primary screen is used; if there is no screen either, the dialog keeps
    // its own geometry.
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen)
        dialog.setGeometry(screen->geometry());
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        if (auto* tool = qobject_cast<QToolButton*>(button)) {
            tool->setMinimumSize(TouchRowHeight, TouchRowHeight);
            tool->setIconSize(QSize(ToolIconSize, ToolIconSize));
        } else {
            button->setMinimumHeight(TouchRowHeight);
        }
    }
    for (QComboBox* combo : dialog.findChildren<QComboBox*>()) {
        combo->setMinimumHeight(TouchRowHeight);
        combo->setItemDelegate(new TComboItemDelegate(combo));
    }
    for (QLineEdit* edit : dialog.findChildren<QLineEdit*>())
        edit->setMinimumHeight(TouchRowHeight);
    for (QAbstractItemView* view : dialog.findChildren<QAbstractItemView*>()) {
        // Skips combo popups, which get the delegate instead, and views that live in a window
        // other than the dialog.
        if (qobject_cast<QComboBox*>(view->parentWidget()) || view->window() != &dialog)
            continue;
        view->setStyleSheet(QStringLiteral("QAbstractItemView::item { min-height: %1px; }").arg(TouchRowHeight));
    }
}

// The name with the suffix of the name filter's first pattern ("pdf" of
// "Документ PDF (*.pdf)"); a name without a suffix stays as it is.
QString WithFilterSuffix(const QString& fileName, const QString& nameFilter)
{
    // Captures the text after the first "(*." up to a space, wildcard or bracket. "Text (*.txt
    // *.log)" gives "txt"; "(*)" gives nothing, and the name is then kept.
    static const QRegularExpression pattern(QStringLiteral("\\(\\*\\.([^\\s*?()]+)"));
    const QString wanted = pattern.match(nameFilter).captured(1);
    const QString suffix = QFileInfo(fileName).suffix();
    if (wanted.isEmpty() || suffix.isEmpty() || suffix.compare(wanted, Qt::CaseInsensitive) == 0)
        return fileName;
    // Only the suffix is swapped and the dot is kept: "report.txt" with "pdf" becomes
    // "report.pdf". Suffixes that differ only in case leave the name unchanged.
    return fileName.left(fileName.size() - suffix.size()) + wanted;
}

} // namespace

QString RemovableMediaDirForHost(const QString& hostName)
{
    // Any other host name, including an empty one, maps to /media/orangepi.
    return hostName == RaspberryPiHostName ? QStringLiteral("/media/rpi")
                                           : QStringLiteral("/media/orangepi");
}

QString RemovableMediaDir()
{
    if (!MediaDirOverride.isEmpty())
        return MediaDirOverride;
    return RemovableMediaDirForHost(QSysInfo::machineHostName());
}

void SetRemovableMediaDir(const QString& path)
{
    MediaDirOverride = path;
}

bool SelectFile(QWidget* parent, const QString& title, const QString& filter, QString& fileName,
                bool save)
{
    const QFont font(QStringLiteral("Liberation Sans"), 13);

    QFileDialog dialog(parent, title, QString(), QString());
    // The filters must be set before selectNameFilter can pick the one remembered from the last
    // accepted call.
    dialog.setNameFilter(filter);
    if (!FileDialogFilter.isEmpty())
        dialog.selectNameFilter(FileDialogFilter);

    dialog.setFont(font);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setViewMode(QFileDialog::List);

    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("Путь"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Имя файла"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("Тип файла"));
    // The save label starts with a Latin capital C, as on the instrument.
    dialog.setLabelText(QFileDialog::Accept,
                        save ? QStringLiteral("C\u043e\u0445\u0440\u0430\u043d\u0438\u0442\u044c")
                             : QStringLiteral("Открыть"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Отмена"));

    // Overwriting is asked about by the callers.
    dialog.setOptions(QFileDialog::DontConfirmOverwrite);
    // Application modality plus the stay-on-top and bypass-window-manager flags are requested so
    // the chooser sits above the full-screen frame.
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setWindowFlags(dialog.windowFlags() | Qt::WindowStaysOnTopHint | Qt::BypassWindowManagerHint);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // This turns native dialogs off for the whole application, not only for this dialog.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);

    QList<QUrl> sideBar{QUrl::fromLocalFile(QStringLiteral("."))};

    // A stick counts as mounted when its folder holds more than "." and "..".
    QString startDir = QStringLiteral(".");
    const QDir media(RemovableMediaDir());
    // entryList counts "." and "..", so more than two entries means something is inside.
    if (media.exists() && media.entryList().size() > 2) {
        startDir = media.path();
        sideBar << QUrl::fromLocalFile(startDir);
    }
    dialog.setSidebarUrls({QUrl::fromLocalFile(startDir)});
    // Without a mounted stick the dialog starts in the working directory.
    dialog.setDirectory(startDir);

    const QStringList documents = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty())
        sideBar << QUrl::fromLocalFile(documents.first());
    dialog.setSidebarUrls(sideBar);
    // Wide enough to read the places on the touch screen.
    if (auto* places = dialog.findChild<QListView*>(QStringLiteral("sidebar")))
        places->setMinimumWidth(170);

    // Runs after everything else is configured, so the resizing reaches the widgets the dialog has
    // by then.
    AdaptToTouch(dialog, parent);
    // When saving, the suffix comes from the filter the dialog actually selected, which may be the
    // remembered one.
    dialog.selectFile(save ? WithFilterSuffix(fileName, dialog.selectedNameFilter()) : fileName);

    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Remembered only on accept; cancelling keeps the previous filter.
    FileDialogFilter = dialog.selectedNameFilter();
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return false;
    fileName = files.first();
    return true;
}

bool MayReplaceFile(QWidget* parent, const QString& fileName)
{
    const QFileInfo file(fileName);
    // A dangling symlink gives exists() false, so isSymLink is checked too and such a name is also
    // asked about.
    if (!file.exists() && !file.isSymLink())
        return true;
    return AskQuestion(parent, QStringLiteral("Потверждение"),
                       QStringLiteral("Файл уже существует:\n") + fileName + QStringLiteral("\nПерезаписать?"))
        == QMessageBox::Yes;
}
