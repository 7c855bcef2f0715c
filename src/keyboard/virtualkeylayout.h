#pragma once

#include <QGridLayout>
#include <QJsonObject>
#include <QList>
#include <QLocale>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QFile;

// Reads one keyboard layout document (pages of key rows plus spans, icons
// and switch keys) and builds a grid of keys for each page. The keys are
// created as children of the parent widget; the grids have no parent until
// the keyboard gives each one to a page.
//
// The key "decimal" becomes the decimal point of the number locale given.
// A malformed layout is a programming error: the reader stops the program
// and names the failed check.
class TVirtualKeyLayout : public QObject
{
    Q_OBJECT

public:
    TVirtualKeyLayout(QFile& file, QObject* parent = nullptr,
                      const QLocale& numberLocale = QLocale());
    TVirtualKeyLayout(const QString& json, QObject* parent = nullptr,
                      const QLocale& numberLocale = QLocale());
    ~TVirtualKeyLayout() override;

    QList<QGridLayout*> layouts() const;
    QGridLayout* layoutAt(int index) const;
    int layoutIndex(const QString& name) const;
    bool switchKeyTarget(const QString& key, QString& target) const;
    QString locale() const { return m_locale; }

signals:
    void keyPressed(QString key);

private:
    void parse(const QByteArray& text);
    void readDocument();
    void readModifiers(const QJsonArray& modifiers);
    QGridLayout* buildGrid(const QJsonArray& rows);

    QString m_locale;
    QJsonObject m_document;
    QStringList m_names;
    QMap<QString, QString> m_spans;
    QMap<QString, QString> m_icons;
    QMap<QString, QString> m_switchKeys;
    QList<QPointer<QGridLayout>> m_layouts;
    QString m_decimalPoint;
};
