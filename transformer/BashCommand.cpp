// Shell commands: the one runner and the commands built on it.

#include "HardwareInterface.h"

#include <QDebug>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

// Each secret argument is logged as this fixed text, so the log shows neither the secret nor its
// length.
const QString Masked = QStringLiteral("********");

// The command as a readable line, secret arguments masked.
QString CommandText(const QStringList& command, const QList<int>& secretArguments)
{
    // Builds a log line only; the process gets the arguments unchanged.
    QStringList parts;
    for (int i = 0; i < command.size(); ++i) {
        QString part = secretArguments.contains(i) ? Masked : command.at(i);
        // An empty argument, or one with a space or a double quote, is wrapped in quotes with its
        // inner quotes escaped: `My Net` logs as `"My Net"`, and an empty argument stays visible
        // as `""`. The mask has neither, so it is never quoted.
        if (part.isEmpty() || part.contains(QLatin1Char(' ')) || part.contains(QLatin1Char('"')))
            part = QLatin1Char('"') + part.replace(QLatin1Char('"'), QStringLiteral("\\\"")) + QLatin1Char('"');
        parts << part;
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace

// A name with a slash is taken relative to the working directory, so `./tool` gives its absolute
// path. It counts only if it is an executable regular file, and otherwise the result is empty.
QString THardwareInterface::FindProgram(const QString& program)
{
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo info(program);
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(program);
}

// Blocks the calling thread until the command ends or its time runs out: by default up to 30 s to
// start plus one hour to finish.
bool THardwareInterface::RunCommand(const QStringList& command, bool log, QByteArray* output,
                                    const QList<int>& secretArguments, int finishTimeoutMs, bool* ranToEnd) const
{
    // The outputs are reset first, so every early return leaves an empty output and ranToEnd
    // false.
    if (output)
        output->clear();
    if (ranToEnd)
        *ranToEnd = false;
    // An empty list or an empty program name fails before anything is logged or started.
    if (command.isEmpty() || command.first().isEmpty()) {
        if (log)
            qDebug() << "Empty command";
        return false;
    }
    if (log)
        qDebug().noquote() << CommandText(command, secretArguments);

    // A start that fails leaves its pipes open in QProcess: a program that
    // is not there is never started.
    const QString program = FindProgram(command.first());
    if (program.isEmpty()) {
        if (log)
            qDebug().noquote() << "Command not found:" << command.first();
        return false;
    }

    QProcess process;
    process.setProgram(program);
    process.setArguments(command.mid(1));
    // Opened for writing only so that the write channel can be closed right after the start.
    process.start(QIODevice::ReadWrite);
    if (!process.waitForStarted(CommandStartTimeoutMs)) {
        if (log)
            qDebug().noquote() << "Command not started:" << process.errorString();
        return false;
    }
    // Nothing is typed into the command: it reads end of input at once.
    process.closeWriteChannel();

    // A negative value picks CommandFinishTimeoutMs, so -1 here means that member's value and not
    // Qt's wait without limit.
    const bool finished = process.waitForFinished(finishTimeoutMs < 0 ? CommandFinishTimeoutMs : finishTimeoutMs);
    if (!finished) {
        // On time-out the process is killed and given up to one more second to end. The output
        // read afterwards is what arrived before the kill.
        process.kill();
        process.waitForFinished(1000);
    }
    const QByteArray standardOutput = process.readAllStandardOutput();
    const QString errorText = QString::fromUtf8(process.readAllStandardError());
    if (output)
        *output = standardOutput;
    if (ranToEnd)
        *ranToEnd = finished && process.exitStatus() == QProcess::NormalExit;
    if (log) {
        if (!standardOutput.isEmpty())
            qDebug().noquote() << QString::fromLocal8Bit(standardOutput);
        if (!errorText.isEmpty())
            qDebug().noquote() << errorText;
        if (!finished)
            qDebug() << "Command did not finish in time";
        else if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            qDebug() << "Command failed with exit code" << process.exitCode();
    }
    // Any text on standard error fails the command even with exit code 0, such as a warning from a
    // tool that otherwise succeeded.
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0
        && errorText.isEmpty();
}

bool THardwareInterface::BashCommand(const QString& command)
{
    // Splits on blanks and honours quotes, but runs no shell: variables, pipes and globs stay
    // literal text. An empty string gives an empty list, which RunCommand refuses.
    return BashCommand(QProcess::splitCommand(command));
}

bool THardwareInterface::BashCommand(const QStringList& command, const QList<int>& secretArguments)
{
    // Always logs, and discards the command's output.
    return RunCommand(command, true, nullptr, secretArguments);
}

bool THardwareInterface::SetDateTime(const QDateTime& dateTime, const QString& timeZone)
{
    // The zone is changed before the clock; if that fails, the clock is left as it was.
    if (!timeZone.isEmpty()
        && !BashCommand(QStringList {QStringLiteral("timedatectl"), QStringLiteral("set-timezone"), timeZone}))
        return false;
    if (!BashCommand(QStringList {QStringLiteral("sudo"), QStringLiteral("date"), QStringLiteral("-s"),
                                  dateTime.toString(Qt::TextDate)}))
        return false;
    // Both clock devices are written whatever the first one returns. One success is enough: rtc0
    // failing and rtc1 accepting still returns true.
    const bool rtc0 = BashCommand(QStringList {QStringLiteral("sudo"), QStringLiteral("hwclock"), QStringLiteral("-f"),
                                               QStringLiteral("/dev/rtc0"), QStringLiteral("-w")});
    const bool rtc1 = BashCommand(QStringList {QStringLiteral("sudo"), QStringLiteral("hwclock"), QStringLiteral("-f"),
                                               QStringLiteral("/dev/rtc1"), QStringLiteral("-w")});
    return rtc0 || rtc1;
}

bool THardwareInterface::WiFiOn(const QString& ssid, const QString& key)
{
    // All three LEDs are switched off before the network is touched.
    SetLedState(LED_GREEN, LED_OFF);
    SetLedState(LED_RED, LED_OFF);
    SetLedState(LED_BLUE, LED_OFF);

    const QString sudo = QStringLiteral("sudo");
    const QString nmcli = QStringLiteral("nmcli");
    const QString hotspot = QStringLiteral("Hotspot");
    // The setup steps' results are not checked; only bringing the connection up decides the return
    // value.
    BashCommand(QStringList {sudo, nmcli, QStringLiteral("radio"), QStringLiteral("wifi"), QStringLiteral("on")});
    BashCommand(QStringList {sudo, QStringLiteral("sysctl"), QStringLiteral("-w"),
                             QStringLiteral("net.ipv4.ip_forward=1")});
    BashCommand(QStringList {sudo, nmcli, QStringLiteral("con"), QStringLiteral("add"), QStringLiteral("type"),
                             QStringLiteral("wifi"), QStringLiteral("ifname"), QStringLiteral("wlan0"),
                             QStringLiteral("con-name"), hotspot, QStringLiteral("autoconnect"), QStringLiteral("no"),
                             QStringLiteral("ssid"), ssid});
    BashCommand(QStringList {sudo, nmcli, QStringLiteral("con"), QStringLiteral("modify"), hotspot,
                             QStringLiteral("wifi-sec.key-mgmt"), QStringLiteral("wpa-psk")});
    const QStringList setKey {sudo, nmcli, QStringLiteral("con"), QStringLiteral("modify"), hotspot,
                              QStringLiteral("wifi-sec.psk"), key};
    // The key is the last argument, index size − 1 = 6, so the log shows the mask in its place.
    BashCommand(setKey, {int(setKey.size()) - 1});
    BashCommand(QStringList {sudo, nmcli, QStringLiteral("con"), QStringLiteral("modify"), hotspot,
                             QStringLiteral("802-11-wireless.mode"), QStringLiteral("ap"),
                             QStringLiteral("ipv4.method"), QStringLiteral("shared"), QStringLiteral("ipv4.addr"),
                             HotspotAddress});
    return BashCommand(QStringList {sudo, nmcli, QStringLiteral("con"), QStringLiteral("up"), hotspot});
}

bool THardwareInterface::WiFiOff()
{
    // Only queues a status request; its reply comes later through the queue, after these commands
    // have run.
    GetStatusStruct();
    const QString sudo = QStringLiteral("sudo");
    const QString nmcli = QStringLiteral("nmcli");
    const QString hotspot = QStringLiteral("Hotspot");
    BashCommand(QStringList {sudo, nmcli, QStringLiteral("con"), QStringLiteral("down"), hotspot});
    BashCommand(QStringList {sudo, nmcli, QStringLiteral("radio"), QStringLiteral("wifi"), QStringLiteral("off")});
    // Only the delete step decides the return value.
    return BashCommand(QStringList {sudo, nmcli, QStringLiteral("con"), QStringLiteral("delete"), hotspot});
}
