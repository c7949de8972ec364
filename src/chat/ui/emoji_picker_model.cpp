/*
 * Builds the picker's cells once from the catalog, keeping the emoji the drawing test accepts, and
 * then switches the shown rows between that full grid and search results. Sections hold the
 * accepted emoji by group, the browse list is those sections padded with blank cells, and the
 * shown rows are a copy of either the browse list or a search. Category numbers count the sections
 * that were kept, not the catalog's groups.
 */
#include "chat/ui/emoji_picker_model.h"

#include "chat/ui/emoji_font.h"

#include <QHash>

#include <algorithm>

EmojiPickerModel::EmojiPickerModel(QObject* parent)
    : EmojiPickerModel(EmojiCatalog::builtIn(), EmojiFont::drawableTest(), parent) {}

// The catalog is held by reference, so it must outlive the model.
EmojiPickerModel::EmojiPickerModel(const EmojiCatalog& catalog, Drawable drawable, QObject* parent)
    : QAbstractListModel(parent), _catalog(catalog) {
    _build(drawable);
    for (const Section& section : _sections) {
        // With 8 columns, a first section of 10 emoji starts at 0 and is padded to 16 cells, so
        // the next one starts at 16.
        _sectionStart.append(int(_browse.size()));
        _browse.append(section.emoji);
        while (_browse.size() % columnCount != 0) _browse.append(Offered{});
    }
    _rows = _browse;
}

void EmojiPickerModel::_build(const Drawable& drawable) {
    const QList<EmojiEntry>& entries = _catalog.entries();
    for (int g = 0; g < _catalog.groups().size(); ++g) {
        const EmojiGroup& group = _catalog.groups().at(g);
        Section section{g, {}};
        for (int i = group.first; i < group.first + group.count; ++i) {
            const EmojiEntry& entry = entries.at(i);
            if (!drawable(entry.emoji)) continue;
            // Skin tones are offered only when every one of them can be drawn.
            const bool tones = std::all_of(entry.tones.begin(), entry.tones.end(), drawable);
            section.emoji.append({i, tones ? entry.tones : QStringList()});
        }
        // A group with nothing to draw gets no section, and the categories after it move up by
        // one.
        if (!section.emoji.isEmpty()) _sections.append(std::move(section));
    }
}

QList<EmojiPickerModel::Offered> EmojiPickerModel::_searchRows() const {
    // The pointers lead into _sections, which stays unchanged while this function runs.
    QHash<int, const Offered*> offered;
    for (const Section& section : _sections)
        for (const Offered& o : section.emoji) offered.insert(o.entry, &o);
    // Rows keep the order of the catalog's search; matches that cannot be drawn are not in the
    // hash and are skipped.
    QList<Offered> rows;
    for (int entry : _catalog.search(_query))
        if (const Offered* o = offered.value(entry)) rows.append(*o);
    return rows;
}

void EmojiPickerModel::_replaceRows(QList<Offered> rows) {
    // An empty range must not be announced: its last row would be -1. Hence both halves check for
    // emptiness first.
    if (!_rows.isEmpty()) {
        beginRemoveRows({}, 0, int(_rows.size()) - 1);
        _rows.clear();
        endRemoveRows();
    }
    if (!rows.isEmpty()) {
        beginInsertRows({}, 0, int(rows.size()) - 1);
        _rows = std::move(rows);
        endInsertRows();
    }
    emit countChanged();
}

int EmojiPickerModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(_rows.size()); }

QVariant EmojiPickerModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= _rows.size()) return {};
    const Offered& o = _rows.at(index.row());
    const EmojiEntry* entry = o.entry >= 0 ? &_catalog.entries().at(o.entry) : nullptr;
    switch (role) {
        case EmojiRole:
            return entry ? entry->emoji : QString();
        case NameRole:
            return entry ? entry->shownName() : QString();
        case TonesRole:
            return o.tones;
        case CategoryRole:
            return categoryAt(index.row());
        default:
            return {};
    }
}

QHash<int, QByteArray> EmojiPickerModel::roleNames() const {
    return {{EmojiRole, "emoji"}, {NameRole, "name"}, {TonesRole, "tones"}, {CategoryRole, "category"}};
}

QVariantList EmojiPickerModel::categories() const {
    QVariantList list;
    for (const Section& section : _sections) {
        const EmojiGroup& group = _catalog.groups().at(section.group);
        list.append(QVariantMap{{QStringLiteral("key"), group.key}, {QStringLiteral("title"), group.title}});
    }
    return list;
}

void EmojiPickerModel::setCategory(int category) {
    if (category < 0 || category >= _sections.size() || category == _category) return;
    _category = category;
    emit categoryChanged();
}

void EmojiPickerModel::setQuery(const QString& query) {
    if (query == _query) return;
    _query = query;
    // Going from no text to blanks alone leaves the grid as it is; only leaving a real search
    // restores it.
    const bool wasSearching = _searching;
    _searching = !query.trimmed().isEmpty();
    if (_searching)
        _replaceRows(_searchRows());
    else if (wasSearching)
        _replaceRows(_browse);
    emit queryChanged();
}

int EmojiPickerModel::firstRowOf(int category) const {
    if (_searching || category < 0 || category >= _sectionStart.size()) return -1;
    return _sectionStart.at(category);
}

int EmojiPickerModel::categoryAt(int row) const {
    if (_searching || row < 0 || row >= _rows.size()) return -1;
    // Finds the first section that starts after the row; the one before it holds the row. With
    // starts 0, 16 and 40, row 20 finds index 2 and gives category 1.
    const auto next = std::upper_bound(_sectionStart.begin(), _sectionStart.end(), row);
    return int(next - _sectionStart.begin()) - 1;
}

void EmojiPickerModel::reset() {
    // The search is cleared first, so the full grid is back before the category change is
    // announced.
    setQuery(QString());
    if (_category != 0 && !_sections.isEmpty()) {
        _category = 0;
        emit categoryChanged();
    }
}

QString EmojiPickerModel::emojiAt(int row) const {
    if (row < 0 || row >= _rows.size() || _rows.at(row).entry < 0) return {};
    return _catalog.entries().at(_rows.at(row).entry).emoji;
}
