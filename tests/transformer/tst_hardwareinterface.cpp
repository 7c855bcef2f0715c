// The board link's request queue and HTTP exchange, against the simulated
// board over real HTTP on 127.0.0.1.

#include "LinkRig.h"
#include "Settings.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Builds the Authorization header value from user:password, encoded in the local 8-bit encoding
// and then base64.
QByteArray basic(const QString& user, const QString& password)
{
    return "Basic " + (user + ':' + password).toLocal8Bit().toBase64();
}

// The board answers after ms milliseconds. "times" is passed through as given.
TBoardBehaviour delayed(int ms, int times = -1)
{
    TBoardBehaviour b;
    b.delayMs = ms;
    b.times = times;
    return b;
}

// The board keeps the reply back until releaseHeld is called for that path.
TBoardBehaviour held(int times = 1)
{
    TBoardBehaviour b;
    b.hold = true;
    b.times = times;
    return b;
}

// The board answers with this exact body instead of its normal JSON.
TBoardBehaviour rawBody(const QByteArray& body)
{
    TBoardBehaviour b;
    b.hasRawBody = true;
    b.rawBody = body;
    return b;
}

} // namespace

class tst_HardwareInterface : public QObject
{
    Q_OBJECT

    std::unique_ptr<TLinkRig> rig;
    // Both pointers point into rig and are valid only between init and cleanup.
    THardwareInterface* link = nullptr;
    TBoardSimulator* board = nullptr;

private Q_SLOTS:
    void init()
    {
        rig = std::make_unique<TLinkRig>();
        QVERIFY(rig->isValid());
        link = rig->link.get();
        board = &rig->board;
    }

    void cleanup()
    {
        rig.reset();
        link = nullptr;
        board = nullptr;
    }

    void requestPaths()
    {
        // Kinds 1–14 map to paths. 5/9 and 6/10 share a path: the lower kind is the write and the
        // higher the read, as the other tests show. Kinds 0, 15 and −1 map to an empty path.
        const QList<QPair<int, QString>> table {
            {1, "stop"}, {2, "start"}, {3, "ltcswitchup"}, {4, "ltcswitchdn"}, {5, "devparam"},
            {6, "SETTINGS.json"}, {7, "command"}, {8, "device"}, {9, "devparam"}, {10, "SETTINGS.json"},
            {11, "graph"}, {12, "results"}, {13, "data"}, {14, "status"}, {0, ""}, {15, ""}, {-1, ""}};
        for (const auto& row : table)
            QCOMPARE(THardwareInterface::RequestPath(row.first), row.second);

        QNetworkRequest request;
        // An unknown kind is refused by both PrepareRequest and AddRequest, and nothing is queued.
        QVERIFY(!link->PrepareRequest(request, 15));
        QVERIFY(!link->AddRequest(0));
        QVERIFY(!link->AddRequest(15));
        QVERIFY(link->Requests.isEmpty());

        // The path runs into a base without a closing "/".
        AppConfig.Url = QStringLiteral("http://127.0.0.1:9/api");
        QVERIFY(link->PrepareRequest(request, 14));
        QCOMPARE(request.url().toString(), QStringLiteral("http://127.0.0.1:9/apistatus"));
        // With no transfer timeout set in this test, the request carries 900 ms.
        QCOMPARE(request.transferTimeout(), 900);
    }

    // A GET carries Basic authorization with the configured user and the
    // service code; a settings write carries the full form as indented JSON.
    void headersAndBodies()
    {
        QSignalSpy device(link, &THardwareInterface::onGetDeviceStruct);
        QSignalSpy written(link, &THardwareInterface::onWriteSettings);
        link->GetDeviceStruct();
        TMeasurementSettingsStruct settings;
        settings.TestMode = 47;
        settings.CREF = 99.5;
        settings.Command = QStringLiteral("CAL");
        link->WriteSettings(settings);
        QTRY_COMPARE_WITH_TIMEOUT(device.size(), 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(written.size(), 1, 5000);

        // The write (kind 6) goes out before the device read (kind 8), since the lower kind is
        // served first.
        QCOMPARE(board->requestPaths(), (QStringList {"SETTINGS.json", "device"}));
        const TBoardRequest write = board->requests("SETTINGS.json").first();
        const TBoardRequest get = board->requests("device").first();
        QCOMPARE(get.method, QByteArray("GET"));
        QCOMPARE(get.header("accept"), QByteArray("application/*"));
        // The credentials are admin and 4321, the same for GET and POST.
        QCOMPARE(get.header("authorization"), basic("admin", "4321"));
        QVERIFY(get.body.isEmpty());

        QCOMPARE(write.method, QByteArray("POST"));
        QCOMPARE(write.header("accept"), QByteArray("application/json"));
        QCOMPARE(write.header("content-type"), QByteArray("application/json"));
        QCOMPARE(write.header("authorization"), basic("admin", "4321"));
        QCOMPARE(write.header("content-length").toInt(), write.body.size());
        // A newline followed by four spaces shows the body is indented JSON, not compact.
        QVERIFY(write.body.contains("\n    "));
        QJsonObject expected;
        settings.WriteSettings(expected);
        const QJsonObject writeBody = write.json();
        // The write body is the full form produced by WriteSettings, PARAM included, and the board
        // stores it unchanged.
        QCOMPARE(writeBody, expected);
        QCOMPARE(writeBody["SETTINGS"]["DEVICE"]["CREF"].toDouble(), 99.5);
        QVERIFY(writeBody["SETTINGS"].toObject().contains("PARAM"));
        QCOMPARE(board->settingsHolder(), expected);
    }

    // "start" carries the armed settings in the short form.
    void startBodyShortForm()
    {
        QSignalSpy started(link, &THardwareInterface::onStartMeasurementHardware);
        TMeasurementSettingsStruct settings;
        settings.TestMode = 34;
        settings.DeviceNum = 77;
        settings.CREF = 5;
        settings.FreqTableLen = 2;
        settings.FreqTable[0] = 50;
        settings.FreqTable[1] = 100;
        settings.DeviceShortForm = true;
        // StartMeasurement assigns a non-zero M_ID and arms the settings.
        // StartMeasurementHardware(nullptr) then sends "start" with those armed settings.
        QVERIFY(link->StartMeasurement(&settings));
        QVERIFY(settings.M_ID != 0);
        QVERIFY(link->StartMeasurementHardware(nullptr));
        QTRY_COMPARE_WITH_TIMEOUT(started.size(), 1, 5000);

        const QList<TBoardRequest> starts = board->requests("start");
        QCOMPARE(starts.size(), 1);
        QCOMPARE(starts[0].method, QByteArray("POST"));
        QCOMPARE(starts[0].header("content-type"), QByteArray("application/json"));
        QCOMPARE(starts[0].header("content-length").toInt(), starts[0].body.size());
        const QJsonObject body = starts[0].json();
        // The short form keeps only CONTROL, DEVICE and MEAS, and DEVICE only DeviceNum, so CREF 5
        // is left out.
        QCOMPARE(body.keys(), QStringList {"SETTINGS"});
        const QJsonObject s = body["SETTINGS"].toObject();
        QCOMPARE(s.keys(), (QStringList {"CONTROL", "DEVICE", "MEAS"}));
        QCOMPARE(s["DEVICE"].toObject(), (QJsonObject {{"DeviceNum", 77}}));
        QCOMPARE(s["MEAS"]["TestMode"].toInt(), 34);
        QCOMPARE(s["MEAS"]["FreqTableLen"].toInt(), 2);
        // FreqTable always goes out as 64 entries, even though the table length is 2.
        QCOMPARE(s["MEAS"]["FreqTable"].toArray().size(), 64);
        QCOMPARE(s["MEAS"]["FreqTable"][1].toDouble(), 100.0);
    }

    void wrongPasswordIsRefused()
    {
        // The board now expects a different password, so the link's credentials are refused with
        // 401.
        board->setCredentials(QStringLiteral("admin"), QStringLiteral("0000"));
        QSignalSpy errors(link, &THardwareInterface::onError);
        QSignalSpy status(link, &THardwareInterface::onGetStatusStruct);
        link->GetStatusStruct();
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, 5000);
        QCOMPARE(errors[0][0].value<QNetworkReply::NetworkError>(), QNetworkReply::AuthenticationRequiredError);
        QCOMPARE(status.size(), 0);
        QVERIFY(!link->StatusReceived);
        QVERIFY(!link->FirstLinkError.isNull());
        QVERIFY(link->Requests.isEmpty());
        // The refused request is dropped: nothing stays queued or current, and FirstLinkError is
        // set.
        QCOMPARE(link->CurrentRequest, 0);
    }

    // Lowest kind first, one request at a time, a kind queued once.
    void queueOrderOneInFlight()
    {
        // The delays keep device and results in flight long enough for maxInFlight to show whether
        // more than one request ever overlaps.
        board->setBehaviour("results", delayed(150));
        board->setBehaviour("device", delayed(150));
        QSignalSpy status(link, &THardwareInterface::onGetStatusStruct);
        // Five status calls merge into one queued kind 14.
        for (int i = 0; i < 5; ++i)
            link->GetStatusStruct();
        link->GetMeasurementResultsStruct();
        link->GetDeviceStruct();
        // The keys come out sorted by kind: device 8, results 12, status 14.
        QCOMPARE(link->Requests.keys(), (QList<int> {8, 12, 14}));
        QTRY_COMPARE_WITH_TIMEOUT(status.size(), 1, 5000);
        QCOMPARE(board->requestPaths(), (QStringList {"device", "results", "status"}));
        QCOMPARE(board->maxInFlight(), 1);
        QVERIFY(link->Requests.isEmpty());
        // After the wait the board has still seen three requests, so none was repeated.
        QTest::qWait(300);
        QCOMPARE(board->requests().size(), 3);
    }

    // A stop overtakes: the queue is cleared, the status reply in flight is
    // not taken, the stop goes out next.
    void stopOvertakesStatusInFlight()
    {
        // With the interval and skip count at 0, the test drives each service step by calling
        // Tick() itself.
        link->SetTickInterval(0);
        link->ServiceSkipTicks = 0;
        board->setBehaviour("results", held());
        QSignalSpy results(link, &THardwareInterface::onGetMeasurementResultsStruct);
        QSignalSpy status(link, &THardwareInterface::onGetStatusStruct);
        QSignalSpy stopped(link, &THardwareInterface::onStopMeasurement);
        link->GetStatusStruct();
        link->GetMeasurementResultsStruct();
        // The tick sends results (12) ahead of status (14), and the board holds it.
        link->Tick();
        QTRY_COMPARE_WITH_TIMEOUT(board->heldCount("results"), 1, 5000);
        QCOMPARE(link->CurrentRequest, 12);
        // MEAS_STATE is forced to 3 so that StopMeasurement has a running measurement to stop.
        link->MEAS_STATE = 3;
        QVERIFY(link->StopMeasurement());
        // The stop empties the queue, forgets the results in flight and queues only kind 1.
        // MEAS_STATE stays 3 until the stop is answered.
        QCOMPARE(link->Requests.keys(), QList<int> {1});
        QCOMPARE(link->CurrentRequest, 0);
        QCOMPARE(link->MEAS_STATE, 3);

        // The results answer arrives before the next service: not taken.
        board->releaseHeld("results");
        QTest::qWait(100);
        QCOMPARE(results.size(), 0);
        QCOMPARE(link->Requests.keys(), QList<int> {1});

        // This tick sends the stop. Its answer sets MEAS_STATE to 0, and the next tick finds
        // nothing, since status was cleared.
        link->Tick();
        QTRY_COMPARE_WITH_TIMEOUT(stopped.size(), 1, 5000);
        QCOMPARE(link->MEAS_STATE, 0);
        link->Tick();
        QCOMPARE(status.size(), 0);
        QCOMPARE(board->requestPaths(), (QStringList {"results", "stop"}));
        QCOMPARE(board->requests("stop").first().method, QByteArray("POST"));
        QVERIFY(board->requests("stop").first().body.isEmpty());
    }

    // A lower kind queued meanwhile is sent at the next service; the
    // overtaken request stays queued and goes out again afterwards.
    void lowerKindOvertakes()
    {
        link->SetTickInterval(0);
        link->ServiceSkipTicks = 0;
        // The status is held so that a device request can be queued while it is in flight.
        board->setBehaviour("status", held());
        QList<int> serials;
        connect(link, &THardwareInterface::onGetStatusStruct, this,
                [&serials](TStatusStruct* s) { serials << s->Serial; });
        QSignalSpy device(link, &THardwareInterface::onGetDeviceStruct);
        link->GetStatusStruct();
        link->Tick();
        QTRY_COMPARE_WITH_TIMEOUT(board->heldCount("status"), 1, 5000);
        link->GetDeviceStruct();
        // Device (8) goes out although status is still in flight, and becomes the current request.
        link->Tick();
        QCOMPARE(link->CurrentRequest, 8);
        // The late status answer gives no record, and kind 14 stays queued.
        board->releaseHeld("status");
        QTRY_COMPARE_WITH_TIMEOUT(device.size(), 1, 5000);
        QCOMPARE(serials.size(), 0);
        QCOMPARE(link->Requests.keys(), QList<int> {14});
        // The next tick sends status again, so the board sees "status" twice.
        link->Tick();
        QTRY_COMPARE_WITH_TIMEOUT(serials.size(), 1, 5000);
        QCOMPARE(board->requestPaths(), (QStringList {"status", "device", "status"}));
    }

    // A device request is given up; its answer comes while the status
    // request is in flight and is not taken for the status.
    void lateReplyIsNotTakenForAnother()
    {
        link->SetTickInterval(0);
        link->ServiceSkipTicks = 0;
        // With NoRetries, a given-up request is not sent again.
        link->NoRetries = true;
        board->setBehaviour("device", held());
        board->setBehaviour("status", held());
        QList<int> serials;
        connect(link, &THardwareInterface::onGetStatusStruct, this,
                [&serials](TStatusStruct* s) { serials << s->Serial; });
        QSignalSpy device(link, &THardwareInterface::onGetDeviceStruct);
        QSignalSpy errors(link, &THardwareInterface::onError);
        link->GetDeviceStruct();
        link->GetStatusStruct();
        link->Tick();
        QTRY_COMPARE_WITH_TIMEOUT(board->heldCount("device"), 1, 5000);
        // GiveUpMs 0 makes the next tick give up the device request and send status.
        link->GiveUpMs = 0;
        link->Tick();
        QCOMPARE(link->CurrentRequest, 14);
        QTRY_COMPARE_WITH_TIMEOUT(board->heldCount("status"), 1, 5000);

        // The device answer now arrives for a request that is no longer current. No signal fires
        // and the current request stays 14.
        board->releaseHeld("device");
        QTest::qWait(100);
        QCOMPARE(serials.size(), 0);
        QCOMPARE(device.size(), 0);
        QCOMPARE(link->CurrentRequest, 14);

        board->releaseHeld("status");
        QTRY_COMPARE_WITH_TIMEOUT(serials.size(), 1, 5000);
        // The record comes from the status reply, and Device keeps its earlier type, so the late
        // device body was not applied.
        QCOMPARE(serials.first(), 1234);
        QCOMPARE(device.size(), 0);
        QCOMPARE(errors.size(), 0);
        QCOMPARE(link->Device.DEVICETYPE, QStringLiteral("Kalvar"));
        QCOMPARE(board->requestPaths(), (QStringList {"device", "status"}));
    }

    // A late error of a forgotten request is reported and leaves the
    // request in flight alone.
    void lateErrorKeepsRequestInFlight()
    {
        link->SetTickInterval(0);
        link->ServiceSkipTicks = 0;
        link->NoRetries = true;
        TBoardBehaviour failing = held();
        // The device request is held and then answered with HTTP 500.
        failing.httpStatus = 500;
        board->setBehaviour("device", failing);
        board->setBehaviour("status", held());
        QSignalSpy errors(link, &THardwareInterface::onError);
        QSignalSpy status(link, &THardwareInterface::onGetStatusStruct);
        link->GetDeviceStruct();
        link->GetStatusStruct();
        link->Tick();
        QTRY_COMPARE_WITH_TIMEOUT(board->heldCount("device"), 1, 5000);
        link->GiveUpMs = 0;
        link->Tick();
        QTRY_COMPARE_WITH_TIMEOUT(board->heldCount("status"), 1, 5000);
        board->releaseHeld("device");
        // The late 500 still reaches onError as InternalServerError, but the status request stays
        // current and queued.
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, 5000);
        QCOMPARE(errors[0][0].value<QNetworkReply::NetworkError>(), QNetworkReply::InternalServerError);
        QCOMPARE(link->CurrentRequest, 14);
        QVERIFY(link->Requests.contains(14));
        board->releaseHeld("status");
        QTRY_COMPARE_WITH_TIMEOUT(status.size(), 1, 5000);
    }

    // A silent board with retries off: each request goes out once; the next
    // kind is sent at the give-up tick; the time-out still reports an error.
    // The status reply and the time-out of the given-up request may arrive
    // in either order.
    void giveUpWithoutRetries()
    {
        link->NoRetries = true;
        // The device reply takes 5 s, longer than the transfer timeout, so it ends in a time-out.
        board->setBehaviour("device", delayed(5000));
        QSignalSpy errors(link, &THardwareInterface::onError);
        QSignalSpy status(link, &THardwareInterface::onGetStatusStruct);
        QStringList order;
        connect(link, &THardwareInterface::onError, this, [&] { order << "error"; });
        connect(link, &THardwareInterface::onGetStatusStruct, this, [&] { order << "status"; });
        QElapsedTimer clock;
        clock.start();
        link->GetDeviceStruct();
        link->GetStatusStruct();
        QTRY_VERIFY_WITH_TIMEOUT(status.size() == 1 && errors.size() == 1, 20000);
        // Both the status reply and the device error come no sooner than 300 ms after the requests
        // were made.
        QVERIFY(clock.elapsed() >= 300);
        QCOMPARE(errors[0][0].value<QNetworkReply::NetworkError>(), QNetworkReply::TimeoutError);
        // A status reply clears the link error; an error after it stays.
        QCOMPARE(!link->FirstLinkError.isNull(), order.last() == QStringLiteral("error"));
        // After the wait each path has been sent once, and no retry followed.
        QTest::qWait(300);
        QStringList paths = board->requestPaths();
        paths.sort();
        QCOMPARE(paths, (QStringList {"device", "status"}));
        QCOMPARE(status.size(), 1);
        QCOMPARE(errors.size(), 1);
        QVERIFY(link->Requests.isEmpty());
    }

    // The transfer time-out of the request in flight reaches onError as
    // TimeoutError (4), and the request leaves the queue.
    void transferTimeOutIsTimeoutError()
    {
        link->NoRetries = true;
        // GiveUpMs is raised so the give-up cannot act first. The 300 ms transfer timeout ends
        // well before the board's 5 s delay.
        link->GiveUpMs = 60000;
        link->TransferTimeoutMs = 300;
        board->setBehaviour("status", delayed(5000));
        QSignalSpy errors(link, &THardwareInterface::onError);
        link->GetStatusStruct();
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, 5000);
        QCOMPARE(errors[0][0].value<QNetworkReply::NetworkError>(), QNetworkReply::TimeoutError);
        QCOMPARE(int(errors[0][0].value<QNetworkReply::NetworkError>()), 4);
        QVERIFY(link->Requests.isEmpty());
    }

    // With retries on, a device request is sent again at every give-up and
    // keeps the status waiting; a status request alone is sent once.
    void giveUpWithRetries()
    {
        // The device reply takes a minute, so each give-up resends it with retries on. Status is
        // never sent and device stays current.
        board->setBehaviour("device", delayed(60000));
        QSignalSpy errors(link, &THardwareInterface::onError);
        link->GetDeviceStruct();
        link->GetStatusStruct();
        QTRY_VERIFY_WITH_TIMEOUT(board->requests("device").size() >= 3, 30000);
        QCOMPARE(board->requests("status").size(), 0);
        QCOMPARE(link->CurrentRequest, 8);
        QTRY_VERIFY_WITH_TIMEOUT(errors.size() >= 1, 30000);

        // Both sides are cleared before checking that a lone status request goes out once.
        link->ClearRequests();
        board->clearRequests();
        board->setBehaviour("status", delayed(5000));
        link->GetStatusStruct();
        QTRY_COMPARE_WITH_TIMEOUT(board->requests("status").size(), 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(link->Requests.isEmpty(), 5000);
        QTest::qWait(400);
        // The status request has left the queue and is not resent after a further 400 ms.
        QCOMPARE(board->requests("status").size(), 1);
    }

    void repliesIntoRecords()
    {
        board->setDevice(QJsonObject {{"DEVICETYPE", "KB-2"}, {"VER", "3.01"}, {"SERIAL", 555}, {"HWVER", 2.0}});
        board->setIdleStatus(QJsonObject {{"State", 3}, {"Errors", 0x400}, {"Serial", 555}, {"TimeLeft", 6},
                                          {"Temper", 44.5}});
        QJsonObject results = TBoardSimulator::DefaultResults();
        results["M_ID"] = 77;
        results["METHODID"] = 44;
        board->setResults(results);
        TMeasurementSettingsStruct boardSettings;
        boardSettings.CREF = 1000.5;
        boardSettings.TGREF = 0.02;
        QJsonObject holder;
        boardSettings.WriteSettings(holder);
        board->setSettingsHolder(holder);

        TDeviceStruct device;
        TStatusStruct status;
        auto res = std::make_unique<TMeasurementResultsStruct>();
        TMeasurementSettingsStruct settings;
        TDevParamStruct devparam;
        bool deviceIsLinks = false;
        connect(link, &THardwareInterface::onGetDeviceStruct, this, [&](TDeviceStruct* d) {
            device = *d;
            // The link emits a pointer to its own Device record, not a copy.
            deviceIsLinks = d == &link->Device;
        });
        connect(link, &THardwareInterface::onGetStatusStruct, this, [&](TStatusStruct* s) { status = *s; });
        connect(link, &THardwareInterface::onGetMeasurementResultsStruct, this,
                [&](TMeasurementResultsStruct* r) { *res = *r; });
        connect(link, &THardwareInterface::onGetSettings, this,
                [&](TMeasurementSettingsStruct* s) { settings = *s; });
        connect(link, &THardwareInterface::onGetDevParam, this, [&](TDevParamStruct* p) { devparam = *p; });
        QSignalSpy leds(link, &THardwareInterface::onLedsChanged);

        link->GetDeviceStruct();
        link->GetDevParam();
        link->GetSettings();
        link->GetMeasurementResultsStruct();
        link->GetStatusStruct();
        QTRY_VERIFY_WITH_TIMEOUT(link->StatusReceived, 8000);
        QVERIFY(link->Requests.isEmpty());

        QVERIFY(deviceIsLinks);
        QCOMPARE(device.DEVICETYPE, QStringLiteral("KB-2"));
        QCOMPARE(device.SERIAL, 555);
        QCOMPARE(link->Device.VER, QStringLiteral("3.01"));
        QCOMPARE(devparam.LTCI, 12.5);
        QCOMPARE(settings.CREF, 1000.5);
        QCOMPARE(settings.TGREF, 0.02);
        QCOMPARE(res->METHODID, 44);
        QCOMPARE(int(res->M_ID), 77);
        // The status reply was answered too, so its state shows in the results record.
        QCOMPARE(res->State, 3); // status beside the results
        QCOMPARE(res->Channel[2][TMeasurementResultsStruct::RecCapacitance].Val, 308.9);
        QCOMPARE(res->Channel[0][TMeasurementResultsStruct::RecResistance].GraphLen, 60);
        QCOMPARE(status.State, 3);
        QCOMPARE(status.Errors, 0x400);
        QCOMPARE(status.Temper, 44.5);
        // The reply's TimeLeft is written to the global StatusTimeLeft, not kept in the record.
        QCOMPARE(StatusTimeLeft, 6);
        // A status reply from the board sets red and green.
        QCOMPARE(link->LedState[0], THardwareInterface::LED_ON);
        QCOMPARE(link->LedState[1], THardwareInterface::LED_BLINK);
        QVERIFY(link->FirstLinkError.isNull());
    }

    // A device reply without "DEVICE" keeps the link's record.
    void deviceReplyWithoutDevice()
    {
        // A JSON object without "DEVICE": the signal still fires, and Device keeps its earlier
        // type.
        board->setBehaviour("device", rawBody(R"({"OTHER": 1})"));
        QSignalSpy device(link, &THardwareInterface::onGetDeviceStruct);
        link->GetDeviceStruct();
        QTRY_COMPARE_WITH_TIMEOUT(device.size(), 1, 5000);
        QCOMPARE(link->Device.DEVICETYPE, QStringLiteral("Kalvar"));
    }

    // A body that is not a JSON object: settings and devparam replies are a
    // failed exchange; status replies still give a record of defaults.
    void nonJsonBodies()
    {
        board->setBehaviour("SETTINGS.json", rawBody("<html>busy</html>"));
        board->setBehaviour("devparam", rawBody("[1, 2]"));
        board->setBehaviour("status", rawBody("garbage"));
        QSignalSpy settings(link, &THardwareInterface::onGetSettings);
        QSignalSpy devparam(link, &THardwareInterface::onGetDevParam);
        QSignalSpy errors(link, &THardwareInterface::onError);
        QList<int> serials;
        connect(link, &THardwareInterface::onGetStatusStruct, this,
                [&serials](TStatusStruct* s) { serials << s->Serial; });
        link->GetDevParam();
        link->GetSettings();
        link->GetStatusStruct();
        QTRY_COMPARE_WITH_TIMEOUT(serials.size(), 1, 8000);
        // The unparsable status body still gives a record, with Serial 11 instead of a value from
        // the board.
        QCOMPARE(serials.first(), 11);
        QCOMPARE(settings.size(), 0);
        QCOMPARE(devparam.size(), 0);
        // One UnknownContentError comes from devparam and one from settings; neither emits a
        // record.
        QCOMPARE(errors.size(), 2);
        QCOMPARE(errors[0][0].value<QNetworkReply::NetworkError>(), QNetworkReply::UnknownContentError);
        QVERIFY(link->FirstLinkError.isNull()); // the good status reply cleared it
        // The board saw them in kind order: devparam 9, SETTINGS.json 10, status 14.
        QCOMPARE(board->requestPaths(), (QStringList {"devparam", "SETTINGS.json", "status"}));
    }

    void connectionClosedEarly()
    {
        TBoardBehaviour close;
        // The board closes the connection before answering results, which gives
        // RemoteHostClosedError.
        close.closeEarly = true;
        board->setBehaviour("results", close);
        QSignalSpy errors(link, &THardwareInterface::onError);
        QSignalSpy results(link, &THardwareInterface::onGetMeasurementResultsStruct);
        QSignalSpy status(link, &THardwareInterface::onGetStatusStruct);
        link->NoRetries = true;
        link->GetMeasurementResultsStruct();
        link->GetStatusStruct();
        QTRY_COMPARE_WITH_TIMEOUT(status.size(), 1, 5000);
        QVERIFY(errors.size() >= 1);
        QCOMPARE(errors[0][0].value<QNetworkReply::NetworkError>(), QNetworkReply::RemoteHostClosedError);
        // The failed results request emits no record, and the status queued after it is still sent
        // and answered.
        QCOMPARE(results.size(), 0);
    }

    void textCommandAndKindsWithoutData()
    {
        QSignalSpy command(link, &THardwareInterface::onSendTextCommand);
        QSignalSpy devparamWritten(link, &THardwareInterface::onWriteDevparam);
        QSignalSpy ltc(link, &THardwareInterface::onSendLTCCommand);
        link->SendTextCommand(QStringLiteral("old"));
        // The second text command replaces the first in the queue, so the board receives "new"
        // only.
        link->SendTextCommand(QStringLiteral("new"));
        TDevParamStruct devparam;
        devparam.LTCI = 3;
        devparam.LTCV = 4;
        link->WriteDevparam(devparam);
        TLTCCommandStruct down;
        down.Direction = 0;
        link->SendLTCCommand(down);
        // LTC down is kind 4, the devparam write is 5 and the text command is 7, sent in that
        // order.
        QCOMPARE(link->Requests.keys(), (QList<int> {4, 5, 7}));
        QTRY_COMPARE_WITH_TIMEOUT(command.size(), 1, 5000);
        QCOMPARE(devparamWritten.size(), 1);
        QCOMPARE(ltc.size(), 1);
        QCOMPARE(board->requestPaths(), (QStringList {"ltcswitchdn", "devparam", "command"}));
        QCOMPARE(board->requests("command").first().json(),
                 (QJsonObject {{"SETTINGS", QJsonObject {{"CONTROL", QJsonObject {{"Command", "new"}}}}}}));
        QCOMPARE(board->requests("devparam").first().json(),
                 (QJsonObject {{"DEVPARAM", QJsonObject {{"LTCI", 3}, {"LTCV", 4}}}}));
    }

    void linkLostAfterTwentySeconds()
    {
        // IsLinkLost is false while FirstLinkError is null. It turns true only once the first
        // error is more than 20 s old, so 19 s is false and 21 s is true.
        QVERIFY(!link->IsLinkLost());
        link->FirstLinkError = QDateTime::currentDateTime().addSecs(-19);
        QVERIFY(!link->IsLinkLost());
        link->FirstLinkError = QDateTime::currentDateTime().addSecs(-21);
        QVERIFY(link->IsLinkLost());
    }
};

QTEST_GUILESS_MAIN(tst_HardwareInterface)
#include "tst_hardwareinterface.moc"
