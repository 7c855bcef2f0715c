// The updater program itself: a second start while one runs ends at once
// with exit code 0 and shows nothing.

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestUpdaterStart : public QObject
{
    Q_OBJECT

private slots:
    void secondInstanceLeavesAtOnce()
    {
        // Its start clears the temporary folder of what killed runs left: its own one.
        QTemporaryDir temp;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TMPDIR", temp.path());
        QProcess first;
        first.setProcessEnvironment(environment);
        first.setProgram(QStringLiteral(UPDATER_BINARY));
        first.setProcessChannelMode(QProcess::MergedChannels);
        first.start();
        QVERIFY(first.waitForStarted(5000));
        // The first one has its guard once its window has looked for its configuration.
        QByteArray output;
        QElapsedTimer timer;
        timer.start();
        while (!output.contains("updater.json") && timer.elapsed() < 20000 && first.state() == QProcess::Running) {
            first.waitForReadyRead(200);
            output += first.readAll();
        }
        QVERIFY2(output.contains("updater.json"), output.constData());

        QProcess second;
        second.setProcessEnvironment(environment);
        second.setProgram(QStringLiteral(UPDATER_BINARY));
        second.setProcessChannelMode(QProcess::MergedChannels);
        second.start();
        QVERIFY(second.waitForFinished(60000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        // It never got as far as a window.
        QVERIFY(!second.readAll().contains("updater.json"));
        QCOMPARE(first.state(), QProcess::Running);

        first.terminate();
        if (!first.waitForFinished(5000)) {
            first.kill();
            first.waitForFinished(5000);
        }
    }
};

QTEST_MAIN(TestUpdaterStart)
#include "tst_UpdaterStart.moc"
