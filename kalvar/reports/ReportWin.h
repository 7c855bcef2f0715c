#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QWidget>

class QGridLayout;
class QShowEvent;
class QTextBrowser;
class QTextDocument;
class QTextEdit;
class TTemplateWin;

// Finishes the report body in ReportText (the detail tables in or out by
// the "ReportFull" setting, line breaks removed). show false: returns the
// body. show true: shows ReportHead + body + ReportTail with the pictures
// (0 "scheme.png", i "chart<i-1>.png") in a report window and returns the
// document.
QString ShowReport(bool show, QList<QPixmap>* pictures);

class TReportWin;
// The maker's and the product's logos of the report head, those that load.
void AddReportLogos(TReportWin* report);

// Gives the first three empty paragraphs a 1-point "." so that an ODT
// reader keeps them.
void FillEmptyBlocks(QTextDocument* document);

// The report shown read-only in its host frame; the frame's USB button
// writes it as ODT or PDF.
class TReportWin : public QWidget
{
    Q_OBJECT

public:
    explicit TReportWin(QWidget* parent);
    ~TReportWin() override;

    // The form.
    QGridLayout* gridLayout_4 = nullptr;
    QTextBrowser* textBrowser = nullptr;

    void setReport(const QString& html);
    // An image resource of the document; chart sizes are kept for the
    // width and height attributes of the written file.
    void addImage(const QString& name, const QPixmap& picture);
    // Proposes a file name, asks for the file (and before replacing one)
    // and writes it.
    void saveReport();

    // Writes the report by the file's suffix (odt or pdf, any letter
    // case). A failed write or another suffix shows a box; true when the
    // file was written.
    bool WriteReport(const QString& fileName);
    // The HTML that goes into a file: the kept report with the chart sizes,
    // for ODT also with the page-width adjustments.
    QString FileHtml(bool odt) const;
    QString Html() const { return m_html; }
    // The document last written to a file.
    QTextDocument* OutputDocument() const;

    // File formats and their names in the file dialog.
    static const QString FileFilter;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SetupForm();
    void ShowScheme();
    void PrepareOutput(const QString& html);
    bool WriteOdt(const QString& fileName);
    bool WritePdf(const QString& fileName);

    TTemplateWin* m_frame = nullptr;
    QTextEdit* m_output = nullptr;
    QString m_html;
    QHash<QString, QSize> m_chartSizes;
    QHash<QString, QImage> m_images;
};
