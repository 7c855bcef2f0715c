/*
 * Checks the pixmap helpers from Pixmaps.h against the program's resource pictures and against
 * small PNGs written into temporary directories. A table of resource paths and expected sizes
 * drives a data-driven test that loads each picture and rejects null, wrongly sized or near-blank
 * results. Other tests set the expected mapping from short icon names to resource paths, the
 * QPixmapCache keys that GetPixmap and the overlay helpers should leave, the rule that failed
 * loads leave no key, and where overlays land. init empties the cache before every test function,
 * so each presence check starts clean.
 */
#include <QIcon>
#include <QImage>
#include <QPixmapCache>
#include <QTemporaryDir>
#include <QTest>

#include "Pixmaps.h"

namespace {

// One resource path with the width and height in pixels that the loaded pixmap is expected to
// have.
struct TPicture
{
    const char* path;
    int width;
    int height;
};

// Every picture the programs name, with the size it is drawn at.
const TPicture Pictures[] = {
    // Host frame buttons
    {":/icons/onebit_scheme.png", 48, 48},
    {":/icons/onebit_add_test.png", 48, 48},
    {":/icons/onebit_06_run.png", 48, 48},
    {":/icons/onebit_20_lighting.png", 48, 48},
    {":/icons/onebit_test_config.png", 48, 48},
    {":/icons/onebit_34_ok.png", 48, 48},
    {":/icons/onebit_33_cancel.png", 48, 48},
    {":/icons/onebit_20_lighting_red.png", 48, 48},
    {":/icons/onebit_35_stop2.png", 48, 48},
    {":/icons/onebit_database.png", 48, 48},
    {":/icons/onebit_10_status.png", 48, 48},
    {":/icons/onebit_24_lock.png", 48, 48},
    {":/icons/onebit_23_unlock.png", 48, 48},
    {":/icons/onebit_16_view.png", 48, 48},
    {":/icons/onebit_37_question.png", 48, 48},
    {":/icons/onebit_39_mr1.png", 48, 48},
    {":/icons/onebit_07_usb.png", 48, 48},
    {":/icons/onebit_21_parameters.png", 48, 48},
    {":/icons/onebit_28_keyb.png", 48, 48},
    {":/icons/onebit_20_lighting_down.png", 48, 48},
    {":/icons/onebit_20_lighting_red_1.png", 48, 48},
    {":/icons/onebit_20_lighting_right.png", 48, 48},
    // LED lamps
    {":/icons/panel_led_red_on.png", 64, 64},
    {":/icons/panel_led_red_off.png", 64, 64},
    {":/icons/panel_led_red_on1.png", 64, 64},
    {":/icons/panel_led_red_off1.png", 64, 64},
    {":/icons/panel_led_green_on.png", 64, 64},
    {":/icons/panel_led_green_off.png", 64, 64},
    {":/icons/panel_led_green_on1.png", 64, 64},
    {":/icons/panel_led_green_off1.png", 64, 64},
    {":/icons/panel_led_blue_on.png", 64, 64},
    {":/icons/panel_led_blue_off.png", 64, 64},
    {":/icons/panel_led_blue_on1.png", 64, 64},
    {":/icons/panel_led_blue_off1.png", 64, 64},
    // On-screen keyboard
    {":/icons/backspace.png", 48, 48},
    {":/icons/caps.png", 48, 48},
    {":/icons/lows.png", 48, 48},
    {":/icons/enter.png", 48, 48},
    {":/icons/clear.png", 48, 48},
    // Help viewer
    {":/icons/onebit_29_left.png", 48, 48},
    {":/icons/onebit_27_right.png", 48, 48},
    {":/icons/onebit_28_down_blue.png", 48, 48},
    {":/icons/onebit_30_up_blue.png", 48, 48},
    {":/icons/onebit_02_zoom_in.png", 48, 48},
    {":/icons/onebit_02_zoom_100.png", 48, 48},
    {":/icons/onebit_02_zoom_out.png", 48, 48},
    {":/icons/onebit_39_toc.png", 48, 48},
    // Status dialog, database dialog, passport
    {":/icons/onebit_database_tg.png", 48, 48},
    {":/icons/onebit_31_plus.png", 48, 48},
    {":/icons/plus_trans.png", 48, 48},
    {":/icons/onebit_20_edit.png", 48, 48},
    {":/icons/onebit_32_minus.png", 48, 48},
    {":/icons/onebit_32_minus_green.png", 48, 48},
    {":/icons/onebit_save_to_archive.png", 48, 48},
    {":/icons/onebit_load_from_archive.png", 48, 48},
    {":/icons/power_transformer_icon_32.png", 64, 64},
    {":/icons/onebit_05_mr2.png", 48, 48},
    // Result windows, reports, updater
    {":/icons/onebit_02_view.png", 48, 48},
    {":/icons/onebit_erase.png", 48, 48},
    {":/icons/onebit_save_file.png", 48, 48},
    {":/icons/onebit_trash.png", 48, 48},
    {":/icons/onebit_max_min.png", 48, 48},
    {":/icons/onebit_max_0.png", 48, 48},
    {":/icons/onebit_13_open.png", 48, 48},
    {":/icons/system-software-update_9944.ico", 24, 24},
    // Database tree
    {":/icons/tree_norvex.png", 32, 32},
    {":/icons/tree_plant.png", 32, 32},
    {":/icons/tree_trans.png", 32, 32},
    {":/icons/tree_user.png", 32, 32},
    {":/icons/tree_tg.png", 32, 32},
    {":/icons/tree_tgp.png", 32, 32},
    {":/icons/tree_hm.png", 32, 32},
    {":/icons/tree_tg_w.png", 32, 32},
    {":/icons/tree_tgp_w.png", 32, 32},
    {":/icons/tree_hm_w.png", 32, 32},
    {":/icons/tree_meas.png", 32, 32},
    {":/icons/tree_report.png", 32, 32},
    // Images
    {":/images/kalvar.png", 480, 270},
    {":/images/kalvar_logo.png", 476, 80},
    {":/images/norvex.png", 420, 120},
    {":/images/norvex_icon.png", 64, 64},
    {":/images/tgbushing.png", 280, 130},
    {":/images/tgtransformer.png", 280, 130},
    {":/images/tgcomplex.png", 280, 130},
    {":/images/tgfree.png", 280, 130},
    {":/images/phase_a.png", 32, 32},
    {":/images/phase_b.png", 32, 32},
    {":/images/phase_c.png", 32, 32},
};

// Writes a square ARGB32 PNG with its left half in one colour and its right half in the other, and
// returns its path, or an empty string if saving fails. With size 16, columns 0–7 get left and
// columns 8–15 get right, which is why overlay() samples x=2 and x=12.
QString WritePng(const QTemporaryDir& dir, const QString& name, int size, QColor left, QColor right)
{
    QImage image(size, size, QImage::Format_ARGB32);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            image.setPixelColor(x, y, x < size / 2 ? left : right);
    const QString path = dir.filePath(name);
    return image.save(path) ? path : QString();
}

// Only reports whether the key is in QPixmapCache; the pixmap that is found is thrown away.
bool Cached(const QString& key)
{
    QPixmap p;
    return QPixmapCache::find(key, &p);
}

} // namespace

class TestPixmaps : public QObject
{
    Q_OBJECT

private slots:
    // Without this, iconNames would leave "pixmap:panel_led_red_on" behind, and cachedOnce's
    // opening check that the key is absent would fail.
    void init() { QPixmapCache::clear(); }

    // A missing or blank file shows up here: every named picture loads at
    // its size and is not empty.
    void everyPicture_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");
        // Each row is named by its path, so a failure report names the picture.
        for (const TPicture& p : Pictures)
            QTest::newRow(p.path) << QString::fromLatin1(p.path) << QSize(p.width, p.height);
    }

    void everyPicture()
    {
        QFETCH(QString, path);
        QFETCH(QSize, size);

        const QPixmap pixmap = GetPixmap(path);
        QVERIFY2(!pixmap.isNull(), qPrintable(path));
        QCOMPARE(pixmap.size(), size);

        // Not blank: some opaque pixels and more than one colour.
        const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        // Pixels with alpha above 200 count as opaque; the ARGB32 conversion just above makes
        // qAlpha read real alpha.
        int opaque = 0;
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb px = image.pixel(x, y);
                if (qAlpha(px) > 200)
                    ++opaque;
                colours.insert(px);
            }
        // More than a twentieth must be opaque: a 48x48 icon gives 2304/20 = 115, so it needs at
        // least 116 opaque pixels.
        QVERIFY2(opaque > image.width() * image.height() / 20, qPrintable(path));
        // At least four distinct RGBA values, so a flat single-colour fill fails.
        QVERIFY2(colours.size() > 3, qPrintable(path));
    }

    // Names without ".png" as the program uses them.
    void iconNames()
    {
        for (const TPicture& p : Pictures) {
            const QString path = QString::fromLatin1(p.path);
            // Only .png files under :/icons/ are tried; the .ico entry and every :/images/ entry
            // are skipped.
            if (!path.startsWith(":/icons/") || !path.endsWith(".png"))
                continue;
            // mid(8) drops the 8 characters of ":/icons/" and chopped(4) drops ".png", so
            // ":/icons/tree_meas.png" becomes "tree_meas".
            const QString name = path.mid(8).chopped(4);
            // A size of 0 is expected to give the plain path with no size suffix.
            QCOMPARE(IconPath(name, 0), path);
            QVERIFY2(!GetPixmap(name).isNull(), qPrintable(name));
        }
    }

    // A bare name expands to :/icons/<name>.png. A nonzero size inserts "-<size>" before the
    // extension. An unknown name still gets a path. A string that is already a ":/" path comes
    // back unchanged, and its size is ignored.
    void iconPath_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("path");
        QTest::newRow("name") << "tree_meas" << 0 << ":/icons/tree_meas.png";
        QTest::newRow("sized") << "tree_meas" << 22 << ":/icons/tree_meas-22.png";
        QTest::newRow("missing") << "no_such" << 0 << ":/icons/no_such.png";
        QTest::newRow("resource path") << ":/images/kalvar.png" << 16 << ":/images/kalvar.png";
    }

    void iconPath()
    {
        QFETCH(QString, name);
        QFETCH(int, size);
        QFETCH(QString, path);
        QCOMPARE(IconPath(name, size), path);
    }

    // The first load should store the pixmap under "pixmap:<name>", and the second call should
    // return the same pixmap data, which the equal cacheKey values show.
    void cachedOnce()
    {
        QVERIFY(!Cached("pixmap:panel_led_red_on"));
        const QPixmap first = GetPixmap("panel_led_red_on");
        QVERIFY(!first.isNull());
        QVERIFY(Cached("pixmap:panel_led_red_on"));
        QCOMPARE(GetPixmap("panel_led_red_on").cacheKey(), first.cacheKey());
    }

    // A file that appears later is found: misses are not cached.
    void missingNotCached()
    {
        // The directory exists, but late.png is not written yet, so the first load must fail.
        QTemporaryDir dir;
        const QString path = dir.filePath("late.png");
        QVERIFY(GetPixmap(path).isNull());
        QVERIFY(GetPixmap("no_such_icon").isNull());
        // After a miss, neither the full path nor the short name may leave a cache key.
        QVERIFY(!Cached("pixmap:" + path));
        QVERIFY(!Cached("pixmap:no_such_icon"));

        // Once the file exists, the same path must load at 8x8. This works only if the earlier
        // miss was not cached.
        QVERIFY(!WritePng(dir, "late.png", 8, Qt::red, Qt::red).isEmpty());
        QCOMPARE(GetPixmap(path).size(), QSize(8, 8));
        QVERIFY(Cached("pixmap:" + path));
    }

    // An explicit size should store the pixmap under "pixmap:<path>:<size>", not under the unsized
    // key.
    void sizedKey()
    {
        QTemporaryDir dir;
        const QString path = WritePng(dir, "a.png", 16, Qt::red, Qt::blue);
        QVERIFY(!GetPixmap(path, 16).isNull());
        QVERIFY(Cached(QStringLiteral("pixmap:%1:16").arg(path)));
        QVERIFY(!Cached("pixmap:" + path));
    }

    void iconWithoutSizedFiles()
    {
        // tree_meas loads through GetPixmap in iconNames, yet both icon helpers are expected to
        // return a null icon for it.
        QVERIFY(GetIcon("tree_meas").isNull());
        QVERIFY(GetOverlayedIcon("tree_meas", "onebit_34_ok").isNull());
    }

    // The overlay is painted over the base at the top-left corner.
    void overlay()
    {
        QTemporaryDir dir;
        const QString base = WritePng(dir, "base.png", 16, Qt::red, Qt::red);
        // The overlay's left half is transparent and its right half blue, so the base's red must
        // show through at x=2 and be covered at x=12.
        const QString over = WritePng(dir, "over.png", 16, Qt::transparent, Qt::blue);
        // The third layer is only 8x8 and placed at the top-left. In the 16-pixel result it should
        // cover (1,1) but leave (2,12) red and (12,12) blue.
        const QString third = WritePng(dir, "third.png", 8, Qt::green, Qt::green);

        const QImage two = GetOverlayedPixmap(base, over, 16).toImage();
        QCOMPARE(two.size(), QSize(16, 16));
        QCOMPARE(two.pixelColor(2, 8), QColor(Qt::red));
        QCOMPARE(two.pixelColor(12, 8), QColor(Qt::blue));
        // Two-layer results should be cached under "overlayed:<base>:<over>:<size>".
        QVERIFY(Cached(QStringLiteral("overlayed:%1:%2:16").arg(base, over)));

        const QImage three = GetOverlayed2Pixmap(base, over, third, 16).toImage();
        QCOMPARE(three.pixelColor(1, 1), QColor(Qt::green));
        QCOMPARE(three.pixelColor(2, 12), QColor(Qt::red));
        QCOMPARE(three.pixelColor(12, 12), QColor(Qt::blue));
        // Three-layer results have their own "overlayed2:" prefix, so they cannot collide with
        // two-layer keys.
        QVERIFY(Cached(QStringLiteral("overlayed2:%1:%2:%3:16").arg(base, over, third)));
    }

    void overlayOfMissingNames()
    {
        // Neither name resolves, yet the result should be a 22x22 pixmap that is fully
        // transparent. Unlike a plain GetPixmap miss, it should still be cached under its overlay
        // key.
        const QPixmap p = GetOverlayedPixmap("no_a", "no_b", 22);
        QCOMPARE(p.size(), QSize(22, 22));
        const QImage image = p.toImage();
        for (int y = 0; y < 22; ++y)
            for (int x = 0; x < 22; ++x)
                QCOMPARE(qAlpha(image.pixel(x, y)), 0);
        QVERIFY(Cached("overlayed:no_a:no_b:22"));
    }
};

// QTEST_MAIN supplies main, creates the application object that QPixmap needs, and runs each
// private slot, with the matching _data slot feeding rows where one exists.
QTEST_MAIN(TestPixmaps)
#include "tst_pixmaps.moc"
