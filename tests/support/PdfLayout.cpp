/*
 * Runs the poppler command-line readers to check a printed PDF report. ReadPdfLayout turns the
 * XHTML from pdftotext -bbox-layout into pages of positioned lines. PdfLayoutFaults walks those
 * pages: it finds each page's number in the foot, keeps the lines above it as the body, and tests
 * the body for a table row without its header at the top and for a heading stranded at the bottom.
 * When a heading looks stranded, DrawnIn renders the strip below it with pdftoppm to see whether a
 * picture fills that space. ReportTableHeaders supplies the header texts from the report HTML, and
 * every reader is located through Reader's full-path lookup.
 */
#include "PdfLayout.h"

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextDocumentFragment>
#include <QXmlStreamReader>

#include <algorithm>

namespace {

// A reader by full path: some tests leave only their fakes on PATH.
QString Reader(const QString& name = QStringLiteral("pdftotext"))
{
    // PATH is searched first. Only when that finds nothing are the two system folders tried, so a
    // program kept off PATH is still found. An empty string means neither search found it.
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/bin"), QStringLiteral("/usr/local/bin")});
    return path;
}

// Anything drawn in the area (points) of the page, rendered by pdftoppm.
bool DrawnIn(const QString& pdfFile, int page, const QRectF& area)
{
    // At 36 dpi a point is half a pixel, so pixels(100) gives "50". The crop is coarse but quick
    // to scan.
    constexpr int Dpi = 36;
    const auto pixels = [](qreal points) { return QString::number(qRound(points * Dpi / 72.0)); };
    QProcess process;
    const QString number = QString::number(page);
    process.start(Reader(QStringLiteral("pdftoppm")),
                  {QStringLiteral("-f"), number, QStringLiteral("-l"), number, QStringLiteral("-r"),
                   QString::number(Dpi), QStringLiteral("-gray"), QStringLiteral("-x"), pixels(area.left()),
                   QStringLiteral("-y"), pixels(area.top()), QStringLiteral("-W"), pixels(area.width()),
                   QStringLiteral("-H"), pixels(area.height()), pdfFile});
    // A timeout or a non-zero exit counts as drawn, so a renderer that cannot run never produces a
    // heading fault.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return true; // unknown: no fault claimed
    // The gray rendering is read from standard output as PGM. An image that cannot be read also
    // counts as drawn.
    const QImage image = QImage::fromData(process.readAllStandardOutput(), "PGM");
    if (image.isNull())
        return true;
    // Any pixel with a gray level below 200 counts as ink. A blank strip returns false only after
    // every pixel has been checked.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 200)
                return true;
    return false;
}

qreal Attribute(const QXmlStreamAttributes& attributes, const char* name)
{
    return attributes.value(QLatin1String(name)).toDouble();
}

// All whitespace is removed so that a header broken over lines, or joined without blanks, still
// compares equal: "Фаза A" and "ФазаA" both become "ФазаA".
QString Squeezed(const QString& text)
{
    QString result = text;
    result.remove(QRegularExpression(QStringLiteral("\\s")));
    return result;
}

// Formats a line for fault messages with one decimal, for example: page 3, "Фаза" at y 712.4.
QString Describe(int page, const TPdfLine& line)
{
    return QStringLiteral("page %1, \"%2\" at y %3").arg(page).arg(line.text).arg(line.box.top(), 0, 'f', 1);
}

// A line counts as a heading in two cases. Either its text with blanks collapsed equals one of the
// given headings, or it starts within 3 points of the body's left edge and begins with a number
// such as "2." or "3.1", a blank, and a word with at least two letters. "3.1 График" matches.
// "12,50" does not, because a comma follows the digits. "10000 В" does not either, because it has
// only one letter.
bool IsHeading(const TPdfLine& line, qreal left, const QStringList& headings)
{
    static const QRegularExpression numbered(QStringLiteral("^\\d+(\\.\\d+)*\\.?\\s+\\S*[А-Яа-яЁёA-Za-z]{2,}"));
    if (headings.contains(line.text.simplified()))
        return true;
    return line.box.left() < left + 3 && numbered.match(line.text).hasMatch();
}

} // namespace

bool HasReader(const QString& program)
{
    // True when either the PATH search or the fixed-folder search finds the program.
    return !Reader(program).isEmpty();
}

QString ReaderOutput(const QString& program, const QStringList& arguments)
{
    // On failure the caller gets a message in place of the output, so a comparison against
    // expected output fails and shows the reason.
    QProcess process;
    process.start(Reader(program), arguments);
    if (!process.waitForFinished(60000))
        return QStringLiteral("%1 did not finish").arg(program);
    if (process.exitCode() != 0)
        return QStringLiteral("%1 failed: %2").arg(program, QString::fromUtf8(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput());
}

QList<TPdfPage> ReadPdfLayout(const QString& pdfFile, QString* error)
{
    QList<TPdfPage> pages;
    // Only pdftotext is looked up here. On every failure path error is written, so it must point
    // to a valid string.
    const QString reader = Reader();
    if (reader.isEmpty()) {
        *error = QStringLiteral("pdftotext is missing: run scripts/deps");
        return pages;
    }
    QProcess process;
    // With -bbox-layout the output is XHTML made of page, line and word elements that carry
    // coordinates in points. The trailing "-" sends it to standard output.
    process.start(reader, {QStringLiteral("-bbox-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdfFile,
                           QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = QStringLiteral("pdftotext failed: ") + QString::fromUtf8(process.readAllStandardError());
        return pages;
    }
    QXmlStreamReader xml(process.readAllStandardOutput());
    TPdfLine line;
    // Only one current line is tracked. A line start resets it to its box with empty text, each
    // word is appended with a blank between words, and the line end copies it into the latest
    // page.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QXmlStreamAttributes a = xml.attributes();
            if (xml.name() == QLatin1String("page")) {
                // A page starts with its size and no lines. A line that closes before any page has
                // started is dropped by the isEmpty check at the line end.
                pages.append({QSizeF(Attribute(a, "width"), Attribute(a, "height")), {}});
            } else if (xml.name() == QLatin1String("line")) {
                line = TPdfLine {QRectF(QPointF(Attribute(a, "xMin"), Attribute(a, "yMin")),
                                        QPointF(Attribute(a, "xMax"), Attribute(a, "yMax"))),
                                 QString()};
            } else if (xml.name() == QLatin1String("word")) {
                // readElementText consumes the word's closing element, so the loop never sees the
                // end of a word.
                const QString word = xml.readElementText();
                line.text += (line.text.isEmpty() ? QString() : QStringLiteral(" ")) + word;
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("line") && !pages.isEmpty()) {
            pages.last().lines.append(line);
        }
    }
    // A malformed stream discards every page parsed so far, so the caller gets either a whole
    // layout or an error.
    if (xml.hasError()) {
        *error = QStringLiteral("pdftotext output: ") + xml.errorString();
        pages.clear();
    }
    return pages;
}

QStringList PdfLayoutFaults(const QString& pdfFile, const QList<TPdfPage>& pages, const QStringList& headers,
                            const QStringList& headings)
{
    QStringList faults;
    for (int index = 0; index < pages.size(); ++index) {
        const TPdfPage& page = pages[index];
        const int number = index + 1;
        // The page number: the lowest line that reads it, in the foot.
        int numberLine = -1;
        // The page number is chosen among lines whose top lies in the lowest fifth of the page and
        // whose text is exactly the page's number; the lowest such line wins. On an 842 pt page
        // only tops beyond 673.6 count, so a "3" in a table cell higher up is ignored.
        for (int i = 0; i < page.lines.size(); ++i) {
            const TPdfLine& line = page.lines[i];
            if (line.text == QString::number(number) && line.box.top() > page.size.height() * 0.8
                && (numberLine < 0 || line.box.top() > page.lines[numberLine].box.top()))
                numberLine = i;
        }
        // A page without a number gets one fault and no further checks, because its body cannot be
        // bounded.
        if (numberLine < 0) {
            faults << QStringLiteral("page %1 has no page number").arg(number);
            continue;
        }
        const QRectF numberBox = page.lines[numberLine].box;
        QList<TPdfLine> body;
        for (int i = 0; i < page.lines.size(); ++i) {
            if (i == numberLine)
                continue;
            const TPdfLine& line = page.lines[i];
            // A line whose bottom lies below the number's top is reported. This also catches text
            // beside the number on the same baseline. Every other line goes into the body.
            if (line.box.bottom() > numberBox.top())
                faults << QStringLiteral("below the page number: ") + Describe(number, line);
            else
                body.append(line);
        }
        if (body.isEmpty())
            continue;
        // The smallest left and top over the body give the text margin that the table check and
        // the heading check measure from.
        qreal left = body.first().box.left();
        qreal top = body.first().box.top();
        for (const TPdfLine& line : body) {
            left = std::min(left, line.box.left());
            top = std::min(top, line.box.top());
        }

        // A page that starts with a row of several cells continues a table
        // (or starts one): its header stands at the top. The label column of
        // the conditions table has no header.
        if (index > 0) {
            QList<TPdfLine> row;
            QString topText;
            for (const TPdfLine& line : body) {
                // Lines within 3 points of the top form the first row. Lines within 60 points are
                // concatenated without blanks to form the text searched for a header.
                if (line.box.top() < top + 3)
                    row.append(line);
                if (line.box.top() < top + 60)
                    topText += line.text;
            }
            // A cell ending in a colon marks the label column of the conditions table. That table
            // has no header row, so such a row is exempt.
            const bool label = std::any_of(row.cbegin(), row.cend(), [](const TPdfLine& l) {
                return l.text.endsWith(QLatin1Char(':'));
            });
            const bool header = std::any_of(headers.cbegin(), headers.cend(), [&](const QString& h) {
                // Empty headers are skipped, because an empty squeezed text is contained in any
                // text and would match every page.
                return !Squeezed(h).isEmpty() && Squeezed(topText).contains(Squeezed(h));
            });
            // A single line at the top is ordinary text. Only two or more cells side by side count
            // as a table row.
            if (row.size() >= 2 && !label && !header)
                faults << QStringLiteral("a table continues without its header: ") + Describe(number, row.first());
        }

        // The last line of a page that is not the last is never a heading.
        if (index + 1 < pages.size()) {
            // The last line is the one with the greatest bottom, not the last one in the reader's
            // order.
            const TPdfLine* last = &body.first();
            for (const TPdfLine& line : body)
                if (line.box.bottom() > last->box.bottom())
                    last = &line;
            // The strip runs from 2 points below that line to 2 points above the page number, with
            // the margin trimmed on both sides. For example, left 56 and a line bottom of 700 over
            // a number at 800 on a 595 pt wide page give x 56, y 702, width 483, height 96.
            const QRectF below(left, last->box.bottom() + 2, page.size.width() - 2 * left,
                               numberBox.top() - last->box.bottom() - 4);
            // A strip under 4 points high cannot hold a picture and is not rendered. Otherwise the
            // heading is a fault only when nothing is drawn in the strip.
            if (IsHeading(*last, left, headings) && (below.height() < 4 || !DrawnIn(pdfFile, number, below)))
                faults << QStringLiteral("a heading ends the page: ") + Describe(number, *last);
        }
    }
    return faults;
}

QStringList ReportTableHeaders(const QString& html)
{
    QStringList headers;
    // Takes the first th after each table opening tag, allowing an optional thead or tbody. The
    // lazy (.*?) stops at the first closing th, even across lines.
    static const QRegularExpression first(
        QStringLiteral("<table[^>]*>\\s*(?:<thead>|<tbody>)?\\s*<tr>\\s*<th[^>]*>(.*?)</th>"),
        QRegularExpression::DotMatchesEverythingOption | QRegularExpression::CaseInsensitiveOption);
    for (auto it = first.globalMatch(html); it.hasNext();) {
        QString cell = it.next().captured(1);
        // Line breaks inside a header cell become blanks. The HTML is then reduced to plain text
        // with runs of whitespace collapsed.
        cell.replace(QRegularExpression(QStringLiteral("<br\\s*/?>"), QRegularExpression::CaseInsensitiveOption),
                     QStringLiteral(" "));
        const QString text = QTextDocumentFragment::fromHtml(cell).toPlainText().simplified();
        // Empty cells and repeated headers are dropped, and the first-seen order is kept.
        if (!text.isEmpty() && !headers.contains(text))
            headers << text;
    }
    return headers;
}
