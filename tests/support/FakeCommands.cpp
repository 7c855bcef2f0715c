/*
 * Fakes shell commands by writing one script per name into a temporary bin folder, and narrows
 * PATH to that folder for the object's lifetime. Each script appends its name and arguments to
 * calls.log. The gpio script answers reads from gpio_in_<pin> files. A script then exits as the
 * first matching rule in <name>.fail says, or with 0. calls() parses the log back, and gpioWrites
 * and gpioOutput filter it.
 */
#include "FakeCommands.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {

// Field and record separators of the call log.
constexpr char FieldSep = '\x1f';
// Control characters that match the script's printf escapes \037 and \036, so arguments holding
// spaces or tabs split back exactly.
constexpr char RecordSep = '\x1e';

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFileAtomic(const QString& path, const QByteArray& data)
{
    // QSaveFile writes to a temporary file and renames it on commit, so a running script never
    // reads a half-written file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(data);
    return file.commit();
}

// A POSIX shell script: records its arguments, then applies the failure
// rules of <name>.fail ("pattern<TAB>exit code<TAB>error text" per line).
QByteArray scriptText(const QString& name, const QString& dir)
{
    QByteArray text = "#!/bin/sh\n";
    text += "dir='" + dir.toUtf8() + "'\n";
    if (name == QLatin1String("gpio")) {
        // A gpio read returns before the logging step, so reads never appear in calls(). A pin
        // with no input file reads 0.
        text += "if [ \"$1\" = read ]; then\n"
                "  if [ -f \"$dir/gpio_in_$2\" ]; then /bin/cat \"$dir/gpio_in_$2\"; else echo 0; fi\n"
                "  exit 0\n"
                "fi\n";
    }
    text += "{ printf '%s' '" + name.toUtf8() + "'; for a in \"$@\"; do printf '\\037%s' \"$a\"; done; "
            "printf '\\036'; } >> \"$dir/calls.log\"\n";
    // Each rule's pattern is matched as a substring of all arguments joined by spaces. The first
    // matching line prints its text to stderr, if there is any, and exits with its code. The rule
    // file is read again on every call.
    text += "if [ -f \"$dir/" + name.toUtf8() + ".fail\" ]; then\n"
            "  joined=\"$*\"\n"
            "  tab=$(printf '\\t')\n"
            "  while IFS=\"$tab\" read -r pat code msg; do\n"
            "    case \"$joined\" in\n"
            "      *\"$pat\"*) if [ -n \"$msg\" ]; then printf '%s\\n' \"$msg\" >&2; fi; exit \"$code\";;\n"
            "    esac\n"
            "  done < \"$dir/" + name.toUtf8() + ".fail\"\n"
            "fi\n"
            "exit 0\n";
    return text;
}

} // namespace

QStringList TFakeCommands::DefaultNames()
{
    return {QStringLiteral("sudo"), QStringLiteral("gpio"), QStringLiteral("nmcli"), QStringLiteral("sysctl"),
            QStringLiteral("timedatectl"), QStringLiteral("date"), QStringLiteral("hwclock"),
            QStringLiteral("shutdown"), QStringLiteral("reboot")};
}

TFakeCommands::TFakeCommands(const QStringList& names)
{
    // Saved before the early return, so the destructor restores PATH in every case.
    m_oldPath = qgetenv("PATH");
    if (!m_dir.isValid())
        return;
    QDir().mkpath(binDir());
    m_valid = true;
    for (const QString& name : names)
        m_valid = writeScript(name) && m_valid;
    // Only the fakes can be found: a command that is not faked is missing.
    qputenv("PATH", binDir().toLocal8Bit());
}

TFakeCommands::~TFakeCommands()
{
    qputenv("PATH", m_oldPath);
}

QString TFakeCommands::binDir() const
{
    return m_dir.filePath(QStringLiteral("bin"));
}

QString TFakeCommands::logPath() const
{
    return m_dir.filePath(QStringLiteral("calls.log"));
}

bool TFakeCommands::writeScript(const QString& name)
{
    const QString path = QDir(binDir()).filePath(name);
    if (!writeFileAtomic(path, scriptText(name, m_dir.path())))
        return false;
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                           | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
}

QList<QStringList> TFakeCommands::calls() const
{
    QList<QStringList> result;
    const QByteArray log = readFile(logPath());
    for (const QByteArray& record : log.split(RecordSep)) {
        // The log ends with a record separator, so the last piece is empty and skipped.
        if (record.isEmpty())
            continue;
        QStringList call;
        // The first field is the command name and the rest are its arguments in order.
        for (const QByteArray& field : record.split(FieldSep))
            call << QString::fromUtf8(field);
        result << call;
    }
    return result;
}

QList<QStringList> TFakeCommands::calls(const QString& name) const
{
    QList<QStringList> result;
    for (const QStringList& call : calls())
        if (call.value(0) == name)
            result << call;
    return result;
}

void TFakeCommands::clearCalls()
{
    // The next call of any fake creates the log again.
    QFile::remove(logPath());
}

void TFakeCommands::setFailure(const QString& name, const QString& pattern, const QString& errorText, int exitCode)
{
    QFile file(m_dir.filePath(name + QStringLiteral(".fail")));
    if (!file.open(QIODevice::Append))
        return;
    // Rules are appended, so an earlier rule wins over a later one with a matching pattern.
    file.write(pattern.toUtf8() + '\t' + QByteArray::number(exitCode) + '\t' + errorText.toUtf8() + '\n');
}

void TFakeCommands::removeCommand(const QString& name)
{
    // With PATH holding only the bin folder, the removed command is then not found at all.
    QFile::remove(QDir(binDir()).filePath(name));
}

void TFakeCommands::setGpioInput(int pin, int level)
{
    setGpioInputText(pin, QByteArray::number(level) + '\n');
}

void TFakeCommands::setGpioInputText(int pin, const QByteArray& text)
{
    writeFileAtomic(m_dir.filePath(QStringLiteral("gpio_in_%1").arg(pin)), text);
}

QList<int> TFakeCommands::gpioWrites(int pin) const
{
    QList<int> levels;
    const QString pinText = QString::number(pin);
    // Only calls of the form "write pin level" count, in the order they were made.
    for (const QStringList& call : calls(QStringLiteral("gpio")))
        if (call.size() == 4 && call[1] == QLatin1String("write") && call[2] == pinText)
            levels << call[3].toInt();
    return levels;
}

int TFakeCommands::gpioOutput(int pin) const
{
    const QList<int> levels = gpioWrites(pin);
    // -1 means the pin was never written.
    return levels.isEmpty() ? -1 : levels.last();
}
