/*
 * Shows a report in a modal host frame and saves it as an ODT or PDF file. ShowReport finishes the
 * global report text, wraps it in its head and tail, and puts a TReportWin in a new TTemplateWin.
 * It registers the pictures and logos as image resources, then runs the frame until it closes. The
 * window keeps every image in m_images, so the displayed document and the hidden output document
 * can both be given them again after their content is replaced. Saving rebuilds the output
 * document from FileHtml and renders it into memory. Only a complete result replaces the chosen
 * file.
 */
#include "ReportWin.h"

#include "AtomicFile.h"

#include "DeviceLocker.h"
#include "FileDialog.h"
#include "MainMenuWin.h"
#include "MessageBoxes.h"
#include "ReportHead.h"
#include "ReportLayout.h"
#include "ReportText.h"
#include "Settings.h"
#include "TemplateWin.h"
#include "DatabaseLevel.h"
#include "TestLevel.h"

#include <QBuffer>
#include <QDateTime>
#include <QDebug>
#include <QFileInfo>
#include <QFont>
#include <QGridLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QScroller>
#include <QShowEvent>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentWriter>
#include <QTextEdit>
#include <QToolButton>
#include <QUrl>

#include <cmath>

namespace {

const QString PdfTitle = QStringLiteral("Отчет прибора Калвар");
const QString PdfCreator = QStringLiteral("\u00a9 Норвекс");
constexpr int PdfResolution = 600;
constexpr int ChartFileWidth = 600;

// Name of report picture i: 0 the scheme, then the charts from 0.
QString PictureName(int index)
{
    // Index 0 gives "scheme.png", index 1 gives "chart0.png" and index 3 gives "chart2.png", so a
    // list of pictures must start with the scheme.
    return index == 0 ? QStringLiteral("scheme.png") : QStringLiteral("chart%1.png").arg(index - 1);
}

void ShowWriteFailed(const QString& fileName)
{
    ShowMessageBox(QMessageBox::Critical, QStringLiteral("Внимание!"),
                   QStringLiteral("Ошибка при записи файла отчёта:\n") + fileName, QStringLiteral("OK"));
}

// Replaces the file with data once all of it is written.
bool SaveReportFile(const QString& fileName, const QByteArray& data)
{
    QString error;
    // The file is replaced only once all the data is written. On failure the error is logged and
    // false returned, and the caller shows the message.
    if (!WriteFileAtomically(fileName, data, &error)) {
        qWarning().noquote() << "Couldn't write" << fileName << error;
        return false;
    }
    return true;
}

} // namespace

const QString TReportWin::FileFilter = QStringLiteral("Текст OpenDocument (*.odt);;Документ PDF (*.pdf)");

// ---------------------------------------------------------------- ShowReport

void AddReportLogos(TReportWin* report)
{
    const QPixmap maker(ReportMakerLogoResource);
    // Each logo is registered only when its resource loads into a non-null pixmap.
    if (!maker.isNull())
        report->addImage(ReportMakerLogoName, maker);
    const QPixmap product(ReportProductLogoResource);
    if (!product.isNull())
        report->addImage(ReportProductLogoName, product);
}

QString ShowReport(bool show, QList<QPixmap>* pictures)
{
    // These edits change the global ReportText in place. The data marker becomes ReportData only
    // with the full-report setting and is removed otherwise. Both kinds of line break are
    // stripped.
    ReportText += QStringLiteral("<p>&nbsp;</p>");
    ReportText.replace(ReportDataMarker, UserSettings.ReportFull ? ReportData : QString());
    ReportText.remove(QLatin1Char('\n'));
    ReportText.remove(QLatin1Char('\r'));
    if (!show)
        return ReportText;

    ReportHtml = ReportHead + ReportText + ReportTail;
    // The owner is the reported test's widget, else the database root's, else none.
    QWidget* owner = ReportTest ? ReportTest->OwnerWidget() : (DatabaseRoot ? DatabaseRoot->OwnerWidget() : nullptr);
    TTemplateWin* frame = CreateTemplateWin(owner);
    auto* report = new TReportWin(frame->widgetBase);
    frame->SetWidget(report);
    // Picture i is named by PictureName, so the list order fixes which image each src reference
    // shows.
    if (pictures) {
        for (int i = 0; i < pictures->size(); ++i)
            report->addImage(PictureName(i), pictures->at(i));
    }
    AddReportLogos(report);
    report->setReport(ReportHtml);
    CloseWaitMessage();
    // Blocks until the frame closes. The finished HTML is returned after the frame is deleted.
    frame->exec();
    delete frame;
    return ReportHtml;
}

// ---------------------------------------------------------------- FillEmptyBlocks

void FillEmptyBlocks(QTextDocument* document)
{
    if (!document)
        return;
    // Only the first three empty blocks in document order are changed. Each gets a "." in 1-point
    // type, so the block is no longer empty when the ODT writer sees it.
    int filled = 0;
    for (QTextBlock block = document->begin(); block.isValid() && filled < 3; block = block.next()) {
        if (!block.text().isEmpty())
            continue;
        QTextCursor cursor(block);
        QTextCharFormat format = block.charFormat();
        format.setFontPointSize(1);
        cursor.setCharFormat(format);
        cursor.insertText(QStringLiteral("."), format);
        ++filled;
    }
}

// ---------------------------------------------------------------- TReportWin

TReportWin::TReportWin(QWidget* parent)
    : QWidget(parent)
{
    SetupForm();
    // The file document lives in a QTextEdit without a parent, which is why the destructor deletes
    // it. It is kept apart from the displayed one, so the changes made for files never reach the
    // view.
    m_output = new QTextEdit();
    m_output->setAcceptRichText(true);
    m_output->document()->setDefaultFont(QFont(QStringLiteral("Liberation Sans"), 11));
    // window() is resolved through the parent given here, so the widget must already sit inside
    // its frame. Otherwise m_frame is null and no button is wired.
    m_frame = qobject_cast<TTemplateWin*>(window());

    // While the device is locked, the frame's data area is disabled.
    connect(&DeviceLocker, &TDeviceLocker::LockChanged, this, [this](bool locked) {
        if (m_frame && m_frame->dataArea)
            m_frame->dataArea->setEnabled(!locked);
    });
    if (m_frame) {
        TTemplateWin* frame = m_frame;
        connect(frame->toolButton_Cancel, &QToolButton::clicked, frame, &QDialog::reject);
        connect(frame->toolButton_Ok, &QToolButton::clicked, frame, &QDialog::accept);
        connect(frame->toolButton_USB, &QToolButton::clicked, this, &TReportWin::saveReport);
        connect(frame->toolButton_Scheme, &QToolButton::clicked, this, &TReportWin::ShowScheme);
        // Cancel and the USB save are enabled. The database, scheme and report buttons are
        // disabled.
        frame->EnableButtons({TTemplateWin::BTN_CANCEL, TTemplateWin::BTN_USB});
        frame->DisableButtons({TTemplateWin::BTN_DATABASE, TTemplateWin::BTN_SCHEME, TTemplateWin::BTN_REPORT});
    }
    DeviceLocker.UpdateWindows();

    // Dragging with the mouse or a touch scrolls the view.
    textBrowser->setAttribute(Qt::WA_AcceptTouchEvents);
    QScroller::grabGesture(textBrowser->viewport(), QScroller::LeftMouseButtonGesture);
}

TReportWin::~TReportWin()
{
    delete m_output;
}

void TReportWin::SetupForm()
{
    setObjectName(QStringLiteral("TReportWin"));
    setWindowModality(Qt::WindowModal);
    resize(808, 616);
    setProperty("sizeGripEnabled", false);
    setWindowTitle(QStringLiteral("Отчёт"));
    gridLayout_4 = new QGridLayout(this);
    gridLayout_4->setObjectName(QStringLiteral("gridLayout_4"));
    gridLayout_4->setHorizontalSpacing(6);
    gridLayout_4->setVerticalSpacing(0);
    gridLayout_4->setContentsMargins(0, 0, 0, 0);
    textBrowser = new QTextBrowser(this);
    textBrowser->setObjectName(QStringLiteral("textBrowser"));
    textBrowser->setFrameShape(QFrame::StyledPanel);
    textBrowser->setLineWidth(1);
    textBrowser->setSizeAdjustPolicy(QAbstractScrollArea::AdjustIgnored);
    textBrowser->setAutoFormatting(QTextEdit::AutoNone);
    // The page follows the window's width: no sideways scrolling over a page that fits.
    textBrowser->setLineWrapMode(QTextEdit::WidgetWidth);
    // The text wraps at the window; a picture a few pixels wider than the
    // view is not worth a sideways scroll bar.
    textBrowser->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textBrowser->setOverwriteMode(false);
    textBrowser->setAcceptRichText(true);
    textBrowser->setHtml(QString());
    gridLayout_4->addWidget(textBrowser, 0, 0);
}

void TReportWin::ShowScheme()
{
    // Shows the scheme of the database's current test. Nothing happens when there is no test or no
    // viewer is registered.
    const TTestLevel* test = DatabaseRoot ? DatabaseRoot->CurrentTest : nullptr;
    if (!test || !SchemeViewer)
        return;
    SchemeViewer(m_frame ? static_cast<QWidget*>(m_frame) : this, test->TestMode, test->Scheme, test->IsMain);
}

void TReportWin::setReport(const QString& html)
{
    // ReportLayoutHtml marks the header rows so they repeat on later pages. The unmarked HTML is
    // kept in m_html for the files.
    textBrowser->setHtml(ReportLayoutHtml(html));
    // The document may have dropped its resources with its old content.
    for (auto it = m_images.cbegin(); it != m_images.cend(); ++it)
        textBrowser->document()->addResource(QTextDocument::ImageResource, QUrl(it.key()), it.value());
    // Tables are sized after the resources are restored, over the document as now set.
    SizeReportTables(textBrowser->document());
    m_html = html;
    textBrowser->setTextInteractionFlags(Qt::NoTextInteraction);
}

void TReportWin::addImage(const QString& name, const QPixmap& picture)
{
    // Only names containing "chart" keep their pixel size, which FileHtml uses to scale them in
    // files.
    if (name.contains(QStringLiteral("chart")))
        m_chartSizes.insert(name, picture.size());
    const QImage image = picture.toImage();
    m_images.insert(name, image);
    textBrowser->document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
    m_output->document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
}

QTextDocument* TReportWin::OutputDocument() const
{
    return m_output->document();
}

QString TReportWin::FileHtml(bool odt) const
{
    QString html = m_html;
    for (auto it = m_chartSizes.cbegin(); it != m_chartSizes.cend(); ++it) {
        const QSize size = it.value();
        if (size.width() <= 0)
            continue;
        // For example, a 1200×600 chart gives 600 / 1200 × 600 = 300, so every reference to it
        // gains width="600" height="300".
        const long height = std::lround(float(ChartFileWidth) / float(size.width()) * float(size.height()));
        const QString source = ReportPictureSource(it.key());
        html.replace(source, source + QStringLiteral(" width=\"%1\" height=\"%2\"").arg(ChartFileWidth).arg(height));
    }
    // For ODT only: line breaks become spaces, full-width elements become 460 wide, and the scheme
    // is fixed at 500×250.
    if (odt) {
        html.replace(QStringLiteral("<br>"), QStringLiteral(" "));
        html.replace(QStringLiteral("width=\"100%\""), QStringLiteral("width=\"460\""));
        html.replace(QStringLiteral("img src=\"scheme.png\""),
                     QStringLiteral("img width=\"500\" height=\"250\" src=\"scheme.png\""));
    }
    return html;
}

void TReportWin::PrepareOutput(const QString& html)
{
    QTextDocument* document = m_output->document();
    // The output document is rebuilt on every save, and its images and tables are set up the same
    // way as the view's.
    m_output->setHtml(ReportLayoutHtml(html));
    for (auto it = m_images.cbegin(); it != m_images.cend(); ++it)
        document->addResource(QTextDocument::ImageResource, QUrl(it.key()), it.value());
    SizeReportTables(document);
}

bool TReportWin::WriteOdt(const QString& fileName)
{
    PrepareOutput(FileHtml(true));
    // Run after the tables are sized, on the document exactly as it will be written.
    FillEmptyBlocks(m_output->document());
    // The writers close their device: they write into memory first.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QTextDocumentWriter writer(&buffer, QByteArrayLiteral("ODF"));
    // If writing fails, false is returned and the file on disk is left untouched.
    if (!writer.write(m_output->document()))
        return false;
    return SaveReportFile(fileName, buffer.data());
}

bool TReportWin::WritePdf(const QString& fileName)
{
    PrepareOutput(FileHtml(false));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The writer is destroyed before the buffer is read. The "%PDF" header check then rejects
        // an empty result.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(PdfResolution);
        writer.setCreator(PdfCreator);
        writer.setTitle(PdfTitle);
        if (!PrintReport(m_output->document(), &writer))
            return false;
    }
    if (!buffer.data().startsWith("%PDF"))
        return false;
    return SaveReportFile(fileName, buffer.data());
}

bool TReportWin::WriteReport(const QString& fileName)
{
    // The suffix is compared case-insensitively. Any other suffix gets its own warning and skips
    // the write-failed message.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    bool written = false;
    if (suffix == QStringLiteral("odt")) {
        written = WriteOdt(fileName);
    } else if (suffix == QStringLiteral("pdf")) {
        written = WritePdf(fileName);
    } else {
        ShowMessageBox(QMessageBox::Warning, QStringLiteral("Внимание!"),
                       QStringLiteral("Отчёт записывается только в файл ODT или PDF.\n"
                                      "Выберите имя файла с расширением .odt или .pdf"),
                       QStringLiteral("OK"));
        return false;
    }
    if (!written)
        ShowWriteFailed(fileName);
    return written;
}

void TReportWin::saveReport()
{
    // The default name uses the current time as yyyyMMdd_hhmmss. SelectFile may change fileName,
    // and either dialog can cancel the save.
    QString fileName = QStringLiteral("Report_%1.odt")
                           .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss")));
    if (!SelectFile(this, QStringLiteral("Сохранить отчёт"), FileFilter, fileName, true)
        || !MayReplaceFile(this, fileName))
        return;
    WriteReport(fileName);
}

void TReportWin::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Showing the window closes any pending message box with result 0 and clears the global first,
    // so the box is not closed twice.
    if (QMessageBox* box = ActiveMessageBox) {
        ActiveMessageBox = nullptr;
        box->done(0);
    }
}
