/*
 * Unit tests for the straight-line fit over frequency sweeps and for the deviation judgement built
 * on it. Each test builds TSweepChannel values with sweep() and passes them to FitFrequencyLines.
 * It then compares the per-channel K1, K2 and Fitted results, and the means over all channels,
 * against numbers worked out by hand, using the relative tolerance of near(). The deviations test
 * also feeds each fitted K2 and the mean K2 through CoefficientDeviation and K2WithinLimit with a
 * 30 % limit.
 */
#include "Judging.h"
#include "LineFit.h"

#include <QtTest>

#include <cmath>

namespace {

// A sweep from the listed (frequency, tg) points; the rest stays 0.
TSweepChannel sweep(std::initializer_list<std::pair<double, double>> points)
{
    TSweepChannel channel;
    // One index i fills Frequency and Tg in step, so a listed pair lands at the same position in
    // both arrays. Callers pass far fewer points than the 24 entries each array holds.
    std::size_t i = 0;
    for (const auto& [f, tg] : points) {
        channel.Frequency[i] = f;
        channel.Tg[i] = tg;
        ++i;
    }
    return channel;
}

bool near(double a, double b)
{
    // The tolerance is an absolute 1e-12 plus 1e-9 of |b|. For b = 2e-5 the allowed gap is about
    // 1.02e-12. The absolute part lets an expected value of exactly 0, such as the flat slope,
    // still be matched.
    return std::fabs(a - b) <= 1e-12 + 1e-9 * std::fabs(b);
}

} // namespace

class tst_LineFit : public QObject
{
    Q_OBJECT

private slots:
    void lastPoint()
    {
        TSweepArray f{};
        // An all-zero array and a sweep with only entry 0 set both report 0, so the index alone
        // does not tell them apart.
        QCOMPARE(SweepLastPoint(f), 0);
        f[0] = 20;
        QCOMPARE(SweepLastPoint(f), 0);
        f[1] = 30;
        f[2] = 40;
        f[4] = 60; // after the first 0: not part of the sweep
        QCOMPARE(SweepLastPoint(f), 2);
        for (std::size_t i = 0; i < f.size(); ++i)
            f[i] = 10.0 + double(i);
        // With all 24 entries set, the last index is 23, which is the array size minus one.
        QCOMPARE(SweepLastPoint(f), 23);
    }

    // Lines worked out by hand: K2 = (tg_k - tg_0) / (f_k - f_0), K1 = tg_0 - f_0 * K2.
    void lines()
    {
        struct Case {
            const char* name;
            TSweepChannel channel;
            double k1, k2;
            bool fitted;
        };
        // Worked cases. In "offset", K2 = (0.007 - 0.003) / (300 - 100) = 2e-5 and K1 = 0.003 -
        // 100 * 2e-5 = 0.001. In "falling", K2 = (0.002 - 0.004) / 400 = -5e-6 and K1 = 0.004 + 20
        // * 5e-6 = 0.0041. Every unfitted case expects K1 and K2 of 0, including equal end
        // frequencies, where the slope's denominator would be 0.
        const Case cases[] = {
            {"rising through origin", sweep({{50, 0.001}, {500, 0.010}}), 0.0, 2e-5, true},
            {"middle points ignored", sweep({{50, 0.001}, {100, 0.5}, {500, 0.010}}), 0.0, 2e-5, true},
            {"falling", sweep({{20, 0.004}, {420, 0.002}}), 0.0041, -5e-6, true},
            {"offset", sweep({{100, 0.003}, {300, 0.007}}), 0.001, 2e-5, true},
            // A flat line is a line: its slope 0 is a result.
            {"flat", sweep({{50, 0.003}, {500, 0.003}}), 0.003, 0.0, true},
            {"one point", sweep({{50, 0.003}}), 0.0, 0.0, false},
            {"equal end frequencies", sweep({{50, 0.003}, {60, 0.004}, {50, 0.009}}), 0.0, 0.0, false},
            {"no points", sweep({}), 0.0, 0.0, false},
        };
        for (const Case& c : cases) {
            // One line is expected per channel in the input vector, so a single channel gives
            // Lines.size() == 1.
            const TFrequencyLines fit = FitFrequencyLines({c.channel});
            QVERIFY2(fit.Lines.size() == 1, c.name);
            QVERIFY2(near(fit.Lines[0].K1, c.k1), qPrintable(QString("%1: K1 %2").arg(c.name).arg(fit.Lines[0].K1)));
            QVERIFY2(near(fit.Lines[0].K2, c.k2), qPrintable(QString("%1: K2 %2").arg(c.name).arg(fit.Lines[0].K2)));
            QVERIFY2(fit.Lines[0].Fitted == c.fitted, c.name);
        }
        // All 24 entries set: the last one ends the line.
        TSweepChannel full;
        for (std::size_t i = 0; i < full.Frequency.size(); ++i) {
            // Frequencies run 20, 40, ... 480. Only the last Tg differs, so the slope comes out
            // nonzero only if entry 23 is taken as the end point.
            full.Frequency[i] = 20.0 * double(i + 1);
            full.Tg[i] = i == 23 ? 0.0058 : 0.001;
        }
        const TFrequencyLines fit = FitFrequencyLines({full});
        QVERIFY(near(fit.Lines[0].K2, (0.0058 - 0.001) / (480.0 - 20.0)));
    }

    void reductionAppliedToBothEnds()
    {
        const TFrequencyLines fit =
            FitFrequencyLines({sweep({{100, 0.003}, {300, 0.007}})}, [](double tg) { return tg * 2.0; });
        QVERIFY(near(fit.Lines[0].K1, 0.002));
        QVERIFY(near(fit.Lines[0].K2, 4e-5));
    }

    // Means over the channels, the relative deviations and their judgement.
    void deviations()
    {
        struct Case {
            const char* name;
            std::vector<TSweepChannel> channels;
            double meanK2;
            std::vector<double> dK2;
            std::vector<bool> passes; // limit 30 %
        };
        const bool Pass = true;
        const bool Fail = false;
        // The deviation is |K2 - mean| / |K2| * 100. For slopes 2e-5 and 4e-5 the mean is 3e-5,
        // which gives 50 % and 25 %. In "flat and rising", the one-point channel still counts as
        // K2 = 0 in the mean: (0 + 4e-5) / 2 = 2e-5. Its own deviation is 0 rather than a division
        // by zero. In "unequal slopes", 0.6 / 2.6 ≈ 23 % passes and 0.6 / 1.4 ≈ 43 % fails.
        const Case cases[] = {
            {"slopes 2e-5 and 4e-5",
             {sweep({{100, 0.002}, {200, 0.004}}), sweep({{100, 0.004}, {200, 0.008}})},
             3e-5, {50.0, 25.0}, {Fail, Pass}},
            // Relative to |K2|: the falling channel is 150 % away and fails.
            {"slopes -2e-5 and 4e-5",
             {sweep({{100, 0.004}, {200, 0.002}}), sweep({{100, 0.004}, {200, 0.008}})},
             1e-5, {150.0, 75.0}, {Fail, Fail}},
            {"three equal channels",
             {sweep({{50, 0.001}, {500, 0.010}}), sweep({{50, 0.001}, {500, 0.010}}),
              sweep({{50, 0.001}, {500, 0.010}})},
             2e-5, {0.0, 0.0, 0.0}, {Pass, Pass, Pass}},
            // A flat channel: its deviation is 0, the other one's 50 %.
            {"flat and rising",
             {sweep({{50, 0.003}}), sweep({{100, 0.004}, {200, 0.008}})},
             2e-5, {0.0, 50.0}, {Pass, Fail}},
            {"unequal slopes",
             {sweep({{100, 0.0026}, {200, 0.0052}}), sweep({{100, 0.0014}, {200, 0.0028}})},
             2e-5, {100.0 * 0.6 / 2.6, 100.0 * 0.6 / 1.4}, {Pass, Fail}},
        };
        for (const Case& c : cases) {
            const TFrequencyLines fit = FitFrequencyLines(c.channels);
            QVERIFY2(near(fit.MeanK2, c.meanK2), qPrintable(QString("%1: mean %2").arg(c.name).arg(fit.MeanK2)));
            for (std::size_t i = 0; i < c.channels.size(); ++i) {
                const double d = CoefficientDeviation(fit.Lines[i].K2, fit.MeanK2);
                QVERIFY2(std::fabs(d - c.dK2[i]) < 1e-6, qPrintable(QString("%1 #%2: %3").arg(c.name).arg(i).arg(d)));
                QVERIFY2(K2WithinLimit(d, 30.0) == c.passes[i], qPrintable(QString("%1 #%2").arg(c.name).arg(i)));
            }
        }
        // The limit as printed (2 decimals) passes, the next printed value fails.
        QVERIFY(K2WithinLimit(30.0, 30.0));
        // The deviation is judged as if rounded to two decimals. 30.0049 shows as 30.00 and
        // passes, while 30.0051 shows as 30.01 and fails.
        QVERIFY(K2WithinLimit(30.0049, 30.0));
        QVERIFY(!K2WithinLimit(30.0051, 30.0));
        // K1 deviation: same rule, against |K1|.
        QCOMPARE(CoefficientDeviation(-0.002, 0.001), 150.0);
        QCOMPARE(CoefficientDeviation(0.0, 0.001), 0.0);
    }

    void repeatedFitsAgree()
    {
        const std::vector<TSweepChannel> channels{sweep({{50, 0.001}, {500, 0.010}}),
                                                  sweep({{20, 0.004}, {420, 0.002}})};
        // Exact QCOMPARE is used, not near(), so repeated fits of the same input must give
        // bit-identical means.
        const TFrequencyLines first = FitFrequencyLines(channels);
        for (int i = 0; i < 5; ++i) {
            const TFrequencyLines again = FitFrequencyLines(channels);
            QCOMPARE(again.MeanK1, first.MeanK1);
            QCOMPARE(again.MeanK2, first.MeanK2);
        }
        // An empty channel list yields a mean K2 of 0.
        QCOMPARE(FitFrequencyLines({}).MeanK2, 0.0);
    }
};

QTEST_MAIN(tst_LineFit)
#include "tst_linefit.moc"
