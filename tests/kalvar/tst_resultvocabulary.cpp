/*
 * Checks the functions that turn measurement states, device error masks and method kinds into
 * texts, tags and file names, along with the scheme picture paths, the tg column title and the
 * save question box. Each table-driven check pairs a _data slot that adds rows with a slot that
 * fetches one row and compares it. The box checks go through RunSaveQuestion: the watcher's
 * callback inspects or answers the box while it is shown, and AskSaveQuestion returns once the box
 * closes. Two globals are shared with the code under test: UserSettings, which tgColumnTitle sets
 * back to off, and ActiveMessageBox, which must be null again after every answer.
 */
#include <QtTest>

#include "MessageBoxWatcher.h"
#include "MessageBoxes.h"
#include "ResultVocabulary.h"
#include "results/SaveQuestion.h"
#include "Settings.h"

#include <QAbstractButton>
#include <QMessageBox>

#include <functional>

namespace {

// Runs action on the save question once it shows; the result of
// AskSaveQuestion is returned.
int RunSaveQuestion(std::function<void(QMessageBox*)> action)
{
    // The watcher is built before AskSaveQuestion is called, so it is already listening when the
    // box appears; the action is captured by value and stays valid for the whole call.
    TMessageBoxWatcher watcher([action](QMessageBox* box) {
        // A failing QVERIFY or QCOMPARE inside the action returns from the lambda only, so control
        // still reaches the check below.
        action(box);
        // A failed check leaves the box open: end it so the test goes on.
        if (ActiveMessageBox == box && box->isVisible())
            box->done(-1);
    });
    // The parent is null and the text is what saveQuestionLook compares against; the returned int
    // is whatever button code closed the box.
    return AskSaveQuestion(nullptr, QStringLiteral("Потверждение"),
                           QStringLiteral("Данные измерения не сохранены.\nСохранить замер ?"));
}

// Returns the first button whose visible text matches exactly, or nullptr when none does, so a
// renamed button shows up as a failed QVERIFY in the caller.
QAbstractButton* ButtonWithText(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* button : box->buttons())
        if (button->text() == text)
            return button;
    return nullptr;
}

} // namespace

// QtTest runs the private slots in declaration order; for a slot with a _data partner, it runs the
// slot once per row.
class TestResultVocabulary : public QObject
{
    Q_OBJECT

private slots:
    void stateText_data();
    void stateText();
    void errorsText_data();
    void errorsText();
    void methods_data();
    void methods();
    void fileName();
    void schemeFileName();
    void tgColumnTitle();
    void saveQuestionLook();
    void saveQuestionAnswers_data();
    void saveQuestionAnswers();
};

// Known codes are 0 to 3 and 10 to 12; the rows for 4, 9, 13 and -1 probe both ends of the gap and
// the values outside the range, and each must give an empty string.
void TestResultVocabulary::stateText_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("text");
    QTest::newRow("stopped") << 0 << "Остановлено";
    QTest::newRow("source") << 1 << "Настройка источника";
    QTest::newRow("calibration") << 2 << "Калибровка";
    QTest::newRow("measuring") << 3 << "Измерение";
    QTest::newRow("starting") << 10 << "Запуск";
    QTest::newRow("stopping") << 11 << "Остановка";
    QTest::newRow("link error") << 12 << "Ошибка связи с прибором!";
    QTest::newRow("4 unknown") << 4 << "";
    QTest::newRow("9 unknown") << 9 << "";
    QTest::newRow("13 unknown") << 13 << "";
    QTest::newRow("-1 unknown") << -1 << "";
}

void TestResultVocabulary::stateText()
{
    QFETCH(int, state);
    QFETCH(QString, text);
    QCOMPARE(MeasurementStateText(state), text);
}

// Texts are joined with "; " in ascending bit order, and zero gives its own word. Bits 0x1 to
// 0x10000 have texts. Any higher bit is written as "Бит " plus the bit's value as a signed int, so
// 0x1 | 0x20000 gives the first text followed by "Бит 131072".
void TestResultVocabulary::errorsText_data()
{
    QTest::addColumn<int>("errors");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << 0 << "Нет";
    QTest::newRow("0x1") << 0x1 << "Ошибка настроек";
    QTest::newRow("0x2") << 0x2 << "Ошибка АЦП";
    QTest::newRow("0x4") << 0x4 << "Кнопка аварийной остановки";
    QTest::newRow("0x8") << 0x8 << "Ошибка измерения, нет данных";
    QTest::newRow("0x10") << 0x10 << "Ошибка параметров измерения";
    QTest::newRow("0x20") << 0x20 << "Ограничение тока";
    QTest::newRow("0x40") << 0x40 << "Ограничение тока, замер остановлен";
    QTest::newRow("0x80") << 0x80 << "Ошибка параметров измерения";
    QTest::newRow("0x100") << 0x100 << "Температура превысила предупредительный уровень";
    QTest::newRow("0x200") << 0x200 << "Температура превысила аварийный уровень";
    QTest::newRow("0x400") << 0x400 << "Прибор не заземлен";
    QTest::newRow("0x800") << 0x800 << "Источник переменного напряжения не отвечает";
    QTest::newRow("0x1000") << 0x1000 << "Не выставляется постоянное напряжение";
    QTest::newRow("0x2000") << 0x2000 << "Изменен измерительный диапазон, фА";
    QTest::newRow("0x4000") << 0x4000 << "Изменен измерительный диапазон, фВ";
    QTest::newRow("0x8000") << 0x8000 << "Изменен измерительный диапазон, фС";
    QTest::newRow("0x10000") << 0x10000 << "Ошибка вентилятора";
    QTest::newRow("0x5 ascending") << 0x5 << "Ошибка настроек; Кнопка аварийной остановки";
    QTest::newRow("0x401") << 0x401 << "Ошибка настроек; Прибор не заземлен";
    // 0x10 and 0x80 share one text, and both copies are expected: repeated texts are not merged.
    QTest::newRow("0x90 same text twice")
        << 0x90 << "Ошибка параметров измерения; Ошибка параметров измерения";
    QTest::newRow("bit without text") << (0x1 | 0x20000) << "Ошибка настроек; Бит 131072";
    // The unsigned value converts to the most negative int, so bit 31 prints as -2147483648.
    QTest::newRow("bit 31 signed") << int(0x80000000u) << "Бит -2147483648";
    QTest::newRow("high bits only") << (0x40000 | 0x40000000) << "Бит 262144; Бит 1073741824";
    // -1 sets all 32 bits: seventeen texts followed by fifteen "Бит" entries for bits 17 to 31.
    QTest::newRow("all bits")
        << -1
        << QString("Ошибка настроек; Ошибка АЦП; Кнопка аварийной остановки; "
                   "Ошибка измерения, нет данных; Ошибка параметров измерения; "
                   "Ограничение тока; Ограничение тока, замер остановлен; "
                   "Ошибка параметров измерения; "
                   "Температура превысила предупредительный уровень; "
                   "Температура превысила аварийный уровень; Прибор не заземлен; "
                   "Источник переменного напряжения не отвечает; "
                   "Не выставляется постоянное напряжение; "
                   "Изменен измерительный диапазон, фА; Изменен измерительный диапазон, фВ; "
                   "Изменен измерительный диапазон, фС; Ошибка вентилятора; "
                   "Бит 131072; Бит 262144; Бит 524288; Бит 1048576; Бит 2097152; "
                   "Бит 4194304; Бит 8388608; Бит 16777216; Бит 33554432; Бит 67108864; "
                   "Бит 134217728; Бит 268435456; Бит 536870912; Бит 1073741824; "
                   "Бит -2147483648");
}

void TestResultVocabulary::errorsText()
{
    QFETCH(int, errors);
    QFETCH(QString, text);
    QCOMPARE(DeviceErrorsText(errors), text);
}

// Kinds 30 to 37 and 47 to 48 fall into groups 1 and 2, and 44, 45 and 49 to 50 into group 3.
// Everything else is group 0, including 52 "free". Kinds 21 and 256 to 264 are tagged "user" but
// keep the unknown text. The rows 255/256 and 264/265 pin both ends of that range, and 38, 46 and
// 51 are gaps inside the known kinds.
void TestResultVocabulary::methods_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("group");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tag");
    const QString tg = "Контроль tg и емкости";
    const QString freq = "Контроль зависимости tg от частоты";
    const QString res = "Сопротивление и оценка изоляции";
    const QString unknown = "Неизвестный метод";
    QTest::newRow("30") << 30 << 1 << tg << "freqfix";
    QTest::newRow("31") << 31 << 1 << tg << "freqfixa";
    QTest::newRow("32") << 32 << 1 << tg << "freqfixb";
    QTest::newRow("33") << 33 << 1 << tg << "freqfixc";
    QTest::newRow("34") << 34 << 2 << freq << "freq";
    QTest::newRow("35") << 35 << 2 << freq << "freqa";
    QTest::newRow("36") << 36 << 2 << freq << "freqb";
    QTest::newRow("37") << 37 << 2 << freq << "freqc";
    QTest::newRow("44") << 44 << 3 << res << "r60";
    QTest::newRow("45") << 45 << 3 << res << "r600";
    QTest::newRow("47") << 47 << 1 << tg << "freqfixtr";
    QTest::newRow("48") << 48 << 2 << freq << "freqtr";
    QTest::newRow("49") << 49 << 3 << res << "r60tr";
    QTest::newRow("50") << 50 << 3 << res << "r600tr";
    QTest::newRow("52 free") << 52 << 0 << "Свободное измерение" << "free";
    QTest::newRow("21 user") << 21 << 0 << unknown << "user";
    QTest::newRow("256 user") << 256 << 0 << unknown << "user";
    QTest::newRow("264 user") << 264 << 0 << unknown << "user";
    QTest::newRow("265") << 265 << 0 << unknown << "unknown";
    QTest::newRow("255") << 255 << 0 << unknown << "unknown";
    QTest::newRow("0") << 0 << 0 << unknown << "unknown";
    QTest::newRow("38 gap") << 38 << 0 << unknown << "unknown";
    QTest::newRow("46 gap") << 46 << 0 << unknown << "unknown";
    QTest::newRow("51 gap") << 51 << 0 << unknown << "unknown";
}

void TestResultVocabulary::methods()
{
    QFETCH(int, kind);
    QFETCH(int, group);
    QFETCH(QString, text);
    QFETCH(QString, tag);
    QCOMPARE(MethodGroup(kind), group);
    QCOMPARE(MethodText(kind), text);
    QCOMPARE(MeasurementFileTag(kind), tag);
    // A fixed moment makes the expected name a literal: the date becomes yyyyMMdd and the time
    // HHmmss, so 17:08:09 becomes 170809, and the kind's tag comes last.
    const QDateTime saved(QDate(2024, 3, 5), QTime(17, 8, 9));
    QCOMPARE(MeasurementFileName(kind, saved),
             QString("measurement_20240305_170809_%1.json").arg(tag));
}

void TestResultVocabulary::fileName()
{
    // 24-hour clock, zero padding.
    QCOMPARE(MeasurementFileName(52, QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9))),
             QString("measurement_20240305_070809_free.json"));
    // Hour 23 must stay 23, which a 12-hour format would break.
    QCOMPARE(MeasurementFileName(33, QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59))),
             QString("measurement_19991231_235959_freqfixc.json"));
}

// Scheme indexes map to Qt resource paths under :/schemes/; anything outside the numbered range,
// negative or large, must give an empty string.
void TestResultVocabulary::schemeFileName()
{
    QCOMPARE(SchemeFileName(0), QString(":/schemes/Bushing/1_HV_A.png"));
    QCOMPARE(SchemeFileName(17), QString(":/schemes/Bushing/UST_T_2_Tg_B_3.png"));
    QCOMPARE(SchemeFileName(18), QString(":/schemes/Transformer/Z/T_2_Z_H_1.png"));
    QCOMPARE(SchemeFileName(48), QString(":/schemes/Transformer/Z/FM_123.png"));
    QCOMPARE(SchemeFileName(51), QString(":/schemes/Bushing/GST_T_2_C2_C.png"));
    QCOMPARE(SchemeFileName(53), QString(":/schemes/Transformer/Z/T_A_Z_H_1.png"));
    for (int none : {54, 55, -1, 1000})
        QVERIFY2(SchemeFileName(none).isEmpty(), qPrintable(QString::number(none)));
    // Every numbered scheme has its own picture.
    QSet<QString> paths;
    // A duplicated path would leave the set smaller than SchemeCount and fail the comparison after
    // the loop.
    for (int i = 0; i < SchemeCount; ++i) {
        QVERIFY(SchemeFileName(i).startsWith(":/schemes/"));
        paths.insert(SchemeFileName(i));
    }
    QCOMPARE(paths.size(), SchemeCount);
}

// The title is read from the global UserSettings on each call, so flipping the flag changes the
// very next result.
void TestResultVocabulary::tgColumnTitle()
{
    UserSettings.ShowTgPercent = false;
    QCOMPARE(TgColumnTitle(), QString("tg δ"));
    UserSettings.ShowTgPercent = true;
    QCOMPARE(TgColumnTitle(), QString("tg δ, %"));
    // The flag is set back to false so that later tests run with the percent sign off.
    UserSettings.ShowTgPercent = false;
    QCOMPARE(TgColumnTitle(), QString("tg δ"));
}

// Every check runs inside the watcher callback while the box is on screen. The flag shows the
// callback actually ran; a failure inside returns before the flag is set.
void TestResultVocabulary::saveQuestionLook()
{
    bool checked = false;
    const int result = RunSaveQuestion([&checked](QMessageBox* box) {
        QCOMPARE(box->parent(), nullptr);
        // The box must have no parent, block the whole application and sit frameless above other
        // windows.
        QCOMPARE(box->windowModality(), Qt::ApplicationModal);
        const Qt::WindowFlags flags = box->windowFlags();
        QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
        QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(flags.testFlag(Qt::BypassWindowManagerHint));
        QCOMPARE(box->styleSheet(),
                 QString("QMessageBox {  background-color: palette(window);  border: 3px solid palette(mid);}"));
        QCOMPARE(box->font().family(), QString("Liberation Sans"));
        QCOMPARE(box->font().pointSize(), 14);
        QCOMPARE(box->font().weight(), QFont::Bold);
        QCOMPARE(box->text(), QString("Данные измерения не сохранены.\nСохранить замер ?"));
        QCOMPARE(box->buttons().size(), 3);

        // Each standard button is expected with its own text and icon resource. Icons are compared
        // as images rendered at 48 pixels, not as icon objects.
        const struct { QMessageBox::StandardButton which; const char* text; const char* icon; } expected[] = {
            {QMessageBox::Yes, "Сохранить", ":/icons/onebit_save_file.png"},
            {QMessageBox::No, "Не сохранять", ":/icons/onebit_trash.png"},
            {QMessageBox::Cancel, "Отмена", ":/icons/onebit_33_cancel.png"},
        };
        for (const auto& e : expected) {
            QAbstractButton* button = box->button(e.which);
            QVERIFY(button);
            QCOMPARE(button->text(), QString(e.text));
            QVERIFY(button->minimumWidth() >= 200);
            QVERIFY(button->minimumHeight() >= 64);
            QCOMPARE(button->iconSize(), QSize(48, 48));
            QCOMPARE(button->font().pointSize(), 14);
            QCOMPARE(button->font().weight(), QFont::Bold);
            // Without this check, a missing resource would give two null pixmaps, and the
            // comparison below would pass.
            QVERIFY2(!QIcon(e.icon).pixmap(48).isNull(), e.icon);
            QCOMPARE(button->icon().pixmap(48).toImage(), QIcon(e.icon).pixmap(48).toImage());
        }
        QCOMPARE(box->button(QMessageBox::Yes)->shortcut(), QKeySequence(QKeySequence::Save));
        // Escape is routed to Cancel, which is why the "Escape" answer expects the Cancel code.
        QCOMPARE(box->escapeButton(), box->button(QMessageBox::Cancel));
        checked = true;
        // Closing through Cancel lets AskSaveQuestion return, so the result below must be the
        // Cancel code.
        box->button(QMessageBox::Cancel)->click();
    });
    QVERIFY(checked);
    QCOMPARE(result, int(QMessageBox::Cancel));
    // The box must clear the global once it closes; a stale pointer would make the watcher act on
    // a deleted box in later tests.
    QCOMPARE(ActiveMessageBox, nullptr);
}

void TestResultVocabulary::saveQuestionAnswers_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("result");
    // These are the Qt StandardButton values: Yes is 0x4000, No is 0x10000 and Cancel is 0x400000.
    QTest::newRow("save") << "Сохранить" << 0x4000;
    QTest::newRow("discard") << "Не сохранять" << 0x10000;
    QTest::newRow("cancel") << "Отмена" << 0x400000;
    QTest::newRow("escape") << "Escape" << 0x400000;
    QTest::newRow("save key") << "Save key" << 0x4000;
    // A box closed with done(0) yields 0, a value no button gives.
    QTest::newRow("closed from outside") << "outside" << 0;
}

void TestResultVocabulary::saveQuestionAnswers()
{
    QFETCH(QString, answer);
    QFETCH(int, result);
    const int got = RunSaveQuestion([answer](QMessageBox* box) {
        if (answer == "Escape") {
            // Key events only reach the box once it is the active window; without the wait, the
            // key could be lost.
            QVERIFY(QTest::qWaitForWindowActive(box));
            QTest::keyClick(box, Qt::Key_Escape);
            // Escape is also the Cancel button's shortcut, which clicks it
            // after a short animation.
            QTRY_VERIFY_WITH_TIMEOUT(!box->isVisible(), 2000);
        } else if (answer == "Save key") {
            QVERIFY(QTest::qWaitForWindowActive(box));
            QTest::keySequence(box, QKeySequence(QKeySequence::Save));
            // A shortcut clicks its button after a short animation.
            QTRY_VERIFY_WITH_TIMEOUT(!box->isVisible(), 2000);
        } else if (answer == "outside") {
            // This closes the box through the global and then clears it. In RunSaveQuestion,
            // ActiveMessageBox then no longer equals box, so the done(-1) fallback is skipped.
            ActiveMessageBox->done(0);
            ActiveMessageBox = nullptr;
        } else {
            // The row's answer is the button's visible text.
            QAbstractButton* button = ButtonWithText(box, answer);
            QVERIFY(button);
            button->click();
        }
    });
    QCOMPARE(got, result);
    // Every way of closing the box must leave the global null.
    QCOMPARE(ActiveMessageBox, nullptr);
}

// QTEST_MAIN builds the application object and runs the slots; the moc include is needed because a
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestResultVocabulary)
#include "tst_resultvocabulary.moc"
