// Times writing a frequency-sweep report (scheme picture and two 800 px
// charts) as a 600 dpi PDF, next to LibreOffice converting our own ODT of
// the same report to PDF in the same run, and prints the peak memory of
// both. LibreOffice is skipped with a message when it is not installed.
//   bench_report [rounds] [folder: keeps the written files there]

#include "../tests/support/ReportSample.h"

#include "ReportHead.h"
#include "Settings.h"
#include "ReportText.h"
#include "reports/ReportWin.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUrl>

#include <sys/resource.h>

#include <algorithm>
#include <vector>

namespace {

// Peak resident memory of this process in KiB since the last reset.
long PeakKiB()
{
    // Reads a line such as "VmHWM:    12345 kB". It drops the label, trims, and takes the first
    // token, giving 12345. Returns -1 when the file can't be read or has no such line.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Same parsing as PeakKiB, but for the present resident size, VmRSS.
long CurrentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Lets VmHWM start again from the present size.
void ResetPeak()
{
    // On Linux, writing 5 to clear_refs resets the peak resident size to the current one. When the
    // file can't be opened, nothing happens.
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// Takes a copy to sort. With an even count it returns the upper middle value, so {1, 2, 3, 4}
// gives 3. An empty list gives 0.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // Uses the offscreen platform unless the caller set one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A first argument that isn't a number gives 0 from atoi and is raised to 1. Without the
    // argument, 3 rounds run.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    QTextStream out(stdout);
    QTemporaryDir temporary;
    // With a second argument the written files stay in that folder. Otherwise they go into the
    // temporary folder, which is removed at exit.
    const QDir dir(argc > 2 ? QString::fromLocal8Bit(argv[2]) : temporary.path());
    // mkpath is tried only when the folder is missing. A failure ends the run with 1.
    if (!dir.exists() && !QDir().mkpath(dir.path())) {
        out << "can't make " << dir.path() << "\n";
        return 1;
    }

    // The full-report flag, sample text and sample data are set before ShowReport builds the body
    // from them.
    UserSettings.ReportFull = true;
    ReportText = reportsample::Body();
    ReportData = reportsample::Data();
    const QString body = ShowReport(false, nullptr);
    const QList<QPixmap> pictures = reportsample::Pictures(800);
    TReportWin win(nullptr);
    // The first picture is named scheme.png and the rest chart0.png, chart1.png and so on. For
    // example, i = 2 gives chart1.png.
    for (int i = 0; i < pictures.size(); ++i)
        win.addImage(i == 0 ? QStringLiteral("scheme.png") : QStringLiteral("chart%1.png").arg(i - 1), pictures.at(i));
    win.addImage(ReportMakerLogoName, QPixmap(ReportMakerLogoResource));
    win.addImage(ReportProductLogoName, QPixmap(ReportProductLogoResource));
    // The report is the head, the generated body and the tail joined together.
    win.setReport(ReportHead + body + ReportTail);

    // Our PDF.
    const long before = CurrentKiB();
    // The size before is read first and the peak is reset right after. The peak minus the size
    // before is then the growth while writing.
    ResetPeak();
    std::vector<double> ours;
    const QString pdf = dir.filePath(QStringLiteral("ours.pdf"));
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        // Each round overwrites the same ours.pdf. The same call writes the ODT below, with only
        // the path differing.
        if (!win.WriteReport(pdf)) {
            out << "writing the PDF failed\n";
            return 1;
        }
        ours.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    // Read after the last round, so the peak covers every round.
    const long peak = PeakKiB();
    out << "Report: scheme 700x350, two charts 800x400, " << pictures.size() << " pictures, full report\n";
    // ours.front() is the first round. Sizes are turned into KiB or MiB by dividing by 1024.
    out << QStringLiteral("kalvar PDF (600 dpi):   median %1 ms over %2 rounds (first %3 ms), %4 KiB file, "
                          "peak RSS %5 MiB (%6 MiB above the %7 MiB before)\n")
               .arg(Median(ours), 0, 'f', 1).arg(rounds).arg(ours.front(), 0, 'f', 1)
               .arg(QFileInfo(pdf).size() / 1024).arg(peak / 1024.0, 0, 'f', 1)
               .arg((peak - before) / 1024.0, 0, 'f', 1).arg(before / 1024.0, 0, 'f', 1);

    // LibreOffice converting our ODT of the same report.
    const QString odt = dir.filePath(QStringLiteral("report.odt"));
    // This ODT write is not timed. It only makes the input for LibreOffice.
    if (!win.WriteReport(odt)) {
        out << "writing the ODT failed\n";
        return 1;
    }
    // soffice is looked up first, then libreoffice. When neither is found the run ends with 0, not
    // as a failure.
    QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (office.isEmpty())
        office = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    if (office.isEmpty()) {
        out << "LibreOffice (soffice) is not installed: its conversion is skipped\n";
        return 0;
    }
    // The profile folder is given as a file URL inside dir, so the conversions use neither the
    // user's profile nor one shared between runs of this benchmark.
    const QString profile = QUrl::fromLocalFile(dir.filePath(QStringLiteral("lo-profile"))).toString();
    const QString outDir = dir.filePath(QStringLiteral("lo"));
    std::vector<double> theirs;
    // The loop below runs rounds + 1 conversions. Run 0 goes into cold, and the rest go into
    // theirs.
    double cold = 0;
    // The first run also creates LibreOffice's profile; it is shown apart.
    for (int i = 0; i <= rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        QProcess process;
        // LibreOffice's error output goes straight to this console. Its standard output is kept
        // for the failure message.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(office, {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
                               QStringLiteral("--norestore"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                               QStringLiteral("--outdir"), outDir, odt});
        // Allows 300,000 ms, five minutes, per conversion. A timeout or a nonzero exit code ends
        // the run with 1.
        if (!process.waitForFinished(300000) || process.exitCode() != 0) {
            out << "LibreOffice failed: " << process.readAllStandardOutput() << "\n";
            return 1;
        }
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (i == 0)
            cold = ms;
        else
            theirs.push_back(ms);
    }
    rusage usage{};
    // For RUSAGE_CHILDREN, ru_maxrss is the largest peak of the waited-for children, in kilobytes
    // on Linux, hence the division by 1024 to get MiB.
    getrusage(RUSAGE_CHILDREN, &usage);
    out << QStringLiteral("LibreOffice ODT->PDF:   median %1 ms over %2 rounds (first run with a new profile "
                          "%3 ms), %4 KiB file, peak RSS %5 MiB\n")
               .arg(Median(theirs), 0, 'f', 1).arg(rounds).arg(cold, 0, 'f', 1)
               .arg(QFileInfo(outDir + QStringLiteral("/report.pdf")).size() / 1024)
               .arg(usage.ru_maxrss / 1024.0, 0, 'f', 1);
    // A ratio below 1 means writing the PDF directly was faster than LibreOffice's conversion.
    out << QStringLiteral("kalvar / LibreOffice time: %1\n").arg(Median(ours) / Median(theirs), 0, 'f', 2);
    return 0;
}
