// The connection-scheme pictures: every numbered scheme has a drawn picture of
// its stated size, and the stand overlays join the leads of the pictures.

#include <QImage>
#include <QSet>
#include <QTest>

#include "ResultVocabulary.h"

namespace {

// The instrument box that a stand overlay covers, and the rows where the
// leads leave it: high voltage, inputs 1, 2, 3 and G.
const QSize StandSize(307, 298);
const int HvRow = 44;
const int InputRows[] = {166, 190, 214, 238};

bool IsInk(QRgb c)
{
    return qAlpha(c) > 128 && (qRed(c) < 200 || qGreen(c) < 200 || qBlue(c) < 200);
}

bool IsRed(QRgb c)
{
    return qRed(c) > 170 && qGreen(c) < 110 && qBlue(c) < 110;
}

// Share of pixels that are not white or transparent in a rectangle.
double InkShare(const QImage& image, const QRect& area)
{
    qint64 ink = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ink += IsInk(image.pixel(x, y)) ? 1 : 0;
    return double(ink) / double(area.width() * area.height());
}

// Which leads have ink in column x: bit 0 for input 1 ... bit 3 for G.
int LeadsAt(const QImage& image, int x)
{
    int leads = 0;
    for (int i = 0; i < 4; ++i)
        leads |= IsInk(image.pixel(x, InputRows[i])) ? 1 << i : 0;
    return leads;
}

bool IsGroupOfSinglePhase(const QString& path)
{
    return path.contains(QLatin1String("/1_HV_")) || path.contains(QLatin1String("/1_MV_"));
}

} // namespace

class TestSchemePictures : public QObject
{
    Q_OBJECT

private slots:
    void everySchemeIsDrawnAtItsSize();
    void standOverlaysCoverTheInstrument();
    void leadsLeaveTheInstrumentWhereTheStandJoinsThem();
};

void TestSchemePictures::everySchemeIsDrawnAtItsSize()
{
    for (int scheme = 0; scheme < SchemeCount; ++scheme) {
        const QString path = SchemeFileName(scheme);
        const QImage image(path);
        QVERIFY2(!image.isNull(), qPrintable(path));
        const QSize expected = IsGroupOfSinglePhase(path) ? QSize(945, 473) : QSize(940, 470);
        QCOMPARE(image.size(), expected);

        // The instrument in the top-left box, the object beside it, the caption
        // at the bottom left.
        const QRect box(QPoint(0, 0), StandSize);
        const QRect object(StandSize.width() + 20, 0, image.width() - StandSize.width() - 20, image.height());
        const QRect caption(0, StandSize.height() + 10, StandSize.width(), image.height() - StandSize.height() - 10);
        QVERIFY2(InkShare(image, box) > 0.10, qPrintable(path));
        QVERIFY2(InkShare(image, object) > 0.02, qPrintable(path));
        QVERIFY2(InkShare(image, caption) > 0.02, qPrintable(path));
        QVERIFY2(!image.hasAlphaChannel() || image.pixelColor(image.width() - 1, image.height() - 1).alpha() == 255,
                 qPrintable(path));
    }
}

void TestSchemePictures::standOverlaysCoverTheInstrument()
{
    for (const char* path : {":/schemes/stand1.png", ":/schemes/stand3.png"}) {
        const QImage stand(QString::fromLatin1(path));
        QVERIFY2(!stand.isNull(), path);
        QCOMPARE(stand.size(), StandSize);
        QVERIFY2(InkShare(stand, stand.rect()) > 0.10, path);
        // Opaque everywhere, so that the instrument under it does not show.
        for (int y = 0; y < stand.height(); y += 7)
            for (int x = 0; x < stand.width(); x += 7)
                QVERIFY2(stand.pixelColor(x, y).alpha() == 255, path);
    }
}

void TestSchemePictures::leadsLeaveTheInstrumentWhereTheStandJoinsThem()
{
    const QImage stand1(QStringLiteral(":/schemes/stand1.png"));
    const QImage stand3(QStringLiteral(":/schemes/stand3.png"));
    const int edge = StandSize.width() - 1;
    QVERIFY(IsRed(stand1.pixel(edge, HvRow)));
    QVERIFY(IsRed(stand3.pixel(edge, HvRow)));
    // stand1: a lead on input 1 only; stand3: inputs 1, 2, 3 and G.
    QCOMPARE(LeadsAt(stand1, edge), 0b0001);
    QCOMPARE(LeadsAt(stand3, edge), 0b1111);

    // Schemes whose panels pass the stand with three leads: the group of
    // single-phase transformers, all three bushings of a side, C2, the
    // additional winding schemes and the free measurement on three inputs.
    const QSet<int> threeLeads {0, 1, 5, 6, 7, 11, 12, 13, 17, 21, 22, 23, 29, 30, 31, 32, 33,
                                39, 40, 41, 42, 43, 44, 48, 49, 50, 51};
    for (int scheme = 0; scheme < SchemeCount; ++scheme) {
        const QImage image(SchemeFileName(scheme));
        const int outside = StandSize.width() + 1;
        QVERIFY2(IsRed(image.pixel(outside, HvRow)), qPrintable(SchemeFileName(scheme)));
        int expected = threeLeads.contains(scheme) ? 0b1111 : 0b0001;
        if (scheme == 46)
            expected = 0b0010; // one object on input 2
        if (scheme == 47)
            expected = 0b0100; // one object on input 3
        QCOMPARE(LeadsAt(image, outside), expected);
    }
}

QTEST_MAIN(TestSchemePictures)
#include "tst_schemepictures.moc"
