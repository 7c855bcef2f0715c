/*
 * Builds the updater's main window in code. setupUi creates every widget and layout, stores the
 * pointers in the public fields and hands the central widget to the window. A frame with the
 * version label and a flat device-type button sits at the top, with the five-column table below
 * it, then the status label and the progress bar. The Archive, Update and Close buttons run along
 * the bottom. The fields stay null until setupUi runs, and the widgets belong to their Qt parents,
 * not to this class.
 */
#pragma once

// The main window's form, built in code.

#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWidget>

namespace Ui {

class MainWindowClass
{
public:
    QWidget* centralWidget = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QFrame* frame = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QLabel* label_Version = nullptr;
    QPushButton* button_DeviceType = nullptr;
    QTableWidget* tableWidget = nullptr;
    QLabel* label_Update = nullptr;
    QProgressBar* progressBar = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* buttonArchive = nullptr;
    QPushButton* buttonUpdate = nullptr;
    QPushButton* buttonClose = nullptr;

    // Every text of the window uses this family at 13 points; the window's default is the bold
    // one, while the labels and the table ask for the plain one.
    static QFont Font(bool bold)
    {
        QFont font(QStringLiteral("Liberation Sans"), 13);
        font.setBold(bold);
        return font;
    }

    // The three bottom buttons share this look: at least 160 by 64 pixels, with a 36-pixel icon
    // taken from the given resource path; the parent passed in owns the button.
    static QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text, const char* icon)
    {
        auto* button = new QPushButton(text, parent);
        button->setObjectName(QLatin1String(name));
        button->setMinimumSize(160, 64);
        button->setIcon(QIcon(QLatin1String(icon)));
        button->setIconSize(QSize(36, 36));
        return button;
    }

    void setupUi(QMainWindow* window)
    {
        window->setObjectName(QStringLiteral("MainWindowClass"));
        window->resize(1024, 600);
        // With window modality the window blocks input to its parent window chain while it is
        // shown.
        window->setWindowModality(Qt::WindowModal);
        window->setFont(Font(true));
        window->setWindowTitle(QStringLiteral("Обновление ПО приборов"));

        centralWidget = new QWidget(window);
        centralWidget->setObjectName(QStringLiteral("centralWidget"));
        verticalLayout = new QVBoxLayout(centralWidget);
        verticalLayout->setSpacing(6);
        verticalLayout->setContentsMargins(16, 16, 16, 16);

        frame = new QFrame(centralWidget);
        frame->setObjectName(QStringLiteral("frame"));
        frame->setFrameShape(QFrame::StyledPanel);
        frame->setFrameShadow(QFrame::Raised);
        horizontalLayout_2 = new QHBoxLayout(frame);
        horizontalLayout_2->setSpacing(6);
        horizontalLayout_2->setContentsMargins(11, 11, 11, 11);
        label_Version = new QLabel(QStringLiteral("TextLabel"), frame);
        label_Version->setObjectName(QStringLiteral("label_Version"));
        label_Version->setMinimumSize(50, 0);
        label_Version->setMaximumWidth(39);
        label_Version->setFont(Font(false));
        horizontalLayout_2->addWidget(label_Version);
        button_DeviceType = new QPushButton(QStringLiteral("Прибор"), frame);
        button_DeviceType->setObjectName(QStringLiteral("button_DeviceType"));
        button_DeviceType->setFlat(true);
        button_DeviceType->setIcon(QIcon(QStringLiteral(":/icons/system-software-update_9944.ico")));
        button_DeviceType->setIconSize(QSize(24, 24));
        horizontalLayout_2->addWidget(button_DeviceType);
        verticalLayout->addWidget(frame);

        // A 10-pixel gap between the top frame and the table; the Fixed vertical policy keeps it
        // from growing when the window is resized.
        verticalLayout->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed));

        tableWidget = new QTableWidget(centralWidget);
        tableWidget->setObjectName(QStringLiteral("tableWidget"));
        // There are five columns: module name, current version and new version, then the two
        // columns headed Open and Update.
        tableWidget->setColumnCount(5);
        const QStringList headers {QStringLiteral("Название модуля"), QStringLiteral("Текущая\nверсия"),
                                   QStringLiteral("Новая\nверсия"), QStringLiteral("Открыть"),
                                   QStringLiteral("Обновить")};
        tableWidget->setHorizontalHeaderLabels(headers);
        tableWidget->setFont(Font(false));
        verticalLayout->addWidget(tableWidget);

        label_Update = new QLabel(QStringLiteral("TextLabel"), centralWidget);
        label_Update->setObjectName(QStringLiteral("label_Update"));
        label_Update->setFont(Font(false));
        verticalLayout->addWidget(label_Update);

        progressBar = new QProgressBar(centralWidget);
        progressBar->setObjectName(QStringLiteral("progressBar"));
        progressBar->setMinimumHeight(30);
        // An empty format hides the percentage text that the bar would otherwise draw.
        progressBar->setFormat(QString());
        verticalLayout->addWidget(progressBar);

        verticalLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed));

        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setSpacing(6);
        buttonArchive = MakeButton(centralWidget, "buttonArchive", QStringLiteral("Архив"),
                                   ":/icons/onebit_13_open.png");
        horizontalLayout->addWidget(buttonArchive);
        // The expanding spacer pushes Update and Close to the right edge and leaves Archive alone
        // on the left; the fixed 20-pixel spacer after Update keeps Update and Close apart.
        horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        buttonUpdate = MakeButton(centralWidget, "buttonUpdate", QStringLiteral("Запустить\nобновление"),
                                  ":/icons/onebit_20_lighting.png");
        horizontalLayout->addWidget(buttonUpdate);
        horizontalLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
        buttonClose = MakeButton(centralWidget, "buttonClose", QStringLiteral("Закрыть"),
                                 ":/icons/onebit_33_cancel.png");
        horizontalLayout->addWidget(buttonClose);
        verticalLayout->addLayout(horizontalLayout);

        // The central widget passes to the window, which owns it from here on, together with all
        // the widgets made above beneath it.
        window->setCentralWidget(centralWidget);
    }
};

} // namespace Ui
