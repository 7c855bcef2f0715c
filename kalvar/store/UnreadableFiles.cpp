#include "UnreadableFiles.h"

#include "MessageBoxes.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QTimer>

namespace {

// A box lists this many files at most.
constexpr int ListedFiles = 10;

QStringList& Pending()
{
    static QStringList files;
    return files;
}

bool& Scheduled()
{
    static bool scheduled = false;
    return scheduled;
}

bool& Shown()
{
    static bool shown = false;
    return shown;
}

} // namespace

void SetUnreadableFilesShown(bool shown)
{
    Shown() = shown;
}

void ReportUnreadableFile(const QString& path)
{
    const QString native = QDir::toNativeSeparators(path);
    qWarning().noquote() << "Not a record:" << native;
    if (!Shown())
        return;
    if (!Pending().contains(native))
        Pending().append(native);
    if (Scheduled() || !QCoreApplication::instance())
        return;
    Scheduled() = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [] { ShowUnreadableFiles(); });
}

QStringList PendingUnreadableFiles()
{
    return Pending();
}

QString UnreadableFilesText(const QStringList& paths)
{
    if (paths.size() == 1)
        return QStringLiteral("Не могу прочитать файл ") + paths.first();
    QString text = QStringLiteral("Не могу прочитать файлы:");
    for (int i = 0; i < paths.size() && i < ListedFiles; ++i)
        text += QLatin1Char('\n') + paths.at(i);
    if (paths.size() > ListedFiles)
        text += QStringLiteral("\nи ещё %1").arg(paths.size() - ListedFiles);
    return text;
}

void ShowUnreadableFiles()
{
    Scheduled() = false;
    if (Pending().isEmpty())
        return;
    const QStringList files = Pending();
    Pending().clear();
    ShowMessageBox(QMessageBox::Critical, QStringLiteral("Внимание!"), UnreadableFilesText(files),
                   QStringLiteral("OK"));
}
