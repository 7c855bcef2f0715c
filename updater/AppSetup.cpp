/*
 * Prepares the running application: it installs a Russian Qt translation and turns SIGTERM and
 * SIGINT into an orderly quit. The signal handler only writes one byte into a non-blocking pipe. A
 * QSocketNotifier on the read end wakes the event loop, which drains the pipe and calls
 * QCoreApplication::quit. Both functions need the QCoreApplication to exist already, because the
 * objects they create are its children.
 */
#include "AppSetup.h"

#include "ProgramDir.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLibraryInfo>
#include <QSocketNotifier>
#include <QTranslator>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The handler only writes to this pipe; the event loop reads it.
int SignalPipe[2] = {-1, -1};

void OnTerminationSignal(int signal)
{
    // errno is saved and restored because the handler can interrupt any code, and write may change
    // errno.
    const int saved = errno;
    const char byte = char(signal);
    // The pipe is non-blocking, so a full pipe drops the byte instead of blocking inside the
    // handler.
    [[maybe_unused]] const ssize_t written = ::write(SignalPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

bool InstallQtTranslation()
{
    auto* translator = new QTranslator(QCoreApplication::instance());
    const QString name = QStringLiteral("qtbase_ru");
    // The copy beside the program is tried before Qt's installed translations.
    if (translator->load(name, ProgramDir())
        || translator->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return QCoreApplication::installTranslator(translator);
    qDebug() << "No" << name << "translation: Qt's own texts stay English";
    // A translator that loaded nothing is deleted rather than left as a child of the application.
    delete translator;
    return false;
}

void QuitOnTermination()
{
    // A second call finds the pipe already open and installs nothing more.
    if (SignalPipe[0] >= 0)
        return;
    if (::pipe2(SignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning() << "No pipe for termination signals:" << strerror(errno);
        return;
    }
    auto* notifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier] {
        char bytes[16];
        // The pipe is read until empty; because it is non-blocking, the last read fails instead of
        // waiting.
        while (::read(SignalPipe[0], bytes, sizeof bytes) > 0) {
        }
        // Further activations are ignored, since the quit has already been requested.
        notifier->setEnabled(false);
        qDebug() << "Termination signal: ending";
        // Closes the windows and boxes and ends every loop that runs; a box
        // that a stopping run opens afterwards returns at once.
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND restores the default action after the first signal, so a second signal ends the
    // program at once. SA_RESTART resumes system calls that the signal interrupted.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}
