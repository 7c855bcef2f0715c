#include "Util.h"

#include "MessageBoxes.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

bool Util::BashCommand(const QString& commandLine)
{
    const QStringList parts = QProcess::splitCommand(commandLine);
    if (parts.isEmpty()) {
        qDebug() << "Empty command";
        return false;
    }
    return BashCommand(parts.first(), parts.mid(1));
}

bool Util::BashCommand(const QString& program, const QStringList& arguments)
{
    qDebug().noquote() << "-------- BASH --------\n";
    qDebug().noquote() << program << arguments;
    if (program.isEmpty())
        return false;

    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.start(QIODevice::ReadWrite);
    const bool started = process.waitForStarted(CommandTimeoutMs);
    bool finished = false;
    if (started) {
        process.closeWriteChannel();
        finished = process.waitForFinished(CommandTimeoutMs);
    }
    const QString errorText = QString::fromUtf8(process.readAllStandardError());
    qDebug().noquote() << QString::fromLocal8Bit(process.readAllStandardOutput());
    qDebug().noquote() << errorText;
    if (!started)
        qDebug().noquote() << "Command not started:" << process.errorString();
    else if (!finished)
        qDebug() << "Command did not finish in time";
    const bool exitedWell = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (finished && !exitedWell)
        qDebug() << "Command failed with exit code" << process.exitCode();
    process.close();
    qDebug().noquote() << "-------- BASH --------\n";
    return exitedWell && errorText.isEmpty();
}

QString Util::GetVersion(const QString& folder, const QString& name)
{
    qDebug() << "Try get ver" << folder << name;
    const QString path = QDir::cleanPath(folder + QLatin1Char('/') + name + QStringLiteral(".ver"));
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QString text = QString::fromUtf8(file.readAll());
        file.close();
        return text;
    }
    qDebug().noquote() << path << file.errorString();
    ShowCriticalBox(QStringLiteral("Внимание!"), QStringLiteral("Не могу прочитать файл ") + path,
                    QStringLiteral("OK"));
    return QStringLiteral("???");
}

bool Util::CopyPath(const QString& source, const QString& destination)
{
    const QDir sourceDir(source);
    if (!sourceDir.exists())
        return false;
    const QString ownName = sourceDir.dirName();
    if (ownName == QLatin1String("base") || ownName == QLatin1String("firmware")
        || ownName == QLatin1String("update.old"))
        return true;
    if (!QDir().mkpath(destination)) {
        qDebug().noquote() << "Cannot create" << destination;
        return false;
    }

    const QStringList folders = sourceDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : folders) {
        const QString target = destination + QLatin1Char('/') + name;
        if (!QDir(target).exists() && !QDir().mkpath(target))
            return false;
        qDebug() << "mkpath" << target << "ok";
        if (!CopyPath(source + QLatin1Char('/') + name, target))
            return false;
    }

    const QStringList files = sourceDir.entryList(QDir::Files);
    for (const QString& name : files) {
        const QString from = source + QLatin1Char('/') + name;
        const QString target = destination + QLatin1Char('/') + name;
        if (QFileInfo::exists(target) && !QFile::remove(target))
            return false;
        if (!QFile::copy(from, target))
            return false;
        qDebug() << "copy" << from << "to" << target << "ok";
    }
    return true;
}

int ShowCriticalBox(const QString& title, const QString& text, const QString& buttonText)
{
    return ShowMessageBox(QMessageBox::Critical, title, text, buttonText);
}
