// Stand-in for the measuring board on 127.0.0.1, for trying the program by
// hand: point "Url" of config.json at the address it prints.

#include "BoardSimulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

// Parses options for the port, the expected user name and password, the steps of a run and a quit
// timer, then starts a TBoardSimulator on that port and prints its base URL to stdout. A port that
// does not parse or is above 65535 ends with exit code 2, and a failed listen ends with code 1.
// Steps are clamped to 0..1000 before the default run script is built, so --steps 5000 gives 1000
// and a non-number gives 0. Each reported request is echoed as method and path, and a positive
// seconds value schedules a quit; otherwise the event loop runs until stopped.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("board_simulator"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulated measuring board (HTTP on 127.0.0.1)."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (0: any free)."),
                                        QStringLiteral("port"), QStringLiteral("8080"));
    const QCommandLineOption userOption(QStringLiteral("user"), QStringLiteral("User name expected."),
                                        QStringLiteral("user"), QStringLiteral("admin"));
    const QCommandLineOption passwordOption(QStringLiteral("password"), QStringLiteral("Password expected."),
                                            QStringLiteral("password"), QStringLiteral("1234"));
    const QCommandLineOption stepsOption(QStringLiteral("steps"), QStringLiteral("Measuring steps of a run."),
                                         QStringLiteral("steps"), QStringLiteral("5"));
    const QCommandLineOption secondsOption(QStringLiteral("seconds"),
                                           QStringLiteral("Quit after so many seconds (0: run until stopped)."),
                                           QStringLiteral("seconds"), QStringLiteral("0"));
    parser.addOptions({portOption, userOption, passwordOption, stepsOption, secondsOption});
    parser.process(app);

    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    if (!ok || port > 65535) {
        QTextStream(stderr) << "Invalid port\n";
        return 2;
    }

    TBoardSimulator board;
    board.setCredentials(parser.value(userOption), parser.value(passwordOption));
    board.setRunScript(TBoardSimulator::DefaultRunScript(qBound(0, parser.value(stepsOption).toInt(), 1000)));
    if (!board.listen(quint16(port))) {
        QTextStream(stderr) << "Cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }
    QTextStream(stdout) << board.baseUrl() << Qt::endl;

    QObject::connect(&board, &TBoardSimulator::requestReceived, [](const TBoardRequest& request) {
        QTextStream(stdout) << request.method << ' ' << request.path << Qt::endl;
    });

    const int seconds = parser.value(secondsOption).toInt();
    if (seconds > 0)
        QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    return app.exec();
}
