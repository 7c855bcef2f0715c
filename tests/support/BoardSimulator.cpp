/*
 * Serves a board's JSON API over HTTP/1.1 on localhost so tests can talk to it. Bytes from each
 * socket collect in m_buffers until takeRequest cuts out a complete request. handle then records
 * it, checks Basic authentication and the path and method, acts on it (starting or stopping the
 * run script, storing settings), builds the body, and applies any TBoardBehaviour set for that
 * path: another status, a raw body, a delay, holding the answer, or an early close. Status and
 * results polls advance m_runScript one step each through nextStatus. m_inFlight counts recorded
 * requests not yet answered, and m_maxInFlight keeps its peak.
 */
#include "BoardSimulator.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// Stripped from request targets, so "/api/v1/status" is recorded and matched as "status".
const QByteArray ApiPrefix = "/api/v1/";

// Any code not listed still gets a reason phrase, the generic "Status".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

QByteArray toJson(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// For example series(24, 20, 20) gives 20, 40, up to 480.
QJsonArray series(int count, double first, double step)
{
    QJsonArray array;
    for (int i = 0; i < count; ++i)
        array.append(first + step * i);
    return array;
}

} // namespace

QJsonObject TBoardRequest::json() const
{
    // A body that isn't a JSON object yields an empty object.
    return QJsonDocument::fromJson(body).object();
}

TBoardSimulator::TBoardSimulator(QObject* parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    // Defaults that tests can replace with the setters below.
    m_device = QJsonObject {{"DEVICETYPE", "Kalvar-Board"}, {"VER", "2.10"}, {"SERIAL", 1234}, {"HWVER", 1.2}};
    m_devparam = QJsonObject {{"LTCI", 12.5}, {"LTCV", 150.0}};
    m_idleStatus = QJsonObject {{"Errors", 0}, {"State", 0}, {"TimeLeft", 0}, {"Serial", 1234}, {"Ver", 2.1},
                                {"Temper", 30.0}, {"TransTemper", 29.0}};
    m_results = DefaultResults();
    connect(m_server, &QTcpServer::newConnection, this, &TBoardSimulator::onNewConnection);
}

// Connections to this are cut before each abort, so the disconnected handler does not run during
// teardown.
TBoardSimulator::~TBoardSimulator()
{
    m_server->close();
    const auto sockets = m_buffers.keys();
    for (QTcpSocket* socket : sockets) {
        socket->disconnect(this);
        socket->abort();
    }
}

bool TBoardSimulator::listen(quint16 port)
{
    // Binds the IPv4 loopback only; port 0 picks a free port, which port() then reports.
    return m_server->listen(QHostAddress::LocalHost, port);
}

quint16 TBoardSimulator::port() const
{
    return m_server->serverPort();
}

QString TBoardSimulator::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/api/v1/").arg(port());
}

void TBoardSimulator::setCredentials(const QString& user, const QString& password)
{
    m_user = user;
    m_password = password;
}

void TBoardSimulator::setDevice(const QJsonObject& device)
{
    m_device = device;
}

void TBoardSimulator::setDevParam(const QJsonObject& devparam)
{
    m_devparam = devparam;
}

void TBoardSimulator::setIdleStatus(const QJsonObject& status)
{
    m_idleStatus = status;
}

void TBoardSimulator::setResults(const QJsonObject& results)
{
    m_results = results;
}

void TBoardSimulator::setSettingsHolder(const QJsonObject& holder)
{
    m_settings = holder;
}

void TBoardSimulator::setRunScript(const QList<QJsonObject>& steps)
{
    m_runScript = steps;
}

// One behaviour per path; setting it again replaces the previous one.
void TBoardSimulator::setBehaviour(const QString& path, const TBoardBehaviour& behaviour)
{
    m_behaviours.insert(path, behaviour);
}

void TBoardSimulator::clearBehaviours()
{
    m_behaviours.clear();
}

// Requests come back in arrival order; those that arrived while the simulator was silent were
// never recorded.
QList<TBoardRequest> TBoardSimulator::requests(const QString& path) const
{
    QList<TBoardRequest> result;
    for (const TBoardRequest& request : m_requests)
        if (request.path == path)
            result << request;
    return result;
}

QStringList TBoardSimulator::requestPaths() const
{
    QStringList paths;
    for (const TBoardRequest& request : m_requests)
        paths << request.path;
    return paths;
}

// With measuringSteps 2 the steps are State 1 with TimeLeft 2, State 3 with TimeLeft 1, State 3
// with TimeLeft 0, then State 0 with ACV 0, which keeps FreqMeas 50; that makes measuringSteps + 2
// objects.
QList<QJsonObject> TBoardSimulator::DefaultRunScript(int measuringSteps)
{
    QList<QJsonObject> steps;
    QJsonObject status {{"Errors", 0}, {"Serial", 1234}, {"Ver", 2.1}, {"Temper", 35.0}, {"TransTemper", 33.0}};
    status.insert("State", 1);
    status.insert("TimeLeft", measuringSteps);
    steps << status;
    for (int i = measuringSteps; i > 0; --i) {
        status.insert("State", 3);
        status.insert("TimeLeft", i - 1);
        status.insert("ACV", 10000.0);
        status.insert("FreqMeas", 50.0);
        steps << status;
    }
    status.insert("State", 0);
    status.insert("ACV", 0.0);
    steps << status;
    return steps;
}

QJsonObject TBoardSimulator::DefaultResults()
{
    QJsonObject res1 {{"ACVolt", 10000.0}, {"Cap_A_pf", 310.2}, {"Cap_B_pf", 305.7}, {"Cap_C_pf", 308.9},
                      {"Tg_A", 0.31}, {"Tg_B", 0.28}, {"Tg_C", 0.35},
                      {"Cap_A_pf2Fr", QJsonArray {310.0, 310.4}}, {"Cap_B_pf2Fr", QJsonArray {305.5, 305.9}},
                      {"Cap_C_pf2Fr", QJsonArray {308.7, 309.1}}, {"Tg_A2Fr", QJsonArray {0.30, 0.32}},
                      {"Tg_B2Fr", QJsonArray {0.27, 0.29}}, {"Tg_C2Fr", QJsonArray {0.34, 0.36}}};
    QJsonObject res2 {{"FreqArr", series(24, 20, 20)}, {"UArr", series(24, 100, 100)},
                      {"Cap_A_pfArr", series(24, 310, 0.1)}, {"Cap_B_pfArr", series(24, 305, 0.1)},
                      {"Cap_C_pfArr", series(24, 308, 0.1)}, {"Tg_A_pfArr", series(24, 0.3, 0.01)},
                      {"Tg_B_pfArr", series(24, 0.28, 0.01)}, {"Tg_C_pfArr", series(24, 0.35, 0.01)}};
    QJsonObject dcv {{"R_15", QJsonArray {1.1e9, 1.2e9, 1.3e9, 1.4e9}}, {"R_60", QJsonArray {2.1e9, 2.2e9, 2.3e9, 2.4e9}},
                     {"R_600", QJsonArray {3.1e9, 3.2e9, 3.3e9, 3.4e9}}, {"R_ratio", QJsonArray {1.9, 1.8, 1.8, 1.7}},
                     {"R_ratio2", QJsonArray {1.5, 1.5, 1.4, 1.4}}};
    QJsonObject graph {{"R0", series(60, 1e9, 1e7)}, {"R1", series(60, 2e9, 1e7)}, {"R2", series(60, 3e9, 1e7)}};
    return QJsonObject {{"Counter", 1}, {"METHODID", 30}, {"Averages", 4}, {"M_ID", 0},
                        {"MEAS", QJsonObject {{"I_PhA", 0.98}, {"I_PhB", 0.96}, {"I_PhC", 0.97}}},
                        {"RES1", res1}, {"RES2", res2}, {"DCV", dcv}, {"GRAPH", graph}};
}

// The run ramps up at half the voltage (State 1), settles at full voltage and frequency (State 2,
// TimeLeft still measuringSteps), counts down through measuringSteps State 3 steps, and ends at
// State 0 with the voltage and current set to zero: measuringSteps + 3 objects.
QList<QJsonObject> TBoardSimulator::FixedFrequencyRunScript(int measuringSteps, double frequency, double voltage)
{
    QList<QJsonObject> steps;
    QJsonObject status {{"Errors", 0}, {"Serial", 1234}, {"Ver", 2.1}, {"Temper", 35.0}, {"TransTemper", 33.0},
                        {"TransCurr", 1.25}};
    status.insert("State", 1);
    status.insert("TimeLeft", measuringSteps);
    status.insert("ACV", voltage / 2);
    steps << status;
    status.insert("State", 2);
    status.insert("ACV", voltage);
    status.insert("FreqMeas", frequency);
    steps << status;
    for (int i = measuringSteps; i > 0; --i) {
        status.insert("State", 3);
        status.insert("TimeLeft", i - 1);
        steps << status;
    }
    status.insert("State", 0);
    status.insert("ACV", 0.0);
    status.insert("TransCurr", 0.0);
    steps << status;
    return steps;
}

// Works on its own copy of steps; a negative fromStep starts at 0, and one past the end changes
// nothing.
QList<QJsonObject> TBoardSimulator::WithErrors(QList<QJsonObject> steps, int fromStep, int errors)
{
    for (int i = qMax(0, fromStep); i < steps.size(); ++i)
        steps[i].insert("Errors", errors);
    return steps;
}

QJsonObject TBoardSimulator::FixedFrequencyResults(const QList<TChannelValues>& channels, double frequency,
                                                   double voltage, int methodId)
{
    static const char* const currents[3] = {"I_PhA", "I_PhB", "I_PhC"};
    static const char* const tgs[3] = {"Tg_A", "Tg_B", "Tg_C"};
    static const char* const caps[3] = {"Cap_A_pf", "Cap_B_pf", "Cap_C_pf"};
    QJsonObject meas;
    QJsonObject res1 {{"ACVolt", voltage}, {"Freq", frequency}};
    for (int c = 0; c < 3; ++c) {
        // Only the first three channels are used, and any missing ones fall back to a default
        // TChannelValues.
        const TChannelValues values = c < channels.size() ? channels[c] : TChannelValues();
        meas.insert(currents[c], values.current);
        res1.insert(tgs[c], values.tg);
        res1.insert(caps[c], values.cap);
    }
    return QJsonObject {{"Counter", 1}, {"METHODID", methodId}, {"Averages", 4}, {"M_ID", 0},
                        {"MEAS", meas}, {"RES1", res1}};
}

void TBoardSimulator::onNewConnection()
{
    // Drains every pending connection, since a single newConnection signal can cover several.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        m_buffers.insert(socket, QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { onReadyRead(socket); });
        // Removing the buffer here is what the membership checks in onReadyRead and the loop rely
        // on.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket]() {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void TBoardSimulator::onReadyRead(QTcpSocket* socket)
{
    if (!m_buffers.contains(socket))
        return;
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    // Loops so that several requests arriving in one read are all handled, and stops once the
    // socket was removed by an early close.
    for (;;) {
        TBoardRequest request;
        bool complete = false;
        if (!takeRequest(buffer, request, complete)) {
            // Uses send and not answer, since a malformed request was never counted as in flight.
            send(socket, 400, "bad request");
            socket->disconnectFromHost();
            return;
        }
        if (!complete)
            return;
        handle(socket, request);
        if (!m_buffers.contains(socket))
            return;
    }
}

// Returns false for a malformed request, true with complete false while more bytes are needed, and
// true with complete set once a request was removed from buffer; without a header end, 65536
// buffered bytes count as malformed.
bool TBoardSimulator::takeRequest(QByteArray& buffer, TBoardRequest& request, bool& complete)
{
    complete = false;
    const int headerEnd = int(buffer.indexOf("\r\n\r\n"));
    if (headerEnd < 0)
        return buffer.size() < 65536;
    // Splitting on '\n' leaves a '\r' on each line, which trimmed removes.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    if (requestLine.size() != 3)
        return false;
    request.method = requestLine[0];
    QByteArray target = requestLine[1];
    const int query = int(target.indexOf('?'));
    // The query string is dropped, so paths match without their parameters.
    if (query >= 0)
        target.truncate(query);
    if (target.startsWith(ApiPrefix))
        target.remove(0, ApiPrefix.size());
    else if (target.startsWith('/'))
        target.remove(0, 1);
    request.path = QString::fromUtf8(target);
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const int colon = int(line.indexOf(':'));
        if (colon > 0)
            request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    bool ok = true;
    const qsizetype length = request.headers.contains("content-length")
        ? request.headers.value("content-length").toLongLong(&ok) : 0;
    // A non-numeric or negative Content-Length is malformed, and a missing one means no body.
    if (!ok || length < 0)
        return false;
    // For example, a header end at 40 and a length of 5 need 49 bytes in the buffer before the
    // request is complete.
    const qsizetype total = headerEnd + 4 + length;
    if (buffer.size() < total)
        return true;
    request.body = buffer.mid(headerEnd + 4, length);
    buffer.remove(0, total);
    complete = true;
    return true;
}

// When idle, returns m_idleStatus; while running, returns each script step once and stops after
// the last, so a three-step script gives steps 0, 1, 2 and then idle.
QJsonObject TBoardSimulator::nextStatus()
{
    if (!m_running)
        return m_idleStatus;
    if (m_runStep >= m_runScript.size()) {
        m_running = false;
        return m_idleStatus;
    }
    const QJsonObject status = m_runScript.at(m_runStep++);
    if (m_runStep >= m_runScript.size())
        m_running = false;
    // A one-shot switch: once the step count reaches m_silentAtStep the simulator falls silent and
    // the trigger is cleared.
    if (m_silentAtStep >= 0 && m_runStep >= m_silentAtStep) {
        m_silentAtStep = -1;
        m_silent = true;
    }
    return status;
}

void TBoardSimulator::handle(QTcpSocket* socket, const TBoardRequest& request)
{
    // While silent, requests are neither recorded nor answered, and their connection stays open.
    if (m_silent)
        return;
    m_requests << request;
    // Counted before the authentication and path checks, so 401, 404 and 405 replies also pass
    // through answer and balance the count.
    m_maxInFlight = qMax(m_maxInFlight, ++m_inFlight);
    emit requestReceived(request);

    const QByteArray expected = "Basic " + (m_user + QLatin1Char(':') + m_password).toUtf8().toBase64();
    if (request.header("authorization") != expected) {
        answer(socket, 401, R"({"error": "unauthorized"})", "WWW-Authenticate: Basic realm=\"board\"\r\n");
        return;
    }

    static const QStringList postPaths {"stop", "start", "ltcswitchup", "ltcswitchdn", "devparam", "SETTINGS.json",
                                        "command"};
    static const QStringList getPaths {"device", "devparam", "SETTINGS.json", "graph", "results", "data", "status"};
    const QString& path = request.path;
    const bool isPost = request.method == "POST";
    const bool isGet = request.method == "GET";
    // An unknown path gets 404; a known path with the wrong method, or any method besides GET and
    // POST, gets 405.
    if (!postPaths.contains(path) && !getPaths.contains(path)) {
        answer(socket, 404, R"({"error": "not found"})");
        return;
    }
    if ((isPost && !postPaths.contains(path)) || (isGet && !getPaths.contains(path)) || (!isPost && !isGet)) {
        answer(socket, 405, R"({"error": "method not allowed"})");
        return;
    }

    // The board acts on the request, whatever becomes of the answer.
    QByteArray body;
    if (isPost) {
        if (path == QLatin1String("start")) {
            // Starting with an empty script leaves the simulator idle, and every start begins
            // again at step 0.
            m_running = !m_runScript.isEmpty();
            m_runStep = 0;
        } else if (path == QLatin1String("stop")) {
            m_running = false;
        } else if (path == QLatin1String("SETTINGS.json")) {
            m_settings = request.json();
        } else if (path == QLatin1String("devparam")) {
            // The stored parameters are the object under the request's "DEVPARAM" key.
            m_devparam = request.json().value("DEVPARAM").toObject();
        }
        body = R"({"result": "ok"})";
    } else if (path == QLatin1String("device")) {
        body = toJson(QJsonObject {{"DEVICE", m_device}});
    } else if (path == QLatin1String("devparam")) {
        body = toJson(QJsonObject {{"DEVPARAM", m_devparam}});
    } else if (path == QLatin1String("SETTINGS.json")) {
        body = toJson(m_settings);
    } else if (path == QLatin1String("status")) {
        // Every status or results GET advances a running script by one step.
        body = toJson(QJsonObject {{"STATUS", nextStatus()}});
    } else if (path == QLatin1String("results")) {
        body = toJson(QJsonObject {{"STATUS", nextStatus()}, {"RESULTS", m_results}});
    } else if (path == QLatin1String("graph")) {
        body = "0;1.0e9\n1;1.1e9\n";
    } else {
        body = "{}";
    }

    int status = 200;
    int delayMs = 0;
    bool hold = false;
    auto found = m_behaviours.find(path);
    // A times of 0 means the behaviour is used up, and a negative one is never decremented, so it
    // applies every time; the copy is taken before the decrement.
    if (found != m_behaviours.end() && found->times != 0) {
        TBoardBehaviour behaviour = *found;
        if (found->times > 0)
            --found->times;
        // The request is no longer counted, and cutting the connections before the abort keeps the
        // disconnected handler from running; removing the buffer makes onReadyRead stop its loop.
        if (behaviour.closeEarly) {
            --m_inFlight;
            socket->disconnect(this);
            m_buffers.remove(socket);
            socket->abort();
            socket->deleteLater();
            return;
        }
        if (behaviour.hasRawBody)
            body = behaviour.rawBody;
        // The status always comes from the behaviour, while the body is replaced only when
        // hasRawBody is set.
        status = behaviour.httpStatus;
        delayMs = behaviour.delayMs;
        hold = behaviour.hold;
    }

    if (hold) {
        // A held answer stays counted in flight until releaseHeld sends it; the QPointer notices
        // if the socket is deleted meanwhile.
        m_held << THeld {path, QPointer<QTcpSocket>(socket), status, body};
        return;
    }

    if (delayMs <= 0) {
        answer(socket, status, body);
        return;
    }
    // After the delay the socket may be gone or disconnected; then the request only leaves the
    // in-flight count.
    QPointer<QTcpSocket> guard(socket);
    QTimer::singleShot(delayMs, this, [this, guard, status, body]() {
        if (guard && guard->state() == QAbstractSocket::ConnectedState)
            answer(guard, status, body);
        else
            --m_inFlight;
    });
}

// Releases every held answer for path in the order they were held, and the count includes those
// whose socket had already gone.
int TBoardSimulator::releaseHeld(const QString& path)
{
    int released = 0;
    for (int i = 0; i < m_held.size();) {
        if (m_held[i].path != path) {
            ++i;
            continue;
        }
        // i is not advanced, since takeAt moves the next entry into this index.
        const THeld held = m_held.takeAt(i);
        ++released;
        if (held.socket && held.socket->state() == QAbstractSocket::ConnectedState)
            answer(held.socket, held.status, held.body);
        else
            --m_inFlight;
    }
    return released;
}

int TBoardSimulator::heldCount(const QString& path) const
{
    int count = 0;
    for (const THeld& held : m_held)
        count += held.path == path ? 1 : 0;
    return count;
}

// Each answer to a counted request goes through here, so m_inFlight drops once per request.
void TBoardSimulator::answer(QTcpSocket* socket, int status, const QByteArray& body, const QByteArray& extraHeaders)
{
    --m_inFlight;
    send(socket, status, body, extraHeaders);
}

void TBoardSimulator::send(QTcpSocket* socket, int status, const QByteArray& body, const QByteArray& extraHeaders)
{
    // For status 404 with body "{}" this writes "HTTP/1.1 404 Not Found", then Content-Type and a
    // Content-Length of 2, a blank line, and the body; every response is labelled
    // application/json.
    QByteArray response = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    response += "Content-Type: application/json\r\n";
    response += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    response += extraHeaders;
    response += "\r\n";
    response += body;
    socket->write(response);
}
