#pragma once

#include <array>
#include <functional>
#include <vector>

// Straight line tg(f) = K1 + K2 * f through the first and the last point of
// a frequency sweep, and the comparison of the channels' coefficients.

// A sweep as the board sends it: frequencies in Hz (the first 0 ends the
// list) and tg δ at each frequency.
constexpr int SweepPointCount = 24;
using TSweepArray = std::array<double, SweepPointCount>;

struct TSweepChannel
{
    TSweepArray Frequency{};
    TSweepArray Tg{};
};

struct TSweepLine
{
    double K1 = 0.0; // value at zero frequency
    double K2 = 0.0; // slope per Hz
    bool Fitted = false; // the first and last frequency differ
};

struct TFrequencyLines
{
    std::vector<TSweepLine> Lines; // one per channel, in the given order
    double MeanK1 = 0.0;
    double MeanK2 = 0.0;
};

// Index of the sweep's last point: the point before the first zero
// frequency (0 when the first one is 0), the last entry when none is 0.
int SweepLastPoint(const TSweepArray& frequency);

// The line through (f0, tg0) and (fk, tgk); both coefficients 0 and not
// fitted when the two frequencies are equal.
TSweepLine LineThroughPoints(double f0, double tg0, double fk, double tgk);

// The line of each channel through its first and last point, tg values
// passed through reduce first (temperature reduction; none when empty),
// and the means over the channels (0 without channels).
TFrequencyLines FitFrequencyLines(const std::vector<TSweepChannel>& channels,
                                  const std::function<double(double)>& reduce = {});
