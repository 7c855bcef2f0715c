#pragma once

#include <QByteArray>
#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QCloseEvent;
class QPushButton;
class TcpModbus;
class TUnpackFolder;
struct TConfigBoard;

namespace Ui {
class MainWindowClass;
}

// Row status icons of the table's first column.
enum TRowStatus {
    RowReading = 0,
    RowPlain = 1,
    RowOk = 2,
    RowFailed = 3,
    RowUpdating = 4,
};

// Data roles of the table's cells besides the text.
constexpr int RowStatusRole = Qt::UserRole;     // column 0: the row status
constexpr int FilePathRole = Qt::UserRole;      // column 2: the chosen file
constexpr int ArchiveRootRole = Qt::UserRole + 1; // column 2: its extracted archive

// The updater's one window: the instrument found, its boards and modules
// with their versions, and the update run.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Row machinery.
    QPushButton* GetCellButton(int row, int column) const;
    bool IsRowSelected(int row) const;
    void EnableRowButtons(bool enabled);
    void UpdateStartButton();
    void SetBusy(bool busy);
    void SetRowStatus(int row, int status);
    void UpdateRowState(int row);

    // Search and versions.
    TcpModbus* CreateModbus(int device, int board);
    void FindMainBoard();
    void FillTable(bool found);
    bool ReadModuleVersion(int row, bool compare);
    // Waits until the row's board answers with the row's type. seen: the
    // last type the board answered with; link: takes the connection that
    // answered instead of closing it.
    bool WaitReboot(int row, std::optional<QString>* seen = nullptr, TcpModbus** link = nullptr);

    // Update run.
    bool CopyFolder(int row);
    bool MakeBackup();

    // Files, digests and archives.
    QString GetFirmwareMask(int row, bool& isModule) const;
    QString GetFileVersion(const QString& folder, const QString& fileName, bool isModule) const;
    QWidget* CreateCellButton(int row, int kind, const QIcon& icon);
    void OnCellButtonClicked(QPushButton* button, int row, int kind);
    QByteArray FileHash(const QString& path);
    bool CheckSha256(const QString& path);
    // A program module picked on its own: its folder, copied whole by the
    // run, must be installable and every file in it match its digest.
    bool CheckModuleFolder(const QString& folder);
    bool OpenFileDialog(QString& fileName, const QString& caption, const QString& filter, bool firmwareFolder);
    QWidget* ShowWaitMessage(const QString& text);
    // Extracts the archive and offers its files to the rows.
    void AnalyseArchive(const QString& archivePath);

    // The folder where removable media appear on this host.
    static QString MediaFolder();

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void Update();
    void Archive();
    void onWriteBlock(int index);

private:
    const TConfigBoard& Board(int row) const;
    // Leaves the busy state of a search.
    void EndSearch();
    // Writes one board's firmware; false when the run must stop there.
    // written: the board was sent its image and its version not read back.
    bool UpdateBoardRow(int row, bool& success, bool& written);
    bool UpdateModuleRow(int row, bool& success);
    // Waits for the board of the row to restart after its write; takes the
    // connection that wrote it.
    bool WaitRestart(int row, TcpModbus* link);
    // Reads the board's version into column 1; false when it cannot be read
    // or the board is not of the row's type.
    bool ReadBoardVersion(int row, int connectTries = 0);
    // The type the board on link reports; none when it does not answer.
    std::optional<QString> AskBoardType(TcpModbus* link);
    // Tells the operator that the row's board reports another type.
    void ShowTypeMessage(int row, const QString& seen);
    // Reads again what the boards of these rows report, keeping their icons;
    // after a stop each board gets one connection attempt.
    void RefreshVersions(const QList<int>& rows, bool quick);
    // Digest messages of a file that failed its check.
    void ShowDigestMessage(int result, const QString& path);

    Ui::MainWindowClass* ui;
    // Every archive is extracted into a private folder of its own, kept
    // while the window lives: rows refer to their files.
    std::vector<std::unique_ptr<TUnpackFolder>> archiveFolders;
};
