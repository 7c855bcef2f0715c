#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

class QTcpServer;
class QTcpSocket;

// One request as the simulator received it.
struct TBoardRequest
{
    QByteArray method;
    QString path;                          // below the API base, e.g. "status"
    QMap<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;

    QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
    QJsonObject json() const;
};

// How the simulator misbehaves on one path.
struct TBoardBehaviour
{
    int delayMs = 0;          // answer this late
    bool hold = false;        // answer only on releaseHeld()
    bool closeEarly = false;  // close the connection without an answer
    bool hasRawBody = false;  // answer rawBody in place of the record
    QByteArray rawBody;
    int httpStatus = 200;
    int times = -1;           // for the next so many requests; -1: always
};

// A stand-in for the measuring board's HTTP service: HTTP/1.1 on 127.0.0.1
// (any port), the paths and methods of the board link, Basic authorization,
// records answered as JSON. A run starts with "start" and follows a script
// of status objects, one per status or results request; "stop" ends it.
// Every request is recorded. The server closes with the object.
class TBoardSimulator : public QObject
{
    Q_OBJECT

public:
    explicit TBoardSimulator(QObject* parent = nullptr);
    ~TBoardSimulator() override;

    // Listens on 127.0.0.1; port 0 picks a free one.
    bool listen(quint16 port = 0);
    quint16 port() const;
    // "http://127.0.0.1:<port>/api/v1/".
    QString baseUrl() const;

    void setCredentials(const QString& user, const QString& password);

    // Contents of the records: the objects under "DEVICE", "DEVPARAM",
    // "RESULTS", the status when idle, the whole settings holder.
    void setDevice(const QJsonObject& device);
    void setDevParam(const QJsonObject& devparam);
    void setIdleStatus(const QJsonObject& status);
    void setResults(const QJsonObject& results);
    void setSettingsHolder(const QJsonObject& holder);
    QJsonObject settingsHolder() const { return m_settings; }
    // Status objects of a run, one per status or results request after
    // "start"; when they are used up the board is idle again.
    void setRunScript(const QList<QJsonObject>& steps);
    bool isRunning() const { return m_running; }
    // Index of the next status of the run script.
    int runStep() const { return m_runStep; }

    // A silent board takes no request and answers none (the connection
    // stays open), as a board whose link is lost; silentAtStep makes it
    // fall silent once the run has handed out that many statuses.
    void setSilent(bool silent) { m_silent = silent; }
    bool isSilent() const { return m_silent; }
    void setSilentAtStep(int step) { m_silentAtStep = step; }

    void setBehaviour(const QString& path, const TBoardBehaviour& behaviour);
    void clearBehaviours();
    // Sends the answers held back on a path; returns how many there were.
    int releaseHeld(const QString& path);
    int heldCount(const QString& path) const;

    QList<TBoardRequest> requests() const { return m_requests; }
    QList<TBoardRequest> requests(const QString& path) const;
    QStringList requestPaths() const;
    void clearRequests() { m_requests.clear(); }
    // Most requests received and not yet answered at one time.
    int maxInFlight() const { return m_maxInFlight; }

    // A run script that sets up the source, measures a few steps and stops;
    // results with plausible values. Used by the command-line simulator.
    static QList<QJsonObject> DefaultRunScript(int measuringSteps);
    static QJsonObject DefaultResults();
    // A run at one frequency: source set-up, calibration, measuringSteps
    // measuring statuses with "TimeLeft" counting down to 0, then stopped.
    static QList<QJsonObject> FixedFrequencyRunScript(int measuringSteps, double frequency = 50.0,
                                                      double voltage = 10000.0);
    // The same statuses carrying errors from step fromStep on.
    static QList<QJsonObject> WithErrors(QList<QJsonObject> steps, int fromStep, int errors);
    // Results at one frequency for the first channels (1 to 3; the others
    // read 0): currents in µA, tg as a fraction, capacitance in pF.
    struct TChannelValues
    {
        double current = 0.0;
        double tg = 0.0;
        double cap = 0.0;
    };
    static QJsonObject FixedFrequencyResults(const QList<TChannelValues>& channels, double frequency = 50.0,
                                             double voltage = 10000.0, int methodId = 30);

signals:
    void requestReceived(const TBoardRequest& request);

private:
    QTcpServer* m_server = nullptr;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QString m_user = QStringLiteral("admin");
    QString m_password = QStringLiteral("1234");
    QJsonObject m_device;
    QJsonObject m_devparam;
    QJsonObject m_idleStatus;
    QJsonObject m_results;
    QJsonObject m_settings;
    QList<QJsonObject> m_runScript;
    int m_runStep = 0;
    bool m_running = false;
    bool m_silent = false;
    int m_silentAtStep = -1;
    QMap<QString, TBoardBehaviour> m_behaviours;
    QList<TBoardRequest> m_requests;
    struct THeld
    {
        QString path;
        QPointer<QTcpSocket> socket;
        int status;
        QByteArray body;
    };
    QList<THeld> m_held;
    int m_inFlight = 0;
    int m_maxInFlight = 0;

    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    bool takeRequest(QByteArray& buffer, TBoardRequest& request, bool& complete);
    void handle(QTcpSocket* socket, const TBoardRequest& request);
    QJsonObject nextStatus();
    void answer(QTcpSocket* socket, int status, const QByteArray& body, const QByteArray& extraHeaders = {});
    static void send(QTcpSocket* socket, int status, const QByteArray& body, const QByteArray& extraHeaders = {});
};
