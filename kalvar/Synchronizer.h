#pragma once

#include "TcpClientServer.h"

#include <QHostAddress>
#include <QPointer>
#include <QString>
#include <QStringList>

class QObject;

// Remote control of the instrument: a computer connects to the text channel,
// locks the instrument with "LOCK, <name>" and drives the three LEDs with
// "STATE, <red>, <green>, <blue>". Replies are "BUSY", "LOCKED" and
// "CANCEL". The handlers are static; there is no object of this class.
class Synchronizer
{
public:
    Synchronizer() = delete;

    static constexpr int PromptDelayMs = 100;
    // Longest computer name shown in the operator prompt; a longer one is
    // cut, so the prompt always fits the screen.
    static constexpr int MaxShownNameLength = 64;

    // Creates the channel (a server for one client) with that parent and
    // connects its signals. The program uses the default port on every
    // address; tests give a loopback address and port 0.
    static void Start(QObject* parent, quint16 port = TcpClientServer::DefaultPort,
                      const QHostAddress& address = QHostAddress(QHostAddress::Any));
    // Closes the client and schedules the channel's deletion.
    static void Stop();

    static void onConnect();
    // Closes only the prompt of that connection's lock; after a computer
    // that held the lock the database tree is read again.
    static void onDisconnect();
    static void onRead(QString& text);
    // The operator prompt of a "LOCK" command (its fields). There is at
    // most one: further locks while it is waiting or open are only answered,
    // and the end of the connection closes it.
    static void ConfirmRemoteControl(const QStringList& fields);
};

// The one remote-control channel, null before Start and after Stop.
extern QPointer<TcpClientServer> RemoteServer;
// The channel's parent given to Synchronizer::Start.
extern QObject* RemoteParent;
// The operator ended the remote work; cleared on every connection and
// disconnection.
extern bool IsRemoteCancelled;
