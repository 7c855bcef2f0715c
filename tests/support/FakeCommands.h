#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Recording stand-ins for system commands (sudo, gpio, nmcli, ...), written
// as small scripts into a temporary folder that is the whole PATH for the
// lifetime of the object, so nothing real can be found by name. Every call
// is recorded with its exact argument list; a fake can be told to fail; the
// fake `gpio read` answers from a file, so a test can press the Start button.
class TFakeCommands
{
public:
    // Commands faked unless told otherwise; none of them may ever run for real.
    static QStringList DefaultNames();

    explicit TFakeCommands(const QStringList& names = DefaultNames());
    ~TFakeCommands();
    TFakeCommands(const TFakeCommands&) = delete;
    TFakeCommands& operator=(const TFakeCommands&) = delete;

    bool isValid() const { return m_valid; }
    QString binDir() const;

    // Every recorded call in order: the command name followed by its arguments.
    // `gpio read` is not recorded (it runs on every tick).
    QList<QStringList> calls() const;
    QList<QStringList> calls(const QString& name) const;
    void clearCalls();

    // When the arguments, joined by blanks, contain pattern, the fake writes
    // errorText (if any) to standard error and exits with exitCode. Rules are
    // tried in the order they were added.
    void setFailure(const QString& name, const QString& pattern, const QString& errorText, int exitCode = 0);
    // Removes a fake, so that the command is not found (PATH holds only the
    // fake folder while the object lives).
    void removeCommand(const QString& name);

    // Level that `gpio read <pin>` prints (0 until set); a text that is not a
    // number can be given too.
    void setGpioInput(int pin, int level);
    void setGpioInputText(int pin, const QByteArray& text);
    // Levels written with `gpio write <pin> <level>`, in order.
    QList<int> gpioWrites(int pin) const;
    // The last level written to a pin, or -1 when none was.
    int gpioOutput(int pin) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldPath;
    bool m_valid = false;

    QString logPath() const;
    bool writeScript(const QString& name);
};
