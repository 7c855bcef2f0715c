#pragma once

#include <QModelIndex>
#include <QString>
#include <QUrl>
#include <QWidget>

class QAbstractItemModel;
class QFrame;
class QHBoxLayout;
class QPdfBookmarkModel;
class QPdfDocument;
class QPdfView;
class QSpacerItem;
class QToolButton;
class QTreeView;
class QVBoxLayout;
class TTemplateWin;
class THelpDialog;

// The one help viewer of the run and its host frame, built by the first
// help request and kept until the main menu goes.
extern TTemplateWin* HelpFrame;
extern THelpDialog* HelpDialog;

// The operator's manual viewer: a content panel for a host frame showing
// the PDF manual with paging, history and a table of contents built from
// its bookmarks, whose titles are the screens' help topics.
class THelpDialog : public QWidget
{
    Q_OBJECT

public:
    // Delay of the jump to a topic after a request, and of restoring the
    // reading position after a resize.
    static constexpr int TopicDelayMs = 500;
    static constexpr int RestoreScrollDelayMs = 10;

    // Build with the host frame's content area as parent: the frame's
    // Cancel button closes the frame, and its Database, Help and Status
    // buttons are switched off. manualFileName is resolved against the
    // program folder.
    THelpDialog(QWidget* parent, const QString& manualFileName);
    ~THelpDialog() override;

    void open(const QUrl& url);

    // Jumps to the topic TopicDelayMs later; an empty topic stays put.
    void ShowTopic(const QString& topic);

    // Pre-order walk (a bookmark before its children, siblings top to
    // bottom): the first bookmark whose title contains topic, matched
    // case-sensitively; invalid when none does.
    static QModelIndex FindTopic(const QAbstractItemModel* model, const QString& topic,
                                 const QModelIndex& parent = QModelIndex());

    QPdfDocument* document() const { return m_document; }
    QPdfBookmarkModel* bookmarkModel() const { return m_bookmarkModel; }
    QWidget* hostFrame() const { return m_host; }

    // The form.
    QVBoxLayout* verticalLayout = nullptr;
    QFrame* frame_Buttons = nullptr;
    QHBoxLayout* horizontalLayout_Buttons = nullptr;
    QToolButton* toolButton_Back = nullptr;
    QToolButton* toolButton_Forward = nullptr;
    QToolButton* toolButton_NextPage = nullptr;
    QToolButton* toolButton_PrevPage = nullptr;
    QSpacerItem* horizontalSpacer = nullptr;
    QToolButton* toolButton_ZoomIn = nullptr;
    QToolButton* toolButton_Zoom100 = nullptr;
    QToolButton* toolButton_ZoomOut = nullptr;
    QToolButton* toolButton_Bookmarks = nullptr;
    QWidget* widget_PDF = nullptr;
    QHBoxLayout* horizontalLayout_PDF = nullptr;
    QPdfView* pdfView_Help = nullptr;
    QTreeView* treeView_Bookmarks = nullptr;

public slots:
    void bookmarkSelected(QModelIndex index);
    void restoreScrollAfterResize();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetupForm();
    void SetupHostFrame();
    void NextPage();
    void PrevPage();
    void ToggleBookmarks();

    QWidget* m_host = nullptr;
    QPdfDocument* m_document = nullptr;
    QPdfBookmarkModel* m_bookmarkModel = nullptr;
    double m_savedScrollRatio = -1;
};
