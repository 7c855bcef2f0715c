// Shell commands of the link, run against recording fakes on PATH.

#include "LinkRig.h"

#include <QtTest>

using Link = THardwareInterface;

namespace {

// Filled by collect while wifiOn has it installed as the message handler, so the log can be
// searched afterwards.
QStringList messages;

void collect(QtMsgType, const QMessageLogContext&, const QString& text)
{
    messages << text;
}

// Expected calls that write the system time to each hardware clock, in this order.
const QStringList Rtc0 {"sudo", "hwclock", "-f", "/dev/rtc0", "-w"};
const QStringList Rtc1 {"sudo", "hwclock", "-f", "/dev/rtc1", "-w"};

} // namespace

class tst_BashCommand : public QObject
{
    Q_OBJECT

    std::unique_ptr<TLinkRig> rig;
    Link* link = nullptr;

    TFakeCommands& fakes() { return rig->fakes; }

private Q_SLOTS:
    void init()
    {
        // A fresh rig for each test function and each data row keeps recorded calls and set
        // failures from carrying over. Calls are cleared so that only those the test makes are
        // compared.
        rig = std::make_unique<TLinkRig>(true);
        QVERIFY(rig->isValid());
        link = rig->link.get();
        fakes().clearCalls();
    }

    void cleanup()
    {
        // The rig is released after each test, so link must never be used beyond it.
        rig.reset();
        link = nullptr;
    }

    // Success: started, exit code 0 and nothing on standard error.
    void outcome_data()
    {
        QTest::addColumn<QString>("errorText");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("expected");
        QTest::newRow("clean") << QString() << 0 << true;
        // Output on standard error makes the command fail even with exit code 0.
        QTest::newRow("warning on stderr") << QStringLiteral("warning: clock skew") << 0 << false;
        QTest::newRow("silent non-zero exit") << QString() << 3 << false;
        QTest::newRow("error and exit") << QStringLiteral("failed") << 1 << false;
    }
    void outcome()
    {
        QFETCH(QString, errorText);
        QFETCH(int, exitCode);
        QFETCH(bool, expected);
        fakes().setFailure(QStringLiteral("sudo"), QStringLiteral("shutdown"), errorText, exitCode);
        QCOMPARE(link->BashCommand(QStringLiteral("sudo shutdown -h now")), expected);
        // The fake is recorded as called in every row, whether the command succeeds or fails.
        QCOMPARE(fakes().calls(), (QList<QStringList> {{"sudo", "shutdown", "-h", "now"}}));
    }

    void programThatCannotStart()
    {
        // An unknown program, an empty line and an empty list are each rejected. Once sudo is
        // removed, that line cannot start either, and no call is recorded.
        QVERIFY(!link->BashCommand(QStringList {QStringLiteral("no-such-program")}));
        QVERIFY(!link->BashCommand(QString()));
        QVERIFY(!link->BashCommand(QStringList {}));
        fakes().removeCommand(QStringLiteral("sudo"));
        QVERIFY(!link->BashCommand(QStringLiteral("sudo reboot")));
        QVERIFY(fakes().calls().isEmpty());

        // Missing programs are not started: no handles are left behind,
        // however often they are asked for.
        const auto openHandles = [] {
            // Counts this process's open descriptors on Linux. The margin of two tolerates small
            // unrelated changes, while 400 leaked handles would far exceed it.
            return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size();
        };
        const qsizetype before = openHandles();
        for (int i = 0; i < 200; ++i) {
            QVERIFY(!link->BashCommand(QStringList {QStringLiteral("no-such-program")}));
            QVERIFY(!link->BashCommand(QStringList {QStringLiteral("/nonexistent/program")}));
        }
        QVERIFY(openHandles() <= before + 2);
    }

    // Values travel as single arguments: nothing in them is run.
    void valuesAreArguments()
    {
        // The value holds blanks, a separator, command substitutions, quotes and a redirection.
        // The fake must record all of it as one unchanged argument.
        const QString value = QStringLiteral("a b; reboot $(shutdown) `date` \"q\" 'x' > /tmp/f");
        QVERIFY(link->BashCommand(QStringList {QStringLiteral("sudo"), QStringLiteral("nmcli"), value}));
        QCOMPARE(fakes().calls(), (QList<QStringList> {{"sudo", "nmcli", value}}));
        // A fixed command line is split like a shell would, without a shell.
        QVERIFY(link->BashCommand(QStringLiteral("sudo date -s \"Tue Mar 5 14:07:09 2024\"")));
        QCOMPARE(fakes().calls().last(), (QStringList {"sudo", "date", "-s", "Tue Mar 5 14:07:09 2024"}));
    }

    void setDateTime_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("failing");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<int>("calls");
        // calls is the number of expected commands recorded, taken from the front of the list. A
        // failing zone or date stops after the first call. A failing hwclock write still lets both
        // clock writes run.
        QTest::newRow("all succeed") << QString() << QString() << true << 3;
        QTest::newRow("with a zone") << QStringLiteral("Europe/Moscow") << QString() << true << 4;
        QTest::newRow("zone fails") << QStringLiteral("Nowhere/Else") << QStringLiteral("timedatectl") << false << 1;
        QTest::newRow("date fails") << QString() << QStringLiteral("date") << false << 1;
        QTest::newRow("rtc1 missing") << QString() << QStringLiteral("/dev/rtc1") << true << 3;
        QTest::newRow("rtc0 missing") << QString() << QStringLiteral("/dev/rtc0") << true << 3;
        // One failing clock device is tolerated, but when every hwclock call fails the result is
        // false, after all three commands were tried.
        QTest::newRow("no clock") << QString() << QStringLiteral("hwclock") << false << 3;
    }
    void setDateTime()
    {
        QFETCH(QString, zone);
        QFETCH(QString, failing);
        QFETCH(bool, expected);
        QFETCH(int, calls);
        // timedatectl runs without sudo, so its failure is set on that program. Every other
        // failure is set on sudo.
        if (failing == QLatin1String("timedatectl"))
            fakes().setFailure(failing, QStringLiteral("set-timezone"), QStringLiteral("Invalid time zone"), 1);
        else if (!failing.isEmpty())
            fakes().setFailure(QStringLiteral("sudo"), failing, QStringLiteral("hwclock: cannot access"), 1);

        const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 9));
        QCOMPARE(link->SetDateTime(when, zone), expected);

        QList<QStringList> all {{"sudo", "date", "-s", "Tue Mar 5 14:07:09 2024"}, Rtc0, Rtc1};
        // With a zone, setting the zone comes first and adds one to the call count.
        if (!zone.isEmpty())
            all.prepend({"timedatectl", "set-timezone", zone});
        QCOMPARE(fakes().calls(), all.mid(0, calls));
    }

    // The access point: exact argument lists, the network name as one
    // argument, the key never in the log, the LEDs off.
    void wifiOn()
    {
        // The LEDs are switched on first, to show that WiFiOn turns all three off.
        link->SetLedState(0, 1);
        link->SetLedState(1, 2);
        link->SetLedState(2, 1);
        messages.clear();
        // The previous handler is restored right after the call, before any check can return
        // early.
        const QtMessageHandler previous = qInstallMessageHandler(collect);
        const bool ok = link->WiFiOn(QStringLiteral("Kalvar 1234"), QStringLiteral("80417253"));
        qInstallMessageHandler(previous);
        QVERIFY(ok);

        // The network name with its blank stays one argument after ssid. The key appears only in
        // its own modify call.
        const QList<QStringList> expected {
            {"sudo", "nmcli", "radio", "wifi", "on"},
            {"sudo", "sysctl", "-w", "net.ipv4.ip_forward=1"},
            {"sudo", "nmcli", "con", "add", "type", "wifi", "ifname", "wlan0", "con-name", "Hotspot", "autoconnect",
             "no", "ssid", "Kalvar 1234"},
            {"sudo", "nmcli", "con", "modify", "Hotspot", "wifi-sec.key-mgmt", "wpa-psk"},
            {"sudo", "nmcli", "con", "modify", "Hotspot", "wifi-sec.psk", "80417253"},
            {"sudo", "nmcli", "con", "modify", "Hotspot", "802-11-wireless.mode", "ap", "ipv4.method", "shared",
             "ipv4.addr", link->HotspotAddress},
            {"sudo", "nmcli", "con", "up", "Hotspot"}};
        QCOMPARE(fakes().calls(), expected);
        // The address passed with ipv4.addr is read back from the link and must carry a /30 prefix
        // length.
        QVERIFY(link->HotspotAddress.endsWith(QLatin1String("/30")));

        const QString log = messages.join(QLatin1Char('\n'));
        QVERIFY(!log.contains(QLatin1String("80417253")));
        // The log shows the key masked and the network name quoted.
        QVERIFY(log.contains(QLatin1String("wifi-sec.psk ********")));
        QVERIFY(log.contains(QLatin1String("ssid \"Kalvar 1234\"")));

        QCOMPARE(link->LedState[0], Link::LED_OFF);
        QCOMPARE(link->LedState[1], Link::LED_OFF);
        QCOMPARE(link->LedState[2], Link::LED_OFF);
    }

    // Only the last command decides; the others run through failures.
    void wifiResults()
    {
        // A failed radio command does not stop the sequence: all seven commands still run and the
        // result is true.
        fakes().setFailure(QStringLiteral("sudo"), QStringLiteral("radio wifi on"), QStringLiteral("no radio"), 1);
        QVERIFY(link->WiFiOn(QStringLiteral("K"), QStringLiteral("00000001")));
        QCOMPARE(fakes().calls().size(), 7);

        fakes().clearCalls();
        fakes().setFailure(QStringLiteral("sudo"), QStringLiteral("con up"), QStringLiteral("activation failed"), 4);
        QVERIFY(!link->WiFiOn(QStringLiteral("K"), QStringLiteral("00000001")));

        fakes().clearCalls();
        fakes().setFailure(QStringLiteral("sudo"), QStringLiteral("con down"), QStringLiteral("not active"), 10);
        // WiFiOff likewise runs the down, radio-off and delete commands despite a failing down,
        // and it queues a status request.
        QVERIFY(link->WiFiOff());
        QCOMPARE(fakes().calls(), (QList<QStringList> {{"sudo", "nmcli", "con", "down", "Hotspot"},
                                                      {"sudo", "nmcli", "radio", "wifi", "off"},
                                                      {"sudo", "nmcli", "con", "delete", "Hotspot"}}));
        QVERIFY(link->Requests.contains(Link::REQUEST_STATUS));

        // Exit code 10 on the final delete, with nothing on standard error, is enough to make
        // WiFiOff fail.
        fakes().setFailure(QStringLiteral("sudo"), QStringLiteral("con delete"), QString(), 10);
        QVERIFY(!link->WiFiOff());
    }

    void commandThatDoesNotFinish()
    {
        // A 200 ms limit against a five-second sleep shows that a command that does not finish
        // counts as a failure.
        link->CommandFinishTimeoutMs = 200;
        QVERIFY(!link->BashCommand(QStringList {QStringLiteral("/bin/sleep"), QStringLiteral("5")}));
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, without a GUI application.
QTEST_GUILESS_MAIN(tst_BashCommand)
#include "tst_bashcommand.moc"
