/*
 * Pins the shared constants, byte for byte or by rule: the widget style sheets, the terminal label
 * tables, the user-visible texts and file patterns, the method ids that take a complex report, and
 * the defaults of the program-wide measurement settings. No GUI is needed, so QTEST_GUILESS_MAIN
 * drives it.
 */
#include "Constants.h"

#include <QtTest>

class tst_Constants : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void styleSheetsByteForByte()
    {
        // Comparing UTF-8 bytes catches any change in spacing; the double spin box sheet joins its
        // parts with no blank before the second selector.
        QCOMPARE(GroupBoxStyle.toUtf8(),
                 QByteArray("QGroupBox::indicator { width: 24px; height: 24px; } QGroupBox { margin-top: 30px; "
                            "border: 1px solid #999999; border-radius: 4px; } QGroupBox::title { subcontrol-origin: "
                            "margin; subcontrol-position: top left; top: 5px; }"));
        QCOMPARE(DoubleSpinBoxStyle.toUtf8(),
                 QByteArray("QDoubleSpinBox { border: 1px solid lightGray; padding: 1px; }QDoubleSpinBox::down-button "
                            "{ subcontrol-position: left; min-width: 28px; min-height: 28px; } "
                            "QDoubleSpinBox::up-button { subcontrol-position: right; min-width: 28px; "
                            "min-height: 28px; } "));
        QCOMPARE(SpinBoxStyle.toUtf8(),
                 QByteArray("QSpinBox::down-button { subcontrol-position: left; min-width: 24px; min-height: 24px; } "
                            "QSpinBox::up-button { subcontrol-position: right; min-width: 24px; min-height: 24px; } "));
        QCOMPARE(ScrollBarStyle.toUtf8(), QByteArray("QScrollBar:vertical { min-width: 24px; } "));
        // The delegate sheet must stay identical to the double spin box sheet.
        QCOMPARE(DelegateSpinBoxStyle, DoubleSpinBoxStyle);

        // Every sheet but the group box's ends with a blank.
        for (const QString* sheet : {&RadioButtonStyle, &CheckBoxStyle, &ItemViewIndicatorStyle, &ScrollBarStyle,
                                     &SpinBoxStyle, &DoubleSpinBoxStyle, &DelegateSpinBoxStyle})
            QVERIFY2(sheet->endsWith(QLatin1Char(' ')), qPrintable(*sheet));
        QVERIFY(!GroupBoxStyle.endsWith(QLatin1Char(' ')));
    }

    void terminalLabels()
    {
        // The tables are indexed [n][p][terminal], three entries each, and the two-winding and
        // auto two-winding tables must match entry for entry.
        QCOMPARE(TerminalLabels2W, TerminalLabelsAuto2W);
        for (int n = 0; n < 3; ++n)
            for (int p = 0; p < 3; ++p) {
                QVERIFY(TerminalLabels2W[n][p][1].isEmpty()); // two windings: no MV terminal
                QVERIFY(!TerminalLabels2W[n][p][0].isEmpty() && !TerminalLabels2W[n][p][2].isEmpty());
                for (const TTerminalLabels* table :
                     {&TerminalLabels2W, &TerminalLabelsAuto2W, &TerminalLabelsSplit, &TerminalLabelsAuto3W})
                    for (const QString& label : (*table)[n][p])
                        for (QChar c : label)
                            QVERIFY2(c.unicode() < 128, qPrintable(label)); // Latin letters only
            }
        // Split and autotransformer tables differ only in the Russian notation.
        QCOMPARE(TerminalLabelsSplit[1], TerminalLabelsAuto3W[1]);
        QCOMPARE(TerminalLabelsSplit[2], TerminalLabelsAuto3W[2]);
        // Row 0 holds that notation: b1 and b2 against Bm and b.
        QCOMPARE(TerminalLabelsSplit[0][1], (std::array<QString, 3>{"B", "b1", "b2"}));
        QCOMPARE(TerminalLabelsAuto3W[0][1], (std::array<QString, 3>{"B", "Bm", "b"}));
        QCOMPARE(TerminalLabels2W[1][2], (std::array<QString, 3>{"1W", "", "2W"}));
        QCOMPARE(TerminalLabelsSplit[2][0], (std::array<QString, 3>{"H1", "X1", "Y1"}));
    }

    void texts()
    {
        // The prompt is two lines joined by a newline.
        QCOMPARE(NotSavedText.split('\n'),
                 (QStringList{QStringLiteral("Данные измерения не сохранены."), QStringLiteral("Сохранить замер ?")}));
        // The manual path is relative to the working directory.
        QVERIFY(ManualFileName.startsWith("./"));
        QCOMPARE(ReportFilePattern, QStringLiteral("report_*.json"));
        QCOMPARE(MeasurementFilePattern, QStringLiteral("measurement_*.json"));
        QCOMPARE(ProductNameRu, QStringLiteral("Калвар"));
        QCOMPARE(KeyDigits, QStringLiteral("0123456789"));
    }

    void complexReportMethods()
    {
        // Order counts here, since QCOMPARE on lists checks each position.
        QCOMPARE(ComplexReportMethods, (QList<unsigned int>{30, 47, 34, 48, 45, 50, 52}));
        QVERIFY(!ComplexReportMethods.contains(TDevice::ttR60));
        QVERIFY(!ComplexReportMethods.contains(TDevice::ttR60Tr));
    }

    void programWideState()
    {
        // The global settings start from fixed defaults: device 11, stop frequency 600, version
        // 200. The file filter starts empty.
        QVERIFY(FileDialogFilter.isEmpty());
        QCOMPARE(CurrentMeasurementSettings.DeviceNum, 11);
        QCOMPARE(CurrentMeasurementSettings.StopFreq, 600.0);
        QCOMPARE(CurrentMeasurementSettings.DeviceVersion, 200);
    }
};

QTEST_GUILESS_MAIN(tst_Constants)
#include "tst_constants.moc"
