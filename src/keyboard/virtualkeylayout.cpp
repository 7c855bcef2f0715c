/*
 * Parses a JSON keyboard layout and builds one grid of TVirtualKey buttons for each page it lists.
 * The "modifiers" list fills maps of key spans, icon paths and switch targets, which must be read
 * before the pages because buildGrid looks names up in them. Every key reports its name through
 * this object's keyPressed. Any malformed input stops the program through LAYOUT_CHECK.
 */
#include "keyboard/virtualkeylayout.h"

#include "keyboard/virtualkey.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QtGlobal>

#include <utility>

namespace {

// Layout checks stay on in every build: a broken built-in layout stops the
// program with the condition that failed.
void Check(bool condition, const char* text)
{
    if (!condition)
        qFatal("Keyboard layout check failed: %s", text);
}

#define LAYOUT_CHECK(condition) Check((condition), #condition)

QJsonValue FetchString(const QJsonObject& obj, const QString& key)
{
    // Also rejects the empty object left by a JSON parse error, so a bad document stops the
    // program here.
    LAYOUT_CHECK(!obj.isEmpty());
    const QJsonValue value = obj.value(key);
    LAYOUT_CHECK(value.isString());
    return value;
}

QJsonValue FetchArray(const QJsonObject& obj, const QString& key)
{
    LAYOUT_CHECK(!obj.isEmpty());
    const QJsonValue value = obj.value(key);
    LAYOUT_CHECK(value.isArray());
    return value;
}

constexpr int KeySize = 24;

} // namespace

TVirtualKeyLayout::TVirtualKeyLayout(QFile& file, QObject* parent, const QLocale& numberLocale)
    : QObject(parent), m_decimalPoint(numberLocale.decimalPoint())
{
    LAYOUT_CHECK(file.open(QIODevice::ReadOnly | QIODevice::Text));
    LAYOUT_CHECK(file.isReadable());
    const QByteArray text = file.readAll();
    file.close();
    parse(text);
    readDocument();
}

TVirtualKeyLayout::TVirtualKeyLayout(const QString& json, QObject* parent,
                                     const QLocale& numberLocale)
    : QObject(parent), m_decimalPoint(numberLocale.decimalPoint())
{
    LAYOUT_CHECK(!json.isNull() && !json.isEmpty());
    parse(json.toUtf8());
    readDocument();
}

TVirtualKeyLayout::~TVirtualKeyLayout()
{
    // Grids that no page took over are still ours, and so are keys that
    // were built without a parent widget.
    for (const QPointer<QGridLayout>& grid : std::as_const(m_layouts)) {
        // Grids deleted elsewhere, or given to a page widget, are skipped.
        if (!grid || grid->parent())
            continue;
        // Parentless keys are gathered while the grid still holds them, since deleting the grid
        // deletes its items but not their widgets.
        QList<QWidget*> orphans;
        for (int i = 0; i < grid->count(); ++i) {
            QWidget* key = grid->itemAt(i)->widget();
            if (key && !key->parentWidget())
                orphans.append(key);
        }
        delete grid.data();
        qDeleteAll(orphans);
    }
}

void TVirtualKeyLayout::parse(const QByteArray& text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    // On a parse error this object is empty, and the first check in readDocument stops the
    // program.
    m_document = document.object();
    if (error.error != QJsonParseError::NoError)
        qDebug() << error.errorString();
}

void TVirtualKeyLayout::readDocument()
{
    // The locale is optional; without it m_locale is empty.
    m_locale = m_document.value(QStringLiteral("locale")).toString();
    const QJsonArray pages = FetchArray(m_document, QStringLiteral("layouts")).toArray();
    // Modifiers are read before any page is built, since buildGrid needs the spans and icons.
    readModifiers(FetchArray(m_document, QStringLiteral("modifiers")).toArray());

    for (const QJsonValue& page : pages) {
        const QJsonObject obj = page.toObject();
        m_names.append(FetchString(obj, QStringLiteral("name")).toString());
        const QJsonArray rows = FetchArray(obj, QStringLiteral("keys")).toArray();
        m_layouts.append(buildGrid(rows));
    }
}

void TVirtualKeyLayout::readModifiers(const QJsonArray& modifiers)
{
    for (const QJsonValue& modifier : modifiers) {
        const QJsonObject obj = modifier.toObject();
        if (obj.contains(QStringLiteral("keyspan"))) {
            m_spans.insert(FetchString(obj, QStringLiteral("keyspan")).toString(),
                           FetchString(obj, QStringLiteral("span")).toString());
        }
        if (obj.contains(QStringLiteral("icon"))) {
            m_icons.insert(FetchString(obj, QStringLiteral("icon")).toString(),
                           FetchString(obj, QStringLiteral("path")).toString());
        }
        if (obj.contains(QStringLiteral("switchkey"))) {
            m_switchKeys.insert(FetchString(obj, QStringLiteral("switchkey")).toString(),
                                FetchString(obj, QStringLiteral("layout")).toString());
        }
    }
}

QGridLayout* TVirtualKeyLayout::buildGrid(const QJsonArray& rows)
{
    auto* grid = new QGridLayout();
    // When the parent is not a widget, the keys are built without a parent, and the destructor
    // deletes them unless a page takes the grid.
    QWidget* keyParent = qobject_cast<QWidget*>(parent());

    int row = 0;
    for (const QJsonValue& rowValue : rows) {
        int column = 0;
        int previousSpan = 0;
        const QJsonArray keys = rowValue.toArray();
        for (const QJsonValue& keyValue : keys) {
            QString name = keyValue.toString();
            if (name == QLatin1String("decimal"))
                name = m_decimalPoint;

            int span = 1;
            if (m_spans.contains(name))
                span = m_spans.value(name).toInt(nullptr, 10);
            // A span that is not a positive number still takes one column.
            span = qMax(span, 1);

            const QString icon = m_icons.value(name);
            // Each key starts where the last one ended: ["a", "space", "b"] with space spanning 2
            // puts a in column 0, space in 1 and 2, and b in 3.
            column += previousSpan;

            auto* key = new TVirtualKey(name, icon, KeySize, KeySize, keyParent);
            // The name emitted is the object name, so a "decimal" key reports the locale's decimal
            // point.
            connect(
                key, &TVirtualKey::keyPressed, this,
                [this, key]() { emit keyPressed(key->objectName()); }, Qt::DirectConnection);

            grid->addWidget(key, row, column, 1, span);
            previousSpan = span;
        }
        ++row;
    }
    return grid;
}

QList<QGridLayout*> TVirtualKeyLayout::layouts() const
{
    QList<QGridLayout*> result;
    // A grid already deleted comes back as a null pointer at its index.
    for (const QPointer<QGridLayout>& grid : m_layouts)
        result.append(grid.data());
    return result;
}

QGridLayout* TVirtualKeyLayout::layoutAt(int index) const
{
    if (index < 0 || index >= m_layouts.size())
        return nullptr;
    return m_layouts.at(index).data();
}

int TVirtualKeyLayout::layoutIndex(const QString& name) const
{
    // Returns -1 for a name that no page has.
    return m_names.indexOf(name);
}

bool TVirtualKeyLayout::switchKeyTarget(const QString& key, QString& target) const
{
    const auto found = m_switchKeys.constFind(key);
    if (found == m_switchKeys.constEnd()) {
        // Target is always set, cleared when the key is no switch key.
        target.clear();
        return false;
    }
    target = found.value();
    return true;
}
