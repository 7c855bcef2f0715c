/*
 * Tests the scheme viewer at two levels: the static composing of the stand picture over a scheme,
 * with no window, and the modal viewer itself. WithViewer queues a zero-delay timer before the
 * blocking ShowSchemeWin call, so the queued lambda runs inside the viewer's own event loop. There
 * it finds the visible viewer among the top-level widgets and passes it to the action, which must
 * close the viewer for the call to return. init clears AppConfig.IsStand, so each test starts
 * without a stand unless it sets one.
 */
#include "MainMenuWin.h"
#include "MeasurementSettings.h"
#include "MessageBoxWatcher.h"
#include "ResultVocabulary.h"
#include "Settings.h"
#include "setup/ShowSchemeWin.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

QImage Filled(QSize size, QColor colour, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(size, format);
    image.fill(colour);
    return image;
}

// Runs the viewer and hands it to the action once it shows.
template <typename Action>
void WithViewer(QWidget* parent, int testMode, int scheme, bool main, Action action)
{
    // Set only inside the timer; a QPointer turns null when the viewer is deleted, but it is also
    // null if no viewer was ever found, so callers keep their own flag to prove the action ran.
    QPointer<TShowSchemeWin> seen;
    // A zero timeout fires at the first pass of the next event loop, which here is the modal loop
    // started by ShowSchemeWin.
    QTimer::singleShot(0, [&] {
        TCloseModalsOnFailure closeOnFailure;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* viewer = qobject_cast<TShowSchemeWin*>(w); viewer && viewer->isVisible())
                seen = viewer;
        if (seen)
            action(seen.data());
    });
    ShowSchemeWin(parent, testMode, scheme, main);
    // A failing QVERIFY returns only from this helper, not from the calling test.
    QVERIFY(seen.isNull()); // deleted when the run returned
}

} // namespace

class tst_ShowSchemeWin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { AppConfig.IsStand = false; }

    // The stand picture of the main flag covers the top left corner only
    // when the stand is configured.
    void standOverlayChoice_data()
    {
        QTest::addColumn<bool>("stand");
        QTest::addColumn<bool>("main");
        QTest::addColumn<QColor>("corner");
        // Without a stand the corner stays the scheme's white whatever the flag; with one, the
        // main flag picks the red picture and the side flag the blue one.
        QTest::newRow("no stand, main") << false << true << QColor(Qt::white);
        QTest::newRow("no stand, side") << false << false << QColor(Qt::white);
        QTest::newRow("stand, main") << true << true << QColor(Qt::red);
        QTest::newRow("stand, side") << true << false << QColor(Qt::blue);
    }
    void standOverlayChoice()
    {
        QFETCH(bool, stand);
        QFETCH(bool, main);
        QFETCH(QColor, corner);
        // A paletted picture, as the generator may write them.
        const QImage scheme = Filled({940, 470}, Qt::white).convertToFormat(QImage::Format_Indexed8);
        const QImage standMain = Filled({307, 298}, Qt::red, QImage::Format_ARGB32);
        const QImage standSide = Filled({307, 298}, Qt::blue, QImage::Format_ARGB32);
        const QImage result = TShowSchemeWin::ComposeScheme(scheme, standMain, standSide, stand, main);
        QCOMPARE(result.size(), QSize(940, 470));
        QCOMPARE(result.pixelColor(0, 0), corner);
        // Pixel (306, 297) is the last one covered by a 307 by 298 overlay, while (307, 297) and
        // (306, 298) lie just past its right and bottom edges.
        QCOMPARE(result.pixelColor(306, 297), corner);
        QCOMPARE(result.pixelColor(307, 297), QColor(Qt::white));
        QCOMPARE(result.pixelColor(306, 298), QColor(Qt::white));
    }

    // The stand's transparent parts leave the scheme visible.
    void standTransparency()
    {
        // Fully transparent apart from a 10 by 10 black square, so (5, 5) must be black and (100,
        // 100), still inside the stand's area, must show the white scheme beneath.
        QImage stand = Filled({307, 298}, Qt::transparent, QImage::Format_ARGB32);
        QPainter(&stand).fillRect(0, 0, 10, 10, Qt::black);
        const QImage result =
            TShowSchemeWin::ComposeScheme(Filled({940, 470}, Qt::white), stand, stand, true, true);
        QCOMPARE(result.pixelColor(5, 5), QColor(Qt::black));
        QCOMPARE(result.pixelColor(100, 100), QColor(Qt::white));
    }

    void noPicture_data()
    {
        QTest::addColumn<int>("scheme");
        // With the stand on, schemes 54, 55 and -1 have neither a file name nor an image.
        QTest::newRow("54") << 54;
        QTest::newRow("55") << 55;
        QTest::newRow("-1") << -1;
    }
    void noPicture()
    {
        QFETCH(int, scheme);
        AppConfig.IsStand = true;
        QVERIFY(SchemeFileName(scheme).isEmpty());
        QVERIFY(TShowSchemeWin::SchemeImage(scheme, true, true).isNull());
        QLabel label;
        label.resize(320, 160);
        // The label starts with a picture, so the final check shows that DrawScheme cleared it
        // rather than simply never set one.
        label.setPixmap(QPixmap(10, 10));
        TShowSchemeWin::DrawScheme(&label, scheme, true, true);
        QVERIFY(label.pixmap().isNull());
    }

    // The viewer copies kind, scheme and main flag, draws once at its
    // first show, and closes on a press on the picture and on its button.
    void viewerClosesOnPressAndButton()
    {
        QWidget parent;
        parent.resize(1024, 600);
        parent.show();
        // Reset before the second run, so each flag proves that its own action was reached.
        bool checked = false;
        WithViewer(&parent, 48, 20, false, [&](TShowSchemeWin* viewer) {
            QCOMPARE(viewer->TestMode(), 48);
            QCOMPARE(viewer->Scheme(), 20);
            QVERIFY(!viewer->IsMain());
            QVERIFY(viewer->IsDrawn());
            QVERIFY(viewer->windowFlags() & Qt::FramelessWindowHint);
            QCOMPARE(viewer->windowTitle(), QStringLiteral("Схема испытания"));
            checked = true;
            // The press on the picture is what closes the viewer and ends this run.
            QTest::mousePress(viewer->label_Scheme, Qt::LeftButton);
        });
        QVERIFY(checked);

        checked = false;
        WithViewer(&parent, 30, 1, true, [&](TShowSchemeWin* viewer) {
            checked = true;
            viewer->toolButton_Scheme->click();
        });
        QVERIFY(checked);
    }

    // A press beside the picture (on the white area) does not close it.
    void pressBesidePictureKeepsIt()
    {
        QWidget parent;
        parent.show();
        bool stillOpen = false;
        WithViewer(&parent, 30, 1, true, [&](TShowSchemeWin* viewer) {
            // Pressed at (2, 2) on the data area; the viewer is then closed with reject so the
            // blocking call can return.
            QTest::mousePress(viewer->dataArea, Qt::LeftButton, {}, QPoint(2, 2));
            stillOpen = viewer->isVisible();
            viewer->reject();
        });
        QVERIFY(stillOpen);
    }

    void theMenusViewer()
    {
        // The menu reaches the viewer through this callable, so it must be set before the call
        // below.
        QVERIFY(bool(SchemeViewer));
        QWidget parent;
        parent.show();
        bool opened = false;
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* viewer = qobject_cast<TShowSchemeWin*>(w); viewer && viewer->isVisible()) {
                    // Only a viewer opened with scheme 7 counts, which proves that the arguments
                    // were passed through.
                    opened = viewer->Scheme() == 7;
                    viewer->reject();
                }
        });
        SchemeViewer(&parent, 30, 7, true);
        QVERIFY(opened);
    }
};

QTEST_MAIN(tst_ShowSchemeWin)
#include "tst_showschemewin.moc"
