/*
 * Builds the report header from an object, its test and the operator's additions, and shows the
 * error box of a failed report build.
 */
#include "LevelReport.h"

#include "DBLevel.h"
#include "DeviceStructs.h"
#include "MessageBoxes.h"
#include "ObjectLevel.h"
#include "ReportText.h"
#include "ResultVocabulary.h"
#include "TestLevel.h"

#include <QMessageBox>

void ReportHeader(TObjectLevel* object, TTestLevel* test, TMeasurementResultsAddStruct* additions, bool free,
                  bool complexSection)
{
    ReportAddResults = additions;
    ReportTest = test;

    QString plant;
    QString objectText;
    if (object) {
        // The plant is the next-to-last segment of the display path; for the segments base, Plant
        // A and T1 it is Plant A, and a one-segment path leaves it empty.
        const QStringList parts = object->DisplayPath().split(TDBLevel::PathSeparator);
        if (parts.size() >= 2)
            plant = parts[parts.size() - 2];
        objectText = object->Name() + QStringLiteral(", ") + object->Brand;
        if (!object->FactoryNumber.isEmpty())
            objectText += QStringLiteral(", №") + object->FactoryNumber;
    }
    // Without a test the method code and voltage are 0; a free report takes TestModeFree instead
    // of TestMode.
    const int kind = test ? (free ? test->TestModeFree : test->TestMode) : 0;
    // Missing additions are replaced by a default record.
    const TMeasurementResultsAddStruct none;
    ReportHeaderText(MethodText(kind), plant, objectText, additions ? *additions : none, test ? test->TestV : 0, free,
                     complexSection);
}

void ShowReportBuildError()
{
    ShowMessageBox(QMessageBox::Critical, QStringLiteral("Внимание!"), QStringLiteral("Ошибка формирования отчета"),
                   QStringLiteral("OK"));
}
