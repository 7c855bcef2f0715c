/*
 * Checks the fixed HTML head and tail that wrap every report: their exact text, the order of the
 * stylesheet rules, that the report buffers start empty, that Qt's rich-text engine keeps both
 * logo images without the picture files, and that a separate Python HTML parser finds every
 * element closed. document() puts a body between ReportHead and ReportTail so each check works on
 * a whole page. imageNames() walks the parsed QTextDocument block by block and fragment by
 * fragment, so the image names come back in page order.
 */
#include "ReportHead.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QtTest>

namespace {

// Builds the whole page a report gets; the head leaves html and body open (see the last check), so
// the tail's closing tags finish the page.
QString document(const QString& body)
{
    return ReportHead + body + ReportTail;
}

// An image in a QTextDocument is a fragment whose character format is an image format, with the
// img source as its name, so the names can be read without loading any picture.
QStringList imageNames(const QTextDocument& doc)
{
    QStringList names;
    // Goes through the blocks and then the fragments of each block; a document with no images
    // gives an empty list.
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat())
                names << format.toImageFormat().name();
        }
    return names;
}

} // namespace

class tst_ReportHead : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void headAndTailText()
    {
        QVERIFY(ReportHead.startsWith(
            "<!DOCTYPE html><html lang=\"ru\"><head>"
            "<meta http-equiv=\"content-type\" content=\"text/html; charset=UTF-8\"/><style>.header-table {"));
        QCOMPARE(ReportTail, QStringLiteral("</body></html>"));
        // Any tab, newline or carriage return anywhere in the head fails here, so the constant has
        // to stay on one line.
        QVERIFY(!ReportHead.contains('\t') && !ReportHead.contains('\n') && !ReportHead.contains('\r'));

        // A few rules byte for byte.
        QVERIFY(ReportHead.contains(".header-table-td {border: none;padding: 0px;margin-top: 0px;margin-bottom: 0px;"
                                    "<!-- border-bottom: 1px solid #000000; -->vertical-align: bottom;}.no-border {"));
        QVERIFY(ReportHead.contains(".no-border-td {border: 0px none;text-align: left;padding-right: 6px;"
                                    "padding-top: 0px;padding-bottom: 0px;    padding-left: 0px;}.h1 {"));
        QVERIFY(ReportHead.contains("p {margin-top: 0px;margin-bottom: 2px;line-height: 1pt;}"
                                    "p, th, td, caption {font-size: 11pt;font-weight: normal;line-height: 1pt;}"
                                    "</style></head><body><table class=\"header-table\" width=\"100%\" border=\"0\" "
                                    "cellpadding=\"0\" cellspacing=\"0\"><tr>"));

        // Rules in their order, nothing between them.
        const int start = ReportHead.indexOf("<style>") + 7;
        // start skips the seven characters of "<style>", so sheet holds only the text between the
        // opening and closing style tags.
        const QString sheet = ReportHead.mid(start, ReportHead.indexOf("</style>") - start);
        QStringList selectors;
        // A rule is a run of non-brace characters, then a space, then one brace block with no
        // braces inside; without that space a rule does not match and leaves a gap.
        static const QRegularExpression rule(QStringLiteral("([^{}]+) \\{[^{}]*\\}"));
        // covered is where the last matched rule ended; each match must start exactly there, so
        // any text before the first rule or between two rules fails the comparison.
        int covered = 0;
        for (auto it = rule.globalMatch(sheet); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            QCOMPARE(m.capturedStart(), covered);
            covered = m.capturedEnd();
            selectors << m.captured(1);
        }
        // covered must also reach the end of the sheet, so text after the last rule fails as well.
        QCOMPARE(covered, sheet.size());
        // Selectors that list several elements, such as "th, td", are one capture because commas
        // and spaces are allowed in the selector part.
        QCOMPARE(selectors, (QStringList{".header-table", ".header-table-td", ".no-border", ".no-border-td", ".h1",
                                         ".h2", ".h3", "table", "th, td", "p", "p, th, td, caption"}));

        // The head ends with the black rule, inside the open body.
        QVERIFY(ReportHead.endsWith("font-size: 0.1pt; line-height: 0px; vertical-align: middle;\">&nbsp;</p>"
                                    "</td></tr></table>"));
    }

    void buffersStartEmpty()
    {
        // The report buffers are program-wide strings and must be empty before any report is
        // built.
        QVERIFY(ReportText.isEmpty());
        QVERIFY(ReportData.isEmpty());
        QVERIFY(ReportTable.isEmpty());
        QVERIFY(ReportTable2.isEmpty());
        QVERIFY(ReportHtml.isEmpty());
    }

    void documentKeepsLogosWithoutPictures()
    {
        QTextDocument doc;
        // setHtml parses the whole page, head included, so the logos are found without any image
        // files present.
        doc.setHtml(document("<p class=\"h1\">Протокол испытаний</p>"));
        // The maker logo must come before the product logo.
        QCOMPARE(imageNames(doc), (QStringList{ReportMakerLogoName, ReportProductLogoName}));
        QVERIFY(doc.toPlainText().contains(QStringLiteral("Протокол испытаний")));
    }

    void wellFormedForAnIndependentParser()
    {
        // Without python3 on the PATH this test is skipped, not failed.
        const QString python = QStandardPaths::findExecutable("python3");
        if (python.isEmpty())
            QSKIP("python3 not available");
        // Every element closed in order (void elements aside); the head's body
        // opens no element of its own.
        const char* script =
            "import sys\n"
            "from html.parser import HTMLParser\n"
            "VOID={'meta','img','br'}\n"
            "class P(HTMLParser):\n"
            "    def __init__(s):\n"
            "        super().__init__(); s.stack=[]; s.after_body=None; s.imgs=[]\n"
            "    def handle_starttag(s,t,a):\n"
            "        if t=='img': s.imgs.append(dict(a)['src'])\n"
            "        if t not in VOID: s.stack.append(t)\n"
            "    def handle_startendtag(s,t,a):\n"
            "        if t=='img': s.imgs.append(dict(a)['src'])\n"
            "    def handle_endtag(s,t):\n"
            "        assert s.stack and s.stack[-1]==t, (t,s.stack)\n"
            "        s.stack.pop()\n"
            "p=P(); p.feed(sys.stdin.read()); p.close()\n"
            "assert p.stack==[], p.stack\n"
            "print(' '.join(p.imgs))\n";
        // The script keeps a stack of open non-void tags, asserts that each end tag closes the top
        // one and that the stack is empty at the end, then prints the img sources in order. A
        // failed assertion goes to stderr and gives a nonzero exit code.
        QProcess p;
        p.start(python, {"-c", script});
        QVERIFY(p.waitForStarted());
        p.write(document("<p>x</p>").toUtf8());
        // Closing stdin lets the script's read() return.
        p.closeWriteChannel();
        // Waits at most 60 seconds, so a hung interpreter fails the test instead of blocking it.
        QVERIFY(p.waitForFinished(60000));
        // Stderr is checked first, so a failed assertion shows the offending tag and the stack in
        // the test output.
        QCOMPARE(QString::fromUtf8(p.readAllStandardError()), QString());
        QCOMPARE(p.exitCode(), 0);
        // The img sources must be exactly the two logo files, in this order, separated by one
        // space.
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), QStringLiteral("norvex.png kalvar.png"));

        // Alone, the head leaves exactly html and body open.
        QProcess q;
        // The same script with only its final assertion changed: after the head alone the stack
        // must be exactly html then body. The replace works only while the script contains that
        // assert line word for word.
        q.start(python, {"-c", QByteArray(script).replace("assert p.stack==[], p.stack\n",
                                                          "assert p.stack==['html','body'], p.stack\n")});
        QVERIFY(q.waitForStarted());
        q.write(ReportHead.toUtf8());
        q.closeWriteChannel();
        QVERIFY(q.waitForFinished(60000));
        QCOMPARE(QString::fromUtf8(q.readAllStandardError()), QString());
        QCOMPARE(q.exitCode(), 0);
    }
};

// QTEST_MAIN creates the GUI application object that QTextDocument and its formats run under.
QTEST_MAIN(tst_ReportHead)
#include "tst_reporthead.moc"
