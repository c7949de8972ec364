/*
 * Turns the typed query into rows taken from the run's shared index. Trimmed text goes to the
 * index, and the matches replace the rows through `applyRows`. While nothing is searched, the same
 * rows can instead hold the whole index for a view to prepare itself.
 */
#include "settings/ui/settings_search_model.h"

#include "kit/kit.h"
#include "settings/ui/settings_index.h"

#include <QSet>

SettingsSearchModel::SettingsSearchModel(QObject* parent) : KeyedListModel(parent) {}

void SettingsSearchModel::setQuery(const QString& query) {
    if (query == _query) return;
    _query = query;
    const QString trimmed = query.trimmed();
    // A query of spaces only counts as no search and empties the rows. The rows change before the
    // signal because `nothingFound` reads the row count when `queryChanged` arrives.
    applyRows(trimmed.isEmpty() ? QList<SettingsEntry>{} : settingsSearchIndex().search(trimmed));
    emit queryChanged();
}

void SettingsSearchModel::holdEveryEntry(bool hold) {
    if (searching()) return;
    applyRows(hold ? settingsSearchIndex().entries() : QList<SettingsEntry>{});
}

QString SettingsSearchModel::letters() {
    static const QString all = [] {
        QSet<char32_t> seen;
        QString letters;
        const auto add = [&](const QString& text) {
            // Goes by whole code points, so a character outside the basic plane is not split into
            // two surrogates.
            for (const char32_t c : text.toUcs4()) {
                if (QChar::isSpace(c) || seen.contains(c)) continue;
                seen.insert(c);
                letters += QString::fromUcs4(&c, 1);
            }
        };
        for (const SettingsEntry& entry : settingsSearchIndex().entries()) {
            add(entry.title);
            add(entry.path.value_or(QString()));
            // The path is added in its wrapped form too, because ShownPathRole shows that form and
            // it may hold characters the plain path lacks.
            add(kit::keepWordsWhole(entry.path.value_or(QString())));
        }
        return letters;
    }();
    return all;
}

QString SettingsSearchModel::addressOf(const SettingsEntry& entry) {
    return QStringLiteral("/settings/") + entry.route;
}

QVariant SettingsSearchModel::data(const QModelIndex& index, int role) const {
    if (!hasRow(index)) return {};
    const SettingsEntry& entry = rowAt(index.row());
    switch (role) {
        case Qt::DisplayRole:
        case TitleRole:
            return entry.title;
        case PathRole:
            return entry.path.value_or(QString());
        case ShownPathRole:
            return kit::keepWordsWhole(entry.path.value_or(QString()));
        case RouteRole:
            return entry.route;
        case AddressRole:
            return addressOf(entry);
        default:
            return {};
    }
}

QHash<int, QByteArray> SettingsSearchModel::roleNames() const {
    return {{TitleRole, "title"},
            {PathRole, "path"},
            {RouteRole, "route"},
            {AddressRole, "address"},
            {ShownPathRole, "shownPath"}};
}
