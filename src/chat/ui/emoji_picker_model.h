// The emoji picker's grid: the emoji the system can draw, group after group (smileys first), each
// group filled up to whole rows so that it starts on a row of its own; or, while a search text is
// given, the emoji found by their Russian (or English) names and keywords, best first.
#pragma once

#include "chat/emoji_catalog.h"

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QList>
#include <QStringList>
#include <QVariantList>

#include <functional>

class EmojiPickerModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int columns READ columns CONSTANT)
    // The groups that have emoji to offer, in order: {key, title}.
    Q_PROPERTY(QVariantList categories READ categories NOTIFY categoriesChanged)
    // The group marked in the category bar: the one at the top of the grid.
    Q_PROPERTY(int category READ category WRITE setCategory NOTIFY categoryChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    // A search text with at least one word is given: the rows are the emoji found.
    Q_PROPERTY(bool searching READ searching NOTIFY queryChanged)
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role { EmojiRole = Qt::UserRole + 1, NameRole, TonesRole, CategoryRole };
    using Drawable = std::function<bool(const QString& emoji)>;

    static constexpr int columnCount = 8;

    // Over the built-in table, offering what the system's emoji font draws (EmojiFont).
    explicit EmojiPickerModel(QObject* parent = nullptr);
    // Over the given table and drawing test (tests).
    EmojiPickerModel(const EmojiCatalog& catalog, Drawable drawable, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int columns() const { return columnCount; }
    QVariantList categories() const;
    int category() const { return _category; }
    void setCategory(int category);
    const QString& query() const { return _query; }
    void setQuery(const QString& query);
    bool searching() const { return _searching; }

    // The first row of a category in the grid (-1 for none, and while searching).
    Q_INVOKABLE int firstRowOf(int category) const;
    // The category a row of the grid belongs to (-1 for none).
    Q_INVOKABLE int categoryAt(int row) const;
    // Back to the first category without search text (as the picker opens).
    Q_INVOKABLE void reset();

    // The emoji a row offers; empty for the blank cells that end a category's last row.
    Q_INVOKABLE QString emojiAt(int row) const;

signals:
    void categoriesChanged();
    void categoryChanged();
    void queryChanged();
    void countChanged();

private:
    struct Offered {
        int entry = -1;  // -1: a blank cell
        QStringList tones;
    };
    struct Section {
        int group = 0;
        QList<Offered> emoji;
    };

    void _build(const Drawable& drawable);
    QList<Offered> _searchRows() const;
    void _replaceRows(QList<Offered> rows);

    const EmojiCatalog& _catalog;
    QList<Section> _sections;
    QList<Offered> _browse;    // every section, each filled up to whole rows
    QList<int> _sectionStart;  // first row of each section in _browse
    QList<Offered> _rows;      // what the grid shows: _browse or the emoji found
    int _category = 0;
    QString _query;
    bool _searching = false;
};
