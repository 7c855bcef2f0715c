#pragma once

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QTcpServer;
class QTcpSocket;

// A small text channel over TCP. In server mode it listens and serves one
// current client; in client mode it is itself a client of another host.
// There is no framing: every read of the socket reaches the owner as one
// piece of UTF-8 text.
class TcpClientServer : public QObject
{
    Q_OBJECT

public:
    static constexpr quint16 DefaultPort = 3000;
    static constexpr int WriteTimeoutMs = 30000;
    static constexpr int ConnectTimeoutMs = 30000;

    // The port and the listening address are fixed for the life of the
    // channel; the program uses the defaults, tests a loopback port.
    TcpClientServer(QObject* parent, bool server, quint16 port = DefaultPort,
                    const QHostAddress& address = QHostAddress(QHostAddress::Any));
    ~TcpClientServer() override;

    bool Write(QString text);
    bool Connect(QString host);
    void Disconnect();
    // Asked when a new client arrives while one is connected: as long as it
    // answers true, the new client is closed at once, without a signal, and
    // the current one stays. Without it a new client replaces the current one.
    void KeepClientWhile(std::function<bool()> condition) { m_keepClient = std::move(condition); }

    bool IsServer() const { return m_isServer; }
    bool IsListening() const;
    bool IsConnected() const;
    // The port actually listened on (differs from the given one for port 0).
    quint16 ServerPort() const;

signals:
    void onRead(QString& data);
    void onConnect();
    void onDisconnect();

public slots:
    void slotNewConnection();
    void slotRead();
    void slotClientDisconnected();

private:
    QPointer<QTcpServer> m_server;
    QPointer<QTcpSocket> m_socket;
    bool m_isServer;
    quint16 m_port;
    std::function<bool()> m_keepClient;
};
