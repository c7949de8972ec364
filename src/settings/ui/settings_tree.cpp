/*
 * Turns the flat list of settings pages into the cards of the settings tree. `makeTree` sorts the
 * pages into one bucket per card title, adds the row that opens a dialog, and makes a list model
 * of each bucket. A card's rows are fixed at construction, so the model has no setters and sends
 * no change signals.
 */
#include "settings/ui/settings_tree.h"

#include "config/settings_pages.h"

#include <iterator>

namespace {

// The title of each card of the tree, in the order of SettingsCard.
const char* const kCardTitles[] = {
    "", "Настройка радио", "Конфигурация устройства", "Конфигурация модуля", "Обслуживание", "Поддержка",
};

// The rows whose icon is the outlined form of a glyph the icon font has filled only (person and
// light bulb have outline glyphs of their own).
bool outlinedIcon(const QString& routeId) {
    // Matched by route id, so a renamed route must be renamed here as well, or its icon falls back
    // to the plain form.
    static const QStringList outlined{
        "data",
        "message-filter",
        "security",
        "position",
        "mqtt",
        "external-notification",
        "store-forward",
        "range-test",
        "canned-messages",
        "remote-hardware",
        "neighbor-info",
        "tak",
        "traffic-management",
        "admin",
    };
    return outlined.contains(routeId);
}

// Makes the row of an ordinary page; `action` keeps its default, `go`. For example, "mqtt" gives
// the address "/settings/mqtt" with an outlined icon and no trailing text, while "mirror" gives a
// trailing text and no outline.
SettingsTreeRow rowOf(const SettingsPageEntry& page) {
    SettingsTreeRow row;
    row.title = page.title;
    row.subtitle = page.subtitle;
    row.glyph = QString(QChar(page.glyph));
    row.outlined = outlinedIcon(page.routeId);
    row.address = QStringLiteral("/settings/") + page.routeId;
    row.trailingText = page.routeId == QLatin1String("mirror");
    return row;
}

// The row of the last card that opens the hardware identifiers dialog instead of a page.
SettingsTreeRow hardwareIdsRow() {
    // The address stays empty, so a view has to look at `opensHardwareIds` before it navigates.
    SettingsTreeRow row;
    row.title = QStringLiteral("Аппаратные id ноды");
    row.subtitle = QStringLiteral("MAC и device_id подключённой ноды");
    row.glyph = QString(QChar(char16_t(0xe322)));
    row.action = SettingsTreeRow::Action::hardwareIds;
    return row;
}

}  // namespace

SettingsTreeCard::SettingsTreeCard(QString title, QList<SettingsTreeRow> rows, QObject* parent)
    : QAbstractListModel(parent), _title(std::move(title)), _rows(std::move(rows)) {}

int SettingsTreeCard::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(_rows.size()); }

QVariant SettingsTreeCard::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= _rows.size()) return {};
    const SettingsTreeRow& row = _rows.at(index.row());
    switch (role) {
        case Qt::DisplayRole:
        case TitleRole:
            return row.title;
        case SubtitleRole:
            return row.subtitle;
        case GlyphRole:
            return row.glyph;
        case AddressRole:
            return row.address;
        case HardwareIdsRole:
            return row.action == SettingsTreeRow::Action::hardwareIds;
        case TrailingRole:
            return row.trailingText;
        case OutlinedRole:
            return row.outlined;
        default:
            return {};
    }
}

QHash<int, QByteArray> SettingsTreeCard::roleNames() const {
    return {{TitleRole, "title"},
            {SubtitleRole, "subtitle"},
            {GlyphRole, "glyph"},
            {AddressRole, "address"},
            {HardwareIdsRole, "opensHardwareIds"},
            {TrailingRole, "hasTrailingText"},
            {OutlinedRole, "outlined"}};
}

QList<SettingsTreeCard*> SettingsTreeCard::makeTree(QObject* parent) {
    // The value of `page.card` is used directly as an index, so SettingsCard and `kCardTitles`
    // must keep the same order and length. With six titles, the valid values are 0 to 5.
    QList<QList<SettingsTreeRow>> rows(qsizetype(std::size(kCardTitles)));
    for (const SettingsPageEntry& page : settingspages::all()) rows[qsizetype(page.card)].append(rowOf(page));
    // Appended after the loop, which puts it below every page of that card.
    rows[qsizetype(SettingsCard::support)].append(hardwareIdsRow());
    QList<SettingsTreeCard*> cards;
    // Cards without pages are still made, so positions in the result match SettingsCard.
    for (qsizetype card = 0; card < rows.size(); ++card)
        cards.append(new SettingsTreeCard(QString::fromUtf8(kCardTitles[card]), rows[card], parent));
    return cards;
}
