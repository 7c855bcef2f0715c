#include "Synchronizer.h"

#include "DatabaseLevel.h"
#include "HardwareInterface.h"
#include "MessageBoxes.h"
#include "Settings.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDebug>
#include <QKeySequence>
#include <QTimer>

QPointer<TcpClientServer> RemoteServer;
QObject* RemoteParent = nullptr;
bool IsRemoteCancelled = false;

namespace {

const QString FieldSeparator = QStringLiteral(", ");
const QString LockKeyword = QStringLiteral("LOCK");
const QString StateKeyword = QStringLiteral("STATE");

// Counts connections and disconnections: a prompt still waiting for its
// timer belongs to the connection of its count and is dropped once the
// computer has gone.
unsigned ConnectionCount = 0;
// The connection (by its count) whose "LOCK" was answered "LOCKED": only
// that computer drives the LEDs; 0 for none.
unsigned LockedConnection = 0;

// At most one operator prompt at a time: one waiting for its timer, or the
// one on the screen. A connection's end drops the waiting one and closes
// the open one.
bool PromptWaiting = false;
QPointer<QMessageBox> OpenPrompt;

void ClosePrompt()
{
    PromptWaiting = false;
    if (QMessageBox* box = OpenPrompt) {
        OpenPrompt = nullptr;
        if (ActiveMessageBox == box)
            ActiveMessageBox = nullptr;
        box->done(0);
    }
}

// The current connection's "LOCK" was answered "LOCKED".
bool HoldsLock()
{
    return LockedConnection != 0 && LockedConnection == ConnectionCount;
}

// The computer that holds the lock keeps the channel until the operator has
// ended the remote work and answered its prompt: another computer, or a
// port check, is turned away meanwhile and cannot end it.
bool KeepsChannel()
{
    return HoldsLock() && (!IsRemoteCancelled || PromptWaiting || OpenPrompt);
}

void Reply(const QString& text)
{
    if (RemoteServer)
        RemoteServer->Write(text);
}

QString ShownName(const QString& name)
{
    if (name.size() <= Synchronizer::MaxShownNameLength)
        return name;
    return name.left(Synchronizer::MaxShownNameLength) + QChar(0x2026);
}

} // namespace

void Synchronizer::Start(QObject* parent, quint16 port, const QHostAddress& address)
{
    if (RemoteServer)
        Stop();
    RemoteParent = parent;
    IsRemoteCancelled = false;
    TcpClientServer* server = new TcpClientServer(parent, true, port, address);
    RemoteServer = server;
    QObject::connect(server, &TcpClientServer::onConnect, server, &Synchronizer::onConnect,
                     Qt::DirectConnection);
    QObject::connect(server, &TcpClientServer::onDisconnect, server, &Synchronizer::onDisconnect,
                     Qt::DirectConnection);
    QObject::connect(server, &TcpClientServer::onRead, server, &Synchronizer::onRead,
                     Qt::DirectConnection);
    server->KeepClientWhile(&KeepsChannel);
}

void Synchronizer::Stop()
{
    if (!RemoteServer)
        return;
    TcpClientServer* server = RemoteServer;
    RemoteServer = nullptr;
    LockedConnection = 0;
    // No disconnection report from a channel that is going away.
    QObject::disconnect(server, nullptr, server, nullptr);
    server->Disconnect();
    server->deleteLater();
}

void Synchronizer::onConnect()
{
    qDebug() << "onConnect";
    ++ConnectionCount;
    IsRemoteCancelled = false;
    ClosePrompt();
}

void Synchronizer::onDisconnect()
{
    qDebug() << "onDisconnect";
    const bool heldControl = HoldsLock();
    ++ConnectionCount;
    LockedConnection = 0;
    IsRemoteCancelled = false;
    // Only the prompt of this connection's lock: the operator's own boxes
    // stay until the operator answers them.
    ClosePrompt();
    // Only a computer that held the control may have changed the database.
    if (heldControl)
        ReloadDatabase(AppConfig.DataDir(), nullptr);
}

void Synchronizer::onRead(QString& text)
{
    if (text.contains(LockKeyword)) {
        if (IsMeasuring) {
            Reply(QStringLiteral("BUSY"));
        } else {
            const QStringList fields = text.split(FieldSeparator, Qt::KeepEmptyParts, Qt::CaseSensitive);
            if (fields.size() == 2) {
                // Taken before the reply: the computer may leave while it is
                // being written.
                const unsigned connection = ConnectionCount;
                LockedConnection = connection;
                Reply(QStringLiteral("LOCKED"));
                // While a prompt is waiting or open, a further lock only
                // gets its reply.
                if (!PromptWaiting && !OpenPrompt && connection == ConnectionCount) {
                    PromptWaiting = true;
                    QObject* context = RemoteServer ? static_cast<QObject*>(RemoteServer.data())
                                                    : QCoreApplication::instance();
                    QTimer::singleShot(PromptDelayMs, context, [fields, connection] {
                        // A connection that has ended has dropped its prompt.
                        if (connection != ConnectionCount)
                            return;
                        PromptWaiting = false;
                        ConfirmRemoteControl(fields);
                    });
                }
            }
        }
    }

    if (text.contains(StateKeyword)) {
        if (IsRemoteCancelled) {
            Reply(QStringLiteral("CANCEL"));
        } else {
            const QStringList fields = text.split(FieldSeparator, Qt::KeepEmptyParts, Qt::CaseSensitive);
            // Only the computer that holds the lock, and never over a run.
            if (fields.size() == 4 && HardwareInterface && HoldsLock() && !IsMeasuring) {
                for (int led = 0; led < 3; ++led) {
                    bool ok = false;
                    const int state = fields.at(led + 1).toInt(&ok, 10);
                    HardwareInterface->SetLedState(led, ok ? state : THardwareInterface::LED_OFF);
                }
            }
            Reply(QStringLiteral("LOCKED"));
        }
    }
}

void Synchronizer::ConfirmRemoteControl(const QStringList& fields)
{
    const QString text = QStringLiteral("Запущено удаленное управление\nc компьютера ")
        + ShownName(fields.value(1)) + QStringLiteral("\n\nОтключить удаленное управление? ");
    if (OpenPrompt)
        return;
    // The look of ShowMessageBox; the box is kept so that the end of the
    // connection can close it, whatever was opened over it.
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Внимание!"), text, QMessageBox::Ok);
    StyleMessageBox(box);
    QAbstractButton* ok = box.button(QMessageBox::Ok);
    StyleMessageBoxButton(ok, QStringLiteral("Да"), QStringLiteral(":/icons/onebit_34_ok.png"));
    ok->setShortcut(QKeySequence(QKeySequence::Cancel));
    box.setEscapeButton(ok);
    OpenPrompt = &box;
    const int result = ExecMessageBox(box);
    if (OpenPrompt == &box)
        OpenPrompt = nullptr;
    if (result != QMessageBox::Ok)
        return;

    IsRemoteCancelled = true;
    if (HardwareInterface) {
        HardwareInterface->SetLedState(THardwareInterface::LED_RED, THardwareInterface::LED_OFF);
        HardwareInterface->SetLedState(THardwareInterface::LED_GREEN, THardwareInterface::LED_ON);
        HardwareInterface->SetLedState(THardwareInterface::LED_BLUE, THardwareInterface::LED_OFF);
        HardwareInterface->StopMeasurement();
    }
}
