// Times the database tree on a generated database of 20 plants x 25 objects
// x 8 tests x 10 measurement files: the root load, the expansion of one
// object, the full expansion of every level, and a plain directory walk of
// the same tree for comparison.

#include "BenchDatabase.h"
#include "Settings.h"
#include "DatabaseLevel.h"

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTextStream>
#include <QWidget>

#include <algorithm>
#include <functional>

namespace {

using namespace benchdb;

// Number of timed rounds; Best reports the fastest of them.
constexpr int Rounds = 3;

// Milliseconds of the fastest of a few rounds.
double Best(const std::function<void()>& prepare, const std::function<void()>& work)
{
    // Starts high so the first round always replaces it. prepare runs outside the timed span, and
    // the result is the smallest round time in milliseconds.
    double best = 1e12;
    for (int round = 0; round < Rounds; ++round) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

// Counts this level plus every level below it. Children() is called on each level, which forces
// the whole tree to load. A level without children counts as 1.
int ExpandAll(TDBLevel* level)
{
    int count = 1;
    for (TDBLevel* child : level->Children())
        count += ExpandAll(child);
    return count;
}

} // namespace

int main(int argc, char** argv)
{
    // Uses the offscreen platform unless the caller chose one, so the benchmark needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);

    // The temporary folder and the generated tree inside it are removed when data goes out of
    // scope at the end of main.
    QTemporaryDir data;
    const QString base = data.filePath(QStringLiteral("base"));
    QElapsedTimer timer;
    timer.start();
    if (!Generate(base)) {
        out << "Could not generate the database\n";
        return 1;
    }
    // Prints 4,000 tests and 40,000 measurement files.
    out << "Generated " << Plants * ObjectsPerPlant * TestsPerObject << " tests, "
        << Plants * ObjectsPerPlant * TestsPerObject * FilesPerTest << " measurement files in "
        << timer.elapsed() << " ms\n";

    QWidget owner;
    // The saved object and test selection is cleared, so every reload starts from the same
    // settings.
    UserSettings.SelectedObjectPath.clear();
    UserSettings.SelectedTestPath.clear();
    const QDir folder(data.path());
    // The tree is reloaded from the parent folder of base. Passed as a prepare step, the reload
    // stays outside the timed span.
    auto reload = [&] { ReloadDatabase(folder, &owner); };

    // Plain walk: every folder listed and every file opened and read, as
    // the tree does on full expansion.
    qint64 bytes = 0;
    // Both walks reset nothing between rounds, so later rounds can run on a warm file cache.
    const double walkList = Best([] {}, [&] {
        QDirIterator it(base, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            it.next();
    });
    const double walkRead = Best([] {}, [&] {
        // Adding the key count of each parsed top-level object keeps the parse result in use.
        // bytes holds the count from the last round only.
        bytes = 0;
        QDirIterator it(base, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly))
                bytes += QJsonDocument::fromJson(file.readAll()).object().size();
        }
    });

    // The root load times the reload itself plus asking the root's first child for its child
    // count.
    const double rootLoad = Best([] {}, [&] {
        reload();
        DatabaseRoot->ChildAt(0)->ChildCount();
    });
    // Each round starts from a fresh tree. Only the opening of each test under the first child
    // path 0/0/0 is timed.
    const double oneObject = Best(reload, [&] {
        TDBLevel* object = DatabaseRoot->ChildAt(0)->ChildAt(0)->ChildAt(0);
        for (TDBLevel* test : object->Children())
            test->ChildCount();
    });
    int levels = 0;
    // levels includes the root and comes from the last round.
    const double full = Best(reload, [&] { levels = ExpandAll(DatabaseRoot); });

    out << "Levels after full expansion: " << levels << "\n";
    out << QString::asprintf("Plain walk, listing only:        %9.1f ms\n", walkList);
    out << QString::asprintf("Plain walk, reading every file:  %9.1f ms\n", walkRead);
    out << QString::asprintf("Root load:                       %9.1f ms (target < 50 ms)\n", rootLoad);
    out << QString::asprintf("One object expanded:             %9.1f ms\n", oneObject);
    out << QString::asprintf("Full expansion:                  %9.1f ms\n", full);
    // Target ratio of full expansion to the reading walk: at most 2.
    out << QString::asprintf("Full expansion / reading walk:   %9.2f (target <= 2)\n", full / walkRead);
    out << QString::asprintf("Full expansion / listing walk:   %9.2f\n", full / walkList);
    // The global root is freed and reset to null after the last use.
    delete DatabaseRoot;
    DatabaseRoot = nullptr;
    return 0;
}
