/*
 * Keeps a list of chat channels current from the radio's channel rows, the keys of stored
 * messages, the preset name, the hidden-channels setting and the unread counts. Two live queries
 * store their latest results and call _rebuild, which merges them with the preset and the setting
 * and applies the outcome as keyed rows. Unread counts are not part of a row: data() looks them up
 * when asked, and _onUnread makes views ask again.
 */
#include "chat/chat_channels_model.h"

#include "chat/unread_counts.h"
#include "core/async/future_outcome.h"
#include "store/app_database.h"
#include "store/app_settings.h"
#include "store/live_list_state.h"
#include "store/live_preset.h"
#include "store/live_sources.h"
#include "store/sql/live_query.h"
#include "store/tables/setting_values.h"

ChatChannelsModel::ChatChannelsModel(LiveSources& sources, AppSettings& settings, LivePreset& preset,
                                     UnreadCounts& unread, QObject* parent)
    : KeyedListModel(parent), _sources(sources), _settings(settings), _preset(preset), _unread(unread) {
    connect(&_sources, &LiveSources::databaseChanged, this, &ChatChannelsModel::_bindAll);
    // Only the key query takes the mirror state, so the channel watch can stay as it is.
    connect(&_sources, &LiveSources::mirrorActiveChanged, this, &ChatChannelsModel::_bindKeys);
    connect(&_preset, &LivePreset::changed, this, &ChatChannelsModel::_rebuild);
    connect(&_settings, &AppSettings::chatHiddenChannelsChanged, this, &ChatChannelsModel::_rebuild);
    connect(&_unread, &UnreadCounts::countChanged, this, &ChatChannelsModel::_onUnread);
    connect(this, &QAbstractItemModel::rowsInserted, this, &ChatChannelsModel::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &ChatChannelsModel::countChanged);
    _bindAll();
}

ChatChannelsModel::~ChatChannelsModel() = default;

// Slot 0 gives "#0" and a channel known only from messages "k:name". The prefixes keep the two
// sorts apart, and a slot keeps its row when its channel is renamed.
QString ChatChannelsModel::keyOf(const ChatChannel& row) const {
    // Two radio slots may share a key; each slot is its own row.
    return row.index ? QStringLiteral("#") + QString::number(*row.index) : QStringLiteral("k:") + row.key;
}

void ChatChannelsModel::_bindAll() {
    _channelsWatch.reset();
    _channelsWatch = _sources.database().watchChannels(
        this,
        [this](const QList<MeshChannel>& rows) {
            _channels = rows;
            _error.clear();
            _rebuild();
        },
        [this](std::exception_ptr failure) {
            // The rows listed so far stay as they are when the channel query fails.
            _error = failureMessage(failure);
            // Signalled although _ready is not touched, and only after _error has its text.
            emit readyChanged();
        });
    _bindKeys();
}

void ChatChannelsModel::_bindKeys() {
    _keysWatch.reset();
    _keysWatch =
        _sources.database().watchMessageChannelKeys(_sources.mirrorActive(), this, [this](const QStringList& keys) {
            _messageKeys = keys;
            _rebuild();
        });
}

void ChatChannelsModel::_rebuild() {
    // Until the channel query has answered once, other changes build nothing. Message keys that
    // arrive earlier wait in _messageKeys for the first rebuild.
    if (!_channels) return;
    // Taken before applyRows replaces the rows, for the comparison at the end.
    const QStringList before = chatIds();
    const QStringList hidden = _settings.chatHiddenChannels();
    applyRows(
        buildChatChannels(*_channels, _preset.presetName(), _messageKeys, QSet<QString>(hidden.begin(), hidden.end())));
    // Every listed chat's count is watched from now on.
    for (const ChatChannel& row : rows()) _unread.count(row.key);
    if (!_ready) {
        _ready = true;
        emit readyChanged();
    }
    // The order counts in this comparison, so a moved chat is signalled as well, while a change of
    // the shown name alone is not.
    if (chatIds() != before) emit chatIdsChanged();
}

// Slots named "Work" and "work" share the key "work" and give one id, so the result can be shorter
// than the row list.
QStringList ChatChannelsModel::chatIds() const {
    QStringList ids;
    for (const ChatChannel& row : rows())
        if (!ids.contains(row.key)) ids.append(row.key);
    return ids;
}

void ChatChannelsModel::_onUnread(const QString& chatId) {
    // The loop goes on after a match, because several slots can share a chat id and each of their
    // rows shows the count.
    for (int i = 0; i < rows().size(); ++i) {
        if (rowAt(i).key == chatId) {
            const QModelIndex at = index(i);
            emit dataChanged(at, at, {UnreadRole, UnreadKnownRole});
        }
    }
}

QVariant ChatChannelsModel::data(const QModelIndex& index, int role) const {
    if (!hasRow(index)) return {};
    const ChatChannel& row = rowAt(index.row());
    switch (role) {
        case Qt::DisplayRole:
        case NameRole:
            return row.name;
        case ChatIdRole:
        case KeyRole:
            return row.key;
        case ChannelIndexRole:
            // A channel without a radio slot reports -1, which keeps the role an integer.
            return row.index ? int(*row.index) : -1;
        case PrimaryRole:
            return row.primary;
        case OnRadioRole:
            return row.index.has_value();
        case UnreadRole:
            // A count that is not known yet reads as 0; UnreadKnownRole tells it from a real zero.
            return qlonglong(_unread.known(row.key).value_or(0));
        case UnreadKnownRole:
            return _unread.known(row.key).has_value();
        default:
            return {};
    }
}

QHash<int, QByteArray> ChatChannelsModel::roleNames() const {
    return {
        {ChatIdRole, "chatId"},   {KeyRole, "key"},         {NameRole, "name"},     {ChannelIndexRole, "channelIndex"},
        {PrimaryRole, "primary"}, {OnRadioRole, "onRadio"}, {UnreadRole, "unread"}, {UnreadKnownRole, "unreadKnown"}};
}
