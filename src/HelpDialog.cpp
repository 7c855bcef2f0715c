/*
 * Shows a PDF manual from the program directory in a viewer with page, history and bookmark
 * buttons, plus a bookmark tree built from the document's outline. Construction builds the
 * widgets, adjusts the buttons of the window it sits in, wires up navigation and loads the file.
 * ShowTopic later jumps to the first bookmark whose title contains a given text. A resize filter
 * saves the vertical scroll position as a fraction and restores it after a delay. The destructor
 * clears the global HelpDialog pointer when it points at this dialog.
 */
#include "HelpDialog.h"

#include "ProgramDir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDebug>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMetaEnum>
#include <QPdfBookmarkModel>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QScrollBar>
#include <QScroller>
#include <QSpacerItem>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

TTemplateWin* HelpFrame = nullptr;
THelpDialog* HelpDialog = nullptr;

namespace {

// Builds a toolbar button with a 48-pixel icon, at least 64 pixels square; its object name lets
// findChild locate it.
QToolButton* MakeButton(QWidget* parent, const char* name, const QString& icon, const QString& toolTip)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setMinimumSize(64, 64);
    button->setIconSize(QSize(48, 48));
    button->setIcon(QIcon(icon));
    button->setToolTip(toolTip);
    button->setText(QStringLiteral("..."));
    return button;
}

} // namespace

THelpDialog::THelpDialog(QWidget* parent, const QString& manualFileName)
    : QWidget(parent)
{
    m_document = new QPdfDocument(this);
    m_bookmarkModel = new QPdfBookmarkModel(this);
    // -1 means no scroll position is waiting to be restored.
    m_savedScrollRatio = -1;
    SetupForm();
    // Runs after SetupForm. During construction, window() is the parent's top-level window, or
    // this widget if there is no parent.
    SetupHostFrame();

    // The zoom buttons are built but kept hidden; the FitToWidth mode set below decides the zoom.
    toolButton_ZoomIn->hide();
    toolButton_Zoom100->hide();
    toolButton_ZoomOut->hide();

    QPdfPageNavigator* navigator = pdfView_Help->pageNavigator();
    connect(toolButton_NextPage, &QToolButton::clicked, this, &THelpDialog::NextPage);
    connect(toolButton_PrevPage, &QToolButton::clicked, this, &THelpDialog::PrevPage);
    // Back and forward go straight to the page navigator's history. Its availability signals
    // enable or disable the buttons, which start disabled.
    connect(toolButton_Back, &QToolButton::clicked, navigator, &QPdfPageNavigator::back);
    connect(toolButton_Forward, &QToolButton::clicked, navigator, &QPdfPageNavigator::forward);
    connect(navigator, &QPdfPageNavigator::backAvailableChanged, toolButton_Back, &QToolButton::setEnabled);
    connect(navigator, &QPdfPageNavigator::forwardAvailableChanged, toolButton_Forward, &QToolButton::setEnabled);
    connect(toolButton_Bookmarks, &QToolButton::clicked, this, &THelpDialog::ToggleBookmarks);

    m_bookmarkModel->setDocument(m_document);
    // Stays disabled until open finds at least one bookmark.
    toolButton_Bookmarks->setEnabled(false);
    treeView_Bookmarks->hide();
    treeView_Bookmarks->setModel(m_bookmarkModel);
    // The chosen bookmark stays marked while the tree has no focus.
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    treeView_Bookmarks->setPalette(palette);

    pdfView_Help->setAttribute(Qt::WA_AcceptTouchEvents);
    // Left-button drags scroll the view kinetically through QScroller.
    QScroller::grabGesture(pdfView_Help, QScroller::LeftMouseButtonGesture);
    pdfView_Help->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    pdfView_Help->setPageMode(QPdfView::PageMode::MultiPage);
    pdfView_Help->setDocument(m_document);

    const QString path = QDir(ProgramDir()).filePath(manualFileName);
    // Loaded only after the document is attached to the view and the bookmark model.
    open(QUrl::fromLocalFile(path));
    // The filter is installed after loading, so only later resizes save and restore the scroll
    // position.
    pdfView_Help->installEventFilter(this);
}

THelpDialog::~THelpDialog()
{
    if (HelpDialog == this)
        HelpDialog = nullptr;
    // Closing releases the loaded document before the child objects are destroyed.
    m_document->close();
}

void THelpDialog::SetupForm()
{
    setObjectName(QStringLiteral("THelpDialog"));
    // The widget tree below is built in code: a button bar above a row that holds the PDF view and
    // the bookmark tree.
    resize(655, 465);
    QFont formFont(QStringLiteral("Liberation Sans"), 14);
    formFont.setBold(true);
    setFont(formFont);
    setWindowTitle(QStringLiteral("Помощь"));

    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    frame_Buttons = new QFrame(this);
    frame_Buttons->setObjectName(QStringLiteral("frame_Buttons"));
    frame_Buttons->setFrameShape(QFrame::StyledPanel);
    frame_Buttons->setFrameShadow(QFrame::Raised);
    horizontalLayout_Buttons = new QHBoxLayout(frame_Buttons);
    horizontalLayout_Buttons->setObjectName(QStringLiteral("horizontalLayout_Buttons"));

    toolButton_Back = MakeButton(frame_Buttons, "toolButton_Back", QStringLiteral(":/icons/onebit_29_left.png"),
                                 QStringLiteral("Назад"));
    toolButton_Back->setEnabled(false);
    toolButton_Forward = MakeButton(frame_Buttons, "toolButton_Forward", QStringLiteral(":/icons/onebit_27_right.png"),
                                    QStringLiteral("Вперед"));
    toolButton_Forward->setEnabled(false);
    toolButton_NextPage = MakeButton(frame_Buttons, "toolButton_NextPage",
                                     QStringLiteral(":/icons/onebit_28_down_blue.png"),
                                     QStringLiteral("Следующая страница"));
    toolButton_PrevPage = MakeButton(frame_Buttons, "toolButton_PrevPage",
                                     QStringLiteral(":/icons/onebit_30_up_blue.png"),
                                     QStringLiteral("Предыдущая страница"));
    // The expanding spacer pushes the zoom and bookmark buttons to the right end of the bar.
    horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    toolButton_ZoomIn = MakeButton(frame_Buttons, "toolButton_ZoomIn", QStringLiteral(":/icons/onebit_02_zoom_in.png"),
                                   QStringLiteral("Увеличить"));
    toolButton_Zoom100 = MakeButton(frame_Buttons, "toolButton_Zoom100",
                                    QStringLiteral(":/icons/onebit_02_zoom_100.png"),
                                    QStringLiteral("Стандартный размер"));
    toolButton_ZoomOut = MakeButton(frame_Buttons, "toolButton_ZoomOut",
                                    QStringLiteral(":/icons/onebit_02_zoom_out.png"), QStringLiteral("Уменьшить"));
    toolButton_Bookmarks = MakeButton(frame_Buttons, "toolButton_Bookmarks", QStringLiteral(":/icons/onebit_39_toc.png"),
                                      QStringLiteral("Показать/Скрыть содержание"));

    horizontalLayout_Buttons->addWidget(toolButton_Back);
    horizontalLayout_Buttons->addWidget(toolButton_Forward);
    horizontalLayout_Buttons->addWidget(toolButton_NextPage);
    horizontalLayout_Buttons->addWidget(toolButton_PrevPage);
    horizontalLayout_Buttons->addItem(horizontalSpacer);
    horizontalLayout_Buttons->addWidget(toolButton_ZoomIn);
    horizontalLayout_Buttons->addWidget(toolButton_Zoom100);
    horizontalLayout_Buttons->addWidget(toolButton_ZoomOut);
    horizontalLayout_Buttons->addWidget(toolButton_Bookmarks);
    verticalLayout->addWidget(frame_Buttons);

    widget_PDF = new QWidget(this);
    widget_PDF->setObjectName(QStringLiteral("widget_PDF"));
    horizontalLayout_PDF = new QHBoxLayout(widget_PDF);
    horizontalLayout_PDF->setObjectName(QStringLiteral("horizontalLayout_PDF"));
    horizontalLayout_PDF->setContentsMargins(0, 0, 0, 0);

    pdfView_Help = new QPdfView(widget_PDF);
    pdfView_Help->setObjectName(QStringLiteral("pdfView_Help"));
    QSizePolicy viewPolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // A stretch of 10 lets the PDF view take most of the row's width when the bookmark tree is
    // shown.
    viewPolicy.setHorizontalStretch(10);
    pdfView_Help->setSizePolicy(viewPolicy);

    treeView_Bookmarks = new QTreeView(widget_PDF);
    treeView_Bookmarks->setObjectName(QStringLiteral("treeView_Bookmarks"));
    treeView_Bookmarks->setMinimumWidth(400);
    treeView_Bookmarks->setMaximumWidth(600);
    treeView_Bookmarks->setAlternatingRowColors(true);
    treeView_Bookmarks->header()->setVisible(false);

    horizontalLayout_PDF->addWidget(pdfView_Help);
    horizontalLayout_PDF->addWidget(treeView_Bookmarks);
    verticalLayout->addWidget(widget_PDF);
}

void THelpDialog::SetupHostFrame()
{
    // The frame's buttons are found by their object names, so the viewer
    // needs nothing of the frame's class.
    m_host = window();
    // Nothing is adjusted when the dialog has no separate host window.
    if (!m_host || m_host == this)
        return;
    auto button = [this](const char* name) {
        return m_host->findChild<QAbstractButton*>(QString::fromLatin1(name));
    };
    if (QAbstractButton* cancel = button("toolButton_Cancel")) {
        cancel->setEnabled(true);
        // Cancel closes the host only when the host is a QDialog; otherwise the button is just
        // enabled.
        if (auto* dialog = qobject_cast<QDialog*>(m_host))
            connect(cancel, &QAbstractButton::clicked, dialog, &QDialog::reject);
    }
    // The help cannot be opened, nor other screens reached, from within it.
    for (const char* name : {"toolButton_Database", "toolButton_Help", "toolButton_Status"}) {
        if (QAbstractButton* other = button(name))
            other->setEnabled(false);
    }
}

void THelpDialog::open(const QUrl& url)
{
    // Only local files load; any other URL is logged, and the current document is kept.
    if (!url.isLocalFile()) {
        qDebug().noquote() << tr("%1 is not a valid local file").arg(url.toString());
        return;
    }
    const QPdfDocument::Error error = m_document->load(url.toLocalFile());
    if (error != QPdfDocument::Error::None) {
        qDebug().noquote() << QStringLiteral("error ") +
                                  QString::fromLatin1(QMetaEnum::fromType<QPdfDocument::Error>().valueToKey(int(error)));
        // A failed load leaves no bookmarks to show, so the toggle and the tree are turned off.
        toolButton_Bookmarks->setEnabled(false);
        treeView_Bookmarks->hide();
        return;
    }
    // The toggle is enabled only when the outline has at least one top-level entry.
    toolButton_Bookmarks->setEnabled(m_bookmarkModel->rowCount() > 0);
    // UniqueConnection keeps repeated calls to open from connecting the click handler twice.
    connect(treeView_Bookmarks, &QTreeView::clicked, this, &THelpDialog::bookmarkSelected, Qt::UniqueConnection);
}

void THelpDialog::ShowTopic(const QString& topic)
{
    // An empty topic would match the first bookmark, since every title contains it, so it is
    // skipped.
    if (topic.isEmpty())
        return;
    // The lookup runs after TopicDelayMs with topic copied into the lambda. A topic with no
    // matching bookmark gives an invalid index, which bookmarkSelected ignores.
    QTimer::singleShot(TopicDelayMs, this, [this, topic]() {
        bookmarkSelected(FindTopic(m_bookmarkModel, topic));
    });
}

QModelIndex THelpDialog::FindTopic(const QAbstractItemModel* model, const QString& topic,
                                   const QModelIndex& parent)
{
    if (!model)
        return QModelIndex();
    // Depth-first in the model's order: each entry is tested before its children, and the first
    // title that contains topic, matching case, wins. Example: the topic Print matches an entry
    // titled Printing before any of its sub-entries.
    const int rows = model->rowCount(parent);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        if (index.data(Qt::DisplayRole).toString().contains(topic, Qt::CaseSensitive))
            return index;
        const QModelIndex found = FindTopic(model, topic, index);
        if (found.isValid())
            return found;
    }
    return QModelIndex();
}

void THelpDialog::bookmarkSelected(QModelIndex index)
{
    if (!index.isValid())
        return;
    // Page, location and zoom come from the bookmark's own roles, so the jump lands where the
    // outline entry points.
    const int page = index.data(int(QPdfBookmarkModel::Role::Page)).toInt();
    const QPointF location = index.data(int(QPdfBookmarkModel::Role::Location)).toPointF();
    const qreal zoom = index.data(int(QPdfBookmarkModel::Role::Zoom)).toReal();
    pdfView_Help->pageNavigator()->jump(page, location, zoom);
    // Marks the entry in the tree, including for jumps made from ShowTopic.
    treeView_Bookmarks->setCurrentIndex(index);
}

void THelpDialog::NextPage()
{
    QPdfPageNavigator* navigator = pdfView_Help->pageNavigator();
    const int page = navigator->currentPage();
    // Pages count from 0, so the last page is pageCount-1 and a press there does nothing. The jump
    // goes to the page's top-left and keeps the current zoom.
    if (page < m_document->pageCount() - 1)
        navigator->jump(page + 1, QPointF(0, 0), navigator->currentZoom());
}

void THelpDialog::PrevPage()
{
    QPdfPageNavigator* navigator = pdfView_Help->pageNavigator();
    const int page = navigator->currentPage();
    if (page >= 1)
        navigator->jump(page - 1, QPointF(0, 0), navigator->currentZoom());
}

void THelpDialog::ToggleBookmarks()
{
    // Shows the tree only when it is hidden and there are bookmarks; in every other case it is
    // hidden, so a document without bookmarks never shows it.
    if (m_bookmarkModel->rowCount() > 0 && treeView_Bookmarks->isHidden())
        treeView_Bookmarks->show();
    else
        treeView_Bookmarks->hide();
}

bool THelpDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == pdfView_Help && event->type() == QEvent::Resize) {
        // Saves the position as a fraction before the view lays out again, since the maximum
        // changes with the new size. Example: a value of 300 with a maximum of 1200 saves 0.25; if
        // the new maximum is 2000, the restore sets 500. A maximum under 1 saves 0.
        const QScrollBar* bar = pdfView_Help->verticalScrollBar();
        if (bar)
            m_savedScrollRatio = bar->maximum() < 1 ? 0.0 : double(bar->value()) / bar->maximum();
        QTimer::singleShot(RestoreScrollDelayMs, this, &THelpDialog::restoreScrollAfterResize);
        // Returns false so the view still handles the resize itself.
        return false;
    }
    return QWidget::eventFilter(watched, event);
}

void THelpDialog::restoreScrollAfterResize()
{
    QScrollBar* bar = pdfView_Help->verticalScrollBar();
    if (bar && m_savedScrollRatio >= 0)
        bar->setValue(int(bar->maximum() * m_savedScrollRatio));
    // Reset to -1, so later timers from the same run of resizes do nothing unless another resize
    // saved a new fraction.
    m_savedScrollRatio = -1;
}
