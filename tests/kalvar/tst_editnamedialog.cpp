// Edit-name dialog: its form in a host frame, the 50-character name, the
// hidden comment coming back unchanged, the name check on Ok, Cancel; and
// the plant actions running it on a small real database.

#include "EditNameDialog.h"
#include "MessageBoxWatcher.h"
#include "TemplateWin.h"
#include "DatabaseFixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

using namespace dbtest;

namespace {

// Looks up the name editor by its object name, which the dialog has to keep stable for these
// helpers.
QLineEdit* NameEdit(QWidget* dialog)
{
    return dialog->findChild<QLineEdit*>("lineEdit_Name");
}

QString Title(QWidget* dialog)
{
    return dialog->findChild<QLabel*>("label_Title")->text();
}

// A frame holding the dialog, as the callers build it.
struct TRig
{
    // Builds the dialog the way its callers do: the frame owns it through widgetBase, so the
    // frame's unique_ptr also takes care of the dialog.
    explicit TRig(bool validate = true)
        : frame(CreateTemplateWin(nullptr))
        , dialog(new TEditNameDialog(frame->widgetBase, validate))
    {
        frame->SetWidget(dialog);
    }
    std::unique_ptr<TTemplateWin> frame;
    TEditNameDialog* dialog;
};

// Plays one step for each showing of an edit-name dialog in a frame; a
// step must end the showing (Ok accepted or Cancel). A showing that a step
// leaves open, or one with no step left, is cancelled and counted as
// unexpected.
class TDialogScript
{
public:
    using TStep = std::function<void(TEditNameDialog* dialog, TTemplateWin* frame)>;

    // A timer polls every 5 ms and handles at most one showing per shot, so steps run one after
    // another, in order.
    explicit TDialogScript(QList<TStep> steps)
        : m_steps(std::move(steps))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }

    int shows = 0;
    int unexpected = 0;
    QStringList titles; // the title at each showing
    QStringList names;  // the name in the editor at each showing

private:
    // A step that clicks Ok may open a message box and spin a nested event loop. That loop fires
    // the timer again, and the m_busy guard keeps poll from reacting while a step is still
    // running.
    void poll()
    {
        if (m_busy)
            return;
        // Takes the first edit-name dialog whose top window is a visible TTemplateWin; hidden
        // frames left over from earlier showings are skipped.
        for (QWidget* w : QApplication::allWidgets()) {
            auto* dialog = qobject_cast<TEditNameDialog*>(w);
            auto* frame = dialog ? qobject_cast<TTemplateWin*>(dialog->window()) : nullptr;
            if (!frame || !frame->isVisible())
                continue;
            m_busy = true;
            // Title and name are recorded before the step runs, so they show what the dialog
            // offered, not what the step typed.
            titles << Title(dialog);
            names << NameEdit(dialog)->text();
            // Steps are picked by how many showings came before; once they run out, the showing is
            // still counted but no step runs for it.
            if (shows < m_steps.size())
                m_steps.at(shows)(dialog, frame);
            ++shows;
            // A frame still visible after its step was not ended by it, as happens when a typed
            // name is refused, so it is counted as unexpected and cancelled.
            if (frame->isVisible()) {
                ++unexpected;
                frame->toolButton_Cancel->click();
            }
            m_busy = false;
            return;
        }
    }

    QList<TStep> m_steps;
    QTimer m_timer;
    bool m_busy = false;
};

// If Ok is refused, the frame stays open and the script marks that showing as unexpected.
TDialogScript::TStep Type(const QString& name)
{
    return [name](TEditNameDialog* dialog, TTemplateWin* frame) {
        NameEdit(dialog)->setText(name);
        frame->toolButton_Ok->click();
    };
}

TDialogScript::TStep Cancel()
{
    return [](TEditNameDialog*, TTemplateWin* frame) { frame->toolButton_Cancel->click(); };
}

// Joins title and text, so that a single list comparison checks which boxes appeared and in what
// order.
QStringList BoxTexts(const TMessageBoxWatcher& boxes)
{
    QStringList result;
    for (const TMessageBoxWatcher::TSeenBox& box : boxes.seen)
        result << box.title + " | " + box.text;
    return result;
}

} // namespace

class tst_EditNameDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void formInItsFrame_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::newRow("new") << QString() << "Новое наименование";
        QTest::newRow("existing") << "ПС 110 кВ Северная" << "Исправить наименование";
    }
    void formInItsFrame()
    {
        QFETCH(QString, name);
        QFETCH(QString, title);
        TRig rig;
        // Before SetValues the title label still shows the plain "Наименование"; SetValues sets
        // the "new" title for an empty name and the "edit" title otherwise.
        QCOMPARE(Title(rig.dialog), QString("Наименование"));
        rig.dialog->SetValues(name, "Ввод 1");
        QCOMPARE(Title(rig.dialog), title);
        QCOMPARE(NameEdit(rig.dialog)->text(), name);
        QCOMPARE(rig.dialog->windowTitle(), QString("Наименование"));

        TTemplateWin* frame = rig.frame.get();
        QVERIFY(frame->toolButton_Ok->isEnabled());
        QVERIFY(frame->toolButton_Cancel->isEnabled());
        QVERIFY(frame->toolButton_Keyboard->isEnabled());
        QVERIFY(!frame->toolButton_Database->isEnabled());

        // open() returns at once, so the frame has to become the active window before focus is
        // checked.
        frame->open();
        QVERIFY(QTest::qWaitForWindowActive(frame));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(NameEdit(rig.dialog)));
        // The comment row stays hidden.
        QVERIFY(!rig.dialog->findChild<QLabel*>("label_Comment")->isVisible());
        QVERIFY(!rig.dialog->findChild<QPlainTextEdit*>("plainTextEdit_Comment")->isVisible());
        QCOMPARE(rig.dialog->findChild<QLabel*>("label_Comment")->text(), QString("Примечание"));
        // The dialog is closed before the rig goes out of scope.
        frame->reject();
    }

    void nameIsAtMostFiftyCharacters()
    {
        TRig rig;
        // "Подстанция " is 11 characters, plus 39 more, which makes exactly 50.
        const QString fifty = QString("Подстанция ") + QString(39, QChar(u'Ж'));
        QCOMPARE(fifty.size(), 50);
        // A 51-character name is cut back to the first 50.
        rig.dialog->SetValues(fifty + "Z", QString());
        QCOMPARE(NameEdit(rig.dialog)->text(), fifty);

        rig.dialog->SetValues(QString(45, QChar(u'я')), QString());
        rig.frame->open();
        QVERIFY(QTest::qWaitForWindowActive(rig.frame.get()));
        // With 45 characters already there, only the first five of the ten typed digits fit.
        QTest::keyClicks(NameEdit(rig.dialog), "1234567890");
        QString name;
        // GetValues accepts a null pointer when the comment is not wanted.
        QVERIFY(rig.dialog->GetValues(name, nullptr));
        QCOMPARE(name, QString(45, QChar(u'я')) + "12345");
        rig.frame->reject();
    }

    void valuesComeBackAsGiven_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("comment");
        // Blanks, line ends (LF and CR LF), no-break spaces and tabs must all come back as given,
        // since neither value is trimmed or normalised.
        QTest::newRow("no comment") << "ПС Южная" << QString();
        QTest::newRow("blanks kept") << "  ПС  Южная " << "  Ввод 2  ";
        QTest::newRow("lines") << "Цех 3" << "Ввод 1\nВвод 2\n";
        QTest::newRow("CR LF") << "Цех 3" << "Ввод 1\r\nВвод 2";
        QTest::newRow("no-break space") << "Цех 3" << QString("10\u00A0кВ, яч.\u00A05");
        QTest::newRow("tab") << "Цех 3" << "А\tБ";
    }
    void valuesComeBackAsGiven()
    {
        QFETCH(QString, name);
        QFETCH(QString, comment);
        TRig rig;
        rig.dialog->SetValues(name, comment);
        // Both outputs start as "x", so a GetValues that left them untouched would fail the
        // comparisons.
        QString gotName = "x";
        QString gotComment = "x";
        QVERIFY(rig.dialog->GetValues(gotName, &gotComment));
        QCOMPARE(gotName, name);
        QCOMPARE(gotComment, comment);
    }

    // Ok is pressed until the frame is accepted; each refusal shows the
    // critical box and puts the folder form of the name into the editor.
    void okChecksTheName_data()
    {
        // offered is the editor text after each refused Ok. The check either swaps a bad character
        // for "_" or drops one trailing point, then waits for the next Ok.
        QTest::addColumn<bool>("validate");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("offered"); // editor text after each refusal
        QTest::newRow("plain") << true << "ПС 110 кВ Южная" << QStringList();
        QTest::newRow("letter case") << true << "пс ЮЖНАЯ" << QStringList();
        QTest::newRow("slash between numbers") << true << "ТП 10/0,4 кВ" << QStringList{"ТП 10_0,4 кВ"};
        QTest::newRow("trailing point") << true << "Ячейка 5." << QStringList{"Ячейка 5"};
        // Each refusal drops one point, so it takes three refusals before "Секция" is accepted.
        QTest::newRow("three points") << true << "Секция..."
                                      << QStringList{"Секция..", "Секция.", "Секция"};
        QTest::newRow("closing quote") << true << "ПС «Заря»" << QStringList{"ПС «Заря_"};
        // A run of several bad characters (":/\") becomes one "_", and the trailing "?" becomes
        // another, which gives "А_Б_".
        QTest::newRow("run of characters") << true << "А:/\\Б?" << QStringList{"А_Б_"};
        // The lone point is dropped, and the empty text that remains is then accepted; an empty
        // name is accepted straight away, with no box.
        QTest::newRow("only a point") << true << "." << QStringList{""};
        QTest::newRow("empty") << true << "" << QStringList();
        // With validation off, even a slash is accepted at the first Ok.
        QTest::newRow("off: slash") << false << "ТП 10/0,4 кВ" << QStringList();
        QTest::newRow("off: empty") << false << "" << QStringList();
    }
    void okChecksTheName()
    {
        QFETCH(bool, validate);
        QFETCH(QString, typed);
        QFETCH(QStringList, offered);
        TRig rig(validate);
        rig.dialog->SetValues(QString(), QString());
        QSignalSpy accepted(rig.frame.get(), &QDialog::accepted);
        TMessageBoxWatcher boxes;
        rig.frame->open();
        NameEdit(rig.dialog)->setText(typed);

        QStringList seen;
        // At most five presses; whenever the frame is still open after one, the text it offers
        // back is recorded.
        for (int i = 0; i < 5 && rig.frame->isVisible(); ++i) {
            rig.frame->toolButton_Ok->click();
            if (rig.frame->isVisible())
                seen << NameEdit(rig.dialog)->text();
        }
        QCOMPARE(seen, offered);
        QCOMPARE(accepted.count(), 1);
        QCOMPARE(rig.frame->result(), int(QDialog::Accepted));
        // Every refusal shows exactly one critical box, with the dialog's own title.
        QCOMPARE(boxes.count(), offered.size());
        for (const TMessageBoxWatcher::TSeenBox& box : boxes.seen) {
            QCOMPARE(box.icon, QMessageBox::Critical);
            QCOMPARE(box.title, QString("Наименование"));
            QCOMPARE(box.text, QString("Некорректное наименование !"));
            QCOMPARE(box.buttons, QStringList{"OK"});
        }
        QString name;
        rig.dialog->GetValues(name, nullptr);
        // The accepted name is the typed one when nothing was refused, and otherwise the last text
        // offered.
        QCOMPARE(name, offered.isEmpty() ? typed : offered.last());
    }

    void cancelRejectsWhateverWasTyped()
    {
        TRig rig;
        rig.dialog->SetValues("ПС Южная", QString());
        QSignalSpy rejected(rig.frame.get(), &QDialog::rejected);
        TMessageBoxWatcher boxes;
        rig.frame->open();
        NameEdit(rig.dialog)->setText("ТП 10/0,4");
        // A refused Ok leaves the frame open, so the Cancel that follows is what ends the showing.
        rig.frame->toolButton_Ok->click(); // refused, stays open
        QVERIFY(rig.frame->isVisible());
        rig.frame->toolButton_Cancel->click();
        QVERIFY(!rig.frame->isVisible());
        QCOMPARE(rejected.count(), 1);
        QCOMPARE(rig.frame->result(), int(QDialog::Rejected));
        QCOMPARE(boxes.count(), 1);
    }

    // ------------------------------------------------ the plant actions

    void installedForTheLevels()
    {
        TDatabaseFixture db;
        // The hook is empty until InstallEditNameDialog sets it.
        QVERIFY(!DatabaseScreens.EditName);
        InstallEditNameDialog();
        QVERIFY(DatabaseScreens.EditName);

        // The hook without an accept function ends at the first accepted Ok.
        TDialogScript script({Type("ПС Южная")});
        // An empty name gives the "new" form; with no accept function, the first accepted Ok ends
        // the call and it returns true.
        QVERIFY(DatabaseScreens.EditName(&db.Owner, QString(), QString(), {}));
        QCOMPARE(script.shows, 1);
        QCOMPARE(script.unexpected, 0);
    }

    void addPlants()
    {
        TDatabaseFixture db;
        QVERIFY(db.load());
        InstallEditNameDialog();
        TDBLevel* base = db.baseLevel();
        TMessageBoxWatcher boxes;

        // The first step types a name with a slash; its first Ok is refused and the offered "ТП
        // 10_0,4 кВ" is accepted by the second Ok. That offered name becomes the plant's name and
        // the name of its folder.
        TDialogScript script({
            [](TEditNameDialog* dialog, TTemplateWin* frame) {
                NameEdit(dialog)->setText("ТП 10/0,4 кВ");
                frame->toolButton_Ok->click(); // refused and offered back
                frame->toolButton_Ok->click();
            },
            Type("Ячейка 1"),
            Cancel(),
        });
        QVERIFY(base->OnAddSubdivision());
        TDBLevel* plant = base->FindChild("ТП 10_0,4 кВ");
        QVERIFY(plant);
        QVERIFY(QFileInfo(db.base("ТП 10_0,4 кВ")).isDir());
        QCOMPARE(BoxTexts(boxes), QStringList{"Наименование | Некорректное наименование !"});

        // A subdivision of the new plant, then a cancelled one.
        QVERIFY(plant->OnAddSubdivision());
        QVERIFY(plant->FindChild("Ячейка 1"));
        QVERIFY(QFileInfo(db.base("ТП 10_0,4 кВ/Ячейка 1")).isDir());
        // A cancelled showing makes OnAddSubdivision return false, and it adds neither a child nor
        // a folder.
        QVERIFY(!plant->OnAddSubdivision());
        QCOMPARE(plant->ChildCount(), 1);
        QCOMPARE(QDir(db.base("ТП 10_0,4 кВ")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);

        // All three showings come up with the "new" title and an empty editor.
        QCOMPARE(script.titles, QStringList(3, "Новое наименование"));
        QCOMPARE(script.names, QStringList(3, QString()));
        QCOMPARE(script.unexpected, 0);
        QCOMPARE(boxes.count(), 1);
    }

    void addRefusesTakenAndUnusableNames()
    {
        TDatabaseFixture db;
        QVERIFY(QDir().mkpath(db.base("ПС Северная")));
        QVERIFY(db.load());
        InstallEditNameDialog();
        TDBLevel* base = db.baseLevel();
        TMessageBoxWatcher boxes;

        // Taken or blank names bring the dialog back, each time with the last typed text still in
        // the editor, until an unused name is accepted.
        TDialogScript script({
            Type("пс северная"), // taken, letter case ignored
            Type("   "),         // blank: no folder can carry it
            Type(""),            // empty: shown again without a box
            Type("ПС Южная"),
        });
        QVERIFY(base->OnAddSubdivision());
        QCOMPARE(script.shows, 4);
        QCOMPARE(script.unexpected, 0);
        // What was typed stays in the editor when the dialog comes back.
        QCOMPARE(script.names, (QStringList{"", "пс северная", "   ", ""}));
        // These boxes carry the dialog's title rather than "Наименование"; the blank entry gives
        // the same "already exists" text as the taken one, and the empty entry gives no box at
        // all.
        QCOMPARE(BoxTexts(boxes), QStringList(2, "Новое наименование | Такое наименование уже есть !"));
        for (const TMessageBoxWatcher::TSeenBox& box : boxes.seen)
            QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(QDir(db.base()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                 (QStringList{"ПС Северная", "ПС Южная"}));
    }

    void renamePlantRenamesItsFolder()
    {
        TDatabaseFixture db;
        // The plant has an object inside it, so the rename must move that object's folder and file
        // too.
        QVERIFY(db.makeObject("ПС Северная/Т-1", "Т-1"));
        QVERIFY(db.load());
        InstallEditNameDialog();
        TDBLevel* plant = db.baseLevel()->FindChild("ПС Северная");
        QVERIFY(plant);
        TDBLevel* object = plant->FindChild("Т-1");
        QVERIFY(object);
        const QString comment = QString("Ввод\u00A01\r\nОРУ 110 кВ");
        // The comment is set straight on the plant, to check that the hidden comment field gives
        // it back unchanged after the rename.
        plant->Comment = comment;
        TMessageBoxWatcher boxes;

        TDialogScript script({
            [](TEditNameDialog*, TTemplateWin* frame) { frame->toolButton_Ok->click(); }, // unchanged
            Type("ПС Северная-2"),
        });
        // Ok with the name unchanged brings the dialog back without a box; only the second step's
        // new name ends the edit.
        QVERIFY(plant->OnEdit());
        QCOMPARE(script.shows, 2);
        QCOMPARE(script.unexpected, 0);
        QCOMPARE(script.titles, QStringList(2, "Исправить наименование"));
        QCOMPARE(script.names, QStringList(2, "ПС Северная"));
        QCOMPARE(boxes.count(), 0);

        QCOMPARE(plant->Name(), QString("ПС Северная-2"));
        QCOMPARE(plant->Comment, comment);
        // The old folder is gone and the object file now sits under the new folder.
        QVERIFY(!QFileInfo::exists(db.base("ПС Северная")));
        QVERIFY(QFileInfo(db.base("ПС Северная-2/Т-1/object.json")).isFile());
        QCOMPARE(plant->Path(), QDir(db.base("ПС Северная-2")).absolutePath());
        QCOMPARE(object->Path(), QDir(db.base("ПС Северная-2/Т-1")).absolutePath());
        // The path lookup returns the same object pointer, so the tree was updated in place and
        // not rebuilt.
        QCOMPARE(db.find("ПС Северная-2 » Т-1"), object);
    }

    void renameRefusesASiblingsNameAndAllowsItsOwnInOtherCase()
    {
        TDatabaseFixture db;
        QVERIFY(QDir().mkpath(db.base("ПС Северная")));
        QVERIFY(QDir().mkpath(db.base("ПС Южная")));
        QVERIFY(db.load());
        InstallEditNameDialog();
        TDBLevel* plant = db.baseLevel()->FindChild("ПС Южная");
        QVERIFY(plant);
        TMessageBoxWatcher boxes;

        {
            // Each script sits in its own block, so its timer stops before the next script starts
            // and the two never poll at the same time.
            TDialogScript script({Type("пс северная"), Cancel()});
            QVERIFY(!plant->OnEdit());
            QCOMPARE(script.shows, 2);
            QCOMPARE(script.unexpected, 0);
            QCOMPARE(script.names, (QStringList{"ПС Южная", "пс северная"}));
        }
        // The refusal box carries the "edit" title this time, and the cancel afterwards leaves the
        // name and the folders as they were.
        QCOMPARE(BoxTexts(boxes), QStringList{"Исправить наименование | Такое наименование уже есть !"});
        QCOMPARE(boxes.seen.first().icon, QMessageBox::Critical);
        QCOMPARE(plant->Name(), QString("ПС Южная"));
        QCOMPARE(QDir(db.base()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                 (QStringList{"ПС Северная", "ПС Южная"}));

        // The only sibling with that name is the plant itself.
        {
            // Changing only the letter case of its own name is accepted without a box, and the
            // folder is renamed to the new case.
            TDialogScript script({Type("ПС ЮЖНАЯ")});
            QVERIFY(plant->OnEdit());
            QCOMPARE(script.unexpected, 0);
        }
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(plant->Name(), QString("ПС ЮЖНАЯ"));
        QCOMPARE(QDir(db.base()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                 (QStringList{"ПС Северная", "ПС ЮЖНАЯ"}));
    }
};

QTEST_MAIN(tst_EditNameDialog)
#include "tst_editnamedialog.moc"
