#pragma once

#include "Constants.h"
#include "ReportText.h"

#include <QColor>
#include <QString>

#include <array>
#include <functional>
#include <vector>

class TMeasurementSettingsStruct;
class TMeasurementResultsStruct;
class TObjectParams;

// Judging of measured values against the norms of the test settings and
// the nameplate values of the object's passport. Plain functions: values
// in, values and codes out. Cell codes are the report colour codes
// (0 not judged, 1 within the norm, 2 warning, 3 outside the norm).

// ---- Rules -------------------------------------------------------------

// Every value is judged as its cell prints it: rounded to the cell's
// decimals first, then compared with its limit.

// Decimals of the judged cells.
constexpr int TgPercentDecimals = 3;      // tg δ, Δtg, the nameplate and the limit in %
constexpr int TgFractionDecimals = 5;     // the same digits as a fraction
constexpr int CapDeviationDecimals = 2;   // δC, %
constexpr int K2DeviationDecimals = 2;    // ΔK2, %
constexpr int ResistanceDecimals = 3;     // R15, R60, R600 in the unit shown, at least
constexpr int AbsorptionDecimals = 2;     // DAR, PI
int TgDecimals(bool tgPercent);

// The value a cell with that many decimals prints, rounded as an engineer
// rounds it: the value's decimal digits (12 significant, all before the
// point of a larger value; the binary noise below them dropped), then half
// away from zero at the printed decimals, so 1.995 prints 2.00. A NaN or an infinity as it is; never a negative
// zero. Every printed figure is rounded here, once.
double ShownValue(double value, int decimals);
// ShownValue as its text (NumberLocale, fixed notation): a zero without a
// sign.
QString FixedText(double value, int decimals);
// Decimals that print value (rounded) with that many significant digits:
// 3 for 1.23, 5 for 0.0123, 1 less when the rounding reaches the next power
// of ten (0.09996 → 0.100). 0 for 0, a NaN or an infinity.
int SignificantDecimals(double value, int digits);
// Decimals of the value's own decimal digits: 0 for 5, 1 for 2.5.
int OwnDecimals(double value);

// tg δ as its cell prints it, in the unit shown (% when tgPercent is set,
// a fraction otherwise): rounded once, in %, to 3 decimals; a fraction is
// that number / 100, so both units print the same digits. A tg that
// rounds to 0 is returned as it is (printed 0.000, not "-").
double ShownTg(double tg, bool tgPercent);
// Δtg in the unit shown, as printed: the printed tg less the reference as
// printed (a percentage, 3 decimals), so the printed figures subtract to
// the printed Δtg in both units.
double TgDeviation(double referencePercent, double tg, bool tgPercent);
// The Δtg limit (a percentage) in the unit shown.
double TgLimitShown(double limitPercent, bool tgPercent);
// Δtg against the nameplate passes below the limit as printed (signed: a
// tg below the reference always passes); judged in % at 3 decimals in
// both units.
bool TgWithinLimit(double deltaTg, double limitPercent, bool tgPercent);
// δC in % of the reference, as printed (2 decimals); 0 when the reference
// is 0.
double CapDeviation(double reference, double capacitance);
// |δC| as printed below the limit, in %.
bool CapWithinLimit(double deltaC, double limitPercent);
// |δC| from the mean of the phases, as printed, below 1 %.
constexpr double MeanCapLimit = 1.0;
bool CapWithinMean(double deltaC);
// |k - mean| / |k| in %, so a falling slope is judged like a rising one;
// 0 when k is 0.
double CoefficientDeviation(double k, double meanK);
// ΔK2 as printed at or below "DK2" passes.
bool K2WithinLimit(double deltaK2, double dk2);
// Text of a line slope: 4 significant digits, at least 4 decimals; "-"
// for 0.
QString SlopeText(double k);
// Decimals of a resistance in the unit shown: 3, more below 0.1 so that
// it keeps 3 significant digits.
int ResistanceValueDecimals(double value);
// A resistance in the unit shown as its cell prints it: "-" for 0.
QString ResistanceText(double value);
// A resistance (ohms) as printed in the unit of divisor ohms passes above
// "RIsol" (MΩ).
bool ResistanceWithinLimit(double ohms, double rIsolMOhm, double divisor);

// DAR/PI bands: below the lower threshold 0 (red, pre-failure), below the
// upper one 1 (yellow, fair), else 2 (green, good); a value equal to a
// threshold belongs to the higher band. The value is taken as printed
// (2 decimals). A NaN is red.
enum TAbsorptionBand : int { AbsorptionRed = 0, AbsorptionYellow = 1, AbsorptionGreen = 2 };
int AbsorptionBand(double value, double lower, double upper);
// Report code of a band: red 3, yellow 2, green 1.
int AbsorptionReportCode(double value, double lower, double upper);

// Screen text colour of a judged cell: dark green for 1, red for 3,
// yellow for 2; invalid for 0 (leave the cell's colour as it is).
QColor ResultCellColor(int code);

// ---- Captions and titles -----------------------------------------------

// Bushing types and nameplate values of one side of the passport.
struct TPassportSide
{
    std::array<QString, 3> Types;    // bushing type of phase A, B, C
    std::array<double, 3> Tg{};      // nameplate tg δ, %; 0: not given
    std::array<double, 3> Cap{};     // nameplate capacitance, pF; 0: not given
};
// Side 0 H, 1 M, 2 L of the passport; a negative side is H.
TPassportSide PassportSide(const TObjectParams& passport, int windings);

// "A / <type>", "B / ...", "C / ..." (types cut to 15 characters); the bare
// "A   " forms when phase A has no type; "Канал N" for the free
// measurement; "Ошибка" for another channel.
QString ChannelCaption(int testMode, const std::array<QString, 3>& types, unsigned channel);

// "tg δ, %" or "tg δ".
QString TgTitle(bool tgPercent);

// Titles of the common start of a result build.
struct TResultTitles
{
    QString Noun;              // "вводов", "участка изоляции", "изоляции обмотки"
    QString First;             // first column
    QString Deviation;         // deviation group
    QString Cap;               // capacitance column ("C1, пФ", ...)
    QString CapDeviation;      // capacitance deviation ("δC1, %", ...)
};
// windingCaption: the winding-pair caption of the settings' "Scheme"
// (used by the winding kinds only).
TResultTitles ResultTitles(int testMode, bool isC2, const QString& windingCaption);

// ---- Group 1: tg δ and capacitance at one frequency ----------------------

// One header cell of the result table.
struct THeaderCell
{
    int Row = 0;               // header row 0..2
    int Column = 0;            // section
    int RowSpan = 1;
    int ColumnSpan = 1;
    QString Text;
};

// One result cell: its text and its judging code.
struct TResultCell
{
    QString Text;              // as shown (and as written to the report)
    int Code = 0;              // 0..3; colour by ResultCellColor, none for 0
};

// One row of the result table: one listed channel.
struct TResultRow
{
    unsigned Channel = 0;              // 0, 1, 2 for phase A, B, C
    QString Icon;                      // phase picture of column 0; empty: none, caption centred
    std::vector<TResultCell> Cells;    // columns 0..ColumnCount-1, column 0 the caption
};

struct TGroup1Input
{
    const TMeasurementSettingsStruct* Settings = nullptr; // window's settings (norms of the test)
    const TMeasurementResultsStruct* Results = nullptr;   // window's results
    TPassportSide Passport;                   // passport values of the side under test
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

struct TGroup1Output
{
    TResultTitles Titles;                     // titles of this build
    QString CapColumnTitle;                   // capacitance title (chart axis)
    QString DataLabel;                        // text of label_Data
    QString FrequencyText;                    // "50.0 ± 0.5 Гц"
    int ColumnCount = 0;                      // 8 bushings, 6 windings
    std::vector<THeaderCell> Header;          // the three header rows of the result table
    int SectionWidth = 0;                     // width of the fixed sections 1..ColumnCount-1
    int RowHeight = 40;                       // header and table row height
    std::vector<TResultRow> Rows;             // one per listed channel
    bool Passed = true;                       // no value failed a norm of the conclusion
    bool Judged = false;                      // a value of the conclusion was judged
    QString ConclusionLines;                  // the failure lines, each ending "<BR>"
    QString Conclusion;                       // the paragraph of "5. Заключение"
    bool WindingsReset = false;               // "Windings" was negative: store 0 in the settings
    TReportFragments Report;                  // Text: the rows that close the conditions table and
                                              // sections 2 to 5; Table, Table2 (with norms)
};

// Builds the group-1 tables, conclusion and report fragments (their Text
// follows the report header).
void BuildGroup1Results(const TGroup1Input& in, TGroup1Output& out);

// One result row as a report table row: the cells' texts (the caption
// escaped) with the cells' codes, or with codes when given.
void AddReportResultRow(QString& target, const TResultRow& row, bool close, const std::vector<int>& codes = {});

// The conclusion paragraph: not normed, passed, or the failure text.
QString ConclusionText(bool normed, bool passed, const QString& failed);

// Why a group judged no value.
enum class TNotJudged {
    NoResults,          // the window holds no results yet
    NoChannels,         // no channel listed
    NoReference,        // no nameplate tg δ or capacitance in the passport
    NoWindingReference, // the passport holds none for a winding
    SingleChannel,      // slopes need a second channel to compare with
    NoLineFit,          // fewer than two channels have a line
};
// "Значения не оценивались: " with the reason.
QString NotJudgedText(TNotJudged why);
// The conclusion of a group: not normed; nothing judged (why); passed only
// when a value was judged; or the failure text.
QString ConclusionText(bool normed, bool judged, bool passed, TNotJudged why, const QString& failed);
// The conclusion section under its numbered heading.
void AddReportConclusion(QString& target, const QString& heading, const QString& conclusion);

// Text of a plain result cell: "-" for 0.
QString ResultValueText(double value, int decimals);
// Text of a signed result cell: "-" without results, "+" before a value
// above 0, the plain value otherwise.
QString ResultSignedText(double value, int decimals, bool hasResults);
