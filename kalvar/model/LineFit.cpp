/*
 * Fits a straight line tg(f) through the first and last point of each channel's frequency sweep,
 * and averages the coefficients over the channels. FitFrequencyLines finds the last point with
 * SweepLastPoint, passes both tg values through reduce when given, and hands the two points to
 * LineThroughPoints.
 */
#include "LineFit.h"

#include <cmath>

int SweepLastPoint(const TSweepArray& frequency)
{
    for (int i = 0; i < SweepPointCount; ++i) {
        if (frequency[std::size_t(i)] == 0.0)
            return i == 0 ? 0 : i - 1;
    }
    return SweepPointCount - 1;
}

TSweepLine LineThroughPoints(double f0, double tg0, double fk, double tgk)
{
    TSweepLine line;
    const double d = fk - f0;
    if (d == 0.0 || !std::isfinite(d))
        return line;
    line.K2 = (tgk - tg0) / d;
    // Points (50, 0.40) and (600, 0.95) give K2 = 0.55 / 550 = 0.001 and K1 = 0.40 − 50·0.001 =
    // 0.35.
    line.K1 = tg0 - f0 * line.K2;
    line.Fitted = true;
    return line;
}

TFrequencyLines FitFrequencyLines(const std::vector<TSweepChannel>& channels,
                                  const std::function<double(double)>& reduce)
{
    TFrequencyLines result;
    for (const TSweepChannel& channel : channels) {
        const std::size_t k = std::size_t(SweepLastPoint(channel.Frequency));
        double a = channel.Tg[0];
        double b = channel.Tg[k];
        if (reduce) {
            a = reduce(a);
            b = reduce(b);
        }
        const TSweepLine line = LineThroughPoints(channel.Frequency[0], a, channel.Frequency[k], b);
        result.Lines.push_back(line);
        // An unfitted line adds zeros, which still count in the division below.
        result.MeanK1 += line.K1;
        result.MeanK2 += line.K2;
    }
    if (!channels.empty()) {
        result.MeanK1 /= double(channels.size());
        result.MeanK2 /= double(channels.size());
    }
    return result;
}
