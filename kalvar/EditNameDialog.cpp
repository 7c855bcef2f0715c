/*
 * Provides a name-entry panel placed inside a TTemplateWin host frame, and a runner that repeats
 * the frame until a name is accepted or cancelled. Ui::TEditNameDialog builds the form: a title, a
 * name editor capped at MaxNameLength, a comment editor and a spacer. The panel finds its host
 * frame through window() and wires Cancel to reject and Ok to onOkPressed, which validates before
 * accepting. RunEditNameDialog fills the panel with SetValues, reads it back with GetValues after
 * each accepted exec and passes the values to its callback. InstallEditNameDialog stores that
 * runner in DatabaseScreens.EditName.
 */
#include "EditNameDialog.h"

#include "MessageBoxes.h"
#include "TemplateWin.h"
#include "DBLevel.h"
#include "DatabaseScreens.h"

#include <QFont>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpacerItem>
#include <QTextDocument>
#include <QToolButton>

#include <memory>

namespace Ui {

// Holds only pointers; the widgets are children of the panel, so deleting ui frees just this
// holder.
class TEditNameDialog
{
public:
    QGridLayout* gridLayout;
    QFrame* frame;
    QFormLayout* formLayout;
    QLabel* label_Title;
    QLineEdit* lineEdit_Name;
    QLabel* label_Comment;
    QPlainTextEdit* plainTextEdit_Comment;
    QSpacerItem* verticalSpacer;

    void setupUi(QWidget* win)
    {
        win->setObjectName(QStringLiteral("TEditNameDialog"));
        win->resize(701, 394);
        QFont font(QStringLiteral("Liberation Sans"), 14);
        font.setBold(true);
        win->setFont(font);
        QFont titleFont(QStringLiteral("Liberation Sans"), 16);
        titleFont.setBold(true);

        gridLayout = new QGridLayout(win);
        gridLayout->setObjectName(QStringLiteral("gridLayout"));
        gridLayout->setContentsMargins(0, 0, 0, 0);
        frame = new QFrame(win);
        frame->setObjectName(QStringLiteral("frame"));
        frame->setFrameShape(QFrame::Box);
        frame->setFrameShadow(QFrame::Raised);
        gridLayout->addWidget(frame, 0, 0);

        formLayout = new QFormLayout(frame);
        formLayout->setObjectName(QStringLiteral("formLayout"));
        formLayout->setContentsMargins(24, 24, 24, 24);
        formLayout->setHorizontalSpacing(16);
        formLayout->setVerticalSpacing(16);
        formLayout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        formLayout->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);

        label_Title = new QLabel(frame);
        label_Title->setObjectName(QStringLiteral("label_Title"));
        label_Title->setFont(titleFont);
        lineEdit_Name = new QLineEdit(frame);
        lineEdit_Name->setObjectName(QStringLiteral("lineEdit_Name"));
        lineEdit_Name->setMinimumHeight(30);
        // Qualified with ::, because inside namespace Ui the bare name means this form class.
        lineEdit_Name->setMaxLength(::TEditNameDialog::MaxNameLength);
        formLayout->addRow(label_Title, lineEdit_Name);

        label_Comment = new QLabel(frame);
        label_Comment->setObjectName(QStringLiteral("label_Comment"));
        plainTextEdit_Comment = new QPlainTextEdit(frame);
        plainTextEdit_Comment->setObjectName(QStringLiteral("plainTextEdit_Comment"));
        plainTextEdit_Comment->setMaximumHeight(64);
        formLayout->addRow(label_Comment, plainTextEdit_Comment);

        verticalSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
        // The spacer in row 2 keeps the name and comment rows at the top of the frame.
        formLayout->setItem(2, QFormLayout::FieldRole, verticalSpacer);

        retranslateUi(win);
    }

    void retranslateUi(QWidget* win)
    {
        // The outer class's tr is used so these strings translate in the panel's context.
        win->setWindowTitle(::TEditNameDialog::tr("Наименование"));
        label_Title->setText(::TEditNameDialog::tr("Наименование"));
        label_Comment->setText(::TEditNameDialog::tr("Примечание"));
    }
};

} // namespace Ui

TEditNameDialog::TEditNameDialog(QWidget* parent, bool validate)
    : QWidget(parent)
    , ui(new Ui::TEditNameDialog)
    , frame(nullptr)
    , validate(validate)
{
    ui->setupUi(this);
    // window() is the frame only when the panel was built inside widgetBase; otherwise frame stays
    // null and neither button is wired.
    frame = qobject_cast<TTemplateWin*>(window());
    if (frame) {
        // Cancel rejects at once, while Ok goes through onOkPressed so a refused name keeps the
        // frame open.
        connect(frame->toolButton_Cancel, &QToolButton::clicked, frame, &QDialog::reject);
        connect(frame->toolButton_Ok, &QToolButton::clicked, this, &TEditNameDialog::onOkPressed);
        frame->EnableButtons({TTemplateWin::BTN_OK, TTemplateWin::BTN_CANCEL, TTemplateWin::BTN_KEYBOARD});
        frame->DisableButtons({TTemplateWin::BTN_DATABASE});
    }
    // Only the comment row is hidden; the given comment is still kept and returned.
    ui->label_Comment->hide();
    ui->plainTextEdit_Comment->hide();
}

TEditNameDialog::~TEditNameDialog()
{
    delete ui;
}

void TEditNameDialog::SetValues(const QString& name, const QString& comment)
{
    ui->label_Title->setText(name.isEmpty() ? tr("Новое наименование") : tr("Исправить наименование"));
    ui->lineEdit_Name->setMaxLength(MaxNameLength);
    ui->lineEdit_Name->setText(name);
    // Kept so GetValues can return the comment exactly as given.
    givenComment = comment;
    if (!comment.isEmpty())
        ui->plainTextEdit_Comment->setPlainText(comment);
    // Cleared after setPlainText, so the modified flag reflects only the operator's typing. With
    // the editor hidden it stays false, and GetValues returns givenComment, an empty one included.
    ui->plainTextEdit_Comment->document()->setModified(false);
    ui->lineEdit_Name->setFocus(Qt::OtherFocusReason);
}

bool TEditNameDialog::GetValues(QString& name, QString* comment)
{
    name = ui->lineEdit_Name->text();
    if (comment) {
        // An untouched editor yields givenComment unchanged rather than its plain-text rendering.
        const bool untouched = !ui->plainTextEdit_Comment->document()->isModified();
        *comment = untouched ? givenComment : ui->plainTextEdit_Comment->toPlainText();
    }
    // Always true; GetValues does no checking.
    return true;
}

void TEditNameDialog::onOkPressed()
{
    if (validate) {
        const QString text = ui->lineEdit_Name->text();
        // A name passes if its folder form differs only in letter case. Otherwise an error is
        // shown, the editor gets the folder form and the frame stays open.
        const QString folderName = TDBLevel::SanitizeFileName(text);
        if (QString::compare(folderName, text, Qt::CaseInsensitive) != 0) {
            ShowMessageBox(QMessageBox::Critical, tr("Наименование"), tr("Некорректное наименование !"), tr("OK"));
            ui->lineEdit_Name->setText(folderName);
            return;
        }
    }
    // Without a host frame, Ok has nothing to accept.
    if (frame)
        frame->accept();
}

bool RunEditNameDialog(QWidget* owner, const QString& name, const QString& comment,
                       const std::function<bool(const QString& name, const QString& comment)>& accept)
{
    // The unique_ptr deletes the frame on every return, and with it the panel built inside
    // widgetBase.
    std::unique_ptr<TTemplateWin> frame(CreateTemplateWin(owner));
    auto* panel = new TEditNameDialog(frame->widgetBase, true);
    frame->SetWidget(panel);
    panel->SetValues(name, comment);
    // Each accepted round reads the editors. A missing callback or one that returns true ends with
    // true; false reopens the frame with the operator's edits still in place, because SetValues is
    // not run again. Cancel ends the loop with false.
    while (frame->exec() == QDialog::Accepted) {
        QString editedName, editedComment;
        panel->GetValues(editedName, &editedComment);
        if (!accept || accept(editedName, editedComment))
            return true;
    }
    return false;
}

void InstallEditNameDialog()
{
    // Assigning replaces any handler stored in EditName before.
    DatabaseScreens.EditName = RunEditNameDialog;
}
