#pragma once

#include "settings/settings_search.h"
#include "store/keyed_list_model.h"

// The results of the settings search for the query typed in the search field, in rank order.
// The index is the run's one (settingsSearchIndex), made ahead while the settings page is read.
// A new query changes only the rows that differ.
class SettingsSearchModel : public KeyedListModel<SettingsEntry, QString> {
    Q_OBJECT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    // The trimmed query is not empty: results replace the tree.
    Q_PROPERTY(bool searching READ searching NOTIFY queryChanged)
    // Searching, and nothing matched.
    Q_PROPERTY(bool nothingFound READ nothingFound NOTIFY queryChanged)
    // Every character that a result's title or breadcrumb can show, each once: drawn out of sight
    // ahead of the first query, it leaves no glyph for that query's frame to make.
    Q_PROPERTY(QString letters READ letters CONSTANT)

public:
    // ShownPathRole: the breadcrumb as its wrapped text draws it, hyphenated words kept whole.
    enum Role { TitleRole = Qt::UserRole + 1, PathRole, RouteRole, AddressRole, ShownPathRole };
    Q_ENUM(Role)

    explicit SettingsSearchModel(QObject* parent = nullptr);

    const QString& query() const { return _query; }
    void setQuery(const QString& query);
    bool searching() const { return !_query.trimmed().isEmpty(); }
    bool nothingFound() const { return searching() && rowCount() == 0; }

    static QString letters();

    // While nothing is searched: holds every entry of the index as its rows (true), or none again
    // (false), the query unchanged. A view hidden while nothing is searched lays out its rows in
    // between and keeps them aside, so that the first query takes them instead of building its
    // own. Does nothing while searching.
    Q_INVOKABLE void holdEveryEntry(bool hold);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The address a result opens: "/settings/" + its route id.
    static QString addressOf(const SettingsEntry& entry);

signals:
    void queryChanged();

protected:
    QString keyOf(const SettingsEntry& row) const override { return row.route + QLatin1Char('|') + row.title; }

private:
    QString _query;
};
