#pragma once

class TObjectLevel;
class TTestLevel;
class TMeasurementResultsAddStruct;

// Replaces ReportText with the title and the open conditions table (date,
// air and tank temperatures, test voltage) and sets ReportTest and
// ReportAddResults. free: the free measurement's templates and method of
// "TestModeFree"; complexSection: a section of a complex report (no plant
// and object lines).
void ReportHeader(TObjectLevel* object, TTestLevel* test, TMeasurementResultsAddStruct* additions, bool free,
                  bool complexSection);

// The error box of a report row built from lists of different length
// (ReportBuildErrorHook of the program).
void ShowReportBuildError();
