#include "chat/chat_feed_model.h"

#include "store/app_database.h"
#include "store/live_sources.h"
#include "store/sql/live_query.h"

ChatFeedModel::ChatFeedModel(LiveSources& sources, const QString& chatId, QObject* parent)
    : KeyedListModel(parent), _sources(sources), _chatId(chatId), _target(ChatTarget::parse(chatId)) {
    connect(&_sources, &LiveSources::databaseChanged, this, &ChatFeedModel::_bind);
    if (!_target.isDirect()) connect(&_sources, &LiveSources::mirrorActiveChanged, this, &ChatFeedModel::_bind);
    connect(this, &QAbstractItemModel::rowsInserted, this, &ChatFeedModel::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &ChatFeedModel::countChanged);
    _bind();
}

ChatFeedModel::~ChatFeedModel() = default;

void ChatFeedModel::setLimit(int limit) {
    limit = qMax(0, limit);
    if (limit == _limit) return;
    _limit = limit;
    emit limitChanged();
    _bind();
}

void ChatFeedModel::setJump(std::optional<qint64> packetId) {
    if (packetId == _jump) return;
    _jump = packetId;
    emit jumpChanged();
}

int ChatFeedModel::rowOfPacket(qint64 packetId) const {
    for (int i = 0; i < rows().size(); ++i)
        if (rowAt(i).packetId == packetId) return i;
    return -1;
}

void ChatFeedModel::_bind() {
    _watch.reset();
    auto onRows = [this](const QList<Message>& messages) {
        applyRows(messages);
        if (_live.delivered()) emit readyChanged();
        emit delivered();
    };
    auto onError = [this](std::exception_ptr failure) {
        _live.failed(failure);
        emit readyChanged();
    };
    AppDatabase& db = _sources.database();
    if (_target.isDirect())
        _watch = db.watchDirectMessages(*_target.peer, _limit, this, onRows, onError);
    else
        _watch = db.watchChannelMessages(_target.key, _sources.mirrorActive(), _limit, this, onRows, onError);
}

QList<int> ChatFeedModel::changedRoles(const Message& a, const Message& b) const {
    QList<int> roles;
    auto check = [&](bool differs, int role) {
        if (differs) roles.append(role);
    };
    check(a.packetId != b.packetId, PacketIdRole);
    check(a.body != b.body, BodyRole);
    check(a.rxTime != b.rxTime, RxTimeRole);
    check(a.emoji != b.emoji, EmojiRole);
    check(a.ackState != b.ackState, AckStateRole);
    check(a.ackError != b.ackError, AckErrorRole);
    check(a.ackProof != b.ackProof, AckProofRole);
    check(a.heardOnRadio != b.heardOnRadio, HeardOnRadioRole);
    check(a.heardOnMirror != b.heardOnMirror, HeardOnMirrorRole);
    check(a.mirrorId != b.mirrorId, MirrorIdRole);
    check(a.relayCount != b.relayCount, RelayCountRole);
    check(a.isBot != b.isBot, BotRole);
    check(a.rxSnr != b.rxSnr, RxSnrRole);
    check(a.rxRssi != b.rxRssi, RxRssiRole);
    check(a.hopStart != b.hopStart, HopStartRole);
    check(a.hopLimit != b.hopLimit, HopLimitRole);
    // Anything else that changed (rare): every role.
    Message rest = b;
    rest.packetId = a.packetId;
    rest.body = a.body;
    rest.rxTime = a.rxTime;
    rest.emoji = a.emoji;
    rest.ackState = a.ackState;
    rest.ackError = a.ackError;
    rest.ackProof = a.ackProof;
    rest.heardOnRadio = a.heardOnRadio;
    rest.heardOnMirror = a.heardOnMirror;
    rest.mirrorId = a.mirrorId;
    rest.relayCount = a.relayCount;
    rest.isBot = a.isBot;
    rest.rxSnr = a.rxSnr;
    rest.rxRssi = a.rxRssi;
    rest.hopStart = a.hopStart;
    rest.hopLimit = a.hopLimit;
    if (!(rest == a)) return {};
    return roles;
}

QVariant ChatFeedModel::data(const QModelIndex& index, int role) const {
    if (!hasRow(index)) return {};
    const Message& m = rowAt(index.row());
    switch (role) {
        case IdRole:
            return qlonglong(m.id);
        case PacketIdRole:
            return qlonglong(m.packetId);
        case FromRole:
            return qlonglong(m.fromNum);
        case ToRole:
            return qlonglong(m.toNum);
        case ChannelRole:
            return optionalVariant(m.channel);
        case ChannelKeyRole:
            return m.channelKey;
        case Qt::DisplayRole:
        case BodyRole:
            return m.body;
        case RxTimeRole:
            return m.rxTime;
        case OutgoingRole:
            return m.isOutgoing;
        case ReplyIdRole:
            return optionalVariant(m.replyId);
        case EmojiRole:
            return qlonglong(m.emoji);
        case RxSnrRole:
            return optionalVariant(m.rxSnr);
        case RxRssiRole:
            return optionalVariant(m.rxRssi);
        case HopStartRole:
            return optionalVariant(m.hopStart);
        case HopLimitRole:
            return optionalVariant(m.hopLimit);
        case ViaMqttRole:
            return m.viaMqtt;
        case PkiEncryptedRole:
            return m.pkiEncrypted;
        case SignedRole:
            return m.xeddsaSigned;
        case AckProofRole:
            return optionalVariant(m.ackProof);
        case AckStateRole:
            return int(m.ackState);
        case AckErrorRole:
            return optionalVariant(m.ackError);
        case HeardOnRadioRole:
            return m.heardOnRadio;
        case HeardOnMirrorRole:
            return m.heardOnMirror;
        case MirrorIdRole:
            return optionalVariant(m.mirrorId);
        case RelayCountRole:
            return qlonglong(m.relayCount);
        case BotRole:
            return m.isBot;
        default:
            return {};
    }
}

QHash<int, QByteArray> ChatFeedModel::roleNames() const {
    return {{IdRole, "messageId"},
            {PacketIdRole, "packetId"},
            {FromRole, "fromNum"},
            {ToRole, "toNum"},
            {ChannelRole, "channel"},
            {ChannelKeyRole, "channelKey"},
            {BodyRole, "body"},
            {RxTimeRole, "rxTime"},
            {OutgoingRole, "outgoing"},
            {ReplyIdRole, "replyId"},
            {EmojiRole, "emoji"},
            {RxSnrRole, "rxSnr"},
            {RxRssiRole, "rxRssi"},
            {HopStartRole, "hopStart"},
            {HopLimitRole, "hopLimit"},
            {ViaMqttRole, "viaMqtt"},
            {PkiEncryptedRole, "pkiEncrypted"},
            {SignedRole, "signed"},
            {AckProofRole, "ackProof"},
            {AckStateRole, "ackState"},
            {AckErrorRole, "ackError"},
            {HeardOnRadioRole, "heardOnRadio"},
            {HeardOnMirrorRole, "heardOnMirror"},
            {MirrorIdRole, "mirrorId"},
            {RelayCountRole, "relayCount"},
            {BotRole, "bot"}};
}
