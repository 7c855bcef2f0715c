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
// Text measured here is laid out wider on other devices (the PDF's 600 dpi).
constexpr qreal WidthAllowance = 1.05;
// The two borders of a cell and the edges of a table.
constexpr qreal CellBorders = 2;
constexpr qreal TableAllowance = 8;
constexpr QChar ZeroWidthSpace(0x200B);

// Text width of a printed page: A4 less its 2 cm margins, in document units.
qreal PrintedTextWidth()
{
    return (210.0 - 2 * 20.0) / 25.4 * qt_defaultDpiX();
}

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

// Whether what starts at top is the first thing on its page.
bool StartsItsPage(const TPages& pages, qreal top)
{
    return top <= pages.page(top) * pages.height + pages.textTop + 1.0;
}

// Sends the block to the top of the next page.
void BreakBefore(const QTextBlock& block)
{
    QTextBlockFormat format = block.blockFormat();
    format.setPageBreakPolicy(format.pageBreakPolicy() | QTextFormat::PageBreak_AlwaysBefore);
    QTextCursor(block).setBlockFormat(format);
}

// Finds the first heading (or chain of headings) that starts on an earlier
// page than what it heads (its document position in at), and with apply
// sends the chain's first heading to the next page. True when there is one.
bool KeepHeadingsWithNext(QTextDocument* document, const TPages& pages, bool apply, int* at)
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
        const QTextBlock content = items[next].block;
        if (content.layout()->lineCount() == 0)
            continue;
        const qreal contentTop = BlockOrigin(pages, content) + content.layout()->lineAt(0).y();
        // Any heading of the chain left on an earlier page, not only the
        // last one: a title may stay behind while its subtitles move on.
        const QTextBlock start = items[first].block;
        const qreal startTop = BlockOrigin(pages, start) + start.layout()->lineAt(0).y();
        if (pages.page(contentTop) <= pages.page(startTop))
            continue;
        // Already the first thing on its page: nothing to gain.
        if ((start.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
            || StartsItsPage(pages, startTop))
            continue;
        *at = start.position();
        if (apply)
            BreakBefore(start);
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

// Finds the first table whose first row (below its head) is split by a
// page break (its document position in at), and with apply sends the table
// to the next page with the headings above it, unless they start their
// page. True when there is one. A row further down that is split stays
// split: its values are single lines, each whole on one page.
bool KeepFirstRowsWhole(QTextDocument* document, const TPages& pages, bool apply, int* at)
{
    for (QTextTable* table : Tables(document->rootFrame())) {
        const int row = table->format().headerRowCount();
        if (row >= table->rows() || !RowSplit(table, row, pages))
            continue;
        QTextBlock start = table->firstCursorPosition().block();
        bool frame = true;
        const QList<TFlowItem> items = RootFlow(document);
        for (int i = 0; i < items.size(); ++i) {
            if (!items[i].frame || items[i].block != start)
                continue;
            for (int j = i - 1; j >= 0 && !items[j].frame; --j) {
                if (IsHeading(items[j].block) && items[j].block.layout()->lineCount() > 0) {
                    start = items[j].block;
                    frame = false;
                } else if (!IsBlank(items[j].block)) {
                    break;
                }
            }
            break;
        }
        const qreal startTop = frame ? pages.layout->frameBoundingRect(table).top()
                                     : BlockOrigin(pages, start) + start.layout()->lineAt(0).y();
        const QTextFormat::PageBreakFlags policy =
            frame ? table->frameFormat().pageBreakPolicy() : start.blockFormat().pageBreakPolicy();
        if ((policy & QTextFormat::PageBreak_AlwaysBefore) || StartsItsPage(pages, startTop))
            continue;
        *at = start.position();
        if (!apply)
            return true;
        if (frame) {
            QTextFrameFormat format = table->frameFormat();
            format.setPageBreakPolicy(policy | QTextFormat::PageBreak_AlwaysBefore);
            table->setFrameFormat(format);
        } else {
            BreakBefore(start);
        }
        return true;
    }
    return false;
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

// ---------------------------------------------------------------- table widths

// Breaks that a line of a cell may take: blanks and line separators (a
// no-break space joins).
bool IsBreak(QChar ch)
{
    return ch == QLatin1Char(' ') || ch == QChar::LineSeparator || ch == QChar::ParagraphSeparator
           || ch == ZeroWidthSpace;
}

QFont FragmentFont(const QTextDocument* document, const QTextFragment& fragment)
{
    return fragment.charFormat().font().resolve(document->defaultFont());
}

template<typename Action>
void ForEachBlock(const QTextTableCell& cell, Action action)
{
    const QTextBlock end = cell.lastCursorPosition().block();
    for (QTextBlock block = cell.firstCursorPosition().block(); block.isValid(); block = block.next()) {
        action(block);
        if (block == end)
            break;
    }
}

// The widest unbreakable part and the longest line of a block.
struct TTextWidths
{
    qreal widest = 0;
    qreal longest = 0;
};

TTextWidths MeasureBlock(const QTextDocument* document, const QTextBlock& block)
{
    TTextWidths widths;
    qreal word = 0;
    qreal line = 0;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.isValid())
            continue;
        const QFontMetricsF metrics(FragmentFont(document, fragment));
        for (const QChar ch : fragment.text()) {
            if (IsBreak(ch)) {
                widths.widest = std::max(widths.widest, word);
                word = 0;
                if (ch == QLatin1Char(' ')) {
                    line += metrics.horizontalAdvance(ch);
                } else if (ch != ZeroWidthSpace) {
                    widths.longest = std::max(widths.longest, line);
                    line = 0;
                }
                continue;
            }
            const qreal advance = metrics.horizontalAdvance(ch);
            word += advance;
            line += advance;
        }
    }
    widths.widest = std::max(widths.widest, word);
    widths.longest = std::max(widths.longest, line);
    if (block.blockFormat().nonBreakableLines())
        widths.widest = widths.longest;
    return widths;
}

// Value cells (below the head, right of the caption column): a value and
// its mark are joined by a no-break space, and a value without blanks
// never wraps (a table too wide for its page would otherwise wrap its
// cells anywhere, inside numbers).
void KeepValuesWhole(QTextDocument* document, QTextTable* table)
{
    const int headerRows = table->format().headerRowCount();
    for (int row = headerRows; row < table->rows(); ++row) {
        for (int column = 1; column < table->columns(); ++column) {
            const QTextTableCell cell = table->cellAt(row, column);
            if (cell.row() != row || cell.column() != column)
                continue;
            ForEachBlock(cell, [&](const QTextBlock& block) {
                const QString text = block.text();
                QTextCursor cursor(document);
                for (int i = int(text.size()) - 2; i >= 0; --i) {
                    if (text.at(i) != QLatin1Char(' ') || text.at(i + 1) != QLatin1Char('!'))
                        continue;
                    cursor.setPosition(block.position() + i + 1);
                    const QTextCharFormat format = cursor.charFormat();
                    cursor.setPosition(block.position() + i, QTextCursor::KeepAnchor);
                    cursor.insertText(QString(QChar::Nbsp), format);
                }
                const QString joined = block.text();
                if (joined.trimmed().isEmpty() || joined.contains(QLatin1Char(' ')))
                    return;
                QTextBlockFormat format = block.blockFormat();
                format.setNonBreakableLines(true);
                QTextCursor(block).setBlockFormat(format);
            });
        }
    }
}

// Lets the words of the caption column that are wider than room break
// (zero-width spaces), so that they never widen the table past its page.
void BreakLongWords(QTextDocument* document, QTextTable* table, qreal room)
{
    QList<int> positions;
    for (int row = 0; row < table->rows(); ++row) {
        const QTextTableCell cell = table->cellAt(row, 0);
        if (cell.row() != row || cell.columnSpan() != 1)
            continue;
        ForEachBlock(cell, [&](const QTextBlock& block) {
            qreal word = 0;
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (!fragment.isValid())
                    continue;
                const QFontMetricsF metrics(FragmentFont(document, fragment));
                const QString text = fragment.text();
                for (int i = 0; i < text.size(); ++i) {
                    if (IsBreak(text.at(i))) {
                        word = 0;
                        continue;
                    }
                    const qreal advance = metrics.horizontalAdvance(text.at(i));
                    if (word > 0 && word + advance > room) {
                        positions.append(fragment.position() + i);
                        word = 0;
                    }
                    word += advance;
                }
            }
        });
    }
    QTextCursor cursor(document);
    for (auto it = positions.crbegin(); it != positions.crend(); ++it) {
        cursor.setPosition(*it);
        cursor.insertText(QString(ZeroWidthSpace));
    }
}

// Every column at least as wide as its widest value and header word; the
// caption column gets the width of its longest word up to that of a
// channel caption's 15-character name, or less when the values need the
// rest of a printed page.
void SizeColumns(QTextDocument* document, QTextTable* table)
{
    const int columns = table->columns();
    QList<qreal> need(columns, 0);
    struct TSpanned
    {
        int column;
        int span;
        qreal width;
    };
    QList<TSpanned> spanned;
    qreal widest = 0;     // caption column: longest word
    qreal longest = 0;    // longest line
    qreal limit = 0;
    qreal padding = 0;
    for (int row = 0; row < table->rows(); ++row) {
        for (int column = 0; column < columns; ++column) {
            const QTextTableCell cell = table->cellAt(row, column);
            if (cell.row() != row || cell.column() != column)
                continue;
            const QTextTableCellFormat cellFormat = cell.format().toTableCellFormat();
            const qreal cellPadding = CellPadding(table, cellFormat, QTextFormat::TableCellLeftPadding)
                                      + CellPadding(table, cellFormat, QTextFormat::TableCellRightPadding);
            TTextWidths text;
            ForEachBlock(cell, [&](const QTextBlock& block) {
                const TTextWidths widths = MeasureBlock(document, block);
                text.widest = std::max(text.widest, widths.widest);
                text.longest = std::max(text.longest, widths.longest);
                for (auto it = block.begin(); !it.atEnd() && column == 0; ++it)
                    if (it.fragment().isValid())
                        limit = std::max(limit, QFontMetricsF(FragmentFont(document, it.fragment()))
                                                    .horizontalAdvance(QString(ChannelNameLength, QChar(0x041D))));
            });
            if (column == 0 && cell.columnSpan() == 1) {
                widest = std::max(widest, text.widest);
                longest = std::max(longest, text.longest);
                padding = std::max(padding, cellPadding);
                continue;
            }
            // Room for the metrics of other devices (the PDF's 600 dpi).
            const qreal width = text.widest * WidthAllowance + cellPadding + CellBorders;
            if (cell.columnSpan() == 1)
                need[column] = std::max(need[column], width);
            else
                spanned.append({column, cell.columnSpan(), width});
        }
    }
    for (const TSpanned& cell : spanned) {
        qreal have = 0;
        for (int i = cell.column; i < cell.column + cell.span && i < columns; ++i)
            have += need[i];
        const qreal lacking = cell.width - have - (cell.span - 1) * CellBorders;
        if (lacking <= 0)
            continue;
        for (int i = cell.column; i < cell.column + cell.span && i < columns; ++i)
            need[i] += lacking / cell.span;
    }
    if (widest <= 0)
        return;

    qreal values = 0;
    for (int i = 1; i < columns; ++i)
        values += need[i];
    const qreal page = PrintedTextWidth() - TableAllowance;
    // A whole caption on one line when it is not longer than the limit.
    const qreal text = std::max(std::min(widest, limit), std::min(longest, limit));
    qreal width = std::ceil(text * WidthAllowance + padding + CellBorders);
    const qreal narrowest = std::ceil(limit / 3 + padding + CellBorders);
    if (width + values > page)
        width = std::max(std::floor(page - values), std::min(width, narrowest));
    const qreal room = (width - padding - CellBorders) / WidthAllowance;
    if (widest > room)
        BreakLongWords(document, table, room);

    QTextTableFormat tableFormat = table->format();
    QList<QTextLength> constraints = tableFormat.columnWidthConstraints();
    constraints.resize(columns);
    constraints[0] = QTextLength(QTextLength::FixedLength, width);
    tableFormat.setColumnWidthConstraints(constraints);
    table->setFormat(tableFormat);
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

void SizeReportTables(QTextDocument* document)
{
    if (!document)
        return;
    // One change for the layout: each edit alone would lay out the table
    // again (the detail tables hold hundreds of rows).
    QTextCursor edit(document);
    edit.beginEditBlock();
    for (QTextTable* table : Tables(document->rootFrame())) {
        // The result tables have borders: on the table, or on the cells when
        // they collapse.
        const QTextTableCellFormat corner = table->cellAt(0, 0).format().toTableCellFormat();
        if (table->columns() < 2
            || (table->format().border() <= 0 && corner.leftBorder() <= 0 && corner.topBorder() <= 0))
            continue;
        KeepValuesWhole(document, table);
        SizeColumns(document, table);
    }
    edit.endEditBlock();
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
        // The earliest fault first: mending it moves everything after it.
        int headingAt = INT_MAX;
        int rowAt = INT_MAX;
        const bool heading = KeepHeadingsWithNext(document, pages, false, &headingAt);
        const bool row = KeepFirstRowsWhole(document, pages, false, &rowAt);
        if (heading && headingAt <= rowAt) {
            KeepHeadingsWithNext(document, pages, true, &headingAt);
            continue;
        }
        if (row) {
            KeepFirstRowsWhole(document, pages, true, &rowAt);
            continue;
        }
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
