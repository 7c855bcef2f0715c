#pragma once

#include <functional>
#include <vector>

class TMeasurementSettingsStruct;
class TMeasurementResultsStruct;
struct TResultValue;

// Points of a sweep, in the frequency arrays and on a chart.
constexpr int MaxSweepPoints = 24;

// The frequencies a sweep is planned for, when the board has not reported
// its own: the frequency table when it has entries, else StartFreq and every
// multiple of StepFreq above it up to StopFreq; at most 24. A StepFreq that
// is not above 0 (or values no sweep can step through) plans StartFreq alone.
std::vector<double> PlannedFrequencies(const TMeasurementSettingsStruct& settings);

// Vertical range of a chart from the values it shows: none gives 0..100,
// one value v gives the span between 0 and v (0..100 for 0), else min..max.
void ChartValueRange(const std::vector<double>& values, double& low, double& high);

// The progress of an emulated run: its points appear as it goes on.
struct TChartReveal
{
    bool Emulated = false;
    int Total = 0;
    int TimeLeft = 0;
};

// Whether the point at index (from 0) of count points is drawn: always with
// the board; under emulation up to count * (Total - TimeLeft + 1) / (Total + 1),
// and the first point alone while Total + 1 is 0.
bool PointRevealed(int index, int count, const TChartReveal& reveal);

struct TSweepPoint
{
    double Frequency = 0.0;
    double Tg = 0.0;
    double Cap = 0.0;
    double Voltage = 0.0;
    bool Shown = true;
};

// The points of one channel's sweep: the leading non-zero frequencies of its
// frequency array (the planned ones while its first is not above 0), at most
// 24, each with tg (through tgOf), capacitance and voltage. Where the sweep
// goes from below 50 Hz to above it without a point at 50, a point at 50 Hz
// from the fixed-frequency values (channel A's voltage) comes first; it is
// revealed with the point that follows it. While clearing, the values are 0.
std::vector<TSweepPoint> SweepPoints(const TMeasurementResultsStruct& results, unsigned channel,
                                     const TMeasurementSettingsStruct& settings,
                                     const std::function<double(double)>& tgOf, bool clearing,
                                     const TChartReveal& reveal);

struct TResistancePoint
{
    int Second = 0;        // from 1
    double Value = 0.0;
    bool Marked = false;   // the 15th, 60th and 600th second
    bool Shown = true;
};

// The resistance-over-time curve of a channel: its GraphLen samples (no more
// than the graph holds, and no more than 60 unless longRun) divided by the
// divisor; none when every one is 0. While clearing, the values are 0.
std::vector<TResistancePoint> ResistanceCurve(const TResultValue& graph, double divisor, bool longRun,
                                              bool clearing, const TChartReveal& reveal);
