/*
 * Keeps requests to the measuring board in a map keyed by kind, so each kind waits at most once, a
 * later add replaces its body, and the lowest kind goes first. ProcessRequestQueue sends that kind
 * through SendCurrent, which builds the HTTP request, posts or gets it (or answers it with
 * EmulateReply) and keeps the reply in CurrentReply. When a reply finishes, ProcessReply matches
 * it to the request in flight, removes that request from the queue, and DispatchReply parses the
 * JSON into a record and emits its signal. Failures set FirstLinkError, any good reply clears it,
 * and IsLinkLost reports an error lasting over 20 s.
 */
#include "HardwareInterface.h"

#include "Constants.h"
#include "Gpio.h"
#include "Settings.h"

#include <QDebug>
#include <QJsonParseError>
#include <QTimerEvent>
#include <QUrl>

#include <climits>
#include <memory>

// Cleared by the destructor only while it still points to that link.
THardwareInterface* HardwareInterface = nullptr;

namespace {

bool IsPostKind(int kind)
{
    // Kinds 1 to 7 are posted; the others are fetched.
    return kind >= THardwareInterface::REQUEST_STOP && kind <= THardwareInterface::REQUEST_COMMAND;
}

bool IsValidKind(int kind)
{
    // Kind 0 and kinds above 14 are refused.
    return kind >= THardwareInterface::REQUEST_STOP && kind <= THardwareInterface::REQUEST_STATUS;
}

qint64 NowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

// ---------------------------------------------------------------- tap-changer command

void TLTCCommandStruct::FromJson(const QJsonObject& object)
{
    // A missing or non-object "LTC" member leaves Direction as it was.
    const QJsonValue ltc = object.value(QStringLiteral("LTC"));
    if (ltc.isObject())
        Direction = ReadJsonInt(ltc.toObject(), QStringLiteral("Direction"));
}

void TLTCCommandStruct::ToJson(QJsonObject& object)
{
    QJsonObject ltc;
    ltc.insert(QStringLiteral("Direction"), Direction);
    object.insert(QStringLiteral("LTC"), ltc);
}

// ---------------------------------------------------------------- life

THardwareInterface::THardwareInterface(QObject* parent)
    : QNetworkAccessManager(parent)
{
    Device.DEVICETYPE = ProductName;

    // wiringPi is set up only at construction, and only when UseWiringPi() is true.
    if (UseWiringPi())
        Gpio::Setup();
    // The lines get their modes and levels at the first tick: with the
    // `gpio` tool each is a process of its own, kept off the start-up path.
    TimerId = startTimer(TickInterval);
}

THardwareInterface::~THardwareInterface()
{
    // The queue and the timer are stopped first, so nothing new is sent while the replies are cut
    // loose.
    ClearRequests();
    if (TimerId)
        killTimer(TimerId);
    TimerId = 0;
    // Replies still running must not call back into a half-destroyed link.
    for (QNetworkReply* reply : findChildren<QNetworkReply*>())
        reply->disconnect(this);
    // Set up here as well, so the LED lines can be driven low even if no tick ran.
    SetUpPins();
    for (int pin : LedPins)
        DigitalWrite(pin, 0);
    if (HardwareInterface == this)
        HardwareInterface = nullptr;
}

void THardwareInterface::SetTickInterval(int ms)
{
    // A negative interval is clamped to 0, and a timer id of 0 means no timer.
    TickInterval = qMax(0, ms);
    if (TimerId)
        killTimer(TimerId);
    TimerId = TickInterval > 0 ? startTimer(TickInterval) : 0;
}

void THardwareInterface::timerEvent(QTimerEvent* event)
{
    // Other timers belong to the base class and go back to it.
    if (event->timerId() == TimerId)
        Tick();
    else
        QNetworkAccessManager::timerEvent(event);
}

// ---------------------------------------------------------------- queue

bool THardwareInterface::GetDeviceStruct()
{
    return AddRequest(REQUEST_DEVICE);
}

bool THardwareInterface::GetDevParam()
{
    return AddRequest(REQUEST_DEVPARAM_READ);
}

bool THardwareInterface::GetSettings()
{
    return AddRequest(REQUEST_SETTINGS_READ);
}

bool THardwareInterface::GetGraphResult()
{
    return AddRequest(REQUEST_GRAPH);
}

bool THardwareInterface::GetMeasurementResultsStruct()
{
    return AddRequest(REQUEST_RESULTS);
}

bool THardwareInterface::GetStatusStruct()
{
    return AddRequest(REQUEST_STATUS);
}

bool THardwareInterface::AddRequest(int kind, const QJsonObject* body)
{
    if (!IsValidKind(kind)) {
        qDebug() << "Unknown request kind" << kind;
        return false;
    }
    // Stop is not put into the map here; QueueStop handles it.
    if (kind == REQUEST_STOP) {
        QueueStop();
        return true;
    }
    // insert replaces the body of a kind already waiting: two WriteSettings calls before the send
    // put only the second on the wire.
    Requests.insert(kind, body ? QJsonDocument(*body) : QJsonDocument());
    return true;
}

bool THardwareInterface::WriteSettings(const TMeasurementSettingsStruct& settings)
{
    QJsonObject body;
    settings.WriteSettings(body);
    return AddRequest(REQUEST_SETTINGS_WRITE, &body);
}

bool THardwareInterface::WriteDevparam(TDevParamStruct& devparam)
{
    QJsonObject body;
    devparam.ToJson(body);
    return AddRequest(REQUEST_DEVPARAM_WRITE, &body);
}

bool THardwareInterface::SendLTCCommand(TLTCCommandStruct& command)
{
    QJsonObject body;
    command.ToJson(body);
    // Direction 1 is up; any other value, such as 0 or -1, is down.
    return AddRequest(command.Direction == 1 ? REQUEST_LTC_UP : REQUEST_LTC_DOWN, &body);
}

bool THardwareInterface::SendTextCommand(const QString& text)
{
    // The body is {"SETTINGS":{"CONTROL":{"Command":text}}}.
    QJsonObject control;
    control.insert(QStringLiteral("Command"), text);
    QJsonObject settings;
    settings.insert(QStringLiteral("CONTROL"), control);
    QJsonObject body;
    body.insert(QStringLiteral("SETTINGS"), settings);
    return AddRequest(REQUEST_COMMAND, &body);
}

void THardwareInterface::ClearRequests()
{
    Requests.clear();
    // The reply in flight is forgotten, not aborted, so ProcessReply later ignores its answer as
    // not in flight.
    CurrentRequest = 0;
    CurrentReply = nullptr;
}

bool THardwareInterface::IsLinkLost() const
{
    // A null time, set by any good reply, is never lost; otherwise the link counts as lost 20000
    // ms after the first error.
    return !FirstLinkError.isNull() && FirstLinkError.msecsTo(QDateTime::currentDateTime()) > 20000;
}

QString THardwareInterface::RequestPath(int kind)
{
    switch (kind) {
    case REQUEST_STOP: return QStringLiteral("stop");
    case REQUEST_START: return QStringLiteral("start");
    case REQUEST_LTC_UP: return QStringLiteral("ltcswitchup");
    case REQUEST_LTC_DOWN: return QStringLiteral("ltcswitchdn");
    // Write and read share one path and differ only in POST versus GET.
    case REQUEST_DEVPARAM_WRITE:
    case REQUEST_DEVPARAM_READ: return QStringLiteral("devparam");
    case REQUEST_SETTINGS_WRITE:
    case REQUEST_SETTINGS_READ: return QStringLiteral("SETTINGS.json");
    case REQUEST_COMMAND: return QStringLiteral("command");
    case REQUEST_DEVICE: return QStringLiteral("device");
    case REQUEST_GRAPH: return QStringLiteral("graph");
    case REQUEST_RESULTS: return QStringLiteral("results");
    case REQUEST_DATA: return QStringLiteral("data");
    case REQUEST_STATUS: return QStringLiteral("status");
    default: return QString();
    }
}

bool THardwareInterface::PrepareRequest(QNetworkRequest& request, int kind) const
{
    const QString path = RequestPath(kind);
    if (path.isEmpty())
        return false;
    request.setUrl(QUrl(AppConfig.Url + path, QUrl::TolerantMode));
    if (IsPostKind(kind)) {
        request.setRawHeader("Accept", "application/json");
        request.setRawHeader("Content-Type", "application/json");
    } else {
        request.setRawHeader("Accept", "application/*");
    }
    // Every request carries basic authentication of "user:code" in base64.
    const QByteArray credentials =
        QStringLiteral("%1:%2").arg(AppConfig.BoardUser, AppConfig.ServiceCode).toLocal8Bit().toBase64();
    request.setRawHeader("Authorization", "Basic " + credentials);
    request.setTransferTimeout(TransferTimeoutMs);
    return true;
}

void THardwareInterface::ProcessRequestQueue()
{
    // With ServiceSkipTicks 10, ten calls are skipped after each served one, so one call in 11
    // does work. The first call is served, since the countdown starts at 0.
    if (ServiceCountdown > 0) {
        --ServiceCountdown;
        return;
    }
    ServiceCountdown = ServiceSkipTicks;

    if (Requests.isEmpty())
        return;

    const int first = Requests.firstKey();
    // With status (14) in flight and start (2) added, start is sent at once. The status reply is
    // then ignored, and status stays queued for later.
    if (CurrentRequest != first) {
        // A lower kind overtakes, or the kind in flight has left the queue.
        CurrentRequest = 0;
        CurrentReply = nullptr;
        SendCurrent(false);
        return;
    }

    // Waits GiveUpMs since the last send or download progress before retrying.
    if (NowMs() - LastSendMs < GiveUpMs)
        return;

    // A resend keeps the remaining retry count.
    if (RetriesLeft > 0) {
        --RetriesLeft;
        SendCurrent(true);
        return;
    }
    qDebug() << "Request given up:" << RequestPath(CurrentRequest);
    // The given-up kind leaves the queue, and the next kind is sent in the same call.
    FinishCurrentRequest();
    if (!Requests.isEmpty())
        SendCurrent(false);
}

void THardwareInterface::SendCurrent(bool resend)
{
    CurrentRequest = Requests.firstKey();
    CurrentReply = nullptr;
    const int kind = CurrentRequest;

    QNetworkRequest request;
    if (!PrepareRequest(request, kind))
        return;

    if (!resend) {
        // No retries under NoRetries or for status (14). Stop and device get practically unlimited
        // retries; start, the two writes and kinds 9 to 13 get 8, so at most 9 sends. The
        // tap-changer kinds and text commands get none.
        if (NoRetries || kind > REQUEST_DATA)
            RetriesLeft = 0;
        else if (kind == REQUEST_STOP || kind == REQUEST_DEVICE)
            RetriesLeft = INT_MAX;
        else if (kind == REQUEST_START || kind == REQUEST_DEVPARAM_WRITE || kind == REQUEST_SETTINGS_WRITE
                 || (kind >= REQUEST_DEVPARAM_READ && kind <= REQUEST_DATA))
            RetriesLeft = 8;
        else
            RetriesLeft = 0;
    }
    // Set even under emulation, where the answer comes within this call.
    LastSendMs = NowMs();

    QByteArray body;
    const QJsonDocument document = Requests.value(kind);
    // Only kinds 2 to 7 with a non-null document carry a body, so stop is posted empty and fetches
    // never have one.
    const bool hasBody = kind >= REQUEST_START && kind <= REQUEST_COMMAND && !document.isNull();
    if (hasBody) {
        body = document.toJson(QJsonDocument::Indented);
        request.setRawHeader("Content-Length", QByteArray::number(body.size()));
    }

    if (AppConfig.EmulateHardware) {
        EmulateReply();
        return;
    }

    QNetworkReply* reply = IsPostKind(kind) ? post(request, body) : get(request);
    CurrentReply = reply;
    // `this` is the context, so the destructor's disconnect silences replies still running; each
    // reply is deleted after it is handled.
    connect(reply, &QNetworkReply::finished, this, [this, reply]() {
        ProcessReply(reply);
        reply->deleteLater();
    });
    if (kind == REQUEST_GRAPH)
        connect(reply, &QNetworkReply::downloadProgress, this, &THardwareInterface::onDownloadProgress,
                Qt::UniqueConnection);
}

QNetworkReply::NetworkError THardwareInterface::ReplyError(const QNetworkReply* reply)
{
    // Qt 6.4 ends a reply whose transfer time-out expired as cancelled; the
    // link never cancels a reply itself, so a cancelled reply timed out.
    const QNetworkReply::NetworkError error = reply->error();
    return error == QNetworkReply::OperationCanceledError ? QNetworkReply::TimeoutError : error;
}

void THardwareInterface::FinishCurrentRequest()
{
    // Removes the kind outright, including any body queued for it after the send.
    Requests.remove(CurrentRequest);
    CurrentRequest = 0;
    CurrentReply = nullptr;
}

void THardwareInterface::LinkErrorRecieved(QNetworkReply::NetworkError error)
{
    // Only the first error's time is kept until a good reply clears it.
    if (FirstLinkError.isNull())
        FirstLinkError = QDateTime::currentDateTime();
    qDebug() << "Link error:" << error;
    emit onError(error);
}

void THardwareInterface::ClearLinkError()
{
    FirstLinkError = QDateTime();
}

void THardwareInterface::onDownloadProgress(qlonglong bytesReceived, qlonglong bytesTotal)
{
    // Download progress counts as activity, so a long graph download is not resent while bytes
    // still arrive.
    LastSendMs = NowMs();
    qDebug().noquote() << QStringLiteral("%1/%2").arg(bytesReceived).arg(bytesTotal);
    emit downloadProgress(bytesReceived, bytesTotal);
}

// ---------------------------------------------------------------- replies

void THardwareInterface::ProcessReply(QNetworkReply* reply)
{
    // A deleted reply nulls CurrentReply, and a reply other than the stored one never counts as in
    // flight.
    const bool inFlight = CurrentRequest != 0 && !CurrentReply.isNull() && CurrentReply == reply;

    if (reply->error() != QNetworkReply::NoError) {
        LinkErrorRecieved(ReplyError(reply));
        // A failed request is dropped, not resent; retries only follow silence.
        if (inFlight)
            FinishCurrentRequest();
        return;
    }
    // A late reply's error is still recorded above as a link error.
    if (!inFlight) {
        // A late answer of a request given up or forgotten meanwhile.
        qDebug() << "Reply ignored:" << reply->url().path();
        return;
    }

    // The kind is saved because FinishCurrentRequest resets CurrentRequest. Finishing first lets
    // handlers queue the same kind again.
    const int kind = CurrentRequest;
    FinishCurrentRequest();
    DispatchReply(kind, reply);
}

bool THardwareInterface::AcknowledgeReply(int kind)
{
    switch (kind) {
    case REQUEST_STOP:
        OnStopReply();
        return true;
    case REQUEST_LTC_UP:
    case REQUEST_LTC_DOWN:
        emit onSendLTCCommand();
        return true;
    case REQUEST_DEVPARAM_WRITE:
        emit onWriteDevparam();
        return true;
    case REQUEST_SETTINGS_WRITE:
        emit onWriteSettings();
        return true;
    case REQUEST_COMMAND:
        emit onSendTextCommand();
        return true;
    default:
        return false;
    }
}

void THardwareInterface::DispatchReply(int kind, QNetworkReply* reply)
{
    // Records that could be written back to the board are taken only from a
    // JSON object; the others read an unparsable body as an empty object.
    QJsonParseError parseError {};
    // The graph body is left unread for onGetGraphResult's receivers.
    const QJsonDocument document =
        kind == REQUEST_GRAPH ? QJsonDocument() : QJsonDocument::fromJson(reply->readAll(), &parseError);
    // Neither read is retried, because the request has already left the queue.
    if ((kind == REQUEST_DEVPARAM_READ || kind == REQUEST_SETTINGS_READ) && !document.isObject()) {
        qWarning() << "Reply of" << RequestPath(kind) << "is not a JSON object:" << parseError.errorString();
        LinkErrorRecieved(QNetworkReply::UnknownContentError);
        return;
    }
    ClearLinkError();
    const QJsonObject object = document.object();

    if (AcknowledgeReply(kind))
        return;
    switch (kind) {
    case REQUEST_START:
        OnStartReply();
        break;
    case REQUEST_DEVICE:
        Device.FromJson(object);
        emit onGetDeviceStruct(&Device);
        break;
    case REQUEST_DEVPARAM_READ: {
        TDevParamStruct devparam;
        // Set before FromJson, so these values stand wherever FromJson does not overwrite them.
        devparam.LTCI = 10.0;
        devparam.LTCV = 141.0;
        devparam.FromJson(object);
        emit onGetDevParam(&devparam);
        break;
    }
    case REQUEST_SETTINGS_READ: {
        TMeasurementSettingsStruct settings;
        settings.FromJson(object);
        emit onGetSettings(&settings);
        break;
    }
    case REQUEST_GRAPH:
        // The reply is deleted later, after ProcessReply returns, so receivers must read it before
        // control goes back to the event loop.
        emit onGetGraphResult(reply);
        break;
    case REQUEST_RESULTS: {
        // The record lives only for the emit; Device, a member, is the only record kept.
        auto results = std::make_unique<TMeasurementResultsStruct>();
        results->FromJson(object);
        emit onGetMeasurementResultsStruct(results.get());
        break;
    }
    case REQUEST_DATA: {
        TMeasurementDataStruct data;
        // The reply body is not used; an empty record is emitted.
        emit onGetMeasurementDataStruct(&data);
        break;
    }
    case REQUEST_STATUS: {
        StatusReceived = true;
        TStatusStruct status;
        status.FromJson(object);
        // A status reply also sets the LEDs from the board's state and errors.
        UpdateLedsFromStatus(status.State, status.Errors);
        emit onGetStatusStruct(&status);
        break;
    }
    default:
        break;
    }
}
