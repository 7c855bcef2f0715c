#include "ReportLayout.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include <private/qfont_p.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Longest name of a channel caption ("A / " and the name).
constexpr int ChannelNameLength = 15;
// Enough passes for every heading of a long report; each pass mends one.
constexpr int MaxPaginationPasses = 200;

// ---------------------------------------------------------------- pages

struct TPages
{
    QAbstractTextDocumentLayout* layout = nullptr;
    qreal height = 0;       // one page
    qreal textTop = 0;      // text area within a page
    qreal textBottom = 0;

    int page(qreal y) const { return int(std::floor(y / height)); }
    // The line lies inside the text area of the page it starts on.
    bool inTextArea(qreal top, qreal bottom) const
    {
        const qreal start = page(top) * height;
        return top >= start + textTop - 0.5 && bottom <= start + textBottom + 0.5;
    }
};

TPages PagesOf(QTextDocument* document)
{
    TPages pages;
    pages.layout = document->documentLayout();
    pages.height = document->pageSize().height();
    const QTextFrameFormat root = document->rootFrame()->frameFormat();
    qreal scale = 1.0;
    if (const QPaintDevice* device = pages.layout->paintDevice())
        scale = qreal(device->logicalDpiY()) / qreal(qt_defaultDpiY());
    pages.textTop = (root.topMargin() + root.border() + root.padding()) * scale;
    pages.textBottom = pages.height - (root.bottomMargin() + root.border() + root.padding()) * scale;
    return pages;
}

// Document position of the block's layout (its lines are relative to it;
// a line moved to the next page keeps its layout where it was).
qreal BlockOrigin(const TPages& pages, const QTextBlock& block)
{
    return pages.layout->blockBoundingRect(block).top();
}

// ---------------------------------------------------------------- headings

QString PlainText(const QTextBlock& block)
{
    QString text = block.text();
    text.replace(QChar::Nbsp, QLatin1Char(' '));
    return text.trimmed();
}

bool HasObject(const QTextBlock& block)
{
    return block.text().contains(QChar::ObjectReplacementCharacter);
}

bool IsBlank(const QTextBlock& block)
{
    return block.layout()->lineCount() == 0 || (PlainText(block).isEmpty() && !HasObject(block));
}

// Bold text alone (section titles, headings, picture captions) or a line
// that announces what follows.
bool IsHeading(const QTextBlock& block)
{
    const QString text = PlainText(block);
    if (text.isEmpty() || HasObject(block))
        return false;
    if (text.endsWith(QLatin1Char(':')))
        return true;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.isValid() || fragment.text().trimmed().isEmpty())
            continue;
        if (fragment.charFormat().fontWeight() < QFont::DemiBold)
            return false;
    }
    return true;
}

// One item of the root frame's flow: a block, or a table (or other frame)
// represented by its first block.
struct TFlowItem
{
    QTextBlock block;
    bool frame = false;
};

QList<TFlowItem> RootFlow(QTextDocument* document)
{
    QList<TFlowItem> items;
    for (auto it = document->rootFrame()->begin(); !it.atEnd(); ++it) {
        if (QTextFrame* frame = it.currentFrame())
            items.append({frame->firstCursorPosition().block(), true});
        else
            items.append({it.currentBlock(), false});
    }
    return items;
}

// Finds the first heading (or chain of headings) whose last line stands on
// an earlier page than the start of what it heads, and sends the chain's
// first heading to the next page. True when something changed.
bool KeepHeadingsWithNext(QTextDocument* document, const TPages& pages)
{
    const QList<TFlowItem> items = RootFlow(document);
    for (int i = 0; i < items.size(); ++i) {
        if (items[i].frame || !IsHeading(items[i].block))
            continue;
        const int first = i;
        int last = i;
        int next = i + 1;
        // Headings that follow with nothing but blank lines between.
        for (; next < items.size(); ++next) {
            const TFlowItem& item = items[next];
            if (item.frame)
                break;
            if (IsBlank(item.block))
                continue;
            if (!IsHeading(item.block))
                break;
            last = next;
        }
        i = last;
        if (next >= items.size())
            return false;
        const QTextBlock heading = items[last].block;
        const qreal headingTop =
            BlockOrigin(pages, heading) + heading.layout()->lineAt(heading.layout()->lineCount() - 1).y();
        const QTextBlock content = items[next].block;
        if (content.layout()->lineCount() == 0)
            continue;
        const qreal contentTop = BlockOrigin(pages, content) + content.layout()->lineAt(0).y();
        if (pages.page(contentTop) <= pages.page(headingTop))
            continue;
        const QTextBlock start = items[first].block;
        QTextBlockFormat format = start.blockFormat();
        const qreal startTop = BlockOrigin(pages, start) + start.layout()->lineAt(0).y();
        // Already the first thing on its page: nothing to gain.
        if ((format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
            || startTop <= pages.page(startTop) * pages.height + pages.textTop + 1.0)
            continue;
        format.setPageBreakPolicy(format.pageBreakPolicy() | QTextFormat::PageBreak_AlwaysBefore);
        QTextCursor(start).setBlockFormat(format);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- tables

QList<QTextTable*> Tables(QTextFrame* frame)
{
    QList<QTextTable*> tables;
    for (QTextFrame* child : frame->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(child))
            tables.append(table);
        tables.append(Tables(child));
    }
    return tables;
}

// Every line of the cells that start in the row: the row is split when they
// stand on different pages or leave the text area.
bool RowSplit(QTextTable* table, int row, const TPages& pages)
{
    int firstPage = -1;
    int lastPage = -1;
    for (int column = 0; column < table->columns(); ++column) {
        const QTextTableCell cell = table->cellAt(row, column);
        if (cell.row() != row || cell.column() != column)
            continue;
        const QTextBlock end = cell.lastCursorPosition().block();
        for (QTextBlock block = cell.firstCursorPosition().block(); block.isValid(); block = block.next()) {
            const QTextLayout* layout = block.layout();
            const qreal origin = BlockOrigin(pages, block);
            for (int i = 0; i < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                const qreal top = origin + line.y();
                if (!pages.inTextArea(top, top + line.height()))
                    return true;
                const int page = pages.page(top);
                firstPage = firstPage < 0 ? page : std::min(firstPage, page);
                lastPage = std::max(lastPage, page);
            }
            if (block == end)
                break;
        }
    }
    return firstPage != lastPage;
}

// Cells of split rows are aligned to the top: the layout centres a cell in
// the whole height of a split row, which puts it into the page's margin.
bool TopAlignSplitRows(QTextDocument* document, const TPages& pages)
{
    bool changed = false;
    for (QTextTable* table : Tables(document->rootFrame())) {
        for (int row = 0; row < table->rows(); ++row) {
            if (!RowSplit(table, row, pages))
                continue;
            for (int column = 0; column < table->columns(); ++column) {
                QTextTableCell cell = table->cellAt(row, column);
                if (cell.row() != row || cell.column() != column)
                    continue;
                QTextTableCellFormat format = cell.format().toTableCellFormat();
                if (format.verticalAlignment() == QTextCharFormat::AlignTop)
                    continue;
                format.setVerticalAlignment(QTextCharFormat::AlignTop);
                cell.setFormat(format);
                changed = true;
            }
        }
    }
    return changed;
}

qreal CellPadding(const QTextTable* table, const QTextTableCellFormat& format, int property)
{
    return format.hasProperty(property) ? format.doubleProperty(property) : table->format().cellPadding();
}

// ---------------------------------------------------------------- printing

void PrintPage(int index, QPainter* painter, const QTextDocument* document, const QRectF& body,
               const QPointF& pageNumberPos)
{
    painter->save();
    painter->translate(body.left(), body.top() - (index - 1) * body.height());
    const QRectF view(0, (index - 1) * body.height(), body.width(), body.height());
    QAbstractTextDocumentLayout::PaintContext context;
    painter->setClipRect(view);
    context.clip = view;
    context.palette.setColor(QPalette::Text, Qt::black);
    document->documentLayout()->draw(painter, context);
    painter->setClipping(false);
    painter->setFont(document->defaultFont());
    const QString number = QString::number(index);
    painter->drawText(qRound(pageNumberPos.x() - painter->fontMetrics().horizontalAdvance(number)),
                      qRound(pageNumberPos.y() + view.top()), number);
    painter->restore();
}

} // namespace

QString ReportLayoutHtml(const QString& html)
{
    static const QRegularExpression openBody(
        QStringLiteral("<tbody>((?:<tr><th\\b(?:(?!</tr>).)*</tr>)+)"),
        QRegularExpression::DotMatchesEverythingOption | QRegularExpression::CaseInsensitiveOption);
    QString result = html;
    result.replace(openBody, QStringLiteral("<thead>\\1</thead><tbody>"));
    return result;
}

void SizeChannelColumns(QTextDocument* document)
{
    if (!document)
        return;
    for (QTextTable* table : Tables(document->rootFrame())) {
        QTextTableFormat tableFormat = table->format();
        // The result tables have borders: on the table, or on the cells when
        // they collapse.
        const QTextTableCellFormat corner = table->cellAt(0, 0).format().toTableCellFormat();
        if (table->columns() < 2 || (tableFormat.border() <= 0 && corner.leftBorder() <= 0 && corner.topBorder() <= 0))
            continue;
        qreal widest = 0;     // longest word
        qreal longest = 0;    // longest line
        qreal limit = 0;
        qreal padding = 0;
        for (int row = 0; row < table->rows(); ++row) {
            const QTextTableCell cell = table->cellAt(row, 0);
            if (cell.row() != row || cell.columnSpan() != 1)
                continue;
            const QTextTableCellFormat cellFormat = cell.format().toTableCellFormat();
            padding = std::max(padding, CellPadding(table, cellFormat, QTextFormat::TableCellLeftPadding)
                                            + CellPadding(table, cellFormat, QTextFormat::TableCellRightPadding));
            const QTextBlock end = cell.lastCursorPosition().block();
            for (QTextBlock block = cell.firstCursorPosition().block(); block.isValid(); block = block.next()) {
                qreal line = 0;
                for (auto it = block.begin(); !it.atEnd(); ++it) {
                    const QTextFragment fragment = it.fragment();
                    if (!fragment.isValid())
                        continue;
                    const QFontMetricsF metrics(fragment.charFormat().font().resolve(document->defaultFont()));
                    limit = std::max(limit, metrics.horizontalAdvance(QString(ChannelNameLength, QChar(0x041D))));
                    QString text = fragment.text();
                    text.replace(QChar::Nbsp, QLatin1Char(' '));
                    line += metrics.horizontalAdvance(text);
                    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                        widest = std::max(widest, metrics.horizontalAdvance(word));
                }
                longest = std::max(longest, line);
                if (block == end)
                    break;
            }
        }
        if (widest <= 0)
            continue;
        // Room for the metrics of other devices (the PDF's 600 dpi).
        // A whole caption on one line when it is not longer than the limit.
        const qreal text = std::max(std::min(widest, limit), std::min(longest, limit));
        const qreal width = std::ceil(text * 1.05 + padding + 2);
        QList<QTextLength> constraints = tableFormat.columnWidthConstraints();
        constraints.resize(table->columns());
        if (constraints[0].type() == QTextLength::FixedLength && constraints[0].rawValue() >= width)
            continue;
        constraints[0] = QTextLength(QTextLength::FixedLength, width);
        tableFormat.setColumnWidthConstraints(constraints);
        table->setFormat(tableFormat);
    }
}

void PaginateReport(QTextDocument* document)
{
    if (!document || !document->documentLayout() || document->pageSize().height() <= 0
        || document->pageSize().height() >= INT_MAX)
        return;
    for (int pass = 0; pass < MaxPaginationPasses; ++pass) {
        document->documentLayout()->documentSize(); // lays the document out
        const TPages pages = PagesOf(document);
        if (pages.height <= 0)
            return;
        if (KeepHeadingsWithNext(document, pages))
            continue;
        // Alignment moves no row: the headings stay where they are.
        if (!TopAlignSplitRows(document, pages))
            return;
    }
}

bool PrintReport(const QTextDocument* source, QPagedPaintDevice* device)
{
    if (!source || !device)
        return false;
    // The margins that QTextDocument::print gives a device without any.
    const QMarginsF margins = device->pageLayout().margins(QPageLayout::Millimeter);
    if (margins.isNull())
        device->setPageMargins(QMarginsF(2, 2, 2, 2), QPageLayout::Millimeter);
    QPainter painter(device);
    if (!painter.isActive())
        return false;

    std::unique_ptr<QTextDocument> document(source->clone());
    document->documentLayout()->setPaintDevice(device);
    const qreal sourceDpiX = qt_defaultDpiX();
    const qreal sourceDpiY = qt_defaultDpiY();
    const int horizontalMargin = int((2 / 2.54) * sourceDpiX);
    const int verticalMargin = int((2 / 2.54) * sourceDpiY);
    QTextFrameFormat frame = document->rootFrame()->frameFormat();
    frame.setLeftMargin(horizontalMargin);
    frame.setRightMargin(horizontalMargin);
    frame.setTopMargin(verticalMargin);
    frame.setBottomMargin(verticalMargin);
    document->rootFrame()->setFrameFormat(frame);
    const QRectF body(0, 0, device->width(), device->height());
    document->setPageSize(body.size());
    PaginateReport(document.get());

    const qreal dpiScaleX = qreal(device->logicalDpiX()) / sourceDpiX;
    const qreal dpiScaleY = qreal(device->logicalDpiY()) / sourceDpiY;
    const QPointF pageNumberPos(body.width() - horizontalMargin * dpiScaleX,
                                body.height() - verticalMargin * dpiScaleY
                                    + QFontMetricsF(document->defaultFont(), device).ascent()
                                    + 5 * device->logicalDpiY() / 72.0);
    const int pageCount = document->pageCount();
    for (int page = 1; page <= pageCount; ++page) {
        if (page > 1 && !device->newPage())
            return false;
        PrintPage(page, &painter, document.get(), body, pageNumberPos);
    }
    return true;
}
