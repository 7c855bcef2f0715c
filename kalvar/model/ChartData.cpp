/*
 * Turns measurement settings and board results into plain point lists and value ranges for the
 * charts, with no state of its own. SweepPoints takes one channel's frequency, tg, capacitance and
 * voltage arrays; until the board reports frequencies it uses the list from PlannedFrequencies.
 * ResistanceCurve scales a resistance graph by a divisor. Both mark each point's Shown flag
 * through PointRevealed, so an emulated run uncovers its points gradually as TimeLeft falls.
 */
#include "ChartData.h"

#include "DeviceStructs.h"
#include "MeasurementSettings.h"

#include <algorithm>
#include <cmath>

namespace {

// 2^52: past it, consecutive multiples of a step are no longer exact.
constexpr double MaxExactMultiple = 4503599627370496.0;

} // namespace

std::vector<double> PlannedFrequencies(const TMeasurementSettingsStruct& settings)
{
    std::vector<double> planned;
    // A non-empty frequency table takes precedence over start, stop and step. It is read up to its
    // length, FreqTableSize and MaxSweepPoints, whichever is smallest.
    if (settings.FreqTableLen > 0) {
        for (int i = 0; i < settings.FreqTableLen && i < FreqTableSize && int(planned.size()) < MaxSweepPoints; ++i)
            planned.push_back(settings.FreqTable[std::size_t(i)]);
        return planned;
    }
    const double start = settings.StartFreq;
    const double stop = settings.StopFreq;
    const double step = settings.StepFreq;
    // The start frequency is always the first entry, even when the values make stepping
    // impossible.
    planned.push_back(start);
    if (!std::isfinite(start) || !std::isfinite(stop) || !std::isfinite(step) || !(step > 0.0))
        return planned;
    // Multiples of the step above the start, counted rather than summed; an
    // index beyond exact integers means the step is lost against the start.
    const double first = std::max(std::floor(start / step) + 1.0, 1.0);
    const double last = std::floor(stop / step);
    if (!(first < MaxExactMultiple))
        return planned;
    // Caps the number of iterations near MaxSweepPoints even when stop / step is huge.
    const double end = std::min(last, first + double(MaxSweepPoints));
    for (double n = first; n <= end && int(planned.size()) < MaxSweepPoints; n += 1.0) {
        const double f = n * step;
        if (f > stop)
            break;
        // Each value must exceed the one before it, so the list stays strictly increasing.
        if (f > planned.back())
            planned.push_back(f);
    }
    return planned;
}

void ChartValueRange(const std::vector<double>& values, double& low, double& high)
{
    if (values.empty()) {
        low = 0.0;
        high = 100.0;
        return;
    }
    const auto [mn, mx] = std::minmax_element(values.begin(), values.end());
    low = *mn;
    high = *mx;
    if (low != high)
        return;
    const double v = low;
    // A single negative value v gives the range v..0. For example, -5 gives -5..0 and 7 gives
    // 0..7.
    if (v < 0.0) {
        low = v;
        high = 0.0;
    } else if (v == 0.0) {
        low = 0.0;
        high = 100.0;
    } else {
        low = 0.0;
        high = v;
    }
}

bool PointRevealed(int index, int count, const TChartReveal& reveal)
{
    if (!reveal.Emulated)
        return true;
    // Guards the division below against a zero denominator.
    if (reveal.Total + 1 == 0)
        return index <= 0;
    // For example, with count 24 and Total 9, TimeLeft 9 reveals indexes 0 to 2 (24 * 1 / 10 = 2),
    // and TimeLeft 0 reveals all 24.
    return index <= count * (reveal.Total - reveal.TimeLeft + 1) / (reveal.Total + 1);
}

std::vector<TSweepPoint> SweepPoints(const TMeasurementResultsStruct& results, unsigned channel,
                                     const TMeasurementSettingsStruct& settings,
                                     const std::function<double(double)>& tgOf, bool clearing,
                                     const TChartReveal& reveal)
{
    std::vector<TSweepPoint> points;
    if (channel >= unsigned(TMeasurementResultsStruct::ChannelCount))
        return points;
    const auto& records = results.Channel[channel];
    const auto& measured = records[TMeasurementResultsStruct::RecFrequency].ValArr;
    const auto& tg = records[TMeasurementResultsStruct::RecTg].ValArr;
    const auto& cap = records[TMeasurementResultsStruct::RecCapacitance].ValArr;
    const auto& volt = records[TMeasurementResultsStruct::RecVoltage].ValArr;
    // The planned list stands in until the board reports; it is never stored.
    const std::vector<double> freq =
        measured[0] > 0.0 ? std::vector<double>(measured.begin(), measured.end()) : PlannedFrequencies(settings);
    int count = 0;
    // The point count stops at the first zero frequency or at MaxSweepPoints.
    while (count < int(freq.size()) && count < MaxSweepPoints && freq[std::size_t(count)] != 0.0)
        ++count;

    auto add = [&](double f, double t, double c, double u, int index) {
        TSweepPoint point;
        point.Frequency = f;
        point.Tg = clearing ? 0.0 : tgOf(t);
        point.Cap = clearing ? 0.0 : c;
        point.Voltage = clearing ? 0.0 : u;
        point.Shown = PointRevealed(index, count, reveal);
        points.push_back(point);
    };
    bool below50 = false;
    bool at50 = false;
    for (int i = 0; i < count; ++i) {
        const std::size_t k = std::size_t(i);
        const double f = freq[k];
        if (f == 50.0)
            at50 = true;
        // The inserted 50 Hz point gets index i, the same as the point after it, so both are
        // revealed together. Its tg and capacitance come from this channel's single Val fields,
        // and its voltage comes from channel 0.
        if (f > 50.0 && below50 && !at50) {
            at50 = true;
            add(50.0, records[TMeasurementResultsStruct::RecTg].Val, records[TMeasurementResultsStruct::RecCapacitance].Val,
                results.Channel[0][TMeasurementResultsStruct::RecVoltage].Val, i);
        }
        if (f < 50.0)
            below50 = true;
        add(f, tg[k], cap[k], volt[k], i);
    }
    return points;
}

std::vector<TResistancePoint> ResistanceCurve(const TResultValue& graph, double divisor, bool longRun,
                                              bool clearing, const TChartReveal& reveal)
{
    std::vector<TResistancePoint> points;
    // GraphLen is clamped to 0..Graph.size(), so a bad length cannot read past the samples.
    int count = std::clamp(graph.GraphLen, 0, int(graph.Graph.size()));
    if (!longRun)
        count = std::min(count, 60);
    bool allZero = true;
    for (int i = 0; i < count; ++i)
        allZero = allZero && graph.Graph[i] / divisor == 0.0;
    if (allZero)
        return points;
    for (int i = 0; i < count; ++i) {
        TResistancePoint point;
        point.Second = i + 1;
        point.Value = clearing ? 0.0 : graph.Graph[i] / divisor;
        // Indexes 14, 59 and 599 are the 15th, 60th and 600th seconds.
        point.Marked = i == 14 || i == 59 || i == 599;
        point.Shown = PointRevealed(i, count, reveal);
        points.push_back(point);
    }
    return points;
}
