/*
 * Tests the virtual keyboard, in which TVirtualKeyLayout reads a JSON layout into named pages of
 * QGridLayout and TVirtualKeyboard shows one page at a time. Each key is a TVirtualKey, a direct
 * child of its page widget, named after its key. Switch keys change the page without a signal;
 * every other key emits keyPressed with its name. A malformed layout stops the process, so those
 * cases rerun this same executable as a child. When main finds the child environment variables
 * set, it builds only the keyboard or layout, and the parent then reads the child's exit status
 * and standard error.
 */
#include "keyboard/virtualkey.h"
#include "keyboard/virtualkeyboard.h"
#include "keyboard/virtualkeylayout.h"

#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

// Built-in resource layout that most tests use; it holds six pages, in the order given by
// builtInPages_data.
const QString BuiltInLayout = QStringLiteral(":/layout_ru.json");

std::unique_ptr<TVirtualKeyboard> MakeKeyboard(const QLocale& locale = QLocale::c())
{
    QFile file(BuiltInLayout);
    // The C locale is the default here so that the decimal key on the number page is ".", whatever
    // locale the test machine uses.
    return std::make_unique<TVirtualKeyboard>(file, nullptr, locale);
}

// Writes the layout text to a file in dir and builds the keyboard from that file. It returns
// nullptr only when the file cannot be opened for writing, and each caller checks for that.
std::unique_ptr<TVirtualKeyboard> MakeKeyboardFromText(const QByteArray& json, QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("layout.json"));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return nullptr;
    out.write(json);
    out.close();
    QFile in(path);
    return std::make_unique<TVirtualKeyboard>(in, nullptr, QLocale::c());
}

// Returns null when the page does not exist or has no direct child with that name, so callers can
// QVERIFY the result.
TVirtualKey* FindKey(const TVirtualKeyboard& keyboard, int page, const QString& name)
{
    QWidget* widget = keyboard.widget(page);
    return widget ? widget->findChild<TVirtualKey*>(name, Qt::FindDirectChildrenOnly) : nullptr;
}

// Key names of a grid, row by row, each row in column order.
QList<QStringList> GridRows(QGridLayout* grid)
{
    // Outer index is the grid row and each entry pairs a column with a key name; rows that have no
    // item still get an empty list, so row numbers are kept.
    QList<QList<QPair<int, QString>>> cells;
    for (int i = 0; i < grid->count(); ++i) {
        int row, column, rowSpan, columnSpan;
        grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
        while (cells.size() <= row)
            cells.append(QList<QPair<int, QString>>());
        // Assumes that every grid item holds a widget, which is true for keyboard pages built only
        // of keys.
        cells[row].append({column, grid->itemAt(i)->widget()->objectName()});
    }
    QList<QStringList> rows;
    for (auto& row : cells) {
        // Sorting the pairs orders them by column, so the result does not depend on the order in
        // which the keys were added to the grid.
        std::sort(row.begin(), row.end());
        QStringList names;
        for (const auto& cell : row)
            names.append(cell.second);
        rows.append(names);
    }
    return rows;
}

// Splits on single spaces only; a real space key cannot be written this way, which is why
// KeysWithSpace exists.
QStringList Keys(const QString& spaced)
{
    return spaced.split(QLatin1Char(' '));
}

// Row with the space key: "_" stands for " ".
QStringList KeysWithSpace(const QString& spaced)
{
    QStringList keys = Keys(spaced);
    std::replace(keys.begin(), keys.end(), QStringLiteral("_"), QStringLiteral(" "));
    return keys;
}

// Setting either variable makes main run RunChild instead of the tests; malformedLayoutStops sets
// exactly one of them.
const char* ChildTextVar = "KEYBOARD_LAYOUT_TEXT";
const char* ChildFileVar = "KEYBOARD_LAYOUT_FILE";

// Child mode of the executable: builds a keyboard from the layout in the
// environment, so that the parent can watch a failed check stop it.
int RunChild()
{
    // A layout file goes through TVirtualKeyboard, so a file that cannot be opened is checked as
    // well; text goes straight to TVirtualKeyLayout.
    if (qEnvironmentVariableIsSet(ChildFileVar)) {
        QFile file(qEnvironmentVariable(ChildFileVar));
        TVirtualKeyboard keyboard(file);
    } else {
        TVirtualKeyLayout layout(qEnvironmentVariable(ChildTextVar), nullptr);
    }
    // Reached only when no layout check stopped the process; the parent reads exit code 0 as a
    // layout that was accepted.
    return 0;
}

} // namespace

class TestKeyboard : public QObject
{
    Q_OBJECT

private slots:
    void builtInPages_data();
    void builtInPages();
    void keyPositions_data();
    void keyPositions();
    void switchKeys_data();
    void switchKeys();
    void otherKeysAreHandedOn();
    void decimalKey_data();
    void decimalKey();
    void decimalKeyFollowsDefaultLocale();
    void keyIcons();
    void layoutReadingRules();
    void malformedLayoutStops_data();
    void malformedLayoutStops();
    void keysKeepFocus();
    void labelFitting_data();
    void labelFitting();
    void keysSuitHostArea();
};

void TestKeyboard::builtInPages_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<QStringList>>("rows");

    // Each row lists key names in column order; this page has 11 letters and then back in the
    // first row, and "_" marks the space key in the last row.
    QTest::newRow("рус") << 0 << "рус"
        << QList<QStringList>{Keys("й ц у к е н г ш щ з х back"),
                              Keys("ф ы в а п р о л д ж э clear"),
                              Keys("Caps я ч с м и т ь б ю return"),
                              KeysWithSpace("123 . _ , ; en")};
    QTest::newRow("РУС") << 1 << "РУС"
        << QList<QStringList>{Keys("Й Ц У К Е Н Г Ш Щ З Х back"),
                              Keys("Ф Ы В А П Р О Л Д Ж Э clear"),
                              Keys("Lowr Я Ч С М И Т Ь Б Ю return"),
                              KeysWithSpace("123 . _ , ; EN")};
    QTest::newRow("en") << 2 << "en"
        << QList<QStringList>{Keys("q w e r t y u i o p back"),
                              Keys("a s d f g h j k l clear"),
                              Keys("CapsEn z x c v b n m return"),
                              KeysWithSpace("123 . _ , ; рус")};
    QTest::newRow("EN") << 3 << "EN"
        << QList<QStringList>{Keys("Q W E R T Y U I O P back"),
                              Keys("A S D F G H J K L clear"),
                              Keys("LowrEn Z X C V B N M return"),
                              KeysWithSpace("123 . _ , ; РУС")};
    QTest::newRow("numerical") << 4 << "numerical"
        << QList<QStringList>{Keys("1 2 3 4 5 6 7 8 9 0 back"),
                              Keys("+ - * / : ( ) = clear"),
                              Keys("! ? % № # | ' @ return"),
                              KeysWithSpace("АБВ . _ , ;")};
    // The number page has only two rows, and its "." key depends on the locale that MakeKeyboard
    // passes; decimalKey covers the other locales.
    QTest::newRow("number") << 5 << "number"
        << QList<QStringList>{Keys("1 2 3 4 5 . return back"),
                              Keys("6 7 8 9 0 - рус clear")};
}

void TestKeyboard::builtInPages()
{
    QFETCH(int, page);
    QFETCH(QString, name);
    QFETCH(QList<QStringList>, rows);

    auto keyboard = MakeKeyboard();
    TVirtualKeyLayout* layout = keyboard->keyLayout();
    // Checked on every row: there are six pages, the layout's locale is "рус", and the first page
    // is the one shown.
    QCOMPARE(keyboard->count(), 6);
    QCOMPARE(layout->layouts().size(), 6);
    QCOMPARE(layout->locale(), QStringLiteral("рус"));
    QCOMPARE(layout->layoutIndex(name), page);
    QCOMPARE(keyboard->currentIndex(), 0);

    QGridLayout* grid = layout->layoutAt(page);
    QVERIFY(grid);
    // Each grid must be installed on the page widget that has the same index.
    QCOMPARE(grid->parentWidget(), keyboard->widget(page));
    QCOMPARE(GridRows(grid), rows);
}

void TestKeyboard::keyPositions_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("span");

    QTest::newRow("first letter") << "рус" << "й" << 0 << 0 << 1;
    QTest::newRow("back after eleven letters") << "рус" << "back" << 0 << 11 << 2;
    QTest::newRow("clear spans one") << "рус" << "clear" << 1 << 11 << 1;
    QTest::newRow("letter after Caps") << "рус" << "я" << 2 << 2 << 1;
    QTest::newRow("return after Caps row") << "рус" << "return" << 2 << 11 << 2;
    // Columns move on by the span of each key before it: "123" takes columns 0 and 1 and "." takes
    // column 2, so the space starts at 3 and, with a span of 5, the comma lands at 8.
    QTest::newRow("space after 123 and point") << "рус" << " " << 3 << 3 << 5;
    QTest::newRow("comma after space") << "рус" << "," << 3 << 8 << 1;
    QTest::newRow("language key") << "рус" << "en" << 3 << 10 << 2;
    // The Latin page has ten letters in its first row, so back starts at column 10 instead of 11.
    QTest::newRow("Latin back") << "en" << "back" << 0 << 10 << 2;
    QTest::newRow("ABC key") << "numerical" << "АБВ" << 3 << 0 << 2;
    // On the number page "1" to "5" and "." take columns 0 to 5, so return starts at 6 and, with a
    // span of 2, back starts at 8.
    QTest::newRow("number return") << "number" << "return" << 0 << 6 << 2;
    QTest::newRow("number back") << "number" << "back" << 0 << 8 << 2;
    QTest::newRow("number рус") << "number" << "рус" << 1 << 6 << 2;
    QTest::newRow("number clear") << "number" << "clear" << 1 << 8 << 1;
}

void TestKeyboard::keyPositions()
{
    QFETCH(QString, page);
    QFETCH(QString, key);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, span);

    auto keyboard = MakeKeyboard();
    const int index = keyboard->keyLayout()->layoutIndex(page);
    TVirtualKey* button = FindKey(*keyboard, index, key);
    QVERIFY(button);
    QGridLayout* grid = keyboard->keyLayout()->layoutAt(index);
    int r, c, rs, cs;
    grid->getItemPosition(grid->indexOf(button), &r, &c, &rs, &cs);
    QCOMPARE(r, row);
    QCOMPARE(c, column);
    // Every key covers exactly one row; only the column span varies.
    QCOMPARE(rs, 1);
    QCOMPARE(cs, span);
}

void TestKeyboard::switchKeys_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("to");

    QTest::newRow("Caps") << "рус" << "Caps" << "РУС";
    QTest::newRow("Lowr") << "РУС" << "Lowr" << "рус";
    QTest::newRow("CapsEn") << "en" << "CapsEn" << "EN";
    QTest::newRow("LowrEn") << "EN" << "LowrEn" << "en";
    QTest::newRow("рус to en") << "рус" << "en" << "en";
    QTest::newRow("en to рус") << "en" << "рус" << "рус";
    QTest::newRow("РУС to EN") << "РУС" << "EN" << "EN";
    QTest::newRow("EN to РУС") << "EN" << "РУС" << "РУС";
    // The 123 key reaches the numerical page from any letter page, Latin capitals included.
    QTest::newRow("123 on рус") << "рус" << "123" << "numerical";
    QTest::newRow("123 on EN") << "EN" << "123" << "numerical";
    QTest::newRow("АБВ") << "numerical" << "АБВ" << "рус";
    QTest::newRow("number to рус") << "number" << "рус" << "рус";
}

void TestKeyboard::switchKeys()
{
    QFETCH(QString, from);
    QFETCH(QString, key);
    QFETCH(QString, to);

    auto keyboard = MakeKeyboard();
    TVirtualKeyLayout* layout = keyboard->keyLayout();
    // Keys are only clickable once the keyboard is shown, and the check that only the target page
    // is visible needs a mapped window.
    keyboard->resize(800, 200);
    keyboard->show();
    QVERIFY(QTest::qWaitForWindowExposed(keyboard.get()));

    const int start = layout->layoutIndex(from);
    keyboard->setCurrentIndex(start);
    QSignalSpy emitted(keyboard.get(), &TVirtualKeyboard::keyPressed);

    TVirtualKey* button = FindKey(*keyboard, start, key);
    QVERIFY(button);
    QVERIFY(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);

    QCOMPARE(keyboard->currentIndex(), layout->layoutIndex(to));
    QVERIFY(keyboard->currentWidget()->isVisible());
    QVERIFY(!keyboard->widget(start)->isVisible());
    // A switch key only changes the page; it must never reach keyPressed listeners.
    QCOMPARE(emitted.count(), 0);

    QString target;
    // switchKeyTarget reports the same target by name as the one the click reached.
    QVERIFY(layout->switchKeyTarget(key, target));
    QCOMPARE(target, to);
}

void TestKeyboard::otherKeysAreHandedOn()
{
    auto keyboard = MakeKeyboard();
    keyboard->show();
    QVERIFY(QTest::qWaitForWindowExposed(keyboard.get()));
    QSignalSpy emitted(keyboard.get(), &TVirtualKeyboard::keyPressed);

    // A capital after Caps, then the editing keys and the space on that page.
    QTest::mouseClick(FindKey(*keyboard, 0, QStringLiteral("Caps")), Qt::LeftButton);
    const int capitals = keyboard->currentIndex();
    for (const QString& name : {QStringLiteral("Й"), QStringLiteral("back"), QStringLiteral(" "),
                                QStringLiteral("return"), QStringLiteral("clear")}) {
        TVirtualKey* button = FindKey(*keyboard, capitals, name);
        QVERIFY2(button, qPrintable(name));
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QCOMPARE(emitted.count(), 5);
    const QStringList expected{"Й", "back", " ", "return", "clear"};
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(emitted.at(i).at(0).toString(), expected.at(i));
    QCOMPARE(keyboard->currentIndex(), capitals);

    // The target starts with text so the test can see that switchKeyTarget clears it for a key
    // that does not switch.
    QString target = QStringLiteral("stale");
    QVERIFY(!keyboard->keyLayout()->switchKeyTarget(QStringLiteral("back"), target));
    QVERIFY(target.isEmpty());
}

void TestKeyboard::decimalKey_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("point");

    QTest::newRow("Russian") << QLocale(QLocale::Russian, QLocale::Russia) << ",";
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << ",";
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates) << ".";
    QTest::newRow("C") << QLocale::c() << ".";
}

void TestKeyboard::decimalKey()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, point);

    auto keyboard = MakeKeyboard(locale);
    const int number = keyboard->keyLayout()->layoutIndex(QStringLiteral("number"));
    QCOMPARE(number, 5);
    // The test expects no key named "decimal" on any page, and a key named after the locale's
    // decimal point at row 0, column 5 of the number page.
    QVERIFY(!keyboard->findChild<TVirtualKey*>(QStringLiteral("decimal")));

    TVirtualKey* button = FindKey(*keyboard, number, point);
    QVERIFY(button);
    QCOMPARE(button->text(), point);
    QGridLayout* grid = keyboard->keyLayout()->layoutAt(number);
    int r, c, rs, cs;
    grid->getItemPosition(grid->indexOf(button), &r, &c, &rs, &cs);
    QCOMPARE(r, 0);
    QCOMPARE(c, 5);

    // The click needs the number page to be current; button->click() works without showing the
    // keyboard.
    keyboard->setCurrentIndex(number);
    QSignalSpy emitted(keyboard.get(), &TVirtualKeyboard::keyPressed);
    button->click();
    QCOMPARE(emitted.count(), 1);
    QCOMPARE(emitted.at(0).at(0).toString(), point);
}

void TestKeyboard::decimalKeyFollowsDefaultLocale()
{
    // Without a locale argument the keyboard takes the default locale.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QFile file(BuiltInLayout);
    TVirtualKeyboard keyboard(file);
    QLocale::setDefault(saved);

    TVirtualKey* button = FindKey(keyboard, 5, QStringLiteral(","));
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral(","));
    // Only one decimal key exists: with a Russian default locale there must be a comma key and no
    // point key.
    QVERIFY(!FindKey(keyboard, 5, QStringLiteral(".")));
}

void TestKeyboard::keyIcons()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString picture = dir.filePath(QStringLiteral("key.png"));
    QImage image(32, 32, QImage::Format_ARGB32);
    // Any solid colour works; the file only has to be a picture that can be loaded.
    image.fill(QColor(0x1E, 0x88, 0xE5));
    QVERIFY(image.save(picture));

    // The first icon path points at the saved picture and the second at a file that is never
    // created, giving one key with an icon and one without.
    const QByteArray json = QStringLiteral(R"({"layouts": [{"name": "p", "keys": [["back", "clear"]]}],
        "modifiers": [{"icon": "back", "path": "%1"},
                      {"icon": "clear", "path": "%2"}]})")
                                .arg(picture, dir.filePath(QStringLiteral("missing.png")))
                                .toUtf8();
    auto keyboard = MakeKeyboardFromText(json, dir);
    QVERIFY(keyboard);

    TVirtualKey* back = FindKey(*keyboard, 0, QStringLiteral("back"));
    QVERIFY(back);
    QVERIFY(!back->icon().isNull());
    // A key that shows an icon has no text, yet it still emits its name when clicked.
    QVERIFY(back->text().isEmpty());

    // A key whose picture cannot be loaded shows its name.
    TVirtualKey* clear = FindKey(*keyboard, 0, QStringLiteral("clear"));
    QVERIFY(clear);
    QVERIFY(clear->icon().isNull());
    QCOMPARE(clear->text(), QStringLiteral("clear"));

    QSignalSpy emitted(keyboard.get(), &TVirtualKeyboard::keyPressed);
    back->click();
    QCOMPARE(emitted.count(), 1);
    QCOMPARE(emitted.at(0).at(0).toString(), QStringLiteral("back"));
}

void TestKeyboard::layoutReadingRules()
{
    // A row that is not an array is an empty row; a non-string element is a
    // key without a name; a later modifier replaces an earlier one; a span
    // that is no number takes one column; a switch to a missing page keeps
    // the current page and emits nothing; "locale" may be absent.
    const QString json = QStringLiteral(R"({
        "layouts": [
            {"name": "a", "keys": [["x", "y", "z"], 7, ["go", 5, "w"], "row"]},
            {"name": "b", "keys": []}
        ],
        "modifiers": [
            {"keyspan": "x", "span": "3"},
            {"keyspan": "x", "span": "2", "switchkey": "go", "layout": "nowhere"},
            {"keyspan": "y", "span": "wide"},
            "not an object",
            {"switchkey": "w", "layout": "b"}
        ]
    })");
    QWidget host;
    auto* layout = new TVirtualKeyLayout(json, &host);
    // The sample has no "locale" member, so the locale comes back empty instead of the reading
    // failing.
    QVERIFY(layout->locale().isEmpty());
    QCOMPARE(layout->layoutIndex(QStringLiteral("a")), 0);
    // Page names are matched case-sensitively, and unknown names give -1.
    QCOMPARE(layout->layoutIndex(QStringLiteral("A")), -1);
    QCOMPARE(layout->layoutAt(2), nullptr);
    QCOMPARE(layout->layoutAt(-1), nullptr);

    QGridLayout* grid = layout->layoutAt(0);
    QVERIFY(grid);
    struct Cell { QString name; int row, column, span; };
    const QList<Cell> cells{{"x", 0, 0, 2}, {"y", 0, 2, 1}, {"z", 0, 3, 1},
                            {"go", 2, 0, 1}, {"", 2, 1, 1}, {"w", 2, 2, 1}};
    QCOMPARE(grid->count(), cells.size());
    for (const Cell& cell : cells) {
        int index = -1;
        for (int i = 0; i < grid->count() && index < 0; ++i) {
            int r, c, rs, cs;
            grid->getItemPosition(i, &r, &c, &rs, &cs);
            if (r == cell.row && c == cell.column)
                index = i;
        }
        QVERIFY2(index >= 0, qPrintable(cell.name));
        QCOMPARE(grid->itemAt(index)->widget()->objectName(), cell.name);
        int r, c, rs, cs;
        grid->getItemPosition(index, &r, &c, &rs, &cs);
        QCOMPARE(cs, cell.span);
        // Keys are parented to the widget given to the layout, here host, not to the grid.
        QCOMPARE(grid->itemAt(index)->widget()->parentWidget(), &host);
    }
    // The rows that are not arrays add no items, so the grid reports only the three rows up to the
    // last key.
    QCOMPARE(grid->rowCount(), 3);

    // The same rules seen through the keyboard.
    QTemporaryDir dir;
    auto keyboard = MakeKeyboardFromText(json.toUtf8(), dir);
    QVERIFY(keyboard);
    QSignalSpy emitted(keyboard.get(), &TVirtualKeyboard::keyPressed);
    // go switches to a page named "nowhere", which does not exist, so the page stays at 0 and
    // nothing is emitted.
    FindKey(*keyboard, 0, QStringLiteral("go"))->click();
    QCOMPARE(keyboard->currentIndex(), 0);
    QCOMPARE(emitted.count(), 0);
    TVirtualKey* unnamed = nullptr;
    for (TVirtualKey* key : keyboard->widget(0)->findChildren<TVirtualKey*>()) {
        if (key->objectName().isEmpty())
            unnamed = key;
    }
    QVERIFY(unnamed);
    unnamed->click();
    QCOMPARE(emitted.count(), 1);
    // The unnamed key emits an empty name.
    QCOMPARE(emitted.at(0).at(0).toString(), QString());
    FindKey(*keyboard, 0, QStringLiteral("w"))->click();
    QCOMPARE(keyboard->currentIndex(), 1);
}

void TestKeyboard::malformedLayoutStops_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fromFile");
    QTest::addColumn<QString>("failure");

    // Smallest layout that passes every check, used for the two success cases, from text and from
    // a file.
    const QString good = QStringLiteral(R"({"layouts": [{"name": "p", "keys": [["a"]]}], "modifiers": []})");
    QTest::newRow("valid") << good << false << QString();
    QTest::newRow("valid file") << good << true << QString();
    // A null text tells the test function to write no file, so the child gets a path that does not
    // exist.
    QTest::newRow("missing file") << QString() << true << "file.open";
    // Each failure string is the text of the check that the child is expected to print after
    // "Keyboard layout check failed: ".
    QTest::newRow("empty text") << QString() << false << "!json.isNull() && !json.isEmpty()";
    QTest::newRow("syntax error") << "{\"layouts\": [" << false << "!obj.isEmpty()";
    QTest::newRow("empty object") << "{}" << false << "!obj.isEmpty()";
    QTest::newRow("layouts not array")
        << R"({"layouts": {}, "modifiers": []})" << false << "value.isArray()";
    QTest::newRow("modifiers missing")
        << R"({"layouts": []})" << false << "value.isArray()";
    QTest::newRow("page not object")
        << R"({"layouts": [3], "modifiers": []})" << false << "!obj.isEmpty()";
    QTest::newRow("page name number")
        << R"({"layouts": [{"name": 1, "keys": []}], "modifiers": []})" << false
        << "value.isString()";
    QTest::newRow("keys missing")
        << R"({"layouts": [{"name": "p"}], "modifiers": []})" << false << "value.isArray()";
    // A span modifier needs a "span" given as a string; a number fails the same check as a missing
    // value.
    QTest::newRow("span without partner")
        << R"({"layouts": [], "modifiers": [{"keyspan": "a"}]})" << false << "value.isString()";
    QTest::newRow("span as number")
        << R"({"layouts": [], "modifiers": [{"keyspan": "a", "span": 2}]})" << false
        << "value.isString()";
    QTest::newRow("icon path missing")
        << R"({"layouts": [], "modifiers": [{"icon": "a"}]})" << false << "value.isString()";
    QTest::newRow("switch target not text")
        << R"({"layouts": [], "modifiers": [{"switchkey": "a", "layout": []}]})" << false
        << "value.isString()";
}

void TestKeyboard::malformedLayoutStops()
{
    QFETCH(QString, text);
    QFETCH(bool, fromFile);
    QFETCH(QString, failure);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child runs with the offscreen platform so that it can build widgets without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (fromFile) {
        const QString path = dir.filePath(QStringLiteral("layout.json"));
        if (!text.isNull()) {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(text.toUtf8());
        }
        env.insert(QString::fromLatin1(ChildFileVar), path);
    } else {
        env.insert(QString::fromLatin1(ChildTextVar), text);
    }

    QProcess child;
    child.setProcessEnvironment(env);
    // Starts this same test executable; the variables set above make its main take the RunChild
    // path.
    child.start(QCoreApplication::applicationFilePath(), {});
    // The 60 second limit leaves room for slow machines; a child that never finishes fails the
    // test here.
    QVERIFY(child.waitForFinished(60000));
    const QString errors = QString::fromUtf8(child.readAllStandardError());

    if (failure.isEmpty()) {
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        return;
    }
    // A failed check may abort the child or end it with a non-zero code, so both count as stopped.
    const bool stopped = child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0;
    QVERIFY2(stopped, qPrintable(errors));
    QVERIFY2(errors.contains(QStringLiteral("Keyboard layout check failed: ") + failure),
             qPrintable(errors));
}

void TestKeyboard::keysKeepFocus()
{
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* edit = new QLineEdit(&window);
    column->addWidget(edit);
    QFile file(BuiltInLayout);
    auto* keyboard = new TVirtualKeyboard(file, &window, QLocale::c());
    column->addWidget(keyboard);
    window.show();
    // The window must be active, or focus cannot be set and checked.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), edit);

    QCOMPARE(keyboard->focusPolicy(), Qt::NoFocus);
    // Caps and 123 change the shown page, so each name is looked up on the current page: 123 is
    // found on the capitals page and back on the numerical page.
    for (const QString& name : {QStringLiteral("ф"), QStringLiteral("Caps"),
                                QStringLiteral("123"), QStringLiteral("back")}) {
        TVirtualKey* button = FindKey(*keyboard, keyboard->currentIndex(), name);
        QVERIFY2(button, qPrintable(name));
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        QTest::mouseClick(button, Qt::LeftButton);
        // Focus has to stay in the line edit after every click, or typed keys would lose their
        // target.
        QCOMPARE(QApplication::focusWidget(), edit);
    }
}

void TestKeyboard::labelFitting_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("start");

    QTest::newRow("letter on a roomy key") << "Ж" << QSize(60, 50) << 8.0;
    QTest::newRow("word on a wide key") << "АБВ" << QSize(110, 45) << 10.0;
    // At 30 pt "return" cannot fit in 60 x 40, so the first resize must shrink the font.
    QTest::newRow("too big to start") << "return" << QSize(60, 40) << 30.0;
    QTest::newRow("tiny key") << "W" << QSize(24, 24) << 12.0;
}

void TestKeyboard::labelFitting()
{
    QFETCH(QString, text);
    QFETCH(QSize, size);
    QFETCH(double, start);

    // The test's fitting rule: the label's bounding box must be more than 8 px smaller than the
    // key in both width and height.
    const auto fits = [&](double points) {
        QFont font;
        font.setPointSizeF(points);
        const QRect bounds = QFontMetrics(font).boundingRect(text);
        return bounds.height() < size.height() - 8 && bounds.width() < size.width() - 8;
    };
    // Sends a resize event with an unchanged size, so the key's resize handling runs once without
    // a real geometry change.
    const auto resizeOnce = [](TVirtualKey& key) {
        QResizeEvent event(key.size(), key.size());
        QCoreApplication::sendEvent(&key, &event);
    };

    // The two 24s are the key's minimum size, checked right below; the "keywidth" and "keyheight"
    // properties are expected to resize the key to the size under test.
    TVirtualKey key(text, QString(), 24, 24);
    QCOMPARE(key.text(), text);
    QCOMPARE(key.minimumSize(), QSize(24, 24));
    QCOMPARE(key.sizePolicy().horizontalPolicy(), QSizePolicy::MinimumExpanding);
    QCOMPARE(key.sizePolicy().verticalPolicy(), QSizePolicy::MinimumExpanding);
    key.setProperty("keywidth", size.width());
    key.setProperty("keyheight", size.height());
    QCOMPARE(key.size(), size);
    QCOMPARE(key.property("keywidth").toInt(), size.width());

    QFont first;
    first.setPointSizeF(start);
    key.setFont(first);

    // One resize moves the label by one half point at most.
    resizeOnce(key);
    const double after = key.font().pointSizeF();
    // The three cases are exclusive: shrink when the start size is too big, grow when half a point
    // more still fits, otherwise keep the size.
    if (!fits(start))
        QCOMPARE(after, start - 0.5);
    else if (fits(start + 0.5))
        QCOMPARE(after, start + 0.5);
    else
        QCOMPARE(after, start);

    // Repeated resizes settle on the largest half-point size that fits.
    for (int i = 0; i < 100; ++i)
        resizeOnce(key);
    const double settled = key.font().pointSizeF();
    QVERIFY2(fits(settled), qPrintable(QString::number(settled)));
    QVERIFY2(!fits(settled + 0.5), qPrintable(QString::number(settled)));
    resizeOnce(key);
    QCOMPARE(key.font().pointSizeF(), settled);
}

void TestKeyboard::keysSuitHostArea()
{
    // The keyboard under a panel in a 1024 x 600 frame between two button
    // columns: every key of every page is whole, finger-sized and readable.
    QWidget frame;
    frame.setFixedSize(1024, 600);
    QFont bold(QStringLiteral("Liberation Sans"), 12, QFont::Bold);
    frame.setFont(bold);
    auto* outer = new QHBoxLayout(&frame);
    outer->setContentsMargins(0, 0, 0, 0);
    // Each side column is 64 + 2 * 9 + 2 = 84 px wide, so the centre of the 1024 px frame keeps
    // 856 px for the keyboard.
    const auto buttonColumn = [&] {
        auto* column = new QFrame(&frame);
        column->setFrameShape(QFrame::Box);
        column->setFixedWidth(64 + 2 * 9 + 2);
        return column;
    };
    auto* centre = new QWidget(&frame);
    auto* rows = new QVBoxLayout(centre);
    rows->setContentsMargins(0, 0, 0, 0);
    auto* base = new QWidget(centre);
    auto* grid = new QGridLayout(base);
    grid->setContentsMargins(0, 0, 0, 0);
    // Row 0 holds the panel and takes all spare height, which pushes the keyboard down against the
    // bottom of base.
    grid->setRowStretch(0, 1);
    auto* panel = new QWidget(base);
    panel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->addWidget(new QLineEdit(panel));
    panelLayout->addStretch();
    grid->addWidget(panel, 0, 0);
    QFile file(BuiltInLayout);
    auto* keyboard = new TVirtualKeyboard(file, &frame, QLocale(QLocale::Russian, QLocale::Russia));
    grid->addWidget(keyboard, 1, 0);
    auto* bottom = new QFrame(centre);
    bottom->setFrameShape(QFrame::Box);
    // The bottom bar has the same 84 px size as the side columns, but in height.
    bottom->setFixedHeight(64 + 2 * 9 + 2);
    rows->addWidget(base);
    rows->addWidget(bottom);
    outer->addWidget(buttonColumn());
    outer->addWidget(centre);
    outer->addWidget(buttonColumn());
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));

    const QString shots = qEnvironmentVariable("KEYBOARD_SHOTS_DIR");
    const QStringList names{"рус", "РУС", "en", "EN", "numerical", "number"};
    for (int page = 0; page < keyboard->count(); ++page) {
        keyboard->setCurrentIndex(page);
        // Processing events lets the new page lay out its keys before their geometry is measured.
        QApplication::processEvents();
        // Every page must keep the same 200 px height and stay on the bottom edge of base while
        // pages change.
        QCOMPARE(keyboard->height(), 200);
        QCOMPARE(keyboard->geometry().bottom(), base->rect().bottom());
        QVERIFY(keyboard->width() > 800);
        QWidget* pageWidget = keyboard->currentWidget();
        // Only the keys of the shown page are direct children of its widget;
        // FindDirectChildrenOnly leaves out anything that a key owns.
        const QList<TVirtualKey*> keys =
            pageWidget->findChildren<TVirtualKey*>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(!keys.isEmpty());
        for (TVirtualKey* key : keys) {
            const QString what = names.at(page) + QLatin1Char('/') + key->objectName();
            QVERIFY2(key->isVisible(), qPrintable(what));
            QVERIFY2(pageWidget->rect().contains(key->geometry()), qPrintable(what));
            QVERIFY2(key->width() >= 40 && key->height() >= 40, qPrintable(what));
            const QRect label = QFontMetrics(key->font()).boundingRect(key->text());
            QVERIFY2(label.width() < key->width() && label.height() < key->height(),
                     qPrintable(what));
        }
        // Screenshots are saved only when KEYBOARD_SHOTS_DIR is set, one file per page index.
        if (!shots.isEmpty())
            frame.grab().save(QStringLiteral("%1/keyboard_%2.png").arg(shots).arg(page));
    }
}

int main(int argc, char* argv[])
{
    // The application object is needed in both modes, because the child also builds widgets.
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(ChildTextVar) || qEnvironmentVariableIsSet(ChildFileVar))
        return RunChild();
    TestKeyboard test;
    // Sets the source path that QFINDTESTDATA and other test data lookups use, before the test
    // object runs.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_keyboard.moc"
