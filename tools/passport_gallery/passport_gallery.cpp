// Screenshots of the transformer passport editor and its two sub-editors
// at the instrument's 1024x600, filled with a ТДТН-25000/110 passport.
//   passport_gallery <output folder>   (runs on the offscreen platform)

#include "../../tests/kalvar/database/PassportSample.h"

#include "Settings.h"
#include "TemplateWin.h"
#include "database/ObjectParamWin.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace {

QString Out;
// Combined result of every save. It only ever turns from true to false.
bool AllSaved = true;

void Settle(int ms = 150)
{
    // Processes events in slices of up to 20 ms until ms has passed, so layouts and repaints
    // queued by the previous step take effect.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The whole screen as the operator sees it.
void Shoot(const QString& name)
{
    Settle();
    // grabWindow(0) grabs the whole primary screen. On the 1024x600 offscreen screen, every
    // visible window, sub-editors included, appears as the platform composed it.
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    const QString file = QDir(Out).filePath(name + QStringLiteral(".png"));
    // A null grab counts as a failed save, the same as a failed write.
    const bool saved = !shot.isNull() && shot.save(file);
    AllSaved = AllSaved && saved;
    // The size is logged, so a shot taken from a screen of the wrong size is visible in the
    // output.
    qInfo().noquote() << (saved ? "wrote" : "could not write") << file << shot.size();
}

// Scrolls the editor so that the widget of that name is at the top.
void ScrollTo(QWidget* panel, const char* name)
{
    auto* area = panel->findChild<QScrollArea*>(QStringLiteral("scrollArea"));
    // A name that matches no child leaves the view unscrolled, as does a panel without a
    // scrollArea.
    QWidget* target = panel->findChild<QWidget*>(QLatin1String(name));
    if (!area || !target)
        return;
    Settle(50);
    const QPoint at = target->mapTo(area->widget(), QPoint(0, 0));
    // The 4 px leave a margin above the target. The scroll bar clamps values past its range.
    area->verticalScrollBar()->setValue(at.y() - 4);
}

// Shoots the sub-editor that run opens, then cancels it.
void ShootSubEditor(const QString& name, const std::function<void()>& run)
{
    // The shot is scheduled before run is called, so it fires 200 ms later even if run does not
    // return until the sub-editor closes.
    QTimer::singleShot(200, [name] {
        TTemplateWin* shown = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* frame = qobject_cast<TTemplateWin*>(w);
            // A visible TTemplateWin with a parent is taken as the sub-editor; the main frame was
            // created with a null parent. If several match, the last one in topLevelWidgets order
            // wins.
            if (frame && frame->isVisible() && frame->parentWidget())
                shown = frame;
        }
        Shoot(name);
        // If no sub-editor was found, the shot is still saved but nothing is cancelled.
        if (shown)
            shown->toolButton_Cancel->click();
    });
    run();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        qCritical("usage: passport_gallery <output folder>");
        return 2;
    }

    // An offscreen screen of the instrument's size, unless told otherwise.
    QTemporaryDir configDir;
    // Applies only when no platform was chosen. An explicit QT_QPA_PLATFORM is used as given,
    // without the 1024x600 screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        const QString config = configDir.filePath(QStringLiteral("screen.json"));
        QFile file(config);
        if (file.open(QIODevice::WriteOnly))
            file.write(R"({"screens": [{"name": "kalvar", "x": 0, "y": 0, "width": 1024, "height": 600,
                          "logicalDpiX": 96, "logicalDpiY": 96, "dpr": 1}]})");
        file.close();
        qputenv("QT_QPA_PLATFORM", QStringLiteral("offscreen:configfile=%1").arg(config).toLocal8Bit());
    }

    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // NumberLocale is taken after the default is set, so numbers are formatted in Russian style,
    // for example with a decimal comma.
    NumberLocale = QLocale();
    Out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(Out);

    // The editor of an existing object, as its edit action opens it.
    auto* frame = CreateTemplateWin(nullptr);
    auto* panel = new TObjectParamWin(frame->widgetBase);
    frame->SetWidget(panel);
    const TObjectParams passport = Tdtn25000Passport();
    // SetParams gets the address of the local passport, which lives until main returns, past
    // delete frame.
    panel->SetParams(&passport, QStringLiteral("Т-1 ТДТН-25000/110"), QStringLiteral("Блок 1, ввод в работу 1988"),
                     nullptr);
    Shoot(QStringLiteral("passport_nameplate"));

    ScrollTo(panel, "label_Mark");
    Shoot(QStringLiteral("passport_nameplate_end"));

    panel->OstrelClicked();
    ScrollTo(panel, "toolButton_ostrel");
    Shoot(QStringLiteral("passport_windings"));
    ScrollTo(panel, "label_Switch");
    Shoot(QStringLiteral("passport_tap_changers"));

    ScrollTo(panel, "toolButton_kalvar");
    Shoot(QStringLiteral("passport_bushings"));
    ScrollTo(panel, "label_InputParams");
    Shoot(QStringLiteral("passport_bushings_end"));

    // A split-LV transformer in the IEC notation.
    panel->findChild<QRadioButton*>(QStringLiteral("radioButton_Windings3R"))->setChecked(true);
    ScrollTo(panel, "toolButton_ostrel");
    Shoot(QStringLiteral("passport_windings_split"));
    panel->findChild<QRadioButton*>(QStringLiteral("radioButton_Windings3"))->setChecked(true);

    ShootSubEditor(QStringLiteral("noload"), [panel] { panel->NoLoadParamsClicked(); });
    ShootSubEditor(QStringLiteral("tap_voltages_oltc"), [panel] { panel->TapVoltagesParams(0); });
    ShootSubEditor(QStringLiteral("tap_voltages_nltc"), [panel] { panel->TapVoltagesParams(1); });

    panel->findChild<QRadioButton*>(QStringLiteral("radioButton_MarkIEC"))->setChecked(true);
    panel->findChild<QRadioButton*>(QStringLiteral("radioButton_1phase"))->setChecked(true);
    ShootSubEditor(QStringLiteral("noload_single_phase_iec"), [panel] { panel->NoLoadParamsClicked(); });

    // The frame is deleted while QApplication still exists, before main returns.
    delete frame;
    return AllSaved ? 0 : 1;
}
