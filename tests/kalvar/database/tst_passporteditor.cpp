// Passport editor: filling and reading back, the round trip into
// "object.json" through the object actions, the copy from another object
// through the database dialog, power mirroring, the consistency rules of
// windings and tap changers, the checks of Ok and the two sub-editors.

#include "DatabaseFixture.h"
#include "PassportSample.h"

#include "MessageBoxWatcher.h"
#include "MessageBoxes.h"
#include "Settings.h"
#include "TemplateWin.h"
#include "database/DatabaseWin.h"
#include "database/NoLoadParamsWin.h"
#include "database/OLTCVoltagesWin.h"
#include "database/ObjectParamWin.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Typed access to the widgets of a panel by object name.
struct TForm
{
    QWidget* panel;

    // qFatal stops the whole run and prints the missing name, so a renamed widget fails with that
    // name rather than with a null dereference later.
    template <class T>
    T* get(const QString& name) const
    {
        T* widget = panel->findChild<T*>(name);
        if (!widget)
            qFatal("no widget %s", qPrintable(name));
        return widget;
    }
    QLineEdit* line(const QString& n) const { return get<QLineEdit>(n); }
    QDoubleSpinBox* dbl(const QString& n) const { return get<QDoubleSpinBox>(n); }
    QSpinBox* spin(const QString& n) const { return get<QSpinBox>(n); }
    QRadioButton* radio(const QString& n) const { return get<QRadioButton>(n); }
    QLabel* label(const QString& n) const { return get<QLabel>(n); }
    QPushButton* button(const QString& n) const { return get<QPushButton>(n); }
    QComboBox* combo(const QString& n) const { return get<QComboBox>(n); }
    // Visibility is measured relative to the panel because TRig never shows its frame, and plain
    // isVisible would be false for every widget.
    bool shown(const QString& n) const { return get<QWidget>(n)->isVisibleTo(panel); }
};

// A frame with the passport editor inside, as the object actions build it.
struct TRig
{
    // Unlike the frames opened by the object actions, this frame is never shown or run, so the
    // tests call the panel's methods directly.
    TRig()
        : frame(CreateTemplateWin(nullptr))
        , panel(new TObjectParamWin(frame->widgetBase))
        , form{panel}
    {
        frame->SetWidget(panel);
    }
    // Passes null for name and comment, so only the record is filled. The bool result is ignored
    // here.
    TObjectParams read() const
    {
        TObjectParams out;
        panel->GetParams(&out, nullptr, nullptr);
        return out;
    }

    std::unique_ptr<TTemplateWin> frame;
    TObjectParamWin* panel;
    TForm form;
};

// Serialises the record and keeps only its "OBJECT" part. The tests compare records as these JSON
// objects, which covers every field that ToJson writes.
QJsonObject ObjectJson(TObjectParams record)
{
    QJsonObject top;
    record.ToJson(top);
    return top.value("OBJECT").toObject();
}

// The panel of type T in a shown frame, with the frame it is in.
template <class T>
T* ShownPanel(TTemplateWin** frameOut = nullptr)
{
    // Scans every widget for a panel of type T whose top-level window is a visible TTemplateWin
    // and returns the first match. Panels in hidden or closed frames are skipped.
    const QList<QWidget*> widgets = QApplication::allWidgets();
    for (QWidget* w : widgets) {
        auto* panel = qobject_cast<T*>(w);
        auto* frame = panel ? qobject_cast<TTemplateWin*>(panel->window()) : nullptr;
        if (frame && frame->isVisible()) {
            if (frameOut)
                *frameOut = frame;
            return panel;
        }
    }
    return nullptr;
}

// Calls attempt every few milliseconds from the running event loops until
// it reports that it acted.
void Poll(std::function<bool()> attempt)
{
    // The timer lives on the heap and deletes itself. It gives up after 400 ticks of 5 ms, about
    // two seconds, with a warning.
    auto* timer = new QTimer;
    timer->setInterval(5);
    // The lambda is not mutable, so the tick count lives behind a shared pointer that the
    // connected copy can change.
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, attempt, tries] {
        if (++*tries > 400) {
            qWarning("nothing to act on");
            timer->deleteLater();
            return;
        }
        // The timer is stopped before the attempt because an attempt may click a button that opens
        // another modal loop. A running timer would fire again inside that loop and run the same
        // attempt a second time.
        timer->stop();
        TCloseModalsOnFailure closeOnFailure;
        // On success the timer is deleted once control returns to the event loop. Otherwise
        // polling goes on.
        if (attempt())
            timer->deleteLater();
        else
            timer->start();
    });
    timer->start();
}

// Runs action on the panel of type T once its frame is shown.
template <class T>
void WhenShown(std::function<void(T*, TTemplateWin*)> action)
{
    // The call must come before the blocking call that opens the frame, because the action only
    // runs from the event loop of that modal frame.
    Poll([action] {
        TTemplateWin* frame = nullptr;
        T* panel = ShownPanel<T>(&frame);
        if (!panel)
            return false;
        action(panel, frame);
        return true;
    });
}

// Runs action on the shown database dialog.
void WhenDatabaseShown(std::function<void(TDatabaseWin*)> action)
{
    // The database dialog is looked for among top-level windows and has to be visible, as with the
    // frames.
    Poll([action] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<TDatabaseWin*>(w); dialog && dialog->isVisible()) {
                action(dialog);
                return true;
            }
        }
        return false;
    });
}

// Chooses a winding's tap changer: 0 none, 1 on-load, 2 off-circuit.
void SetChanger(const TForm& f, const QString& winding, int kind)
{
    // The index is the kind, so SetChanger(f, "HV", 1) checks "radioButton_SwitchOLTCHV".
    static const char* const names[3] = {"radioButton_SwitchNone", "radioButton_SwitchOLTC", "radioButton_SwitchNLTC"};
    f.radio(QLatin1String(names[kind]) + winding)->setChecked(true);
}

// Returns -1 when none of the three buttons of the winding is checked.
int Changer(const TForm& f, const QString& winding)
{
    if (f.radio("radioButton_SwitchOLTC" + winding)->isChecked())
        return 1;
    if (f.radio("radioButton_SwitchNLTC" + winding)->isChecked())
        return 2;
    return f.radio("radioButton_SwitchNone" + winding)->isChecked() ? 0 : -1;
}

} // namespace

class TestPassportEditor : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test and resets NumberLocale to C, so passport numbers use a decimal point
    // unless a test changes it.
    void init() { NumberLocale = QLocale::c(); }

    void helperFunctions()
    {
        // The first argument is the winding: 0 gives upper case, 1 and 2 give lower case. Code 3
        // is "Z" on HV but "zn" on the others, and code 4 is empty.
        const QStringList hv = {"YN", "D", "Y", "Z", ""};
        const QStringList lower = {"yn", "d", "y", "zn", ""};
        for (int code = 0; code < 5; ++code) {
            QCOMPARE(VectorGroupText(0, code), hv[code]);
            QCOMPARE(VectorGroupText(1, code), lower[code]);
            QCOMPARE(VectorGroupText(2, code), lower[code]);
        }
        // A winding index of 3 or a code of -1 gives an empty string.
        QCOMPARE(VectorGroupText(3, 0), QString());
        QCOMPARE(VectorGroupText(0, -1), QString());

        // The first argument is the winding count. With 4 the lower windings take the split names;
        // with 2 the middle winding has no name; any out-of-range index gives an empty name.
        QCOMPARE(QStringList({WindingName(4, 0), WindingName(4, 1), WindingName(4, 2), WindingName(4, 3)}),
                 QStringList({"ВН", "НН1", "НН2", ""}));
        QCOMPARE(QStringList({WindingName(3, 0), WindingName(3, 1), WindingName(3, 2), WindingName(3, -1)}),
                 QStringList({"ВН", "СН", "НН", ""}));
        QCOMPARE(QStringList({WindingName(2, 0), WindingName(2, 1), WindingName(2, 2)}),
                 QStringList({"ВН", "", "НН"}));

        // The deviation is the absolute difference in percent of the reference: 95 against 100
        // gives 5, and -10 against 10 gives |−20|/10·100 = 200. A zero reference gives 0 and
        // avoids a division.
        QCOMPARE(DeviationPercent(5, 0), 0.0);
        QCOMPARE(DeviationPercent(105, 100), 5.0);
        QCOMPARE(DeviationPercent(95, 100), 5.0);
        QCOMPARE(DeviationPercent(-10, 10), 200.0);
    }

    void newObjectShowsDefaults()
    {
        TRig rig;
        const TObjectParams defaults;
        rig.panel->SetParams(&defaults, QString(), QString(), nullptr);
        const TForm& f = rig.form;

        QCOMPARE(f.line("lineEdit_TechnologyIndex")->text(), QString("Трансформатор"));
        // A new object's form puts focus on the technology index field.
        QCOMPARE(rig.frame->focusWidget(), f.line("lineEdit_TechnologyIndex"));
        QVERIFY(!f.shown("frame_ostrel"));
        QVERIFY(f.shown("frame_kalvar"));
        QCOMPARE(rig.frame->whatsThis(), QString("Добавление нового объекта испытаний в базу данных"));
        QVERIFY(rig.frame->toolButton_Ok->isEnabled());
        QVERIFY(rig.frame->toolButton_Cancel->isEnabled());
        QVERIFY(rig.frame->toolButton_Keyboard->isEnabled());
        // Here the Database button is on, unlike in the no-load frame.
        QVERIFY(rig.frame->toolButton_Database->isEnabled());
        QCOMPARE(f.line("lineEdit_Brand")->maxLength(), 50);
        QCOMPARE(f.line("lineEdit_BrandHA")->maxLength(), 100);

        // Connection buttons named after their codes.
        const QStringList texts = {f.radio("radioButton_YnHV")->text(), f.radio("radioButton_DHV")->text(),
                                   f.radio("radioButton_YHV")->text(), f.radio("radioButton_YnMV")->text(),
                                   f.radio("radioButton_ZLV")->text()};
        QCOMPARE(texts, QStringList({"YN", "D", "Y", "yn", "zn"}));

        QCOMPARE(f.dbl("doubleSpinBox_VoltageHV")->value(), 6.0);
        QCOMPARE(f.dbl("doubleSpinBox_VoltageLV")->value(), 0.4);
        QCOMPARE(f.combo("comboBox_IsolHA")->count(), 3);
        // Each isolation combo has three entries but starts with none chosen.
        QCOMPARE(f.combo("comboBox_IsolHA")->currentIndex(), -1);
        // With a default record the MV power and the HV tap count are off.
        QVERIFY(!f.dbl("doubleSpinBox_PoverMV")->isEnabled());
        QVERIFY(!f.spin("spinBox_SwitchCountHV")->isEnabled());

        // Read back: the defaults, with copper and oil chosen by the form.
        TObjectParams expected = defaults;
        // The read-back differs from the defaults only in these two fields, which the form sets
        // itself.
        expected.WindingMaterial = 1;
        expected.WindingIsol = 1;
        QCOMPARE(ObjectJson(rig.read()), ObjectJson(expected));

        // The two groups open and close.
        rig.panel->OstrelClicked();
        QVERIFY(f.shown("frame_ostrel"));
        rig.panel->KalvarClicked();
        QVERIFY(!f.shown("frame_kalvar"));
    }

    void fillAndReadBackEveryField()
    {
        TRig rig;
        const TObjectParams source = Tdtn25000Passport();
        rig.panel->SetParams(&source, "Т-1", "Замена масла 2019", nullptr);
        const TForm& f = rig.form;

        QCOMPARE(f.line("lineEdit_TechnologyIndex")->text(), QString("Т-1"));
        QCOMPARE(f.get<QPlainTextEdit>("plainTextEdit_Comment")->toPlainText(), QString("Замена масла 2019"));
        QVERIFY(f.radio("radioButton_Windings3")->isChecked());
        QVERIFY(f.radio("radioButton_DLV")->isChecked());
        // This record has an on-load changer on HV, an off-circuit one on MV and none on LV.
        QCOMPARE(Changer(f, "HV"), 1);
        QCOMPARE(Changer(f, "MV"), 2);
        QCOMPARE(Changer(f, "LV"), 0);
        QCOMPARE(f.spin("spinBox_SwitchCountHV")->value(), 19);
        QCOMPARE(f.spin("spinBox_SwitchDefaultMV")->value(), 3);
        QCOMPARE(f.combo("comboBox_IsolMB")->currentText(), QString("Изоляция RIP"));
        // A combo that the record leaves unset stays at -1 after filling.
        QCOMPARE(f.combo("comboBox_IsolLC")->currentIndex(), -1);
        QCOMPARE(f.spin("spinBox_GroupLV")->value(), 11);

        TObjectParams out;
        QString name, comment;
        QVERIFY(rig.panel->GetParams(&out, &name, &comment));
        QCOMPARE(name, QString("Т-1"));
        QCOMPARE(comment, QString("Замена масла 2019"));
        // The full record survives the trip through the form unchanged.
        QCOMPARE(ObjectJson(out), ObjectJson(source));

        // Fields the form does not hold keep the record's values: the LV
        // winding has no tap changer.
        TObjectParams target = source;
        // The LV values are set on the target before GetParams, so only values that survive can
        // match.
        target.CountTaps[2] = 7;
        target.NominalTap[2] = 4;
        rig.panel->GetParams(&target, nullptr, nullptr);
        QCOMPARE(target.CountTaps[2], 7);
        QCOMPARE(target.NominalTap[2], 4);
    }

    // The index and the brand are simplified: "  Т-2   резерв " becomes "Т-2 резерв". The bushing
    // brand is kept exactly as typed.
    void textsAreSimplified()
    {
        TRig rig;
        const TObjectParams defaults;
        rig.panel->SetParams(&defaults, "x", QString(), nullptr);
        rig.form.line("lineEdit_TechnologyIndex")->setText("  Т-2   резерв ");
        rig.form.line("lineEdit_Brand")->setText(" ТМН-6300/35 ");
        rig.form.line("lineEdit_BrandHA")->setText(" ГМТА  35 ");
        QString name;
        TObjectParams out;
        rig.panel->GetParams(&out, &name, nullptr);
        QCOMPARE(name, QString("Т-2 резерв"));
        QCOMPARE(out.Brand, QString("ТМН-6300/35"));
        QCOMPARE(out.InputBrandsH[0], QString(" ГМТА  35 "));
    }

    void roundTripThroughObjectFile()
    {
        dbtest::TDatabaseFixture db;
        const QString plantName = "ПС Северная";
        const TObjectParams source = Tdtn25000Passport();
        // These top-level keys sit beside "OBJECT" in the object file.
        QJsonObject top{{"DeviceVersion", 200}, {"TechnologyIndex", "Т-1"}, {"Comment", "Блок 1"}};
        TObjectParams(source).ToJson(top);
        QVERIFY(dbtest::writeJson(db.base(plantName + "/Т-1/object.json"), top));
        QVERIFY(db.load());
        InstallPassportEditor();
        TDBLevel* plant = db.baseLevel()->FindChild(plantName);
        QVERIFY(plant);

        // Edit: only the serial number and the comment change.
        auto* object = dynamic_cast<TObjectLevel*>(plant->FindChild("Т-1"));
        QVERIFY(object);
        // The action is queued before OnEdit because OnEdit blocks while the frame runs.
        WhenShown<TObjectParamWin>([](TObjectParamWin* panel, TTemplateWin* frame) {
            TForm f{panel};
            f.line("lineEdit_FactoryNumber")->setText("108744");
            f.get<QPlainTextEdit>("plainTextEdit_Comment")->setPlainText("Блок 2");
            frame->toolButton_Ok->click();
        });
        QVERIFY(object->OnEdit());
        const QJsonObject saved = dbtest::readJson(db.base(plantName + "/Т-1/object.json"));
        QCOMPARE(saved.value("TechnologyIndex").toString(), QString("Т-1"));
        QCOMPARE(saved.value("Comment").toString(), QString("Блок 2"));
        QJsonObject expected = ObjectJson(source);
        // The saved "OBJECT" should differ from the source only in the factory number.
        expected.insert("FactoryNumber", "108744");
        QCOMPARE(saved.value("OBJECT").toObject(), expected);

        // Add: a new two-winding object typed in, with an on-load changer
        // on HV whose voltages come from the tap editor.
        WhenShown<TObjectParamWin>([](TObjectParamWin* panel, TTemplateWin* frame) {
            TForm f{panel};
            // A new object's form starts with the default index text.
            QCOMPARE(f.line("lineEdit_TechnologyIndex")->text(), QString("Трансформатор"));
            f.line("lineEdit_TechnologyIndex")->setText("Т-3");
            f.line("lineEdit_Brand")->setText("ТДН-10000/35");
            f.dbl("doubleSpinBox_Power")->setValue(10000);
            f.dbl("doubleSpinBox_VoltageHV")->setValue(36.75);
            f.dbl("doubleSpinBox_VoltageLV")->setValue(10.5);
            f.radio("radioButton_DLV")->setChecked(true);
            f.spin("spinBox_GroupLV")->setValue(11);
            SetChanger(f, "HV", 1);
            f.spin("spinBox_SwitchCountHV")->setValue(9);
            f.spin("spinBox_SwitchDefaultHV")->setValue(5);
            f.radio("radioButton_Aluminum")->setChecked(true);
            f.combo("comboBox_IsolHB")->setCurrentIndex(2);
            // The tap editor handler is queued inside the outer action before the HV voltages
            // button is clicked. That click blocks in the tap editor's own modal loop until Ok
            // there, and then the outer frame's Ok is clicked.
            WhenShown<TOLTCVoltagesWin>([](TOLTCVoltagesWin* tap, TTemplateWin* tapFrame) {
                tap->findChild<QDoubleSpinBox*>("doubleSpinBoxPercent")->setValue(1.5);
                tap->findChild<QPushButton*>("pushButtonCalcByPercent")->click();
                tapFrame->toolButton_Ok->click();
            });
            f.button("pushButton_SwichVoltageHV")->click();
            frame->toolButton_Ok->click();
        });
        TDBLevel* added = plant->OnAdd();
        QVERIFY(added);
        const QJsonObject file = dbtest::readJson(db.base(plantName + "/Т-3/object.json"));
        QCOMPARE(file.value("TechnologyIndex").toString(), QString("Т-3"));
        QVERIFY(!file.contains("Comment"));
        const QJsonObject o = file.value("OBJECT").toObject();
        QCOMPARE(o.value("Brand").toString(), QString("ТДН-10000/35"));
        QCOMPARE(o.value("Windings").toInt(), 2);
        // The 10000 typed as total power is mirrored into all three winding powers.
        QCOMPARE(o.value("PhasePower").toArray(), QJsonArray({10000.0, 10000.0, 10000.0}));
        // MV was never typed, so it keeps the form's value, while HV and LV carry the typed
        // voltages.
        QCOMPARE(o.value("PhaseVoltage").toArray(), QJsonArray({36.75, 0.4, 10.5}));
        QCOMPARE(o.value("VectorGroup").toArray(), QJsonArray({0, 0, 1}));
        QCOMPARE(o.value("GroupNumber").toArray(), QJsonArray({0, 0, 11}));
        // OLTC holds the winding index, 0 for HV, and NLTC holds -1 because there is no
        // off-circuit changer.
        QCOMPARE(o.value("OLTC").toInt(), 0);
        QCOMPARE(o.value("NLTC").toInt(), -1);
        QCOMPARE(o.value("CountTaps").toArray(), QJsonArray({9, 0, 5}));
        QCOMPARE(o.value("NominalTap").toArray(), QJsonArray({5, 0, 3}));
        QCOMPARE(o.value("WindingMaterial").toInt(), 2);
        // The combo index is stored plus one: index 2 on HV is saved as 3, and the unset windings,
        // at -1, are saved as 0.
        QCOMPARE(o.value("InputIsolH").toArray(), QJsonArray({0, 3, 0}));
        // 36750 V +- 4 x 1.5 % (551.25 V a step).
        const QJsonArray taps = o.value("TapVoltagesHV").toArray();
        QCOMPARE(taps.size(), 9);
        // A step is 36750 · 1.5 % = 551.25 V, so four steps are 2205 V. Position 1 is 36750 + 2205
        // = 38955, nominal position 5 is 36750 and position 9 is 36750 − 2205 = 34545.
        QCOMPARE(taps.at(0).toDouble(), 38955.0);
        QCOMPARE(taps.at(4).toDouble(), 36750.0);
        QCOMPARE(taps.at(8).toDouble(), 34545.0);
        // Windings without a changer write no tap voltage key at all.
        QVERIFY(!o.contains("TapVoltagesMV"));
        QVERIFY(!o.contains("TapVoltagesLV"));
    }

    void refusedNameShowsTheEditorAgain()
    {
        dbtest::TDatabaseFixture db;
        QVERIFY(db.makeObject("ПС/Т-1", "Т-1"));
        QVERIFY(db.load());
        InstallPassportEditor();
        TDBLevel* plant = db.baseLevel()->FindChild("ПС");
        QVERIFY(plant);

        // Every message box is answered with Ok and its title and text are recorded.
        TMessageBoxWatcher boxes(TMessageBoxWatcher::answer(QMessageBox::Ok));
        int shown = 0;
        // The handler re-arms itself on the first showing, before clicking Ok, because the refused
        // name makes the action open the editor again in a new modal loop. The std::function is
        // captured by reference so it can call itself.
        std::function<void()> answer = [&] {
            WhenShown<TObjectParamWin>([&](TObjectParamWin* panel, TTemplateWin* frame) {
                ++shown;
                TForm f{panel};
                if (shown == 1) {
                    f.line("lineEdit_TechnologyIndex")->setText("т-1");   // taken (letter case ignored)
                    f.line("lineEdit_Brand")->setText("ТМ-1000/10");
                    answer();
                } else {
                    // The editor keeps what was typed.
                    QCOMPARE(f.line("lineEdit_Brand")->text(), QString("ТМ-1000/10"));
                    f.line("lineEdit_TechnologyIndex")->setText("Т-2");
                }
                frame->toolButton_Ok->click();
            });
        };
        answer();
        QVERIFY(plant->OnAdd());
        QCOMPARE(shown, 2);
        // Exactly one message box appears, for the refused name.
        QCOMPARE(boxes.titledTexts().size(), 1);
        QCOMPARE(dbtest::readJson(db.base("ПС/Т-2/object.json")).value("OBJECT").toObject().value("Brand").toString(),
                 QString("ТМ-1000/10"));
    }

    void copyFromAnotherObject()
    {
        dbtest::TDatabaseFixture db;
        QJsonObject donorTop{{"DeviceVersion", 200}, {"TechnologyIndex", "Т-1"}};
        Tdtn25000Passport().ToJson(donorTop);
        QVERIFY(dbtest::writeJson(db.base("ПС/Т-1/object.json"), donorTop));
        // This passport has no tap changers: both OLTC and NLTC are -1.
        QVERIFY(db.makeObject("ПС/Т-5", "Т-5", QString(),
                              QJsonObject{{"Brand", "ТМ-630/10"}, {"Windings", 2}, {"OLTC", -1}, {"NLTC", -1}}));
        QVERIFY(db.load());
        TDBLevel* plant = db.baseLevel()->FindChild("ПС");
        auto* donor = dynamic_cast<TObjectLevel*>(plant->FindChild("Т-1"));
        auto* plain = dynamic_cast<TObjectLevel*>(plant->FindChild("Т-5"));
        QVERIFY(donor && plain);

        // Into a new object's form, through the database dialog.
        TRig rig;
        const TObjectParams defaults;
        rig.panel->SetParams(&defaults, "Т-9", "резерв", nullptr);
        // The no-load data is edited before the copy, to show that the copy leaves it alone.
        WhenShown<TNoLoadParamsWin>([](TNoLoadParamsWin* panel, TTemplateWin* frame) {
            panel->findChild<QDoubleSpinBox*>("doubleSpinBox_LosesAB")->setValue(11.5);
            frame->toolButton_Ok->click();
        });
        // Blocks while the no-load sub-editor runs, until the queued handler clicks Ok.
        rig.panel->NoLoadParamsClicked();

        // The dialog opens at the current object.
        DatabaseRoot->CurrentObject = donor;
        donor->MarkAncestorsExpanded();
        int mode = -1;
        bool readOnly = false;
        WhenDatabaseShown([&](TDatabaseWin* dialog) {
            mode = dialog->Mode();
            readOnly = dialog->IsReadOnly();
            // Rejecting when Ok is off makes sure ShowDatabaseWin returns instead of waiting.
            if (dialog->toolButton_Ok->isEnabled())
                dialog->toolButton_Ok->click();
            else
                dialog->reject();
        });
        QVERIFY(rig.panel->ShowDatabaseWin());
        QCOMPARE(mode, 1);
        QVERIFY(readOnly);

        TObjectParams out;
        QString name, comment;
        rig.panel->GetParams(&out, &name, &comment);
        QCOMPARE(name, QString("Т-9"));
        QCOMPARE(comment, QString("резерв"));
        // The name, the comment and the no-load data come from the form, not from the donor.
        QCOMPARE(out.NoLoad.NoLoad_Loses, (TObjectParams::TDouble3{11.5, 0, 0}));
        // Everything else, tap voltages included, is the donor's.
        TObjectParams expected = Tdtn25000Passport();
        // The expected record is the donor passport with the form's no-load data.
        expected.NoLoad = out.NoLoad;
        QCOMPARE(ObjectJson(out), ObjectJson(expected));

        // A cancelled dialog leaves the form as it is.
        WhenDatabaseShown([](TDatabaseWin* dialog) { dialog->toolButton_Cancel->click(); });
        QVERIFY(!rig.panel->ShowDatabaseWin());
        QCOMPARE(ObjectJson(rig.read()), ObjectJson(expected));

        // A passport without tap changers keeps the changers the form shows.
        QVERIFY(rig.panel->CopyFromLevel(plain));
        const TObjectParams copied = rig.read();
        QCOMPARE(copied.Brand, QString("ТМ-630/10"));
        QCOMPARE(copied.Windings, 2);
        // The plain passport has no changers, so the HV on-load changer and its 19 taps stay as
        // the donor left them in the form.
        QCOMPARE(copied.OLTC, 0);
        QCOMPARE(copied.CountTaps[0], 19);
        QCOMPARE(Changer(rig.form, "MV"), 0);   // two windings: MV has none

        // Only objects are copied.
        QVERIFY(!rig.panel->CopyFromLevel(plant));
        QVERIFY(!rig.panel->CopyFromLevel(nullptr));
        QCOMPARE(rig.read().Brand, QString("ТМ-630/10"));
    }

    void powerMirroring()
    {
        TRig rig;
        const TObjectParams defaults;
        rig.panel->SetParams(&defaults, QString(), QString(), nullptr);
        const TForm& f = rig.form;
        // Reads the HV, MV and LV winding powers, in that order, at the time of the call.
        auto powers = [&] {
            return QList<double>{f.dbl("doubleSpinBox_PoverHV")->value(), f.dbl("doubleSpinBox_PoverMV")->value(),
                                 f.dbl("doubleSpinBox_PoverLV")->value()};
        };

        f.dbl("doubleSpinBox_Power")->setValue(25000);
        QCOMPARE(powers(), (QList<double>{25000, 25000, 25000}));
        f.dbl("doubleSpinBox_Power")->setValue(40000);
        QCOMPARE(powers(), (QList<double>{40000, 40000, 40000}));

        // Once a winding power is edited, the total no longer overwrites them.
        f.dbl("doubleSpinBox_PoverLV")->setValue(20000);
        // Several total powers in a row show that no intermediate value restores mirroring.
        f.dbl("doubleSpinBox_Power")->setValue(4);
        f.dbl("doubleSpinBox_Power")->setValue(40);
        f.dbl("doubleSpinBox_Power")->setValue(400);
        QCOMPARE(powers(), (QList<double>{40000, 40000, 20000}));

        // Filling the form starts mirroring again; the record's own winding
        // powers are shown, not the total.
        TObjectParams record;
        record.Power = 63000;
        record.PhasePower = {63000, 63000, 31500};
        rig.panel->SetParams(&record, "Т-1", QString(), nullptr);
        QCOMPARE(powers(), (QList<double>{63000, 63000, 31500}));
        f.dbl("doubleSpinBox_Power")->setValue(80000);
        QCOMPARE(powers(), (QList<double>{80000, 80000, 80000}));
    }

    // A passport tg δ typed with a point on a hardware keyboard under the
    // Russian locale is 0,35, not 35; with the comma the same. Every number
    // field of the passport takes both.
    void numberFieldsTakePointOrComma()
    {
        // A default-constructed QLocale is the current default; it is saved here so it can be
        // restored afterwards.
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        {
            TRig rig;
            TObjectParams record;
            rig.panel->SetParams(&record, "Т-1", QString(), nullptr);
            QDoubleSpinBox* tg = rig.form.dbl("doubleSpinBox_tgHA");
            for (const QString& typed : {QStringLiteral("0.35"), QStringLiteral("0,35")}) {
                tg->setValue(0.0);
                // Selecting everything makes the typed text replace the value instead of being
                // added to it.
                tg->selectAll();
                QTest::keyClicks(tg, typed);
                QCOMPARE(tg->value(), 0.35);
                QCOMPARE(rig.read().BaseTgH[0], 0.35);
            }
            // 1.5 is typed into every spin box, but only enabled boxes whose range and decimals
            // admit 1.5 are checked.
            for (QDoubleSpinBox* box : rig.panel->findChildren<QDoubleSpinBox*>()) {
                // Starting at the minimum keeps a box that already holds 1.5 from passing without
                // parsing anything.
                box->setValue(box->minimum());
                box->selectAll();
                QTest::keyClicks(box, QStringLiteral("1.5"));
                if (box->isEnabled() && box->maximum() >= 1.5 && box->minimum() <= 1.5 && box->decimals() >= 1)
                    QVERIFY2(box->value() == 1.5, qPrintable(box->objectName()));
            }
        }
        QLocale::setDefault(before);
    }

    void windingCountAndType()
    {
        TRig rig;
        TObjectParams record;
        // A three-winding record with an off-circuit changer of 5 positions on MV.
        record.Windings = 3;
        record.NLTC = 1;
        record.CountTaps[1] = 5;
        record.NominalTap[1] = 3;
        rig.panel->SetParams(&record, "Т-1", QString(), nullptr);
        const TForm& f = rig.form;
        QCOMPARE(Changer(f, "MV"), 2);
        QVERIFY(f.dbl("doubleSpinBox_PoverMV")->isEnabled());
        QVERIFY(f.spin("spinBox_SwitchCountMV")->isEnabled());

        // Two windings: the MV column goes off and loses its changer.
        f.radio("radioButton_Windings2")->setChecked(true);
        QCOMPARE(Changer(f, "MV"), 0);
        for (const char* name :
             {"label_MV", "doubleSpinBox_PoverMV", "doubleSpinBox_VoltageMV", "doubleSpinBox_CurrentMV",
              "spinBox_GroupMV", "radioButton_YnMV", "radioButton_SwitchOLTCMV", "spinBox_SwitchCountMV",
              "spinBox_SwitchDefaultMV", "pushButton_SwichVoltageMV", "doubleSpinBox_ShortCircuitVoltageHVMV",
              "doubleSpinBox_ShortCircuitVoltageMVLV", "label_ShortCircuitVoltageMV", "lineEdit_BrandMA",
              "comboBox_IsolMC", "doubleSpinBox_tgMB", "doubleSpinBox_CMC"})
            QVERIFY2(!f.get<QWidget>(name)->isEnabled(), name);
        QVERIFY(f.dbl("doubleSpinBox_PoverLV")->isEnabled());
        QVERIFY(f.dbl("doubleSpinBox_ShortCircuitVoltageHVLV")->isEnabled());
        // Dropping the MV column also removes its changer, so the record has no off-circuit
        // changer.
        QCOMPARE(rig.read().NLTC, -1);

        // Split LV: the columns and pairs take the split names.
        f.radio("radioButton_Windings3R")->setChecked(true);
        QVERIFY(f.dbl("doubleSpinBox_PoverMV")->isEnabled());
        const QStringList heads = {f.label("label_HV")->text(), f.label("label_MV")->text(),
                                   f.label("label_LV")->text(), f.label("label_InputMV")->text()};
        // The MV bushing heading follows the split name as well.
        QCOMPARE(heads, QStringList({"ВН", "НН1", "НН2", "НН1"}));
        const QStringList pairs = {f.label("label_ShortCircuitVoltageHV")->text(),
                                   f.label("label_ShortCircuitVoltageMV")->text(),
                                   f.label("label_ShortCircuitVoltageLV")->text()};
        QCOMPARE(pairs, QStringList({"ВН-НН2", "ВН-НН1", "НН1-НН2"}));
        // A split LV is stored as 4 windings.
        QCOMPARE(rig.read().Windings, 4);

        // An autotransformer cannot have a split LV.
        f.radio("radioButton_Auto")->setChecked(true);
        // Choosing an autotransformer moves the selection from split LV back to three windings.
        QVERIFY(f.radio("radioButton_Windings3")->isChecked());
        QVERIFY(!f.radio("radioButton_Windings3R")->isEnabled());
        QCOMPARE(f.label("label_MV")->text(), QString("СН"));
        QCOMPARE(f.label("label_ShortCircuitVoltageLV")->text(), QString("СН-НН"));
        TObjectParams auto3 = rig.read();
        QCOMPARE(auto3.IsAutotransformer, 1);
        QCOMPARE(auto3.Windings, 3);
        f.radio("radioButton_Trans")->setChecked(true);
        // Going back to a plain transformer enables the split option again.
        QVERIFY(f.radio("radioButton_Windings3R")->isEnabled());
    }

    void higherWindingKeepsTheChanger_data()
    {
        // For example, 21 is LV (2) with an on-load changer (1), and 0 is HV with no changer.
        QTest::addColumn<QList<int>>("steps");      // winding (0 HV, 1 MV, 2 LV) * 10 + kind, in order
        QTest::addColumn<QList<int>>("expected");   // kind per winding afterwards
        QTest::newRow("OLTC on MV under OLTC on HV") << QList<int>{1, 11} << QList<int>{1, 0, 0};
        QTest::newRow("NLTC on MV under OLTC on HV") << QList<int>{1, 12} << QList<int>{1, 2, 0};
        QTest::newRow("OLTC on LV under OLTC on MV") << QList<int>{11, 21} << QList<int>{0, 1, 0};
        QTest::newRow("NLTC on LV under NLTC on HV") << QList<int>{2, 22} << QList<int>{2, 0, 0};
        // HV holds the on-load changer, so the first LV request is refused. Only after HV is
        // cleared can LV take it, which gives {0, 0, 1}.
        QTest::newRow("moving HV's changer takes two steps")
            << QList<int>{1, 21, 0, 21} << QList<int>{0, 0, 1};
        QTest::newRow("both kinds on three windings") << QList<int>{1, 12, 22} << QList<int>{1, 2, 0};
    }

    void higherWindingKeepsTheChanger()
    {
        QFETCH(QList<int>, steps);
        QFETCH(QList<int>, expected);
        TRig rig;
        TObjectParams record;
        record.Windings = 3;
        // Three windings keep the MV column usable.
        rig.panel->SetParams(&record, "Т-1", QString(), nullptr);
        const QStringList windings = {"HV", "MV", "LV"};
        for (int step : steps)
            SetChanger(rig.form, windings[step / 10], step % 10);
        for (int w = 0; w < 3; ++w) {
            QCOMPARE(Changer(rig.form, windings[w]), expected[w]);
            const bool has = expected[w] != 0;
            // The position count, the nominal position and the voltages button are on exactly when
            // the winding has a changer.
            QCOMPARE(rig.form.spin("spinBox_SwitchCount" + windings[w])->isEnabled(), has);
            QCOMPARE(rig.form.spin("spinBox_SwitchDefault" + windings[w])->isEnabled(), has);
            QCOMPARE(rig.form.button("pushButton_SwichVoltage" + windings[w])->isEnabled(), has);
        }
    }

    void okChecksTheForm_data()
    {
        QTest::addColumn<QString>("index");
        QTest::addColumn<int>("windings");
        QTest::addColumn<int>("winding");      // carrying an on-load changer
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("nominal");
        // The tolerance lies between 0.48 % and 0.52 %. A factor of 0 leaves no voltage, which is
        // accepted as never entered.
        QTest::addColumn<double>("factor");    // nominal tap voltage / voltage class
        QTest::addColumn<QString>("message");  // empty: accepted

        const QString badNominal = "Ошибка | Неверное номинальное положение на обмотке %1 !";
        const QString badVoltage = "Ошибка | Напряжение на номинальном положении РПН/ПБВ на обмотке "
                                   "%1\nне соответствует значению Класс напряжения трансформатора !";
        QTest::newRow("blank index") << "   " << 2 << 0 << 19 << 10 << 1.0
                                     << "Ошибка | Технологический индекс не может быть пустым !";
        QTest::newRow("0.48 % above") << "Т-1" << 2 << 0 << 19 << 10 << 1.0048 << "";
        QTest::newRow("0.52 % above") << "Т-1" << 2 << 0 << 19 << 10 << 1.0052 << badVoltage.arg("ВН");
        QTest::newRow("0.48 % below") << "Т-1" << 2 << 2 << 5 << 3 << 0.9952 << "";
        QTest::newRow("0.52 % below") << "Т-1" << 2 << 2 << 5 << 3 << 0.9948 << badVoltage.arg("НН");
        QTest::newRow("never entered") << "Т-1" << 2 << 0 << 19 << 10 << 0.0 << "";
        // A nominal position above the count is refused; one equal to the count is accepted.
        QTest::newRow("nominal above count") << "Т-1" << 3 << 1 << 5 << 6 << 1.0 << badNominal.arg("СН");
        // With 4 windings the middle winding is named НН1 in the message.
        QTest::newRow("split LV1 named") << "Т-1" << 4 << 1 << 5 << 6 << 1.0 << badNominal.arg("НН1");
        QTest::newRow("nominal equal to count") << "Т-1" << 2 << 0 << 9 << 9 << 1.0 << "";
    }

    void okChecksTheForm()
    {
        QFETCH(QString, index);
        QFETCH(int, windings);
        QFETCH(int, winding);
        QFETCH(int, count);
        QFETCH(int, nominal);
        QFETCH(double, factor);
        QFETCH(QString, message);

        TRig rig;
        TObjectParams record;
        record.Windings = windings;
        record.PhaseVoltage = {115, 38.5, 11};
        record.OLTC = winding;
        record.CountTaps[winding] = count;
        record.NominalTap[winding] = nominal;
        // Voltages are indexed from zero, so nominal position 10 fills index 9. For example 115 ·
        // 1000 · 1.0048 = 115552 V. When the nominal position exceeds the count, nothing is
        // written.
        if (nominal <= count)
            record.TapVoltages[winding][nominal - 1] = record.PhaseVoltage[winding] * 1000 * factor;
        rig.panel->SetParams(&record, index, QString(), nullptr);

        // Counts how often the frame is accepted; a refused Ok leaves the count at 0.
        QSignalSpy accepted(rig.frame.get(), &QDialog::accepted);
        TMessageBoxWatcher boxes(TMessageBoxWatcher::answer(QMessageBox::Ok));
        rig.frame->toolButton_Ok->click();
        if (message.isEmpty()) {
            QCOMPARE(boxes.titledTexts(), QStringList());
            QCOMPARE(accepted.count(), 1);
        } else {
            QCOMPARE(boxes.titledTexts(), QStringList{message});
            QCOMPARE(accepted.count(), 0);
        }
    }

    void twoWindingsNeverGiveMediumWindingAChanger()
    {
        // A stale MV changer in a two-winding record is neither shown nor
        // checked nor written back.
        TRig rig;
        TObjectParams record;
        record.Windings = 2;
        // OLTC holds the winding index, so 1 puts the on-load changer on MV.
        record.OLTC = 1;
        record.CountTaps[1] = 3;
        record.NominalTap[1] = 9;
        rig.panel->SetParams(&record, "Т-1", QString(), nullptr);
        QCOMPARE(Changer(rig.form, "MV"), 0);
        QSignalSpy accepted(rig.frame.get(), &QDialog::accepted);
        TMessageBoxWatcher boxes(TMessageBoxWatcher::answer(QMessageBox::Ok));
        rig.panel->TestAndAccept();
        QCOMPARE(boxes.titledTexts(), QStringList());
        QCOMPARE(accepted.count(), 1);
        // The stale MV changer is dropped on read, so the record has no on-load changer.
        QCOMPARE(rig.read().OLTC, -1);
    }

    void tapVoltageEditor()
    {
        TRig rig;
        TObjectParams record;
        // With 4 windings the middle winding is НН1, as the title later shows.
        record.Windings = 4;
        record.PhaseVoltage = {110, 10.5, 10.5};
        record.OLTC = 0;
        record.NLTC = 1;
        record.CountTaps = {5, 3, 5};
        record.NominalTap = {3, 2, 3};
        record.TapVoltages[0][0] = 112000;   // one position given, the rest not
        rig.panel->SetParams(&record, "Т-1", QString(), nullptr);
        const TForm& f = rig.form;

        // Positions never given open at the voltage class; Ok takes the table.
        QStringList seen;
        WhenShown<TOLTCVoltagesWin>([&seen](TOLTCVoltagesWin* tap, TTemplateWin* frame) {
            auto* table = tap->findChild<QTableWidget*>("tableWidgetVoltages");
            for (int i = 0; i < table->rowCount(); ++i)
                seen << table->item(i, 0)->text();
            seen << tap->findChild<QLabel*>("label_Title")->text();
            // Row 4 is the fifth and last position of HV.
            table->item(4, 0)->setText("105000");
            frame->toolButton_Ok->click();
        });
        // TapVoltagesParams returns true when the tap editor closes with Ok.
        QVERIFY(rig.panel->TapVoltagesParams(0));
        // Five rows, one per position. Only the first was given; the rest open at the 110 kV
        // class, that is 110000 V.
        QCOMPARE(seen, QStringList({"112000", "110000", "110000", "110000", "110000", "Обмотка ВН: Напряжения РПН"}));
        TObjectParams out = rig.read();
        QCOMPARE(out.TapVoltages[0][0], 112000.0);
        QCOMPARE(out.TapVoltages[0][1], 110000.0);
        QCOMPARE(out.TapVoltages[0][4], 105000.0);
        // Index 5 lies past the five positions and stays zero.
        QCOMPARE(out.TapVoltages[0][5], 0.0);

        // Cancel leaves the working voltages as they were.
        seen.clear();
        WhenShown<TOLTCVoltagesWin>([&seen](TOLTCVoltagesWin* tap, TTemplateWin* frame) {
            seen << tap->findChild<QLabel*>("label_Title")->text();
            frame->toolButton_Cancel->click();
        });
        // MV's off-circuit editor is cancelled, so the call returns false and the class voltages
        // it opened with are not kept.
        QVERIFY(!rig.panel->TapVoltagesParams(1));
        QCOMPARE(seen, QStringList({"Обмотка НН1: Напряжения ПБВ"}));
        out = rig.read();
        QCOMPARE(out.TapVoltages[1][0], 0.0);
        QCOMPARE(out.TapVoltages[1][1], 0.0);

        // No changer, too few positions, a nominal position above the count:
        // nothing opens.
        QVERIFY(!rig.panel->TapVoltagesParams(2));
        QVERIFY(!rig.panel->TapVoltagesParams(3));
        QVERIFY(!rig.panel->TapVoltagesParams(-1));
        // One position is too few to open the editor.
        f.spin("spinBox_SwitchCountHV")->setValue(1);
        QVERIFY(!rig.panel->TapVoltagesParams(0));
        f.spin("spinBox_SwitchCountHV")->setValue(4);
        // A nominal position of 5 above a count of 4 also keeps the editor closed.
        f.spin("spinBox_SwitchDefaultHV")->setValue(5);
        QVERIFY(!rig.panel->TapVoltagesParams(0));
        // None of the refused calls left a tap editor on screen.
        QVERIFY(!ShownPanel<TOLTCVoltagesWin>());
    }

    void noLoadEditor()
    {
        TRig rig;
        TObjectParams record = Tdtn25000Passport();
        rig.panel->SetParams(&record, "Т-1", QString(), nullptr);
        const TForm& f = rig.form;

        // The sub-editor gets the working data, phase count and notation.
        f.radio("radioButton_MarkIEEE")->setChecked(true);
        QStringList seen;
        WhenShown<TNoLoadParamsWin>([&seen](TNoLoadParamsWin* panel, TTemplateWin* frame) {
            seen << panel->findChild<QLabel*>("label_Loses_BC")->text()
                 << QString::number(panel->findChild<QDoubleSpinBox*>("doubleSpinBox_LosesCA")->value());
            panel->findChild<QDoubleSpinBox*>("doubleSpinBox_RatioAB")->setValue(2.5);
            frame->toolButton_Ok->click();
        });
        rig.panel->NoLoadParamsClicked();
        // The sub-editor shows the working CA loss, 92.3, from the filled record.
        QCOMPARE(seen, QStringList({"X2-X3", "92.3"}));
        QCOMPARE(rig.read().NoLoad.NoLoad_Ratio, (TObjectParams::TDouble3{2.5, 0.746, 1.349}));

        // Cancel keeps the working data.
        WhenShown<TNoLoadParamsWin>([](TNoLoadParamsWin* panel, TTemplateWin* frame) {
            panel->findChild<QDoubleSpinBox*>("doubleSpinBox_LosesAB")->setValue(1);
            frame->toolButton_Cancel->click();
        });
        rig.panel->NoLoadParamsClicked();
        // The cancelled AB loss of 1 is not taken.
        QCOMPARE(rig.read().NoLoad.NoLoad_Loses, (TObjectParams::TDouble3{68.4, 68.9, 92.3}));

        // Single-phase: one loss, zeros elsewhere once accepted.
        f.radio("radioButton_1phase")->setChecked(true);
        WhenShown<TNoLoadParamsWin>([](TNoLoadParamsWin*, TTemplateWin* frame) { frame->toolButton_Ok->click(); });
        rig.panel->NoLoadParamsClicked();
        const TObjectParams out = rig.read();
        QCOMPARE(out.Phases, 1);
        QCOMPARE(out.NoLoad.NoLoad_Loses, (TObjectParams::TDouble3{68.4, 0, 0}));
        QCOMPARE(out.NoLoad.NoLoad_Ratio, (TObjectParams::TDouble3{0, 0, 0}));
    }
};

QTEST_MAIN(TestPassportEditor)
#include "tst_passporteditor.moc"
