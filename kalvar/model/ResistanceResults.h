#pragma once

#include "Judging.h"

#include <QString>

#include <vector>

class TMeasurementSettingsStruct;
class TMeasurementResultsStruct;

// Unit and divisor of a resistance table: the largest value decides (TΩ
// from 1e12, GΩ from 1e9, else MΩ), one unit lower while the smallest value
// above 0 would print below 0.100 in it and the largest would print below
// 10000 in the lower one. Printed with 3 decimals, a value then keeps 3
// significant digits; one still below 0.100 takes more decimals
// (ResistanceValueDecimals). False, with unit and divisor unchanged, when
// no value is above 0.
bool PickResistanceUnit(double largestOhms, QString& unit, double& divisor, double smallestOhms = 0.0);

// Insulation resistance of one channel, in ohms, and its absorption ratios.
struct TResistanceValues
{
    double R15 = 0.0;
    double R60 = 0.0;
    double R600 = 0.0;
    double Dar = 0.0;      // R60/R15, as delivered
    double Pi = 0.0;       // R600/R60, as delivered
};
// Values of channel 0..2 of the results ("R_15", "R_60", "R_600",
// "R_ratio", "R_ratio2").
TResistanceValues ResistanceValues(const TMeasurementResultsStruct& results, unsigned channel);

// True for the kinds that run up to R600 (bushings and windings).
bool IsR600Kind(int testMode);

// A DAR or PI gauge of the result table.
struct TAbsorptionGauge
{
    int Row = 0;
    int Column = 0;
    bool IsPI = false;
    double Value = 0.0;
    double Lower = 0.0;    // red up to it
    double Upper = 0.0;    // yellow up to it, green above
};

struct TGroup3Input
{
    const TMeasurementSettingsStruct* Settings = nullptr; // window's settings (norms of the test)
    const TMeasurementResultsStruct* Results = nullptr;   // window's results
    TPassportSide Passport;                   // bushing types of the side under test (captions)
    std::vector<unsigned> Phases;             // listed channels in order A, B, C
    bool HasResults = false;                  // the window holds results
    bool Clearing = false;                    // a new run blanks the table: values read as 0
    QString WindingCaption;                   // winding-pair caption of "Scheme" (kinds 47..50)
    QString Comment;                          // comment of a shown stored measurement, else empty
    QString Unit = QStringLiteral("ГОм");      // unit in force before the build
    double Divisor = 1e9;                     // its divisor
    bool SeriesHeader = false;                // the series table is empty: start the detail table
};

struct TGroup3Output
{
    TResultTitles Titles;                     // titles of this build
    bool LongRun = false;                     // R600 kind: R600 and PI too
    QString Unit;                             // resistance unit of this build
    double Divisor = 1e9;                     // ohms per unit
    QString DataLabel;                        // text of label_Data
    QString TableLabel;                       // text of label_Table
    int ColumnCount = 0;                      // 6 for an R600 kind, else 4
    std::vector<THeaderCell> Header;          // the two header rows of the result table
    std::vector<int> SectionWidths;           // fixed widths of sections 1..ColumnCount-1
    int RowHeight = 40;                       // header and table row height
    std::vector<TResultRow> Rows;             // one per listed channel; gauge cells hold the report text
    std::vector<TAbsorptionGauge> Gauges;     // gauges over cells of Rows ("NormIndex" not 0)
    int SeriesColumnCount = 0;                // time and one column per listed channel
    std::vector<THeaderCell> SeriesHeader;    // the two header rows of the series table
    bool Passed = true;                       // no value failed a norm of the conclusion
    bool Judged = false;                      // a value of the conclusion was judged
    QString ConclusionLines;                  // one paragraph per channel with failures
    QString Conclusion;                       // the paragraph of "6. Заключение"
    TReportFragments Report;                  // Text: the rows that close the conditions table and
                                              // sections 2 to 6; Table; Data when in.SeriesHeader
};

// Builds the insulation-resistance tables, conclusion and report fragments
// (their Text follows the report header; Data, the detail table's head,
// only when in.SeriesHeader is set). Values are judged only with a
// "NormIndex" other than 0 and results present.
void BuildGroup3Results(const TGroup3Input& in, TGroup3Output& out);

// True when the cell (row, column) of the output carries a gauge.
bool IsGaugeCell(const TGroup3Output& out, int row, int column);
