#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class TTemplateWin;

namespace Ui {
class TEditNameDialog;
}

// A name of at most 50 characters (a plant, substation or subdivision),
// typed in a host frame with the frame's Ok and Cancel. Build it with the
// frame's widgetBase as parent. With validation on, Ok refuses a name that
// would change as a folder name and offers the folder form back. The
// comment row is hidden: a comment given to SetValues comes back unchanged.
class TEditNameDialog : public QWidget
{
    Q_OBJECT

public:
    static constexpr int MaxNameLength = 50;

    explicit TEditNameDialog(QWidget* parent = nullptr, bool validate = true);
    ~TEditNameDialog() override;

    // Title "Новое наименование" for an empty name, else
    // "Исправить наименование"; the name editor takes the focus.
    void SetValues(const QString& name, const QString& comment);
    // The name as typed (not trimmed) and, when asked, the comment.
    bool GetValues(QString& name, QString* comment);

public slots:
    void onOkPressed();

private:
    Ui::TEditNameDialog* ui;
    TTemplateWin* frame;
    bool validate;
    // The comment as given, returned while its editor is untouched (the
    // editor's plain text would turn no-break spaces and CR LF into others).
    QString givenComment;
};

// Runs the edit-name dialog (validation on) in a new host frame over the
// owner until the operator cancels or accept takes the name and comment
// entered (false shows the dialog again). Returns whether it ended accepted.
bool RunEditNameDialog(QWidget* owner, const QString& name, const QString& comment,
                       const std::function<bool(const QString& name, const QString& comment)>& accept);

// Makes the level actions open the edit-name dialog (DatabaseScreens).
void InstallEditNameDialog();
