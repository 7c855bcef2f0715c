// Every screen that shows a plant, object, test or measurement name stays
// within the instrument's 1024x600 screen when the names are as long as
// the program takes them.

#include "LongNameSample.h"

#include "Constants.h"
#include "DeviceStructs.h"
#include "EditNameDialog.h"
#include "ElidedLabel.h"
#include "Settings.h"
#include "TemplateWin.h"
#include "database/DatabaseModel.h"
#include "database/DatabaseWin.h"
#include "MeasurementLevel.h"
#include "ObjectLevel.h"
#include "database/ObjectParamWin.h"
#include "TestLevel.h"
#include "reports/SelectReportWin.h"
#include "results/ResultWin_Measurement.h"
#include "results/SaveMeasurementParamsWin.h"
#include "setup/SetupWinTemplate.h"

#include <QLayout>
#include <QLineEdit>
#include <QTreeView>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// Every window must fit this size in both dimensions.
const QSize Screen(1024, 600);

// The smallest size the window's layout lets it take.
QSize SmallestSize(QWidget* window)
{
    // Posted events, such as layout requests caused by text set just before, are handled first, so
    // the sizes below are current.
    QCoreApplication::processEvents();
    // expandedTo takes the larger value in each dimension, so a minimum of 800x500 and a layout
    // minimum of 900x400 give 900x500. A window without a layout uses only its minimum size and
    // its size hint.
    QSize size = window->minimumSize();
    if (window->layout())
        size = size.expandedTo(window->layout()->totalMinimumSize());
    return size.expandedTo(window->minimumSizeHint());
}

QString Describe(const QString& screen, const QSize& size)
{
    return QStringLiteral("%1: %2x%3").arg(screen).arg(size.width()).arg(size.height());
}

} // namespace

// One fixture with long names is built for all tests; each test builds a screen around those names
// and checks that it fits Screen.
class tst_ScreenFit : public QObject
{
    Q_OBJECT

    std::unique_ptr<dbtest::TDatabaseFixture> db;
    // Set once in initTestCase and shared by every test; it is the object whose name is the long
    // one.
    TObjectLevel* object = nullptr;

    // Returns null if the path is not found or does not lead to a test level.
    TTestLevel* test(const QString& name) const
    {
        return dynamic_cast<TTestLevel*>(db->find(longnames::TestPath(name)));
    }

    // Builds a panel in a new frame, fills it, and checks the frame's
    // smallest size.
    void checkFrame(const QString& screen, const std::function<QWidget*(TTemplateWin*)>& build)
    {
        // The frame is destroyed when checkFrame returns; the build callback creates the panel
        // inside frame->widgetBase.
        std::unique_ptr<TTemplateWin> frame(CreateTemplateWin(nullptr));
        QWidget* panel = build(frame.get());
        // A null panel means the build failed or one of its own checks failed, and it is reported
        // under the screen's name.
        QVERIFY2(panel, qPrintable(screen));
        const QSize smallest = SmallestSize(frame.get());
        QVERIFY2(smallest.width() <= Screen.width() && smallest.height() <= Screen.height(),
                 qPrintable(Describe(screen, smallest)));
    }

private slots:
    // Builds and loads the long-name database, finds the object and all three tests, and sets the
    // global current object and test before any screen is built.
    void initTestCase()
    {
        db = std::make_unique<dbtest::TDatabaseFixture>();
        QVERIFY(longnames::Build(*db));
        QVERIFY(db->load());
        object = dynamic_cast<TObjectLevel*>(db->find(longnames::ObjectPath()));
        QVERIFY(object);
        QCOMPARE(object->Name(), longnames::ObjectName);
        for (const QString& name : {longnames::Bushings, longnames::Windings, longnames::Free})
            QVERIFY2(test(name), qPrintable(name));
        DatabaseRoot->CurrentObject = object;
        DatabaseRoot->CurrentTest = test(longnames::Bushings);
    }

    // Frees the fixture after the last test.
    void cleanupTestCase() { db.reset(); }

    void setupPanelsFit_data()
    {
        QTest::addColumn<QString>("testName");
        QTest::newRow("bushings") << longnames::Bushings;
        QTest::newRow("windings") << longnames::Windings;
        QTest::newRow("free") << longnames::Free;
    }

    void setupPanelsFit()
    {
        QFETCH(QString, testName);
        TTestLevel* level = test(testName);
        checkFrame(testName, [this, level](TTemplateWin* frame) -> QWidget* {
            // CreateSetupWin may return null, which checkFrame then reports as a failure.
            TSetupMeasurementWinTemplate* panel = level->CreateSetupWin(frame->widgetBase);
            if (!panel)
                return nullptr;
            frame->SetWidget(panel);
            QString name = level->Name();
            QString comment = longnames::Comment;
            // Name and comment are passed as pointers to local copies, so the panel cannot change
            // the stored values through them.
            panel->SetTest(object, level, &name, &comment);
            // A passport line too short for its name shows the name's start.
            if (auto* line = panel->findChild<QLineEdit*>(QStringLiteral("edit_Brand"))) {
                // Returning null here is how the lambda signals a failure: the QVERIFY2 in
                // checkFrame fails under this test's name.
                if (line->cursorPosition() != 0)
                    return nullptr;
            }
            return panel;
        });
    }

    void databaseDialogFits_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("view") << int(TDatabaseWin::ModeView);
        QTest::newRow("object") << int(TDatabaseWin::ModeObject);
        QTest::newRow("object or test") << int(TDatabaseWin::ModeObjectOrTest);
    }

    void databaseDialogFits()
    {
        QFETCH(int, mode);
        // The owner is sized to the screen before the dialog is created as its child.
        db->Owner.resize(Screen);
        TDatabaseWin dialog(&db->Owner, nullptr, mode, false);
        // Everything unfolded: the longest names are on show.
        dialog.treeViewDB->expandAll();
        const QSize smallest = SmallestSize(&dialog);
        QVERIFY2(smallest.width() <= Screen.width() && smallest.height() <= Screen.height(),
                 qPrintable(Describe(QStringLiteral("database"), smallest)));
        // The tree shortens the names; the tool tip has the whole text.
        const QModelIndex row = dialog.TreeModel()->IndexOf(object);
        // The display text equals the tool tip, so the model hands the view the whole name and any
        // shortening happens only when it is drawn.
        QCOMPARE(row.data(Qt::ToolTipRole).toString(), row.data(Qt::DisplayRole).toString());
        QVERIFY(row.data(Qt::ToolTipRole).toString().startsWith(longnames::ObjectName));
    }

    void passportEditorFits()
    {
        checkFrame(QStringLiteral("passport"), [this](TTemplateWin* frame) {
            auto* panel = new TObjectParamWin(frame->widgetBase);
            frame->SetWidget(panel);
            // The object is passed both as the one being edited and as the last argument; its long
            // name and the long comment fill the fields.
            panel->SetParams(object, object->Name(), longnames::Comment, object);
            return panel;
        });
    }

    void nameEditorFits()
    {
        checkFrame(QStringLiteral("name"), [](TTemplateWin* frame) {
            auto* panel = new TEditNameDialog(frame->widgetBase);
            frame->SetWidget(panel);
            panel->SetValues(longnames::Plant, longnames::Comment);
            return panel;
        });
    }

    void resultWindowFits()
    {
        checkFrame(QStringLiteral("result"), [this](TTemplateWin* frame) {
            auto* window = new TResultWin_Measurement(frame->widgetBase);
            frame->SetWidget(window);
            window->InitNewMeasurement(object, test(longnames::Bushings));
            return window;
        });
        TTestLevel* bushings = test(longnames::Bushings);
        // Loads the stored measurements so that ChildCount and ChildAt see them.
        bushings->EnsureLoaded();
        QVERIFY(bushings->ChildCount() > 0);
        auto* stored = dynamic_cast<TMeasurementLevelBase*>(bushings->ChildAt(0));
        QVERIFY(stored);
        checkFrame(QStringLiteral("stored result"), [stored](TTemplateWin* frame) {
            auto* window = new TResultWin_Measurement(frame->widgetBase);
            frame->SetWidget(window);
            window->InitArchiveMeasurement(stored);
            return window;
        });
    }

    void conditionsPanelFits()
    {
        checkFrame(QStringLiteral("conditions"), [this](TTemplateWin* frame) {
            auto* panel = new TSaveMeasurementParamsWin(frame->widgetBase);
            frame->SetWidget(panel);
            // A default-constructed additions struct is enough; only the long comment and test
            // name matter here.
            TMeasurementResultsAddStruct additions;
            panel->SetParams(test(longnames::Bushings), &additions, longnames::Comment);
            return panel;
        });
    }

    void complexReportSelectionFits()
    {
        checkFrame(QStringLiteral("complex report"), [this](TTemplateWin* frame) {
            auto* panel = new TSelectReportWin(frame->widgetBase);
            frame->SetWidget(panel);
            panel->SetValues(object, ComplexReportMethods, nullptr);
            return panel;
        });
    }

    // A shortened label keeps its whole text, shows it as its tool tip, and
    // drops the tool tip once the text fits.
    void elidedLabelKeepsTheWholeText()
    {
        QWidget window;
        auto* label = new TElidedLabel(&window, Qt::ElideMiddle);
        label->setText(longnames::ObjectPath());
        label->resize(200, 20);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Forces a paint right away, before IsElided and ShownText are read.
        label->repaint();
        QCOMPARE(label->text(), longnames::ObjectPath());
        QVERIFY(label->IsElided());
        // U+2026 is the horizontal ellipsis that marks where text was cut.
        QVERIFY(label->ShownText().contains(QChar(0x2026)));
        QVERIFY(label->fontMetrics().horizontalAdvance(label->ShownText()) <= 200);
        QCOMPARE(label->toolTip(), longnames::ObjectPath());
        // The hint is narrower than the label, so a layout can shrink it instead of being widened
        // by a long name.
        QVERIFY(label->minimumSizeHint().width() < 200);

        // Short text must give an unshortened label and clear the tool tip that the long text set.
        label->setText(QStringLiteral("Т-1"));
        label->repaint();
        QVERIFY(!label->IsElided());
        QVERIFY(label->toolTip().isEmpty());
    }
};

// QTEST_MAIN builds the application object and runs the slots; the moc include is needed because a
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(tst_ScreenFit)
#include "tst_screenfit.moc"
