#include "TcpClientServer.h"

#include <QDebug>
#include <QTcpServer>
#include <QTcpSocket>

TcpClientServer::TcpClientServer(QObject* parent, bool server, quint16 port,
                                 const QHostAddress& address)
    : QObject(parent), m_isServer(server), m_port(port)
{
    if (m_isServer) {
        m_server = new QTcpServer(this);
        connect(m_server, &QTcpServer::newConnection, this, &TcpClientServer::slotNewConnection);
        if (m_server->listen(address, m_port))
            qDebug().noquote() << QStringLiteral("Server is started on port ") + QString::number(m_server->serverPort());
        else
            qDebug().noquote() << QStringLiteral("Server is not started: ") + m_server->errorString();
    } else {
        m_socket = new QTcpSocket(this);
        connect(m_socket, &QTcpSocket::readyRead, this, &TcpClientServer::slotRead);
    }
}

TcpClientServer::~TcpClientServer()
{
    // No signal of a dying socket may reach this half-destroyed object.
    if (m_socket)
        disconnect(m_socket, nullptr, this, nullptr);
    if (m_isServer) {
        if (m_server) {
            m_server->close();
            m_server->deleteLater();
            m_server = nullptr;
        }
    } else if (m_socket) {
        m_socket->deleteLater();
        m_socket = nullptr;
    }
}

bool TcpClientServer::IsListening() const
{
    return m_server && m_server->isListening();
}

bool TcpClientServer::IsConnected() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

quint16 TcpClientServer::ServerPort() const
{
    return m_server ? m_server->serverPort() : 0;
}

bool TcpClientServer::Write(QString text)
{
    QPointer<QTcpSocket> socket = m_socket;
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return false;
    if (socket->write(text.toUtf8()) < 0)
        return false;
    // The socket may go away while waiting (a disconnection is handled
    // inside the wait), hence the guarded pointer.
    return socket && socket->waitForBytesWritten(WriteTimeoutMs);
}

bool TcpClientServer::Connect(QString host)
{
    if (!m_socket)
        return false;
    m_socket->connectToHost(host, m_port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    return m_socket && m_socket->waitForConnected(ConnectTimeoutMs);
}

void TcpClientServer::Disconnect()
{
    if (m_socket && m_socket->isOpen())
        m_socket->close();
}

void TcpClientServer::slotNewConnection()
{
    if (!m_server)
        return;
    QTcpSocket* socket = m_server->nextPendingConnection();
    if (!socket)
        return;

    // One client at a time: a new one is turned away while the owner keeps
    // the current one; otherwise it replaces the current one, whose socket
    // is cut off from this channel before it is closed, so its own
    // disconnection can never be taken for the new client's.
    if (m_socket && m_keepClient && m_keepClient()) {
        qDebug().noquote() << QStringLiteral("Client turned away:") << socket->peerAddress().toString();
        socket->close();
        socket->deleteLater();
        return;
    }
    if (QTcpSocket* previous = m_socket) {
        qDebug().noquote() << QStringLiteral("Client replaced:") << previous->peerAddress().toString();
        disconnect(previous, nullptr, this, nullptr);
        m_socket = nullptr;
        previous->close();
        previous->deleteLater();
        emit onDisconnect();
    }

    m_socket = socket;
    qDebug().noquote() << QStringLiteral("New client connected:") << socket->peerAddress().toString();
    connect(socket, &QTcpSocket::readyRead, this, &TcpClientServer::slotRead);
    connect(socket, &QTcpSocket::disconnected, this, &TcpClientServer::slotClientDisconnected);
    emit onConnect();
}

void TcpClientServer::slotRead()
{
    QPointer<QTcpSocket> socket = m_socket;
    if (!socket)
        return;
    // The owner may write, disconnect or get a new client while handling a
    // chunk: stop as soon as this socket is no longer the current one.
    while (socket && socket == m_socket && socket->bytesAvailable() > 0) {
        QString text = QString::fromUtf8(socket->readAll());
        emit onRead(text);
    }
}

void TcpClientServer::slotClientDisconnected()
{
    QObject* from = sender();
    if (from && from != static_cast<QObject*>(m_socket.data())) {
        // A socket that is no longer ours: nothing to report.
        from->deleteLater();
        return;
    }
    if (m_socket) {
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    emit onDisconnect();
}
