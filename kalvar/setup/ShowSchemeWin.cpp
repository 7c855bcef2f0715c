/*
 * The scheme viewer and its drawing helpers. The constructor copies the test kind, scheme number
 * and main flag from the settings and builds the form. It routes a button click and a press on the
 * picture to reject, then shows the frameless dialog maximised. The picture is drawn on the first
 * show event only. SchemeImage loads the scheme file and, when asked, passes it with the stand
 * picture to ComposeScheme for the overlay; DrawScheme scales that result into a label.
 * ExecSchemeWin runs a viewer modally and deletes it, and ShowSchemeWin builds the settings it
 * needs from three values.
 */
#include "ShowSchemeWin.h"

#include "MeasurementSettings.h"
#include "ResultVocabulary.h"
#include "Settings.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QShowEvent>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

TShowSchemeWin::TShowSchemeWin(QWidget* parent, const TMeasurementSettingsStruct& settings)
    : QDialog(parent)
{
    // Cleared so that the first show event, which showMaximized below brings, draws the picture.
    m_Drawn = false;
    m_TestMode = settings.TestMode;
    m_Scheme = settings.Scheme;
    m_IsMain = settings.IsMain;

    SetupForm();
    connect(toolButton_Scheme, &QToolButton::clicked, this, &QDialog::reject);
    // A label has no click signal, so eventFilter turns a mouse press on it into reject.
    label_Scheme->installEventFilter(this);

    // With a parent, the dialog first takes the parent's frame position and width and its inner
    // height. Without one, it keeps the size SetupForm gave.
    if (parent) {
        const QRect frame = parent->frameGeometry();
        setGeometry(QRect(frame.left(), frame.top(), frame.width(), parent->height()));
    }
    dataArea->setAutoFillBackground(true);
    dataArea->setStyleSheet(QStringLiteral("background-color: white;"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    // Shown here, before exec, so exec runs its modal loop on a dialog that is already visible and
    // drawn.
    showMaximized();
}

TShowSchemeWin::~TShowSchemeWin() = default;

void TShowSchemeWin::SetupForm()
{
    setObjectName(QStringLiteral("TShowSchemeWin"));
    setWindowTitle(QStringLiteral("Схема испытания"));
    setWindowModality(Qt::WindowModal);
    resize(906, 534);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setSizeGripEnabled(false);

    horizontalLayout = new QHBoxLayout(this);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(0, 0, 0, 0);

    widgetWin = new QWidget(this);
    widgetWin->setObjectName(QStringLiteral("widgetWin"));
    horizontalLayout->addWidget(widgetWin);

    horizontalLayout_3 = new QHBoxLayout(widgetWin);
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    horizontalLayout_3->setSpacing(0);
    horizontalLayout_3->setContentsMargins(0, 0, 0, 0);

    dataArea = new QWidget(widgetWin);
    dataArea->setObjectName(QStringLiteral("dataArea"));
    verticalLayout_2 = new QVBoxLayout(dataArea);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    // No right margin, so the picture area meets the menu frame directly.
    verticalLayout_2->setContentsMargins(9, 9, 0, 9);

    label_Scheme = new QLabel(dataArea);
    label_Scheme->setObjectName(QStringLiteral("label_Scheme"));
    label_Scheme->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Left off because DrawScheme scales the pixmap itself and keeps the aspect ratio, which
    // stretching by the label would not.
    label_Scheme->setScaledContents(false);
    label_Scheme->setAlignment(Qt::AlignCenter);
    // The picture is scaled to the label; it must not hold the dialog open
    // wider than the screen.
    label_Scheme->setMinimumSize(1, 1);
    verticalLayout_2->addWidget(label_Scheme);
    horizontalLayout_3->addWidget(dataArea);

    frame_RightMenu = new QFrame(widgetWin);
    frame_RightMenu->setObjectName(QStringLiteral("frame_RightMenu"));
    // The Maximum horizontal policy keeps the menu at its preferred width and leaves the remaining
    // width to the expanding picture label.
    frame_RightMenu->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    frame_RightMenu->setFrameShape(QFrame::Box);
    frame_RightMenu->setFrameShadow(QFrame::Raised);
    verticalLayout = new QVBoxLayout(frame_RightMenu);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));

    toolButton_Scheme = new QToolButton(frame_RightMenu);
    toolButton_Scheme->setObjectName(QStringLiteral("toolButton_Scheme"));
    toolButton_Scheme->setMinimumSize(64, 64);
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/onebit_scheme.png"), QSize(), QIcon::Normal, QIcon::Off);
    toolButton_Scheme->setIcon(icon);
    toolButton_Scheme->setIconSize(QSize(48, 48));
    toolButton_Scheme->setText(QStringLiteral("Схема подключения"));
    toolButton_Scheme->setToolTip(QStringLiteral("Схема подключения"));
    verticalLayout->addWidget(toolButton_Scheme);
    // The expanding spacer pushes the button to the top of the menu.
    verticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    horizontalLayout_3->addWidget(frame_RightMenu);
}

// The scheme comes back unchanged when it is null, when stand is off or when the chosen stand
// picture is null. Otherwise the stand picture is painted at (0,0) with source-over, so its
// transparent pixels let the scheme show through.
QImage TShowSchemeWin::ComposeScheme(const QImage& scheme, const QImage& standMain, const QImage& standSide,
                                     bool stand, bool main)
{
    QImage image = scheme;
    const QImage& standImage = main ? standMain : standSide;
    if (image.isNull() || !stand || standImage.isNull())
        return image;
    // Paletted pictures cannot be painted on.
    if (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_RGB32)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(QPoint(0, 0), standImage);
    // Painting is finished before the image is returned.
    painter.end();
    return image;
}

// An empty file name from SchemeFileName gives a null image, as does a file that cannot be read.
QImage TShowSchemeWin::SchemeImage(int scheme, bool stand, bool main)
{
    const QString path = SchemeFileName(scheme);
    if (path.isEmpty())
        return QImage();
    const QImage image(path);
    if (!stand)
        return image;
    // Only the picture for the main flag is loaded, and it is passed as both stand pictures, so
    // the choice by main is made here.
    const QImage standImage(main ? QStringLiteral(":/schemes/stand1.png") : QStringLiteral(":/schemes/stand3.png"));
    return ComposeScheme(image, standImage, standImage, stand, main);
}

// A null label is ignored. Scaling example: a 1200×800 picture in a 600×600 label becomes 600×400.
void TShowSchemeWin::DrawScheme(QLabel* label, int scheme, bool stand, bool main)
{
    if (!label)
        return;
    const QImage image = SchemeImage(scheme, stand, main);
    if (image.isNull()) {
        label->setPixmap(QPixmap());
        return;
    }
    const QPixmap pixmap = QPixmap::fromImage(image);
    label->setPixmap(pixmap.scaled(label->width(), label->height(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

bool TShowSchemeWin::eventFilter(QObject* watched, QEvent* event)
{
    // Only a press on the picture label closes the dialog, and returning true consumes it. Every
    // other event goes on unchanged.
    if (watched == label_Scheme && event->type() == QEvent::MouseButtonPress) {
        reject();
        return true;
    }
    return false;
}

void TShowSchemeWin::showEvent(QShowEvent* event)
{
    // The flag limits drawing to the first show, so later show events keep the pixmap scaled at
    // that time. The stand overlay follows the application-wide setting.
    if (!m_Drawn) {
        DrawScheme(label_Scheme, m_Scheme, AppConfig.IsStand, m_IsMain);
        m_Drawn = true;
    }
    QDialog::showEvent(event);
}

void ExecSchemeWin(QWidget* parent, const TMeasurementSettingsStruct& settings)
{
    // The viewer is deleted when exec returns, whether it was closed by the button, the picture or
    // Escape. Its result is not read.
    std::unique_ptr<TShowSchemeWin> viewer(new TShowSchemeWin(parent, settings));
    viewer->exec();
}

void ShowSchemeWin(QWidget* parent, int testMode, int scheme, bool main)
{
    // Only these three fields are set; the rest of the settings stay as default construction
    // leaves them.
    TMeasurementSettingsStruct settings;
    settings.TestMode = testMode;
    settings.Scheme = scheme;
    settings.IsMain = main;
    ExecSchemeWin(parent, settings);
}
