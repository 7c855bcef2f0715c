#!/usr/bin/python3
"""Turns a manual source into a PDF whose outline mirrors its headings.

Usage: make_manual.py SOURCE OUTPUT.pdf

The source is plain UTF-8 text:
  title: <text>        document title (title page and PDF metadata)
  subtitle: <text>     line under the title (may repeat)
  # <heading>          chapter: starts a new page, top-level bookmark
  ## <heading>         section: bookmark below the chapter
  ### <heading>        subsection: bookmark below the section
  ---                  page break
  - <text>             list item
  <text>               paragraph; consecutive lines are joined
  (blank line)         ends a paragraph or list item
Lines starting with "//" are comments. **text** is set in bold.

The bookmark titles are the heading texts as written, so the program's
help topics must appear in them word for word.
"""

import html
import re
import sys

from reportlab.lib import colors
from reportlab.lib.enums import TA_CENTER
from reportlab.lib.pagesizes import A4
from reportlab.lib.styles import ParagraphStyle
from reportlab.lib.units import mm
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.platypus import (BaseDocTemplate, Frame, PageBreak, PageTemplate,
                                Paragraph, Spacer)

FONT_DIRS = ["/usr/share/fonts/truetype/liberation", "/usr/share/fonts/truetype/liberation2"]
ACCENT = colors.HexColor("#1E88E5")
SLATE = colors.HexColor("#263238")


def register_fonts():
    import os
    for name, file in (("Sans", "LiberationSans-Regular.ttf"), ("Sans-Bold", "LiberationSans-Bold.ttf")):
        for folder in FONT_DIRS:
            path = os.path.join(folder, file)
            if os.path.exists(path):
                pdfmetrics.registerFont(TTFont(name, path))
                break
        else:
            sys.exit("make_manual: font %s not found (install fonts-liberation)" % file)
    pdfmetrics.registerFontFamily("Sans", normal="Sans", bold="Sans-Bold", italic="Sans", boldItalic="Sans-Bold")


def styles():
    base = dict(fontName="Sans", textColor=SLATE)
    return {
        "title": ParagraphStyle("title", fontName="Sans-Bold", fontSize=28, leading=34,
                                alignment=TA_CENTER, textColor=SLATE, spaceAfter=8 * mm),
        "subtitle": ParagraphStyle("subtitle", fontSize=14, leading=20, alignment=TA_CENTER, **base),
        1: ParagraphStyle("h1", fontName="Sans-Bold", fontSize=20, leading=26, textColor=ACCENT,
                          spaceBefore=0, spaceAfter=5 * mm, keepWithNext=1),
        2: ParagraphStyle("h2", fontName="Sans-Bold", fontSize=15, leading=20, textColor=SLATE,
                          spaceBefore=5 * mm, spaceAfter=2 * mm, keepWithNext=1),
        3: ParagraphStyle("h3", fontName="Sans-Bold", fontSize=13, leading=17, textColor=SLATE,
                          spaceBefore=3 * mm, spaceAfter=1.5 * mm, keepWithNext=1),
        "body": ParagraphStyle("body", fontSize=12, leading=16, spaceAfter=2.5 * mm, **base),
        "item": ParagraphStyle("item", fontSize=12, leading=16, spaceAfter=1.5 * mm,
                               leftIndent=7 * mm, bulletIndent=2 * mm, **base),
    }


class Heading(Paragraph):
    """A heading paragraph that knows its outline level."""

    def __init__(self, text, style, level):
        super().__init__(markup(text), style)
        self.outline_title = text
        self.outline_level = level


class ManualTemplate(BaseDocTemplate):
    def __init__(self, filename, title, **kw):
        super().__init__(filename, pagesize=A4, leftMargin=20 * mm, rightMargin=20 * mm,
                         topMargin=20 * mm, bottomMargin=20 * mm, title=title,
                         author="Norvex", creator="make_manual.py", invariant=1, **kw)
        frame = Frame(self.leftMargin, self.bottomMargin, self.width, self.height, id="body")
        self.addPageTemplates([PageTemplate(id="page", frames=[frame], onPage=self.decorate)])
        self.doc_title = title
        self.headings = 0

    def decorate(self, canvas, doc):
        if doc.page == 1:
            return
        canvas.saveState()
        canvas.setStrokeColor(ACCENT)
        canvas.setLineWidth(0.8)
        canvas.line(self.leftMargin, 14 * mm, A4[0] - self.rightMargin, 14 * mm)
        canvas.setFont("Sans", 9)
        canvas.setFillColor(SLATE)
        canvas.drawString(self.leftMargin, 9 * mm, self.doc_title)
        canvas.drawRightString(A4[0] - self.rightMargin, 9 * mm, str(doc.page))
        canvas.restoreState()

    def afterFlowable(self, flowable):
        if isinstance(flowable, Heading):
            key = "h%d" % self.headings
            self.headings += 1
            canvas = self.canv
            # The destination is the heading's top on its page.
            top = self.frame._y + flowable.height
            canvas.bookmarkPage(key, fit="XYZ", left=0, top=top)
            canvas.addOutlineEntry(flowable.outline_title, key, level=flowable.outline_level, closed=False)


def markup(text):
    text = html.escape(text, quote=False)
    return re.sub(r"\*\*(.+?)\*\*", r"<b>\1</b>", text)


def parse(source):
    """Yields (kind, text) with kind one of title, subtitle, 1, 2, 3, item, body."""
    paragraph = []
    kind = None

    def flush():
        nonlocal paragraph, kind
        if paragraph:
            yield kind, " ".join(paragraph)
        paragraph, kind = [], None

    for raw in source.splitlines():
        line = raw.strip()
        if line.startswith("//"):
            continue
        heading = re.match(r"^(#{1,3})\s+(.*)$", line)
        if not line:
            yield from flush()
        elif line == "---":
            yield from flush()
            yield "break", ""
        elif line.startswith("title:"):
            yield from flush()
            yield "title", line[len("title:"):].strip()
        elif line.startswith("subtitle:"):
            yield from flush()
            yield "subtitle", line[len("subtitle:"):].strip()
        elif heading:
            yield from flush()
            yield len(heading.group(1)), heading.group(2).strip()
        elif line.startswith("- "):
            yield from flush()
            kind, paragraph = "item", [line[2:].strip()]
        else:
            if kind is None:
                kind = "body"
            paragraph.append(line)
    yield from flush()


def build(source_path, output_path):
    register_fonts()
    st = styles()
    with open(source_path, encoding="utf-8") as f:
        blocks = list(parse(f.read()))

    title = next((text for kind, text in blocks if kind == "title"), "")
    story = []
    if title:
        story += [Spacer(1, 70 * mm), Paragraph(markup(title), st["title"])]
    started = False
    last_level = 0
    for kind, text in blocks:
        if kind == "title":
            continue
        if kind == "break":
            if story and not isinstance(story[-1], PageBreak):
                story.append(PageBreak())
        elif kind == "subtitle":
            story.append(Paragraph(markup(text), st["subtitle"]))
        elif kind in (1, 2, 3):
            # The outline may not skip a level.
            level = min(kind - 1, last_level + 1) if started else 0
            if kind == 1 and (started or title) and not isinstance(story[-1], PageBreak):
                story.append(PageBreak())
            story.append(Heading(text, st[kind], level))
            started = True
            last_level = level
        elif kind == "item":
            story.append(Paragraph(markup(text), st["item"], bulletText="\u2022"))
        else:
            story.append(Paragraph(markup(text), st["body"]))

    doc = ManualTemplate(output_path, title)
    doc.build(story)


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__)
    build(argv[1], argv[2])


if __name__ == "__main__":
    main(sys.argv)
