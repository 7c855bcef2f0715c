/*
 * Tests the help viewer THelpDialog, both inside a fake host dialog and on its own, using a
 * nine-page PDF fixture that has one bookmark per page. Each test first copies a manual into the
 * program folder of a fresh TTestFolders. It then builds the viewer through THostFrame and drives
 * it with clicks, ShowTopic and bookmarkSelected. Page and bookmark checks rely on the fixture's
 * layout: the bookmark at pre-order position N sits on page N. Tests that act on deferred work
 * wait with QTRY_* or with the viewer's own delay constants.
 */
#include "HelpDialog.h"

#include "TestFolders.h"

#include <QDialog>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfBookmarkModel>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QPdfWriter>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

// Relative name handed to the viewer; installManual copies the manual into the program folder
// under this same file name.
const QString ManualName = QStringLiteral("./kalvar_manual.pdf");

// The fixture has one bookmark per page, in this pre-order:
//  0 "1 Общие сведения"
//  1   "1.1 Работа с базой данных"
//  2     "1.1.1 Архив"
//  3   "1.2 Настройки прибора"
//  4 "2 РЕЗУЛЬТАТЫ ИЗМЕРЕНИЯ"
//  5 "3 Отчеты и протоколы"
//  6   "3.1 Результаты измерения"
//  7     "3.1.1 Отчеты в формате PDF"
//  8 "4 Работа с базой данных: архив"
QString FixturePath()
{
    // QFINDTESTDATA returns an empty string when the fixture cannot be found, which installManual
    // rejects with its first check.
    return QFINDTESTDATA("fixtures/help_fixture.pdf");
}

// A stand-in for the host frame: a dialog with the frame's buttons that
// the viewer uses, found by their object names, and a content area.
struct THostFrame
{
    // Owns the whole widget tree, the viewer included, so resetting it deletes the viewer;
    // deletingTheViewerClearsItsPointer relies on this.
    std::unique_ptr<QDialog> dialog = std::make_unique<QDialog>();
    QWidget* widgetBase = nullptr;
    QToolButton* cancel = nullptr;
    QToolButton* database = nullptr;
    QToolButton* help = nullptr;
    QToolButton* status = nullptr;
    QToolButton* ok = nullptr;
    // Set only by build(); it stays null until then.
    THelpDialog* viewer = nullptr;

    // Cancel and Ok start disabled and the other three start enabled, so buildsInsideHostFrame can
    // tell that the viewer changed each of them.
    THostFrame()
    {
        auto* layout = new QVBoxLayout(dialog.get());
        auto button = [this, layout](const char* name, bool enabled) {
            auto* b = new QToolButton(dialog.get());
            b->setObjectName(QString::fromLatin1(name));
            b->setEnabled(enabled);
            layout->addWidget(b);
            return b;
        };
        cancel = button("toolButton_Cancel", false);
        database = button("toolButton_Database", true);
        help = button("toolButton_Help", true);
        status = button("toolButton_Status", true);
        ok = button("toolButton_Ok", false);
        widgetBase = new QWidget(dialog.get());
        widgetBase->setObjectName(QStringLiteral("widgetBase"));
        // widgetBase needs its own layout before build() runs, because build() adds the viewer
        // through widgetBase->layout().
        new QVBoxLayout(widgetBase);
        // Stretch 1 gives the content area all the spare height, so the viewer is the widget that
        // grows when the dialog is resized.
        layout->addWidget(widgetBase, 1);
    }

    THelpDialog* build(const QString& manual = ManualName)
    {
        viewer = new THelpDialog(widgetBase, manual);
        widgetBase->layout()->addWidget(viewer);
        return viewer;
    }

    // The default 1000 x 580 size is large enough for the paging and scroll tests; the QVERIFY
    // makes the calling test stop if the window never becomes exposed.
    void show(const QSize& size = QSize(1000, 580))
    {
        dialog->resize(size);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    }

    // These helpers dereference viewer, so build() must be called before any of them.
    QPdfPageNavigator* navigator() const { return viewer->pdfView_Help->pageNavigator(); }
    int page() const { return navigator()->currentPage(); }
    QString currentTitle() const { return viewer->treeView_Bookmarks->currentIndex().data().toString(); }
};

// Depth-first search in pre-order that compares the whole display text exactly and returns the
// first hit, or an invalid index when nothing matches. Unlike THelpDialog::FindTopic it does no
// substring matching, so it needs full titles such as "1.2 Настройки прибора".
QModelIndex Find(const QAbstractItemModel* model, const QString& title, const QModelIndex& parent = {})
{
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        if (index.data().toString() == title)
            return index;
        const QModelIndex found = Find(model, title, index);
        if (found.isValid())
            return found;
    }
    return {};
}

// Writes a PDF that has pages and text but no bookmark outline, for the test of a manual without
// contents. It returns false if the painter cannot start, for example when the file cannot be
// written, and otherwise returns the result of painter.end().
bool WritePlainPdf(const QString& path, int pages)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    if (!painter.isActive())
        return false;
    for (int page = 0; page < pages; ++page) {
        // QPdfWriter already opens the first page, so a new page is needed only before the second
        // and later pages; calling newPage at page 0 would leave an empty first page.
        if (page > 0)
            writer.newPage();
        painter.drawText(QPointF(200, 400), QStringLiteral("Страница %1").arg(page + 1));
    }
    return painter.end();
}

} // namespace

class tst_HelpDialog : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TTestFolders> m_folders;

    // Old files are removed first because QFile::copy does not overwrite an existing target, and a
    // copy left by another source would make the check fail.
    void installManual(const QString& from = FixturePath())
    {
        QVERIFY(!from.isEmpty());
        const QString target = m_folders->programDir() + QStringLiteral("/kalvar_manual.pdf");
        QFile::remove(target);
        QVERIFY(QFile::copy(from, target));
    }

private Q_SLOTS:
    // Every test gets new folders, so a manual installed by one test never reaches the next;
    // missingManualLeavesViewerEmpty depends on this.
    void init()
    {
        m_folders = std::make_unique<TTestFolders>();
        QVERIFY(m_folders->isValid());
    }

    void cleanup() { m_folders.reset(); }

    // Titles are matched case-sensitively as substrings in pre-order. For example, "Работа с базой
    // данных" appears in bookmarks 1 and 8, and the child at pre-order 1 wins over the later
    // top-level bookmark. "архив" skips "1.1.1 Архив" because of its capital letter and finds
    // bookmark 8.
    void topicSearch_data()
    {
        QTest::addColumn<QString>("topic");
        QTest::addColumn<QString>("expected");
        QTest::newRow("child before a later top-level match")
            << QStringLiteral("Работа с базой данных") << QStringLiteral("1.1 Работа с базой данных");
        QTest::newRow("grandchild before a later top-level match")
            << QStringLiteral("Архив") << QStringLiteral("1.1.1 Архив");
        QTest::newRow("parent before its child") << QStringLiteral("Отчеты") << QStringLiteral("3 Отчеты и протоколы");
        QTest::newRow("deepest level") << QStringLiteral("PDF") << QStringLiteral("3.1.1 Отчеты в формате PDF");
        QTest::newRow("capitals do not match lower case")
            << QStringLiteral("Результаты измерения") << QStringLiteral("3.1 Результаты измерения");
        QTest::newRow("lower case does not match capitals")
            << QStringLiteral("архив") << QStringLiteral("4 Работа с базой данных: архив");
        QTest::newRow("exact capitals") << QStringLiteral("РЕЗУЛЬТАТЫ") << QStringLiteral("2 РЕЗУЛЬТАТЫ ИЗМЕРЕНИЯ");
        QTest::newRow("whole title") << QStringLiteral("1.2 Настройки прибора")
                                     << QStringLiteral("1.2 Настройки прибора");
        // Every title with these words is written with capitals, so the lower-case search finds
        // nothing.
        QTest::newRow("no match") << QStringLiteral("результаты измерения") << QString();
        QTest::newRow("unknown topic") << QStringLiteral("Нет такой темы") << QString();
    }

    void topicSearch()
    {
        QFETCH(QString, topic);
        QFETCH(QString, expected);
        QPdfDocument document;
        QCOMPARE(document.load(FixturePath()), QPdfDocument::Error::None);
        QPdfBookmarkModel model;
        model.setDocument(&document);
        // Only the four top-level bookmarks are rows of the root; the other five sit under them,
        // so a match on them proves that FindTopic searches the child levels.
        QCOMPARE(model.rowCount(), 4);

        const QModelIndex found = THelpDialog::FindTopic(&model, topic);
        // An empty expected title means FindTopic must return an invalid index.
        QCOMPARE(found.isValid(), !expected.isEmpty());
        if (found.isValid())
            QCOMPARE(found.data().toString(), expected);
    }

    void buildsInsideHostFrame()
    {
        installManual();
        THostFrame frame;
        THelpDialog* viewer = frame.build();

        QCOMPARE(viewer->hostFrame(), frame.dialog.get());
        QCOMPARE(viewer->objectName(), QStringLiteral("THelpDialog"));
        QCOMPARE(viewer->windowTitle(), QStringLiteral("Помощь"));
        // The manual of the program folder is loaded.
        QCOMPARE(viewer->document()->status(), QPdfDocument::Status::Ready);
        QCOMPARE(viewer->document()->pageCount(), 9);
        QCOMPARE(viewer->pdfView_Help->document(), viewer->document());
        QCOMPARE(viewer->pdfView_Help->zoomMode(), QPdfView::ZoomMode::FitToWidth);
        QCOMPARE(viewer->pdfView_Help->pageMode(), QPdfView::PageMode::MultiPage);

        // Frame buttons: Cancel on, and the help cannot be reopened from
        // within itself, nor other screens reached.
        QVERIFY(frame.cancel->isEnabled());
        QVERIFY(!frame.database->isEnabled());
        QVERIFY(!frame.help->isEnabled());
        QVERIFY(!frame.status->isEnabled());
        QVERIFY(!frame.ok->isEnabled());

        // Own buttons.
        QVERIFY(viewer->toolButton_Bookmarks->isEnabled());
        QVERIFY(!viewer->toolButton_Back->isEnabled());
        QVERIFY(!viewer->toolButton_Forward->isEnabled());
        QVERIFY(viewer->toolButton_ZoomIn->isHidden());
        QVERIFY(viewer->toolButton_Zoom100->isHidden());
        QVERIFY(viewer->toolButton_ZoomOut->isHidden());
        QVERIFY(viewer->treeView_Bookmarks->isHidden());
        QCOMPARE(viewer->treeView_Bookmarks->model(), viewer->bookmarkModel());
        // Checks every tool button of the viewer, hidden zoom buttons included, for finger size,
        // icon size and a tooltip.
        for (QToolButton* button : viewer->findChildren<QToolButton*>()) {
            QVERIFY(button->minimumWidth() >= 64 && button->minimumHeight() >= 64);
            QCOMPARE(button->iconSize(), QSize(48, 48));
            QVERIFY(!button->toolTip().isEmpty());
        }
    }

    void cancelClosesTheFrame()
    {
        installManual();
        THostFrame frame;
        frame.build();
        frame.show();
        QTest::mouseClick(frame.cancel, Qt::LeftButton);
        QVERIFY(!frame.dialog->isVisible());
        // Cancel rejects the host dialog instead of accepting it.
        QCOMPARE(frame.dialog->result(), int(QDialog::Rejected));
        // Closing only hides: the viewer stays for the next request.
        QVERIFY(frame.viewer);
        QCOMPARE(frame.viewer->document()->pageCount(), 9);
    }

    void jumpsToTopicLater()
    {
        installManual();
        THostFrame frame;
        frame.build();
        frame.show();
        QCOMPARE(frame.page(), 0);

        frame.viewer->ShowTopic(QStringLiteral("Настройки прибора"));
        // ShowTopic is deferred, so the page must not change before the event loop runs;
        // QTRY_COMPARE then waits for the jump to page 3, where bookmark 3 sits.
        QCOMPARE(frame.page(), 0); // not at once
        QTRY_COMPARE(frame.page(), 3);
        QCOMPARE(frame.currentTitle(), QStringLiteral("1.2 Настройки прибора"));

        // A later request on the same viewer jumps again.
        frame.viewer->ShowTopic(QStringLiteral("Результаты измерения"));
        QTRY_COMPARE(frame.page(), 6);
        QCOMPARE(frame.currentTitle(), QStringLiteral("3.1 Результаты измерения"));

        // An empty or unknown topic leaves the viewer where it was.
        frame.viewer->ShowTopic(QString());
        frame.viewer->ShowTopic(QStringLiteral("Нет такой темы"));
        // Waiting longer than TopicDelayMs lets any deferred jump fire before the position is
        // checked.
        QTest::qWait(THelpDialog::TopicDelayMs + 200);
        QCOMPARE(frame.page(), 6);
        QCOMPARE(frame.currentTitle(), QStringLiteral("3.1 Результаты измерения"));
    }

    void bookmarkJumpUsesItsDestination()
    {
        installManual();
        THostFrame frame;
        frame.build();
        frame.show();
        const QModelIndex index = Find(frame.viewer->bookmarkModel(), QStringLiteral("3.1.1 Отчеты в формате PDF"));
        QVERIFY(index.isValid());
        frame.viewer->bookmarkSelected(index);
        // Bookmark 7 is on page 7; the jump also goes to the bookmark's stored location within
        // that page and makes the row current in the tree.
        QCOMPARE(frame.page(), 7);
        QCOMPARE(frame.navigator()->currentLocation(),
                 index.data(int(QPdfBookmarkModel::Role::Location)).toPointF());
        QCOMPARE(frame.viewer->treeView_Bookmarks->currentIndex(), index);

        // An invalid index does nothing.
        frame.viewer->bookmarkSelected(QModelIndex());
        QCOMPARE(frame.page(), 7);
    }

    void historyBackAndForward()
    {
        installManual();
        THostFrame frame;
        THelpDialog* viewer = frame.build();
        frame.show();
        const QAbstractItemModel* model = viewer->bookmarkModel();
        // These two jumps build the history: page 2 and then page 4. Back is then enabled and
        // Forward is not, because nothing has been undone yet.
        viewer->bookmarkSelected(Find(model, QStringLiteral("1.1.1 Архив")));
        viewer->bookmarkSelected(Find(model, QStringLiteral("2 РЕЗУЛЬТАТЫ ИЗМЕРЕНИЯ")));
        QCOMPARE(frame.page(), 4);
        QVERIFY(viewer->toolButton_Back->isEnabled());
        QVERIFY(!viewer->toolButton_Forward->isEnabled());

        QTest::mouseClick(viewer->toolButton_Back, Qt::LeftButton);
        QCOMPARE(frame.page(), 2);
        QVERIFY(viewer->toolButton_Forward->isEnabled());
        QTest::mouseClick(viewer->toolButton_Forward, Qt::LeftButton);
        QCOMPARE(frame.page(), 4);
        QVERIFY(!viewer->toolButton_Forward->isEnabled());
    }

    void pagingStopsAtTheEnds()
    {
        installManual();
        THostFrame frame;
        THelpDialog* viewer = frame.build();
        frame.show();
        QCOMPARE(frame.page(), 0);
        QTest::mouseClick(viewer->toolButton_PrevPage, Qt::LeftButton);
        QCOMPARE(frame.page(), 0);
        QTest::mouseClick(viewer->toolButton_NextPage, Qt::LeftButton);
        QCOMPARE(frame.page(), 1);
        // Moving to the next page puts the view at the top of that page, not at the location kept
        // from the last jump.
        QCOMPARE(frame.navigator()->currentLocation(), QPointF(0, 0));
        QTest::mouseClick(viewer->toolButton_PrevPage, Qt::LeftButton);
        QCOMPARE(frame.page(), 0);

        viewer->bookmarkSelected(Find(viewer->bookmarkModel(), QStringLiteral("4 Работа с базой данных: архив")));
        QCOMPARE(frame.page(), 8);
        QTest::mouseClick(viewer->toolButton_NextPage, Qt::LeftButton);
        // Page 8 is the last of nine pages, so Next has no effect there, while Prev still moves
        // back one page.
        QCOMPARE(frame.page(), 8);
        QTest::mouseClick(viewer->toolButton_PrevPage, Qt::LeftButton);
        QCOMPARE(frame.page(), 7);
    }

    void contentsTreeShowsAndJumps()
    {
        installManual();
        THostFrame frame;
        THelpDialog* viewer = frame.build();
        frame.show();
        // The width is taken before the contents tree is shown, so the later checks can see the
        // tree take space from the view and give it back.
        const int fullWidth = viewer->pdfView_Help->width();

        QTest::mouseClick(viewer->toolButton_Bookmarks, Qt::LeftButton);
        QVERIFY(viewer->treeView_Bookmarks->isVisible());
        QTRY_VERIFY(viewer->pdfView_Help->width() < fullWidth);

        // A tap on a row shows that bookmark.
        QTreeView* tree = viewer->treeView_Bookmarks;
        // Rows under collapsed parents have no visual rectangle, so the tree is expanded and
        // scrolled before the click is aimed at the centre of the row.
        tree->expandAll();
        const QModelIndex index = Find(viewer->bookmarkModel(), QStringLiteral("1.2 Настройки прибора"));
        QVERIFY(index.isValid());
        tree->scrollTo(index);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(index).center());
        QCOMPARE(frame.page(), 3);
        QCOMPARE(tree->currentIndex(), index);

        QTest::mouseClick(viewer->toolButton_Bookmarks, Qt::LeftButton);
        QVERIFY(viewer->treeView_Bookmarks->isHidden());
        QTRY_COMPARE(viewer->pdfView_Help->width(), fullWidth);
    }

    void keepsReadingPositionOnResize()
    {
        installManual();
        THostFrame frame;
        THelpDialog* viewer = frame.build();
        frame.show(QSize(700, 500));
        QScrollBar* bar = viewer->pdfView_Help->verticalScrollBar();
        // Waits until layout has made the document much taller than the view, so a scroll position
        // of 2/5 is a real position within it.
        QTRY_VERIFY(bar->maximum() > 1000);
        bar->setValue(bar->maximum() * 2 / 5);
        const double ratio = double(bar->value()) / bar->maximum();

        // Wider pages make the document taller; the same share of it stays
        // at the top of the view.
        frame.dialog->resize(1000, 500);
        QTRY_VERIFY(qAbs(double(bar->value()) / bar->maximum() - ratio) < 0.01);
        // Waiting five times the restore delay catches any late restore that would move the view
        // away from the share checked just before.
        QTest::qWait(THelpDialog::RestoreScrollDelayMs * 5);
        QVERIFY(qAbs(double(bar->value()) / bar->maximum() - ratio) < 0.01);

        // Showing the contents narrows the view: still the same place.
        QTest::mouseClick(viewer->toolButton_Bookmarks, Qt::LeftButton);
        QTest::qWait(THelpDialog::RestoreScrollDelayMs * 5);
        QTRY_VERIFY(qAbs(double(bar->value()) / bar->maximum() - ratio) < 0.01);
    }

    void missingManualLeavesViewerEmpty()
    {
        // No manual in the program folder.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^error \\w+")));
        THostFrame frame;
        THelpDialog* viewer = frame.build();
        frame.show();
        QCOMPARE(viewer->document()->pageCount(), 0);
        QVERIFY(!viewer->toolButton_Bookmarks->isEnabled());
        QVERIFY(viewer->treeView_Bookmarks->isHidden());
        QVERIFY(frame.cancel->isEnabled());

        // Each action below has to do nothing on an empty document: no topic jump, no paging, and
        // no scroll restore after the resize.
        viewer->ShowTopic(QStringLiteral("Настройки прибора"));
        QTest::qWait(THelpDialog::TopicDelayMs + 200);
        QTest::mouseClick(viewer->toolButton_NextPage, Qt::LeftButton);
        QTest::mouseClick(viewer->toolButton_PrevPage, Qt::LeftButton);
        QCOMPARE(frame.page(), 0);
        frame.dialog->resize(500, 400);
        QTest::qWait(THelpDialog::RestoreScrollDelayMs * 5);
        QCOMPARE(viewer->pdfView_Help->verticalScrollBar()->value(), 0);
    }

    void manualWithoutBookmarks()
    {
        // The file is written inside the temporary folders and then copied into the program folder
        // under the manual's name.
        const QString plain = m_folders->path(QStringLiteral("plain.pdf"));
        QVERIFY(WritePlainPdf(plain, 2));
        installManual(plain);
        THostFrame frame;
        THelpDialog* viewer = frame.build();
        frame.show();
        QCOMPARE(viewer->document()->pageCount(), 2);
        // The plain PDF has no outline, so the bookmark model is empty, the contents button is
        // disabled and ShowTopic has nothing to find, while paging still works.
        QCOMPARE(viewer->bookmarkModel()->rowCount(), 0);
        QVERIFY(!viewer->toolButton_Bookmarks->isEnabled());
        viewer->ShowTopic(QStringLiteral("Настройки прибора"));
        QTest::qWait(THelpDialog::TopicDelayMs + 200);
        QCOMPARE(frame.page(), 0);
        QTest::mouseClick(viewer->toolButton_NextPage, Qt::LeftButton);
        QCOMPARE(frame.page(), 1);
    }

    void opensOnlyLocalFiles()
    {
        installManual();
        THostFrame frame;
        THelpDialog* viewer = frame.build();
        // The viewer only opens local file URLs; the test expects this debug message and requires
        // the manual that is already loaded to stay.
        QTest::ignoreMessage(QtDebugMsg, "qrc:/kalvar_manual.pdf is not a valid local file");
        viewer->open(QUrl(QStringLiteral("qrc:/kalvar_manual.pdf")));
        // The loaded manual stays.
        QCOMPARE(viewer->document()->pageCount(), 9);
        QVERIFY(viewer->toolButton_Bookmarks->isEnabled());
    }

    void worksWithoutHostFrame()
    {
        installManual();
        THelpDialog viewer(nullptr, ManualName);
        // With no parent there is no host dialog, and the viewer reports itself as its frame.
        QCOMPARE(viewer.hostFrame(), &viewer);
        QCOMPARE(viewer.document()->pageCount(), 9);
    }

    void deletingTheViewerClearsItsPointer()
    {
        installManual();
        THostFrame frame;
        // HelpDialog is a global pointer shared with the program; the test expects it to be
        // cleared when the viewer is deleted with its host.
        HelpDialog = frame.build();
        QPointer<QPdfDocument> document = frame.viewer->document();
        frame.dialog.reset();
        // The QPointer becomes null only if the document was deleted along with the viewer.
        QVERIFY(document.isNull());
        QVERIFY(HelpDialog == nullptr);
    }
};

QTEST_MAIN(tst_HelpDialog)
#include "tst_helpdialog.moc"
