#pragma once

#include "Judging.h"
#include "LineFit.h"

#include <QString>

#include <functional>
#include <vector>

class TMeasurementSettingsStruct;
class TMeasurementResultsStruct;

// tg δ and capacitance over a range of frequencies: the straight line
// tg(f) = K1 + K2 * f of each channel and the deviation of the slopes from
// their mean, with the report sections that go with them.

struct TGroup2Input
{
    const TMeasurementSettingsStruct* Settings = nullptr; // window's settings (norms of the test)
    const TMeasurementResultsStruct* Results = nullptr;   // window's results
    std::array<QString, 3> Types;             // bushing types of the side under test
    std::vector<unsigned> Phases;             // listed channels in order A, B, C
    bool TgPercent = false;                   // tg δ shown in % ("ShowTgPercent")
    bool HasResults = false;                  // the window holds results
    bool Clearing = false;                    // a new run blanks the table: values read as 0
    QString WindingCaption;                   // winding-pair caption of "Scheme" (kinds 47..50)
    QString Comment;                          // comment of a shown stored measurement, else empty
    bool Reduced = false;                     // Reduce reduces tg to ReducedTo °C
    double ReducedTo = 20.0;
    std::function<double(double)> Reduce;     // tg fraction -> shown unit; empty: ×100 or as is
};

struct TGroup2Output
{
    TResultTitles Titles;
    QString CapColumnTitle;
    QString TgTitle;
    QString DataLabel;                        // text of label_Data
    QString FrequencyText;                    // "20.0 ÷ 100.0 Гц, шаг 10.0 Гц"
    int ColumnCount = 0;                      // 5 bushings, 3 windings
    std::vector<THeaderCell> Header;          // two header rows of the coefficient table
    int SectionWidth = 0;                     // fixed sections 1..ColumnCount-1
    int SeriesColumnCount = 0;                // F, U and tg, C per channel
    std::vector<THeaderCell> SeriesHeader;    // two header rows of the series table
    std::vector<TResultRow> Rows;             // one per listed channel; Code: screen colour
    std::vector<std::vector<int>> ReportCodes; // codes of the report cells, row by row
    TFrequencyLines Lines;                    // K1, K2 per listed channel and their means
    bool Passed = true;
    bool Judged = false;                      // a slope deviation was judged
    QString ConclusionLines;                  // failure lines, each ending "<BR>"
    QString Conclusion;                       // paragraph of "6. Заключение"
    TReportFragments Report;                  // Text: the rest of the conditions table and
                                              // sections 2 to 6; Table; Data: the detail table's head
};

// The frequency row of the report: the range with its step, or the first
// and last entry of the frequency table when the test uses one.
QString FrequencyRangeText(const TMeasurementSettingsStruct& settings);

// Lines of the listed channels through the first and last sweep point.
TFrequencyLines FitChannelLines(const TMeasurementResultsStruct& results, const std::vector<unsigned>& phases,
                                const std::function<double(double)>& reduce);

// Builds the coefficient table, conclusion and report fragments (their
// Text follows the report header).
void BuildGroup2Results(const TGroup2Input& in, TGroup2Output& out);
