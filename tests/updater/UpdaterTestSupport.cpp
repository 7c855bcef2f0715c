/*
 * Support code for the updater tests. TBoardSimProcess starts the Python board simulator on the
 * loopback address and reads the port from the first line it prints. It also reads back the saved
 * images and the request log, and deletes those files when it is destroyed. TFastTimings and
 * TTempFolderOverride change the global UpdaterTimings and the TMPDIR variable for as long as they
 * live. The free functions build the objects of updater.json and write plain files, digest files
 * and zips. TFileDialogAnswerer and TPlainBoxCloser each check the top-level widgets every 10 ms,
 * answer or close the dialogs they find, and record what they saw.
 */
#include "UpdaterTestSupport.h"

#include "MessageBoxWatcher.h"
#include "UpdaterState.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMessageBox>
#include <QPointer>
#include <QSaveFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <private/qzipwriter_p.h>

namespace {

// The counter, together with the process id, gives each simulator in this process its own file
// base.
int SimCounter = 0;

QString SimScript()
{
    return QStringLiteral(KALVAR_SOURCE_DIR "/tools/modbus_board_sim.py");
}

} // namespace

TBoardSimProcess::TBoardSimProcess(const QStringList& arguments)
{
    m_imageBase = QDir::temp().filePath(
        QStringLiteral("kalvar-sim-%1-%2").arg(QCoreApplication::applicationPid()).arg(++SimCounter));
    // The simulator is started with --exit-with-stdin, so the destructor first closes its standard
    // input and kills it only if it has not finished within 2 s.
    QStringList all {SimScript(), QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--image-out"),
                     m_imageBase, QStringLiteral("--log"), m_imageBase + QStringLiteral(".log"),
                     QStringLiteral("--lifetime"), QStringLiteral("120"),
                     QStringLiteral("--exit-with-stdin")};
    all << arguments;
    // Standard error is passed through to the test's own output, while standard output is kept for
    // the PORT line.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("/usr/bin/python3"), all);
    // If the process does not start, m_port is left as it was.
    if (!m_process.waitForStarted(5000))
        return;
    QElapsedTimer timer;
    timer.start();
    QByteArray line;
    // Waits up to 5 s for the first complete line and stops early if the process exits. For
    // example, "PORT 40123\n" gives m_port 40123; a first line with any other start leaves m_port
    // unchanged.
    while (timer.elapsed() < 5000 && !line.endsWith('\n')) {
        if (!m_process.canReadLine())
            m_process.waitForReadyRead(100);
        if (m_process.canReadLine())
            line = m_process.readLine();
        if (m_process.state() == QProcess::NotRunning)
            break;
    }
    if (line.startsWith("PORT "))
        m_port = line.mid(5).trimmed().toInt();
}

TBoardSimProcess::~TBoardSimProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(2000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
    // Images for CPUs 0 to 3 are removed; removing a file that does not exist is harmless.
    for (int cpu = 0; cpu < 4; ++cpu)
        QFile::remove(imagePath(cpu));
    QFile::remove(m_imageBase + QStringLiteral(".log"));
}

QString TBoardSimProcess::imagePath(int cpu) const
{
    return m_imageBase + QLatin1Char('.') + QString::number(cpu);
}

QByteArray TBoardSimProcess::savedImage(int cpu) const
{
    QFile file(imagePath(cpu));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList TBoardSimProcess::requests() const
{
    QFile file(m_imageBase + QStringLiteral(".log"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // One log line per entry, read as Latin-1, with empty lines dropped.
    return QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

int UnusedLoopbackPort()
{
    QTcpServer server;
    // Listening on port 0 lets the system choose a free port, which is read back and released. A
    // failed listen returns 1. The port could be taken by someone else once it is released.
    if (!server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0))
        return 1;
    const int port = server.serverPort();
    server.close();
    return port;
}

TFastTimings::TFastTimings()
{
    // Shrinks the global updater timings to milliseconds and a few tries so that the tests run
    // quickly.
    UpdaterTimings.FirstSearchDelayMs = 10;
    UpdaterTimings.ConnectTries = 3;
    UpdaterTimings.ConnectTryMs = 150;
    UpdaterTimings.ReplyTimeoutMs = 400;
    UpdaterTimings.RebootAttempts = 8;
    UpdaterTimings.RebootPauseMs = 50;
    UpdaterTimings.RestartLongMs = 20;
    UpdaterTimings.RestartShortMs = 10;
}

TFastTimings::~TFastTimings()
{
    // Restores a default-constructed TUpdaterTimings, not whatever values were there before.
    UpdaterTimings = TUpdaterTimings();
}

TTempFolderOverride::TTempFolderOverride(const QString& folder)
    : m_old(qgetenv("TMPDIR"))
{
    qputenv("TMPDIR", QFile::encodeName(folder));
}

TTempFolderOverride::~TTempFolderOverride()
{
    if (m_old.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", m_old);
}

void ResetUpdaterState()
{
    // Sets the updater's global state back to its defaults so that one test cannot affect the
    // next.
    UpdaterConfig = TAppConfigStruct();
    DeviceFound = false;
    CurrentDevice = 0;
    DeviceSerial.clear();
    IsBusy = false;
    CancelRequested = false;
    CloseRequested = false;
}

QJsonObject BoardJson(const QString& name, const QString& type, bool main, int idCpu, int port, int mbAddr)
{
    return QJsonObject {{QStringLiteral("Name"), name},       {QStringLiteral("Type"), type},
                        {QStringLiteral("Main"), main},       {QStringLiteral("IdCPU"), idCpu},
                        {QStringLiteral("Ip"), QStringLiteral("127.0.0.1")},
                        {QStringLiteral("Port"), port},       {QStringLiteral("MBAddr"), mbAddr},
                        {QStringLiteral("Path"), QString()},  {QStringLiteral("File"), QString()},
                        {QStringLiteral("Folder"), QString()}};
}

QJsonObject ModuleJson(const QString& name, const QString& file, const QString& folder)
{
    return QJsonObject {{QStringLiteral("Name"), name},
                        {QStringLiteral("Path"), QStringLiteral("./")},
                        {QStringLiteral("File"), file},
                        {QStringLiteral("Folder"), folder}};
}

QJsonObject DeviceJson(const QString& name, int idDev, const QJsonArray& boards)
{
    return QJsonObject {{QStringLiteral("Name"), name}, {QStringLiteral("IdDev"), idDev},
                        {QStringLiteral("Boards"), boards}};
}

bool WriteUpdaterConfig(const QString& programDir, const QJsonArray& devices)
{
    // QSaveFile writes to a temporary file and only replaces updater.json on commit, so a failed
    // write leaves no partial config.
    QSaveFile file(QDir(programDir).filePath(QStringLiteral("updater.json")));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(QJsonObject {{QStringLiteral("DeviceVersion"), 200},
                                          {QStringLiteral("Devices"), devices}})
                   .toJson());
    return file.commit();
}

static bool WriteBytes(const QString& path, const QByteArray& data)
{
    // Creates the parent folders first. The result is true only when every byte was written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

bool WriteWithDigest(const QString& path, const QByteArray& data, bool digest)
{
    if (!WriteBytes(path, data))
        return false;
    // The .sha256 file holds the raw 32-byte digest, not a hex string.
    return !digest || WriteBytes(path + QStringLiteral(".sha256"),
                                 QCryptographicHash::hash(data, QCryptographicHash::Sha256));
}

bool WriteZip(const QString& path, const QList<QPair<QString, QByteArray>>& entries)
{
    QZipWriter zip(path);
    for (const auto& entry : entries)
        zip.addFile(entry.first, entry.second);
    zip.close();
    return zip.status() == QZipWriter::NoError;
}

// Python's zipfile is used for each entry, so a "link" entry can be stored with create_system 3
// and mode 0o120777 in the high 16 bits, which marks it as a Unix symbolic link whose data is the
// link target.
bool WriteRawZip(const QString& path, const QList<TZipEntry>& entries)
{
    QTemporaryDir dir;
    QString script = QStringLiteral(
        "import zipfile,sys,os\n"
        "z=zipfile.ZipFile(sys.argv[1],'w')\n"
        "args=sys.argv[2:]\n"
        "for i in range(0,len(args),3):\n"
        "  name,kind,src=args[i],args[i+1],args[i+2]\n"
        "  info=zipfile.ZipInfo(name)\n"
        "  data=open(src,'rb').read()\n"
        "  if kind=='link':\n"
        "    info.create_system=3\n"
        "    info.external_attr=(0o120777<<16)\n"
        "  z.writestr(info,data)\n"
        "z.close()\n");
    QStringList arguments {QStringLiteral("-c"), script, path};
    int index = 0;
    for (const TZipEntry& entry : entries) {
        // Each entry's data goes into a temporary file named 0, 1, and so on. The arguments are
        // passed as name, kind, source triples, and the temporary folder is removed when the
        // function returns.
        const QString source = dir.filePath(QString::number(index++));
        if (!WriteBytes(source, entry.data))
            return false;
        arguments << entry.name << (entry.link ? QStringLiteral("link") : QStringLiteral("file")) << source;
    }
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), arguments);
    return python.waitForFinished(60000) && python.exitCode() == 0;
}

QByteArray TestImage(int size, int seed)
{
    QByteArray data(size, Qt::Uninitialized);
    // The seed is mixed by one multiplication, then each byte comes from a linear congruential
    // step and takes bits 16 to 23 of the state, so the same size and seed always give the same
    // bytes.
    quint32 x = quint32(seed) * 2654435761u + 1;
    for (int i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        data[i] = char(x >> 16);
    }
    return data;
}

TFileDialogAnswerer::TFileDialogAnswerer(const QStringList& answers) : m_answers(answers)
{
    m_timer.setInterval(10);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
    m_timer.start();
}

void TFileDialogAnswerer::poll()
{
    // Each visible file dialog is handled once, marked by the "answered" property. Its title,
    // folder, filters and sidebar paths are recorded, and answers are used in order; an empty or
    // missing answer rejects the dialog.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        if (!dialog || !dialog->isVisible() || dialog->property("answered").toBool())
            continue;
        dialog->setProperty("answered", true);
        TSeen entry;
        entry.title = dialog->windowTitle();
        entry.directory = dialog->directory().absolutePath();
        entry.filters = dialog->nameFilters();
        for (const QUrl& url : dialog->sidebarUrls())
            entry.sidebar << url.toLocalFile();
        seen << entry;
        const QString answer = m_answers.isEmpty() ? QString() : m_answers.takeFirst();
        if (answer.isEmpty())
            dialog->reject();
        else
            TMessageBoxWatcher::chooseFile(dialog, answer);
    }
}

TPlainBoxCloser::TPlainBoxCloser()
{
    m_timer.setInterval(10);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
    m_timer.start();
}

void TPlainBoxCloser::poll()
{
    // Each visible message box is accepted once, with its title and text recorded. Frameless boxes
    // are left alone.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (!box || !box->isVisible() || box->property("closedByTest").toBool())
            continue;
        if (box->windowFlags() & Qt::FramelessWindowHint)
            continue; // a styled box: TMessageBoxWatcher's
        box->setProperty("closedByTest", true);
        titles << box->windowTitle();
        texts << box->text();
        box->accept();
    }
}
