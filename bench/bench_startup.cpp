// Start-up of kalvar next to a minimal Qt Widgets program that shows one
// window: time from process start until the window is first painted, and
// the resident memory then. Both run as child processes of this benchmark
// (offscreen, kalvar on the board emulation with a database of realistic
// size), alternately, several times; the medians are printed.
//
//   bench_startup [runs]

#include "ProgramDir.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QPair>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <ctime>

// kalvar's own start-up, unchanged.
#define main KalvarMain
#include "../kalvar/main.cpp"
#undef main

namespace {

// Parent and child read the same monotonic clock on one machine. This lets the child subtract the
// parent's start stamp, passed as a command-line argument.
qint64 MonotonicNs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// "VmRSS" or "VmHWM" of this process in kB.
qint64 StatusKb(const char* field)
{
    // Callers pass the label with its colon. For "VmRSS:\t  51234 kB", skipping the label and one
    // more character, then trimming, leaves "51234 kB", which gives 51234. Returns -1 when the
    // file or line is missing.
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// ---------------------------------------------------------------- child side

qint64 Origin = 0;
// Class name that ends the run once a widget inheriting from it is painted. main sets it before
// the child program starts.
const char* WatchedClass = nullptr;

// Milliseconds since the parent's stamp, so the figure includes the process launch itself.
double SinceOrigin()
{
    return double(MonotonicNs() - Origin) / 1e6;
}

// Notes when each window is first shown and painted, reports the first
// paint of the watched widget and ends the program.
class TFirstPaint : public QObject
{
public:
    // Always returns false, so every event still reaches its widget. After the watched paint,
    // m_done makes the filter ignore everything else.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_done || (event->type() != QEvent::Show && event->type() != QEvent::Paint) || !watched->isWidgetType())
            return false;
        // Only top-level windows give phase lines such as "phase TMainMenuWin shown=812.4".
        if (static_cast<QWidget*>(watched)->isWindow()) {
            const QString phase = QStringLiteral("%1 %2").arg(QLatin1String(watched->metaObject()->className()),
                                                              event->type() == QEvent::Show ? "shown" : "painted");
            // Each class and phase is printed once, even when a window is shown or painted again.
            if (!m_phases.contains(phase)) {
                m_phases << phase;
                std::printf("phase %s=%.1f\n", qPrintable(phase), SinceOrigin());
            }
        }
        // For the minimal program WatchedClass is QWidget, so the first paint of any widget ends
        // the run.
        if (event->type() == QEvent::Paint && watched->inherits(WatchedClass)) {
            m_done = true;
            // Writes the single line that RunChild parses. It is flushed at once because stdout is
            // a pipe here.
            std::printf("shown_ms=%.1f rss_kb=%lld hwm_kb=%lld\n", SinceOrigin(), StatusKb("VmRSS:"),
                        StatusKb("VmHWM:"));
            std::fflush(stdout);
            // Exit is queued for the next pass of the event loop, so the current paint finishes
            // before exec returns 0.
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        }
        return false;
    }

private:
    bool m_done = false;
    QStringList m_phases;
};

// Registered through qAddPreRoutine, so it runs when the QApplication is constructed: after
// "application made" is stamped and before any window exists in either program.
void InstallFirstPaintFilter()
{
    std::printf("phase application made=%.1f\n", SinceOrigin());
    qApp->installEventFilter(new TFirstPaint);
}

// One empty 1024×600 window, the comparison point for kalvar's start.
int MinimalMain(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setObjectName(QStringLiteral("MinimalWindow"));
    window.resize(1024, 600);
    window.show();
    return app.exec();
}

// ---------------------------------------------------------------- parent side

struct TSample
{
    // Phases come in the order the child printed them. A value of -1 means the child never
    // reported it.
    QList<QPair<QString, double>> phases;
    double ms = -1;
    qint64 rssKb = -1;
    qint64 hwmKb = -1;
};

// Creates the parent folders first. Returns false when the file can't be opened or nothing was
// written.
bool WriteJson(const QString& path, const QJsonObject& object)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(object).toJson()) > 0;
}

// Measurement settings for the given test mode, shared by settings.json and every measurement file
// of a test.
QJsonObject Settings(int testMode)
{
    return QJsonObject {
        {"DEVICE", QJsonObject {{"DeviceNum", 42}, {"CREF", 1000.0}, {"TGREF", 0.0001}}},
        {"MEAS", QJsonObject {{"MainFreq", 50.0}, {"StartFreq", 10.0}, {"StopFreq", 400.0}, {"StepFreq", 10.0},
                              {"TestV", 10000}, {"MeasTime", 60}, {"TestMode", testMode}, {"Scheme", 3},
                              {"IsMain", true}}},
        {"PARAM", QJsonObject {{"Avrg", 5}, {"Filter", 1}}},
        {"CONTROL", QJsonObject {{"Auto", false}}}};
}

// Three channels, CH1 to CH3, with 70 points each. Frequency runs from 10 up to 10 + 69 × 5.5 =
// 389.5. seed appears only as M_ID.
QJsonObject Results(int seed)
{
    QJsonObject results {{"Counter", 70}, {"METHODID", 1}, {"Avrgs", 5}, {"M_ID", seed}};
    for (int channel = 0; channel < 3; ++channel) {
        QJsonArray values;
        for (int i = 0; i < 70; ++i) {
            values.append(QJsonObject {{"N", i + 1},
                                       {"Freq", 10.0 + i * 5.5},
                                       {"Cap_pf", 480.25 + channel + i * 0.01},
                                       {"Tg", 0.0031 + i * 0.00001},
                                       {"U", 10000.0},
                                       {"I", 0.0015 + i * 0.000001}});
        }
        results.insert(QStringLiteral("CH%1").arg(channel + 1), values);
    }
    return results;
}

// 8 plants with 2 substations of 6 objects, 4 tests each, 6 measurements a
// test: 96 objects, 384 tests, 2304 measurement files.
int MakeDatabase(const QString& dataDir)
{
    // The tree goes under base in the data folder. 8 × 2 × 6 gives 96 objects.
    const QString base = QDir(dataDir).filePath(QStringLiteral("base"));
    // Test t of every object uses kinds[t], so each object has four tests with different modes.
    const int kinds[] = {30, 47, 44, 52};
    int files = 0;
    for (int p = 1; p <= 8; ++p) {
        for (int s = 1; s <= 2; ++s) {
            for (int o = 1; o <= 6; ++o) {
                const QString objectName = QStringLiteral("Т-%1 ТДТН-40000").arg(o);
                // For example, p = 3, s = 2, o = 4 gives base/Филиал 3/ПС 3-2/Т-4 ТДТН-40000.
                const QString objectDir =
                    QStringLiteral("%1/Филиал %2/ПС %3-%4/%5").arg(base).arg(p).arg(p).arg(s).arg(objectName);
                WriteJson(objectDir + "/object.json",
                          {{"DeviceVersion", 200}, {"TechnologyIndex", objectName},
                           {"OBJECT", QJsonObject {{"Type", "ТДТН-40000/110"}, {"Power", 40000}, {"Year", 1990 + o}}}});
                for (int t = 0; t < 4; ++t) {
                    const QString testName = QStringLiteral("Испытание %1").arg(t + 1);
                    const QString testDir = objectDir + "/" + testName;
                    WriteJson(testDir + "/settings.json",
                              {{"DeviceVersion", 200}, {"TestName", testName}, {"SETTINGS", Settings(kinds[t])},
                               {"SaveDateTime", "2024-05-01T10:00:00"}});
                    for (int m = 0; m < 6; ++m) {
                        // For example, m = 2 gives measurement_20240512_10002_freqfix.json. files
                        // is raised once per such file, giving 2304.
                        const QString file =
                            QStringLiteral("%1/measurement_202405%2_1000%3_freqfix.json").arg(testDir).arg(10 + m).arg(m);
                        WriteJson(file, {{"DeviceVersion", 200}, {"SETTINGS", Settings(kinds[t])},
                                         {"RESULTS", Results(m)}, {"SaveDateTime", "2024-05-10T10:00:00"}});
                        ++files;
                    }
                }
            }
        }
    }
    // The selected object and test name folders made above: plant 3, substation 3-2, object Т-4,
    // test 2.
    WriteJson(QDir(dataDir).filePath(QStringLiteral("user_settings.json")),
              {{"DeviceVersion", 200},
               {"SelectedObjectPath", " » Kalvar » Филиал 3 » ПС 3-2 » Т-4 ТДТН-40000"},
               {"SelectedTestPath", "Испытание 2"}});
    return files;
}

// kalvar's remote-control server listens on every address: the children
// run in a network namespace of their own (loopback only) when one can be
// made, both of them alike.
QString Isolator()
{
    // unshare -rn makes a user and a network namespace. Running /bin/true that way within 5 s
    // proves it works. Otherwise an empty string is returned and the children run without
    // isolation.
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty())
        return QString();
    QProcess probe;
    probe.start(unshare, {QStringLiteral("-rn"), QStringLiteral("/bin/true")});
    if (!probe.waitForFinished(5000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return QString();
    return unshare;
}

// The start stamp is taken just before the launch and passed as the fourth child argument. With
// isolation the command becomes unshare -rn self followed by the arguments.
TSample RunChild(const QString& isolator, const QString& self, const QString& mode, const QString& programDir,
                 const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    const qint64 origin = MonotonicNs();
    const QStringList arguments {QStringLiteral("--child"), mode, programDir, QString::number(origin)};
    if (isolator.isEmpty())
        process.start(self, arguments);
    else
        process.start(isolator, QStringList {QStringLiteral("-rn"), self} + arguments);
    TSample sample;
    // After 60 s the child is killed. The sample keeps ms = -1, which ParentMain treats as a
    // failed run.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return sample;
    }
    const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("phase "))) {
            // "phase TMainMenuWin shown=812.4" gives the phase "TMainMenuWin shown" with value
            // 812.4.
            const QString phase = line.mid(6).section(QLatin1Char('='), 0, 0);
            sample.phases.append({phase, line.section(QLatin1Char('='), 1).toDouble()});
            continue;
        }
        if (!line.startsWith(QLatin1String("shown_ms=")))
            continue;
        // The result line "shown_ms=… rss_kb=… hwm_kb=…" is split at spaces, and each field is
        // matched by its prefix.
        for (const QString& field : line.split(QLatin1Char(' '))) {
            const QString value = field.section(QLatin1Char('='), 1);
            if (field.startsWith(QLatin1String("shown_ms=")))
                sample.ms = value.toDouble();
            else if (field.startsWith(QLatin1String("rss_kb=")))
                sample.rssKb = value.toLongLong();
            else if (field.startsWith(QLatin1String("hwm_kb=")))
                sample.hwmKb = value.toLongLong();
        }
    }
    return sample;
}

template<class T>
T Median(QList<T> values)
{
    std::sort(values.begin(), values.end());
    // With an even count it returns the upper middle value. An empty list gives T().
    return values.isEmpty() ? T() : values.at(values.size() / 2);
}

int ParentMain(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Without an argument, 7 paired runs are made. A non-number gives 0, which is raised to 1.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;

    QTemporaryDir root;
    const QString programDir = root.filePath(QStringLiteral("program"));
    const QString dataDir = root.filePath(QStringLiteral("data"));
    const QString home = root.filePath(QStringLiteral("home"));
    const QString bin = root.filePath(QStringLiteral("bin"));
    for (const QString& dir : {programDir, dataDir, home, bin})
        QDir().mkpath(dir);

    // What the program folder holds beside kalvar, when it is built.
    const QDir buildDir(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
    for (const char* name : {"qtbase_ru.qm", "kalvar_ru.qm", "kalvar_manual.pdf"})
        QFile::copy(buildDir.filePath(QLatin1String(name)), QDir(programDir).filePath(QLatin1String(name)));
    // Hardware emulation is on and the database points at the generated data folder.
    WriteJson(QDir(programDir).filePath(QStringLiteral("config.json")),
              {{"DeviceVersion", 200}, {"EmulateHardware", 1}, {"IsRemoteDB", true}, {"DBPath", dataDir}});

    // No real system command may run: do-nothing stand-ins come first.
    for (const char* name : {"gpio", "sudo", "nmcli", "sysctl", "date", "hwclock", "shutdown"}) {
        QFile script(QDir(bin).filePath(QLatin1String(name)));
        script.open(QIODevice::WriteOnly);
        script.write(name == QByteArray("gpio") ? "#!/bin/sh\necho 0\n" : "#!/bin/sh\nexit 0\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QElapsedTimer clock;
    clock.start();
    const int files = MakeDatabase(dataDir);
    std::printf("database: 96 objects, 384 tests, %d measurement files (made in %lld ms)\n", files,
                qint64(clock.elapsed()));

    // HOME and XDG_RUNTIME_DIR point into the temporary folder, so the children do not read or
    // write the user's own files there.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("PATH"), bin + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);

    const QString self = QCoreApplication::applicationFilePath();
    const QString isolator = Isolator();
    if (isolator.isEmpty())
        std::printf("note: unshare -rn is not available; kalvar's remote-control port 3000 is open while it runs\n");
    QList<double> kalvarMs, minimalMs;
    QList<qint64> kalvarRss, minimalRss, kalvarHwm, minimalHwm;
    QStringList phaseOrder;
    QMap<QString, QList<double>> phases;
    // One warm-up run of each fills the file cache.
    RunChild(isolator, self, QStringLiteral("minimal"), programDir, environment);
    // The results of both warm-up runs are discarded.
    RunChild(isolator, self, QStringLiteral("kalvar"), programDir, environment);
    for (int i = 0; i < runs; ++i) {
        // The minimal program and kalvar alternate within each run, so drift over time affects
        // both alike.
        const TSample minimal = RunChild(isolator, self, QStringLiteral("minimal"), programDir, environment);
        const TSample kalvar = RunChild(isolator, self, QStringLiteral("kalvar"), programDir, environment);
        // A single missing result from either child ends the benchmark with 1.
        if (minimal.ms < 0 || kalvar.ms < 0) {
            std::printf("run %d failed (another kalvar running?)\n", i + 1);
            return 1;
        }
        std::printf("run %d: kalvar %.1f ms %lld kB, minimal %.1f ms %lld kB\n", i + 1, kalvar.ms, kalvar.rssKb,
                    minimal.ms, minimal.rssKb);
        // Phases are gathered from kalvar only. phaseOrder keeps the order in which each phase
        // first appeared.
        for (const auto& phase : kalvar.phases) {
            if (!phaseOrder.contains(phase.first))
                phaseOrder << phase.first;
            phases[phase.first] << phase.second;
        }
        kalvarMs << kalvar.ms;
        minimalMs << minimal.ms;
        kalvarRss << kalvar.rssKb;
        minimalRss << minimal.rssKb;
        kalvarHwm << kalvar.hwmKb;
        minimalHwm << minimal.hwmKb;
    }

    const double km = Median(kalvarMs), mm = Median(minimalMs);
    const qint64 kr = Median(kalvarRss), mr = Median(minimalRss);
    // Both ratios are kalvar's median over the minimal program's median; for example, 900 ms
    // against 600 ms gives 1.50.
    const double timeRatio = km / mm, memoryRatio = double(kr) / double(mr);
    std::printf("\nmedian of %d runs, process start to first paint of the window (offscreen):\n", runs);
    std::printf("  kalvar main menu   %8.1f ms   RSS %7lld kB (peak %lld kB)\n", km, kr, Median(kalvarHwm));
    std::printf("  minimal window     %8.1f ms   RSS %7lld kB (peak %lld kB)\n", mm, mr, Median(minimalHwm));
    std::printf("  kalvar's road (median ms since process start):");
    for (const QString& phase : std::as_const(phaseOrder))
        std::printf("%s %s %.1f", phase == phaseOrder.first() ? "" : ",", qPrintable(phase), Median(phases[phase]));
    std::printf("\n");
    std::printf("  time   %.2fx (target under 1.5x): %s\n", timeRatio, timeRatio < 1.5 ? "met" : "MISSED");
    std::printf("  memory %.2fx (target under 2x):   %s\n", memoryRatio, memoryRatio < 2.0 ? "met" : "MISSED");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // A child is started as: --child, mode, program folder, start stamp. Anything else runs the
    // parent.
    if (argc >= 5 && qstrcmp(argv[1], "--child") == 0) {
        const QString mode = QString::fromLocal8Bit(argv[2]);
        SetProgramDir(QString::fromLocal8Bit(argv[3]));
        Origin = QByteArray(argv[4]).toLongLong();
        qAddPreRoutine(InstallFirstPaintFilter);
        // Only the program name is passed on, so neither Qt nor kalvar sees the child arguments.
        int childArgc = 1;
        if (mode == QLatin1String("kalvar")) {
            // kalvar's run ends at the first paint of its main menu window.
            WatchedClass = "TMainMenuWin";
            return KalvarMain(childArgc, argv);
        }
        WatchedClass = "QWidget";
        return MinimalMain(childArgc, argv);
    }
    // Without the child arguments, this process is the parent that launches and measures the
    // children.
    return ParentMain(argc, argv);
}
