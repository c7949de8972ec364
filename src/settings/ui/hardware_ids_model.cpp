/*
 * Turns the radio session's facts about its own node into a flat list of label and value rows.
 * Binding to a session connects its change signal to _update(), which rebuilds the rows, compares
 * them with the ones held and tells the view only what differs. The text for the clipboard is not
 * taken from the held rows: it is built anew from the session through ids().
 */
#include "settings/ui/hardware_ids_model.h"

#include "app/provider_container.h"
#include "core/radio/radio_session.h"
#include "core/transport/radio_target.h"
#include "settings/ui/settings_context.h"

#include <QClipboard>
#include <QGuiApplication>

HardwareIdsModel::HardwareIdsModel(SettingsContext* context, QObject* parent) : QAbstractListModel(parent) {
    link(context);
    if (!context) _update();
}

HardwareIdsModel::HardwareIdsModel(RadioSession* radio, QObject* parent) : QAbstractListModel(parent) { _bind(radio); }

void HardwareIdsModel::contextSet() { _bind(&context()->container().radioProvider()); }

void HardwareIdsModel::_bind(RadioSession* radio) {
    _radio = radio;
    // The session announces only its state sets (and its reconnection flag): the own node's facts
    // come while the link is configured and its nodes are loaded, and go with a disconnection, each
    // followed by a state set, so the rows are read again there.
    if (_radio) connect(_radio, &RadioSession::changed, this, &HardwareIdsModel::_update);
    _update();
}

bool HardwareIdsModel::known() const { return _known; }

std::optional<QString> HardwareIdsModel::connectionText(const RadioSession& radio) {
    const std::optional<RadioTarget>& target = radio.target();
    if (!target) return std::nullopt;
    // A target without a title gives the kind's name alone, with no separator.
    QStringList parts{endpointKindName(target->endpoint().kind())};
    if (!target->title().isEmpty()) parts.append(target->title());
    return parts.join(QStringLiteral(" · "));
}

HardwareIds HardwareIdsModel::ids() const {
    if (!_radio) return HardwareIds();
    return HardwareIds(_radio->myInfo(), _radio->myUser(), _radio->metadata(), connectionText(*_radio));
}

void HardwareIdsModel::_update() {
    // Until the session has its own node's info the list stays empty, even if other facts are
    // already there.
    const bool known = _radio && _radio->myInfo().has_value();
    const QList<HardwareIds::Row> rows = known ? ids().rows() : QList<HardwareIds::Row>{};
    // A different number of rows replaces the whole list: going from 5 rows to 7 removes 0 to 4,
    // then inserts 0 to 6. With an equal number only the changed rows are announced, so the view
    // keeps its items.
    if (rows.size() != _rows.size()) {
        // An empty list has no last row (the index would be -1), so neither the removal nor the
        // insertion may be announced for one.
        if (!_rows.isEmpty()) {
            beginRemoveRows(QModelIndex(), 0, int(_rows.size()) - 1);
            _rows.clear();
            endRemoveRows();
        }
        if (!rows.isEmpty()) {
            beginInsertRows(QModelIndex(), 0, int(rows.size()) - 1);
            _rows = rows;
            endInsertRows();
        }
    } else {
        for (int i = 0; i < rows.size(); ++i) {
            if (rows[i] == _rows[i]) continue;
            _rows[i] = rows[i];
            emit dataChanged(index(i), index(i));
        }
    }
    // Announced after the rows, so that a handler of knownChanged already finds the list in its
    // new form.
    if (known != _known) {
        _known = known;
        emit knownChanged();
    }
}

// A valid parent is a row of this flat list and has no children.
int HardwareIdsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(_rows.size()); }

QVariant HardwareIdsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= _rows.size()) return {};
    if (role == LabelRole) return _rows.at(index.row()).first;
    if (role == ValueRole || role == Qt::DisplayRole) return _rows.at(index.row()).second;
    return {};
}

QHash<int, QByteArray> HardwareIdsModel::roleNames() const { return {{LabelRole, "label"}, {ValueRole, "value"}}; }

void HardwareIdsModel::copy() const {
    if (!_known) return;
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(ids().asText());
}
