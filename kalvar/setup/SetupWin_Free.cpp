/*
 * Builds the setup panel of the free measurement and moves settings in and out of it. SetupForm
 * lays out the shared widgets plus three channel check boxes. SetParams fills the panel from
 * stored settings, and GetParams writes it back. The sub-kind code in TestModeFree comes from the
 * chosen mode and how many channels are ticked, and UpdateScheme derives the scheme number from
 * the same ticks. Scheme is shared state: SetParams seeds it from the settings, and UpdateScheme
 * overwrites it only when at least one channel is ticked.
 */
#include "SetupWin_Free.h"

#include "Constants.h"
#include "ResultVocabulary.h"
#include "Settings.h"
#include "ShowSchemeWin.h"
#include "ObjectLevel.h"
#include "TestLevel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

TSetupWin_Free::TSetupWin_Free(QWidget* parent)
    : TSetupWinCommon(parent)
{
    // The widgets must exist before the host and common signals are connected to them.
    SetupForm();
    ConnectHost();
    ConnectCommon();
    // Any tick change redraws the scheme and, for a new test, rebuilds the default name from the
    // ticked channels.
    for (QCheckBox* box : {check_Ch1, check_Ch2, check_Ch3})
        connect(box, &QCheckBox::clicked, this, [this] { UpdateScheme(); });
}

TSetupWin_Free::~TSetupWin_Free() = default;

void TSetupWin_Free::SetupForm()
{
    setObjectName(QStringLiteral("TSetupWin_Free"));
    setWindowTitle(QStringLiteral("Настройки измерения"));
    setWindowModality(Qt::WindowModal);

    QWidget* area = MakeScrollArea(true);

    // The three strings become the choices of the frequency-step combo, whose indices 0, 1 and 2
    // SetParams maps from StepFreq.
    BuildCommonWidgets(area, false, {QStringLiteral("0"), QStringLiteral("2,5"), QStringLiteral("5")});
    radio_Fix->setText(QStringLiteral("tgδ, C1"));
    radio_Freq->setText(QStringLiteral("tgδ(f), C1(f)"));
    box_FreqStart->setMinimumSize(110, 30);
    box_FreqStop->setMinimumSize(110, 30);
    box_AddFreq->setMinimumSize(110, 30);

    auto* form = new QFormLayout(area);
    form->setObjectName(QStringLiteral("formLayout"));
    form->setVerticalSpacing(6);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    label_Name = MakeLabel(area, "label_Name", QStringLiteral("4. Свободное измерение параметров изоляции оборудования"));
    QFont title = label_Name->font();
    title.setBold(true);
    label_Name->setFont(title);
    label_Name->setAlignment(Qt::AlignCenter);
    form->addRow(label_Name);
    edit_Name->setFixedHeight(36);
    edit_Name->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    AddNameRows(form, area);

    QFrame* frame_5 = nullptr;
    auto* frame = MakeSchemeFrame(area, frame_5);
    auto* right = new QVBoxLayout(frame_5);
    auto* label_17 = MakeLabel(frame_5, "label_17", QStringLiteral("Свободные измерения"));
    label_17->setAlignment(Qt::AlignCenter);
    QFont bold = label_17->font();
    bold.setBold(true);
    label_17->setFont(bold);
    right->addWidget(label_17);
    auto* typeRow = new QHBoxLayout();
    auto* label_8 = MakeLabel(frame_5, "label_8", QStringLiteral("Тип измерений"));
    label_8->setMinimumWidth(120);
    label_8->setMaximumWidth(326);
    typeRow->addWidget(label_8);
    typeRow->addWidget(frame_Mode, 1);
    right->addLayout(typeRow);
    right->addStretch();
    form->addRow(frame);

    auto* frame_3 = MakeFrame(frame_Measure, "frame_3", true);
    auto* channels = new QHBoxLayout(frame_3);
    channels->setSpacing(16);
    auto makeCheck = [frame_3](const char* name, const QString& text) {
        auto* box = new QCheckBox(text, frame_3);
        box->setObjectName(QLatin1String(name));
        box->setMinimumHeight(36);
        return box;
    };
    check_Ch1 = makeCheck("check_Ch1", QStringLiteral("1"));
    check_Ch2 = makeCheck("check_Ch2", QStringLiteral("2"));
    check_Ch3 = makeCheck("check_Ch3", QStringLiteral("3"));
    // Channel 1 starts ticked, so a fresh panel always has one channel and UpdateScheme has a
    // scheme to draw.
    check_Ch1->setChecked(true);
    channels->addWidget(check_Ch1);
    channels->addWidget(check_Ch2);
    channels->addWidget(check_Ch3);
    auto* channelRow = new QHBoxLayout();
    channelRow->addWidget(frame_3);
    channelRow->addStretch();

    auto* voltageRow = new QHBoxLayout();
    voltageRow->addWidget(box_Voltage);
    voltageRow->addWidget(MakeLabel(frame_Measure, "label_7", QStringLiteral("В")));
    voltageRow->addStretch();
    // The shared voltage label is renamed so this panel's widget names match its own layout.
    label_Voltage->setObjectName(QStringLiteral("label_24"));

    gridLayout_Measure->addWidget(label_Freq_Setup, 0, 0, 1, 2);
    gridLayout_Measure->addWidget(MakeLabel(frame_Measure, "label_10", QStringLiteral("Канал")), 2, 0);
    gridLayout_Measure->addLayout(channelRow, 2, 1);
    gridLayout_Measure->addWidget(label_Voltage, 3, 0);
    gridLayout_Measure->addLayout(voltageRow, 3, 1);
    gridLayout_Measure->addWidget(label_Fix, 4, 0, Qt::AlignTop);
    gridLayout_Measure->addWidget(frame_FreqMode, 4, 1);
    gridLayout_Measure->addWidget(label_Average, 5, 0);
    gridLayout_Measure->addWidget(frame_Average, 5, 1);
    gridLayout_Measure->setColumnStretch(1, 1);
    form->addRow(frame_Measure);
}

void TSetupWin_Free::SetParams(TDBLevel* object, TMeasurementSettingsStruct* settings)
{
    if (!object || !settings)
        return;
    // The base class copies the given settings into Settings, which everything below reads.
    TSetupMeasurementWinTemplate::SetParams(object, settings);
    const TMeasurementSettingsStruct& s = Settings;
    NameKind = s.TestModeFree;
    Scheme = s.Scheme;
    // The frequency/DC radio is set first, so the case below only has to switch to the exact mode.
    OnRadioFreqDia(true);
    switch (s.TestModeFree) {
    case TDevice::ttNone: case TDevice::ttFreqFix: case TDevice::ttFreqFixA: case TDevice::ttFreqFixB: case TDevice::ttFreqFixC:
        box_Freq->setValue(s.StartFreq);
        // StepFreq picks the combo entry: 5 gives index 2, 2.5 gives index 1, and 0 or a negative
        // value gives index 0.
        combo_Delta->setCurrentIndex(s.StepFreq > 2.5 ? 2 : s.StepFreq > 0 ? 1 : 0);
        OnRadioFix(true);
        break;
    case TDevice::ttFreq: case TDevice::ttFreqA: case TDevice::ttFreqB: case TDevice::ttFreqC:
        FillSweepRange(s);
        OnRadioFreq(true);
        break;
    case TDevice::ttR60:
        radio_R60->setChecked(true);
        OnRadioDC(true);
        break;
    case TDevice::ttR600:
        radio_R600->setChecked(true);
        OnRadioDC(true);
        break;
    // Any other sub-kind leaves the mode radios as OnRadioFreqDia set them.
    default:
        break;
    }
    FillFrequencyList(s);

    QCheckBox* boxes[] = {check_Ch1, check_Ch2, check_Ch3};
    const auto* passport = dynamic_cast<const TObjectLevel*>(object);
    // In DC mode the channels come from the ActivePhase bit mask; for example, 5 (bits 0 and 2)
    // ticks channels 1 and 3.
    if (radio_DC->isChecked()) {
        for (int i = 0; i < 3; ++i)
            boxes[i]->setChecked((s.ActivePhase >> i) & 1);
    } else if (!passport || passport->Phases != 1) {
        for (int i = 0; i < 3; ++i)
            boxes[i]->setChecked(s.Phase[i]);
    } else {
        // On a one-phase object only the first channel stored as active is ticked.
        for (int i = 0; i < 3; ++i) {
            if (s.Phase[i]) {
                boxes[i]->setChecked(true);
                break;
            }
        }
    }
    // A new test keeps the panel's default voltage; an existing one restores its own.
    if (!IsNewTest)
        box_Voltage->setValue(s.TestV);
    FillAverage(s.MeasTime);
    updateVoltageMaximum();
    UpdateScheme();
}

bool TSetupWin_Free::GetParams(TMeasurementSettingsStruct* settings, QString* name, QString* comment)
{
    if (!settings)
        return false;
    WriteCommon(settings, name, comment);
    settings->Relay = 0;
    // The measurement kind is always 52; the actual sub-kind goes into TestModeFree.
    settings->TestMode = 52;
    const bool ch[] = {check_Ch1->isChecked(), check_Ch2->isChecked(), check_Ch3->isChecked()};
    const int count = int(ch[0]) + int(ch[1]) + int(ch[2]);
    // Index of the first ticked channel; with none ticked it falls to 2, but then count is 0 and
    // it is not used.
    const int single = ch[0] ? 0 : ch[1] ? 1 : 2;
    if (radio_Fix->isChecked()) {
        // One ticked channel gives 31, 32 or 33, and several give 30. With none ticked,
        // TestModeFree keeps whatever WriteCommon left.
        if (count == 1)
            settings->TestModeFree = 31 + single;
        else if (count > 1)
            settings->TestModeFree = 30;
    } else if (radio_Freq->isChecked()) {
        // Sweep codes follow the same rule, shifted: 35..37 for one channel, 34 for several.
        if (count == 1)
            settings->TestModeFree = 35 + single;
        else if (count > 1)
            settings->TestModeFree = 34;
    } else if (radio_DC->isChecked()) {
        settings->TestModeFree = radio_R600->isChecked() ? 45 : 44;
        // Bit mask of the ticked channels: channels 1 and 3 give 1 + 4 = 5, which SetParams
        // decodes back.
        settings->ActivePhase = (ch[0] ? 1 : 0) + (ch[1] ? 2 : 0) + (ch[2] ? 4 : 0);
    }
    settings->Phase = {ch[0], ch[1], ch[2]};
    settings->MainFreq = PassportFrequency();
    // Returns true for any non-null settings; nothing in the panel is rejected here.
    return true;
}

QString TSetupWin_Free::NameSuffix() const
{
    // Channel numbers are appended only when the user settings ask for phase suffixes.
    if (!UserSettings.IsPhase)
        return QString();
    const QString separator = NameDelimiter(UserSettings.Delimiter);
    // Each ticked channel adds the separator followed by its number; with separator s, channels 1
    // and 3 give s1s3.
    QString suffix;
    if (check_Ch1->isChecked())
        suffix += separator + QStringLiteral("1");
    if (check_Ch2->isChecked())
        suffix += separator + QStringLiteral("2");
    if (check_Ch3->isChecked())
        suffix += separator + QStringLiteral("3");
    return suffix;
}

void TSetupWin_Free::UpdateScheme()
{
    const bool ch[] = {check_Ch1->isChecked(), check_Ch2->isChecked(), check_Ch3->isChecked()};
    const int count = int(ch[0]) + int(ch[1]) + int(ch[2]);
    // One channel selects scheme 45, 46 or 47 by its number, and several select 48, which the
    // header reports as not the main scheme.
    if (count == 1)
        Scheme = ch[0] ? 45 : ch[1] ? 46 : 47;
    else if (count > 1)
        Scheme = 48;
    // With no channel ticked, the previous Scheme stays and nothing is redrawn.
    if (count > 0)
        TShowSchemeWin::DrawScheme(label_Scheme, Scheme, AppConfig.IsStand, count > 1);
    if (IsNewTest)
        edit_Name->setText(MethodText(NameKind) + NameSuffix());
}
