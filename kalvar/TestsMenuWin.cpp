/*
 * Lets the user choose the kind of test on a panel embedded in a TTemplateWin frame. Three of the
 * four large buttons store a test kind and accept the host dialog; the fourth starts a complex
 * report for the current object, first asking for one from the database if none is set. The
 * constructor wires the frame's Scheme, Ok and Cancel buttons and ties the frame's data area to
 * the device lock. InstallTestsMenu registers a ChooseTestKind callback that runs the frame and
 * passes each chosen kind to the caller's accept function, reopening the menu while that function
 * refuses.
 */
#include "TestsMenuWin.h"

#include "DeviceLocker.h"
#include "MainMenuWin.h"
#include "MenuSelection.h"
#include "TemplateWin.h"
#include "ComplexReportLevel.h"
#include "DatabaseLevel.h"
#include "DatabaseScreens.h"
#include "TestLevel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

QSpacerItem* VerticalSpacer()
{
    // The expanding vertical policy shares spare height among the gaps around the title and the
    // rows; each call makes a new item because a layout owns each item it is given.
    return new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
}

// A large icon-over-text button for one test kind, its picture scaled into 280x130.
QToolButton* MakeKindButton(QWidget* parent, const char* name, const QString& picture, const QString& text)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIcon(QIcon(picture));
    button->setIconSize(QSize(280, 130));
    button->setAutoRaise(false);
    button->setText(text);
    // The four choices share one width, whatever their texts.
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return button;
}

// One row of two choice buttons, with 50 px between them and at the left and right edges.
QHBoxLayout* ButtonRow(const char* name)
{
    auto* row = new QHBoxLayout();
    row->setObjectName(QLatin1String(name));
    row->setSpacing(50);
    row->setContentsMargins(50, 0, 50, 0);
    return row;
}

} // namespace

TTestsMenuWin::TTestsMenuWin(QWidget* parent)
    : QWidget(parent)
{
    // m_kind stays ttNone until a kind button is clicked.
    m_kind = TDevice::ttNone;
    SetupForm();
    // window() is read after SetupForm and depends on the panel having been built inside the
    // frame: without a parent it returns the panel itself, the cast below gives null and no frame
    // button gets wired.
    m_host = window();

    auto* host = qobject_cast<TTemplateWin*>(m_host);
    if (host) {
        // The connection's context is this panel, not the host, so the lambda checks through a
        // QPointer that the frame still exists before touching its data area.
        QPointer<TTemplateWin> guarded(host);
        connect(&DeviceLocker, &TDeviceLocker::LockChanged, this, [guarded](bool locked) {
            if (guarded)
                guarded->dataArea->setEnabled(!locked);
        });
        connect(host->toolButton_Scheme, &QToolButton::clicked, this, &TTestsMenuWin::ShowScheme);
        connect(host->toolButton_Cancel, &QToolButton::clicked, host, &QDialog::reject);
        connect(host->toolButton_Ok, &QToolButton::clicked, host, &QDialog::accept);
        // Ok and Cancel end the frame's exec with Accepted or Rejected.
        host->EnableButtons({TTemplateWin::BTN_OK, TTemplateWin::BTN_CANCEL});
        // The scheme is that of the current test: nothing to show without one.
        if (DatabaseRoot && DatabaseRoot->CurrentTest)
            host->EnableButtons({TTemplateWin::BTN_SCHEME});
        else
            host->DisableButtons({TTemplateWin::BTN_SCHEME});
        // The database button stays disabled while this menu is shown.
        host->DisableButtons({TTemplateWin::BTN_DATABASE});
    }

    connect(button_bushing, &QToolButton::clicked, this, [this] { MenuButtonClicked(TDevice::ttFreqFix); });
    connect(button_transformer, &QToolButton::clicked, this, [this] { MenuButtonClicked(TDevice::ttFreqFixTr); });
    connect(button_free, &QToolButton::clicked, this, [this] { MenuButtonClicked(TDevice::ttFree); });
    connect(button_complex, &QToolButton::clicked, this, &TTestsMenuWin::CreateReport);

    DeviceLocker.UpdateWindows();
}

TTestsMenuWin::~TTestsMenuWin() = default;

void TTestsMenuWin::SetupForm()
{
    setObjectName(QStringLiteral("TTestsMenuWin"));
    setWindowModality(Qt::WindowModal);
    resize(812, 525);
    setWindowTitle(QStringLiteral("Выберите Тест"));
    setWhatsThis(QStringLiteral("Выбор испытания"));

    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    verticalLayout->setSpacing(0);

    frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(QFrame::Raised);
    verticalLayout->addWidget(frame);

    verticalLayout_2 = new QVBoxLayout(frame);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    // A value of -1 keeps the style's default margin on those three sides; only the bottom is set,
    // to 10.
    verticalLayout_2->setContentsMargins(-1, -1, -1, 10);

    label = new QLabel(frame);
    label->setObjectName(QStringLiteral("label"));
    QFont titleFont = label->font();
    titleFont.setPointSize(16);
    titleFont.setBold(true);
    label->setFont(titleFont);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setText(QStringLiteral("Контроль технического состояния изоляции\nвысоковольтного оборудования "));

    button_bushing = MakeKindButton(frame, "button_bushing", QStringLiteral(":/images/tgbushing.png"),
                                    QStringLiteral("1. Измерение диэлектрических\nпараметров изоляции вводов\n"));
    button_transformer = MakeKindButton(
        frame, "button_transformer", QStringLiteral(":/images/tgtransformer.png"),
        QStringLiteral("2. Измерение диэлектрических\nпараметров изоляции\nобмоток трансформатора"));
    button_complex = MakeKindButton(
        frame, "button_complex", QStringLiteral(":/images/tgcomplex.png"),
        QStringLiteral("3. Комплексная оценка\nтехнического состояния\nизоляции трансформатора"));
    button_free = MakeKindButton(
        frame, "button_free", QStringLiteral(":/images/tgfree.png"),
        QStringLiteral("4. Свободное измерение параметров\nизоляции оборудования\n"));

    horizontalLayout = ButtonRow("horizontalLayout");
    horizontalLayout->addWidget(button_bushing);
    horizontalLayout->addWidget(button_transformer);
    horizontalLayout_2 = ButtonRow("horizontalLayout_2");
    horizontalLayout_2->addWidget(button_complex);
    horizontalLayout_2->addWidget(button_free);
    horizontalLayout_3 = new QHBoxLayout();
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    horizontalLayout_3->setContentsMargins(50, 0, 50, 0);

    // Spacers above the title and above each of the first two button rows keep the content
    // vertically spread; the third row only carries margins.
    verticalLayout_2->addItem(VerticalSpacer());
    verticalLayout_2->addWidget(label);
    verticalLayout_2->addItem(VerticalSpacer());
    verticalLayout_2->addLayout(horizontalLayout);
    verticalLayout_2->addItem(VerticalSpacer());
    verticalLayout_2->addLayout(horizontalLayout_2);
    verticalLayout_2->addLayout(horizontalLayout_3);
}

void TTestsMenuWin::SetObject(TObjectLevel*)
{
}

bool TTestsMenuWin::MenuButtonClicked(TDevice::TTest aTestType)
{
    // The kind is stored before accept so that a caller reading it after exec returns Accepted
    // sees this choice; without a dialog host it is stored but nothing closes, and the result is
    // always true.
    m_kind = aTestType;
    if (auto* dialog = qobject_cast<QDialog*>(m_host))
        dialog->accept();
    return true;
}

void TTestsMenuWin::ShowScheme()
{
    // Both the current test and the SchemeViewer hook may be missing; either case shows nothing.
    const TTestLevel* test = DatabaseRoot ? DatabaseRoot->CurrentTest : nullptr;
    if (!test)
        return;
    if (SchemeViewer)
        SchemeViewer(m_host, test->TestMode, test->Scheme, test->IsMain);
}

void TTestsMenuWin::CreateReport()
{
    if (!EnsureObject())
        return;
    CreateComplexReport(DatabaseRoot->CurrentObject, nullptr);
}

void TTestsMenuWin::SetCurrentLevel(int mode, TDBLevel* level)
{
    MenuSelection::SetCurrentLevel(mode, level);
}

bool TTestsMenuWin::SelectInDatabase(int mode)
{
    return MenuSelection::SelectInDatabase(m_host, mode);
}

bool TTestsMenuWin::EnsureObject()
{
    // Database selection repeats until an object is current: the loop returns false when there is
    // no DatabaseRoot or a selection fails, and asks again when a selection succeeds but sets no
    // object.
    while (!DatabaseRoot || !DatabaseRoot->CurrentObject) {
        if (!DatabaseRoot || !SelectInDatabase(MenuSelection::ModeObject))
            return false;
    }
    return true;
}

void TTestsMenuWin::SaveSelection()
{
    MenuSelection::SaveSelection();
}

void InstallTestsMenu()
{
    DatabaseScreens.ChooseTestKind = [](QWidget* owner, const std::function<bool(int testKind)>& accept) {
        // The unique_ptr deletes the frame when the lambda returns, and with it the menu, which is
        // a child of widgetBase.
        std::unique_ptr<TTemplateWin> frame(CreateTemplateWin(owner));
        auto* menu = new TTestsMenuWin(frame->widgetBase);
        menu->SetObject(nullptr);
        frame->SetWidget(menu);
        // Shown again while the new test's setup is cancelled.
        while (frame->exec() == QDialog::Accepted) {
            if (accept(menu->ChosenKind()))
                return true;
        }
        return false;
    };
}
