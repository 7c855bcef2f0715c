#pragma once

// Support of the updater's tests: the board simulator process, config and
// file builders, and answerers for the dialogs the updater opens.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class QFileDialog;

// tools/modbus_board_sim.py run with /usr/bin/python3 on 127.0.0.1; it ends
// with this object (or by itself when the test process dies).
class TBoardSimProcess
{
public:
    explicit TBoardSimProcess(const QStringList& arguments = {});
    ~TBoardSimProcess();
    TBoardSimProcess(const TBoardSimProcess&) = delete;
    TBoardSimProcess& operator=(const TBoardSimProcess&) = delete;

    bool isRunning() const { return m_port > 0; }
    int port() const { return m_port; }
    // The image the board saved at the finish command of that CPU.
    QString imagePath(int cpu = 0) const;
    QByteArray savedImage(int cpu = 0) const;
    // The kinds of the requests that reached the board, in order: "type",
    // "serial", "ver", "write", "crc", "finish".
    QStringList requests() const;

private:
    QProcess m_process;
    QString m_imageBase;
    int m_port = 0;
};

// A port on 127.0.0.1 where nothing listens (taken and released at once).
int UnusedLoopbackPort();

// Shortens every wait of the updater for the lifetime of the object.
class TFastTimings
{
public:
    TFastTimings();
    ~TFastTimings();
};

// Points TMPDIR (the updater's temporary folder) at a folder for the
// lifetime of the object.
class TTempFolderOverride
{
public:
    explicit TTempFolderOverride(const QString& folder);
    ~TTempFolderOverride();
    TTempFolderOverride(const TTempFolderOverride&) = delete;
    TTempFolderOverride& operator=(const TTempFolderOverride&) = delete;

private:
    QByteArray m_old;
};

// Resets the updater's program-wide state (search results, flags).
void ResetUpdaterState();

// Board and device objects of "updater.json".
QJsonObject BoardJson(const QString& name, const QString& type, bool main, int idCpu, int port, int mbAddr = 1);
QJsonObject ModuleJson(const QString& name, const QString& file, const QString& folder);
QJsonObject DeviceJson(const QString& name, int idDev, const QJsonArray& boards);
bool WriteUpdaterConfig(const QString& programDir, const QJsonArray& devices);

// Writes a file and, unless digest is false, its raw SHA-256 beside it.
bool WriteWithDigest(const QString& path, const QByteArray& data, bool digest = true);
// A zip archive of (entry name, content) pairs, written in that order.
bool WriteZip(const QString& path, const QList<QPair<QString, QByteArray>>& entries);
// A zip whose entries are crafted: names kept as given (absolute, ".."),
// and links (name -> target) when link is set. Made with Python's zipfile.
struct TZipEntry
{
    QString name;
    QByteArray data;
    bool link = false;
};
bool WriteRawZip(const QString& path, const QList<TZipEntry>& entries);

QByteArray TestImage(int size, int seed = 1);

// Answers the next file dialogs: each answer is a file to choose, or an
// empty text to cancel. Records what each dialog showed.
class TFileDialogAnswerer
{
public:
    explicit TFileDialogAnswerer(const QStringList& answers);
    struct TSeen
    {
        QString title;
        QString directory;
        QStringList filters;
        QStringList sidebar;
    };
    QList<TSeen> seen;

private:
    void poll();
    QStringList m_answers;
    QTimer m_timer;
};

// Closes Qt's plain message boxes (not the styled ones) and records their
// title and text.
class TPlainBoxCloser
{
public:
    TPlainBoxCloser();
    QStringList texts;
    QStringList titles;

private:
    void poll();
    QTimer m_timer;
};
