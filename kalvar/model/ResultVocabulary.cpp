/*
 * Maps device and measurement codes to the texts, file names and resource paths the program shows
 * or writes: run states, error-bit words, method groups and titles, file tags and names, scheme
 * pictures and the tg column title. Each function is a plain lookup with its own fallback for an
 * unknown code (an empty string, a "Бит" number, "Неизвестный метод", "unknown" or an empty path).
 */
#include "ResultVocabulary.h"

#include "Constants.h"
#include "Settings.h"

#include <QStringList>

QString MeasurementStateText(int state)
{
    // Codes 4 to 9 and any other unlisted code give an empty text.
    switch (state) {
    case 0: return QStringLiteral("Остановлено");
    case 1: return QStringLiteral("Настройка источника");
    case 2: return QStringLiteral("Калибровка");
    case 3: return QStringLiteral("Измерение");
    case 10: return QStringLiteral("Запуск");
    case 11: return QStringLiteral("Остановка");
    case 12: return QStringLiteral("Ошибка связи с прибором!");
    default: return QString();
    }
}

namespace {

// The index is the bit position; each comment gives that bit's mask.
const char* const ErrorBitTexts[] = {
    "Ошибка настроек",                                 // 0x1
    "Ошибка АЦП",                                      // 0x2
    "Кнопка аварийной остановки",                      // 0x4
    "Ошибка измерения, нет данных",                    // 0x8
    "Ошибка параметров измерения",                     // 0x10
    "Ограничение тока",                                // 0x20
    "Ограничение тока, замер остановлен",              // 0x40
    "Ошибка параметров измерения",                     // 0x80
    "Температура превысила предупредительный уровень", // 0x100
    "Температура превысила аварийный уровень",         // 0x200
    "Прибор не заземлен",                              // 0x400
    "Источник переменного напряжения не отвечает",     // 0x800
    "Не выставляется постоянное напряжение",           // 0x1000
    "Изменен измерительный диапазон, фА",              // 0x2000
    "Изменен измерительный диапазон, фВ",              // 0x4000
    "Изменен измерительный диапазон, фС",              // 0x8000
    "Ошибка вентилятора",                              // 0x10000
};
// Bits at or above this count are named by their mask value instead.
constexpr int ErrorBitTextCount = int(sizeof(ErrorBitTexts) / sizeof(ErrorBitTexts[0]));

} // namespace

// Each set bit adds its text, and texts are joined with "; ". For example, 0x21 sets bits 0 and 5
// and gives "Ошибка настроек; Ограничение тока"; bit 20 alone gives "Бит 1048576".
QString DeviceErrorsText(int errors)
{
    // An empty error word reads "Нет", not an empty string.
    if (errors == 0)
        return QStringLiteral("Нет");
    // Converting to unsigned keeps every bit of a negative int, so bit 31 is scanned like the
    // rest.
    const quint32 word = quint32(errors);
    QString result;
    for (int bit = 0; bit < 32; ++bit) {
        const quint32 mask = quint32(1) << bit;
        if (!(word & mask))
            continue;
        if (!result.isEmpty())
            result += QStringLiteral("; ");
        if (bit < ErrorBitTextCount)
            result += QString::fromUtf8(ErrorBitTexts[bit]);
        else
            result += QStringLiteral("Бит ") + QString::number(qint32(mask));
    }
    return result;
}

int MethodGroup(int testMode)
{
    // The checks run in this order and the first match wins; 0 means none matched.
    if (TDevice::IsFixedFreqTest(testMode))
        return 1;
    if (TDevice::IsSweepTest(testMode))
        return 2;
    if (TDevice::IsResistanceTest(testMode))
        return 3;
    return 0;
}

QString MethodText(int testMode)
{
    switch (MethodGroup(testMode)) {
    case 1: return QStringLiteral("Контроль tg и емкости");
    case 2: return QStringLiteral("Контроль зависимости tg от частоты");
    case 3: return QStringLiteral("Сопротивление и оценка изоляции");
    default: break;
    }
    // Modes outside the three groups are checked for the free test before falling back to the
    // unknown title.
    if (TDevice::IsFreeTest(testMode))
        return QStringLiteral("Свободное измерение");
    return QStringLiteral("Неизвестный метод");
}

QString MeasurementFileTag(int testMode)
{
    // The listed kinds get their own tag; every user test shares "user".
    switch (testMode) {
    case TDevice::ttFreqFix: return QStringLiteral("freqfix");
    case TDevice::ttFreqFixA: return QStringLiteral("freqfixa");
    case TDevice::ttFreqFixB: return QStringLiteral("freqfixb");
    case TDevice::ttFreqFixC: return QStringLiteral("freqfixc");
    case TDevice::ttFreq: return QStringLiteral("freq");
    case TDevice::ttFreqA: return QStringLiteral("freqa");
    case TDevice::ttFreqB: return QStringLiteral("freqb");
    case TDevice::ttFreqC: return QStringLiteral("freqc");
    case TDevice::ttR60: return QStringLiteral("r60");
    case TDevice::ttR600: return QStringLiteral("r600");
    case TDevice::ttFreqFixTr: return QStringLiteral("freqfixtr");
    case TDevice::ttFreqTr: return QStringLiteral("freqtr");
    case TDevice::ttR60Tr: return QStringLiteral("r60tr");
    case TDevice::ttR600Tr: return QStringLiteral("r600tr");
    case TDevice::ttFree: return QStringLiteral("free");
    default: break;
    }
    if (TDevice::IsUserTest(testMode))
        return QStringLiteral("user");
    return QStringLiteral("unknown");
}

QString MeasurementFileName(int testMode, const QDateTime& saved)
{
    // The timestamp has a resolution of one second, so two saves of the same kind in the same
    // second give the same name, for example measurement_<yyyyMMdd_hhmmss>_r600.json.
    return QStringLiteral("measurement_%1_%2.json")
        .arg(saved.toString(QStringLiteral("yyyyMMdd_hhmmss")), MeasurementFileTag(testMode));
}

namespace {

// Indexed by scheme number; the array is sized SchemeCount, so each number from 0 to SchemeCount-1
// has a slot.
const char* const SchemeFiles[SchemeCount] = {
    ":/schemes/Bushing/1_HV_A.png",               // 0
    ":/schemes/Bushing/UST_T_3_Tg_B_3.png",       // 1
    ":/schemes/Bushing/UST_T_3_Tg_B_A.png",       // 2
    ":/schemes/Bushing/UST_T_3_Tg_B_B.png",       // 3
    ":/schemes/Bushing/UST_T_3_Tg_B_C.png",       // 4
    ":/schemes/Bushing/1_HV_B.png",               // 5
    ":/schemes/Bushing/1_HV_C.png",               // 6
    ":/schemes/Bushing/UST_T_3_Tg_C_3.png",       // 7
    ":/schemes/Bushing/UST_T_3_Tg_C_A.png",       // 8
    ":/schemes/Bushing/UST_T_3_Tg_C_B.png",       // 9
    ":/schemes/Bushing/UST_T_3_Tg_C_C.png",       // 10
    ":/schemes/Bushing/1_MV_A.png",               // 11
    ":/schemes/Bushing/1_MV_B.png",               // 12
    ":/schemes/Bushing/1_MV_C.png",               // 13
    ":/schemes/Bushing/UST_T_2_Tg_B_A.png",       // 14
    ":/schemes/Bushing/UST_T_2_Tg_B_B.png",       // 15
    ":/schemes/Bushing/UST_T_2_Tg_B_C.png",       // 16
    ":/schemes/Bushing/UST_T_2_Tg_B_3.png",       // 17
    ":/schemes/Transformer/Z/T_2_Z_H_1.png",      // 18
    ":/schemes/Transformer/Z/T_2_Z_B_1.png",      // 19
    ":/schemes/Transformer/Z/T_2_Z_BH_1.png",     // 20
    ":/schemes/Transformer/Z/T_2_Zp_B_1.png",     // 21
    ":/schemes/Transformer/Z/T_2_Zp_B_2.png",     // 22
    ":/schemes/Transformer/Z/T_2_Zp_H_1.png",     // 23
    ":/schemes/Transformer/Z/T_3_Z_B_1.png",      // 24
    ":/schemes/Transformer/Z/T_3_Z_C_1.png",      // 25
    ":/schemes/Transformer/Z/T_3_Z_H_1.png",      // 26
    ":/schemes/Transformer/Z/T_3_Z_BC_1.png",     // 27
    ":/schemes/Transformer/Z/T_3_Z_BCH_1.png",    // 28
    ":/schemes/Transformer/Z/T_3_Zp_B_1.png",     // 29
    ":/schemes/Transformer/Z/T_3_Zp_B_2.png",     // 30
    ":/schemes/Transformer/Z/T_3_Zp_B_3.png",     // 31
    ":/schemes/Transformer/Z/T_3_Zp_C_1.png",     // 32
    ":/schemes/Transformer/Z/T_3_Zp_H_1.png",     // 33
    ":/schemes/Transformer/Z/T_P_Z_H1_1.png",     // 34
    ":/schemes/Transformer/Z/T_P_Z_H2_1.png",     // 35
    ":/schemes/Transformer/Z/T_P_Z_BH1_1.png",    // 36
    ":/schemes/Transformer/Z/T_P_Z_BH2_1.png",    // 37
    ":/schemes/Transformer/Z/T_P_Z_BH12_1.png",   // 38
    ":/schemes/Transformer/Z/T_P_Zp_B_1.png",     // 39
    ":/schemes/Transformer/Z/T_P_Zp_B_2.png",     // 40
    ":/schemes/Transformer/Z/T_P_Zp_B_3.png",     // 41
    ":/schemes/Transformer/Z/T_P_Zp_H1_1.png",    // 42
    ":/schemes/Transformer/Z/T_P_Zp_H1_2.png",    // 43
    ":/schemes/Transformer/Z/T_P_Zp_H2_1.png",    // 44
    ":/schemes/Transformer/Z/FM_1.png",           // 45
    ":/schemes/Transformer/Z/FM_2.png",           // 46
    ":/schemes/Transformer/Z/FM_3.png",           // 47
    ":/schemes/Transformer/Z/FM_123.png",         // 48
    ":/schemes/Bushing/GST_T_2_C2_A.png",         // 49
    ":/schemes/Bushing/GST_T_2_C2_B.png",         // 50
    ":/schemes/Bushing/GST_T_2_C2_C.png",         // 51
    ":/schemes/Transformer/Z/T_A_Z_B_1.png",      // 52
    ":/schemes/Transformer/Z/T_A_Z_H_1.png",      // 53
};

} // namespace

QString SchemeFileName(int scheme)
{
    // A number outside 0..SchemeCount-1 gives an empty path rather than reading past the table.
    if (scheme < 0 || scheme >= SchemeCount)
        return QString();
    return QString::fromLatin1(SchemeFiles[scheme]);
}

QString TgColumnTitle()
{
    // Reads the user setting on every call, so the title follows a change made after start.
    return UserSettings.ShowTgPercent ? QStringLiteral("tg δ, %") : QStringLiteral("tg δ");
}
