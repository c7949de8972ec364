// The chat list's direct rows over real conversations: each row carries its peer's title, short
// name and lock, and a change of the node rows changes just the rows that show differently.
#include "chat/ui/direct_chats_model.h"

#include "chat/conversations_model.h"
#include "chat/unread_counts.h"
#include "store/live_fixture.h"
#include "store/sql/wait_for.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The key is 32 bytes of the node's own number, so different peers get different keys. Without
// withKey it stays empty.
Node peerNode(qint64 num, const QString& longName, const QString& shortName, bool withKey) {
    Node row;
    row.num = num;
    row.longName = longName;
    row.shortName = shortName;
    if (withKey) row.publicKey = QByteArray(32, char(num));
    return row;
}

// Three conversations, newest first: node 11 (no node row), node 10 (short name only, no key)
// and node 9 (named, with a key).
class DirectChatsRows : public LiveFixture {
protected:
    // The messages are stored before the models are built, and the wait lets the conversations
    // finish loading so that tests start from three complete rows. Each object is built on the one
    // before it, which fixes the order here and in TearDown.
    void SetUp() override {
        LiveFixture::SetUp();
        add({.from = 9, .to = me, .time = at(10)});
        add({.from = me, .to = 10, .time = at(20), .outgoing = true});
        add({.from = 11, .to = me, .time = at(30)});
        settings = std::make_unique<LiveSettings>(*sources);
        appSettings = typedSettings(*settings);
        unread = std::make_unique<UnreadCounts>(*sources, *appSettings);
        conversations = std::make_unique<ConversationsModel>(*sources, *unread);
        ASSERT_TRUE(waitFor([&] { return conversations->rowCount() == 3; }));
        // Node 11 is left out on purpose, as the peer nobody has heard of.
        baseline.insert(9, peerNode(9, QStringLiteral("Альфа"), QStringLiteral("АЛФ"), true));
        baseline.insert(10, peerNode(10, QString(), QStringLiteral("BR"), false));
        nodes = baseline;
        model.setSourceModel(conversations.get());
        // Looks into the nodes map at the time of the call, so a test can edit the map freely. The
        // model learns of an edit only through nodesChanged().
        model.setNodeLookup([this](quint32 num) {
            const auto found = nodes.constFind(num);
            return found == nodes.constEnd() ? std::optional<Node>() : std::optional<Node>(*found);
        });
    }
    void TearDown() override {
        // The model is a plain member and lives on after this function, so it must let go of the
        // conversations before they are destroyed. The rest goes in reverse order of building, and
        // the base comes last because its sources are used by all of them.
        model.setSourceModel(nullptr);
        conversations.reset();
        unread.reset();
        appSettings.reset();
        settings.reset();
        LiveFixture::TearDown();
    }

    QList<qint64> peers() const {
        QList<qint64> out;
        for (int i = 0; i < model.rowCount(); ++i)
            out.append(model.index(i, 0).data(ConversationsModel::PeerRole).toLongLong());
        return out;
    }
    // Finds the row by peer, so checks do not depend on row order. The peer must be in the list,
    // since indexOf gives -1 otherwise.
    QVariant shown(qint64 peer, int role) const { return model.index(int(peers().indexOf(peer)), 0).data(role); }

    std::unique_ptr<LiveSettings> settings;
    std::unique_ptr<AppSettings> appSettings;
    std::unique_ptr<UnreadCounts> unread;
    std::unique_ptr<ConversationsModel> conversations;
    // The state every case of the node change test starts from; edits go into the nodes map and
    // never here.
    QHash<quint32, Node> baseline;
    // The node rows the model looks its peers up in.
    QHash<quint32, Node> nodes;
    DirectChatsModel model;
};

TEST_F(DirectChatsRows, EachRowShowsItsPeersNameAndLock) {
    // Watches the model for as long as the test runs and aborts on a breach of the item model
    // rules, such as a wrong index or signal.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(peers(), (QList<qint64>{11, 10, 9}));
    struct Case {
        qint64 peer;
        QString title, shortName;
        bool open;
    };
    // Without a long name the title is the number in hex, 11 giving !0000000b. Node 10 shows that
    // a short name does not stand in for the title. Only node 9 has a key, so only its lock is
    // open.
    const Case cases[] = {
        {11, QStringLiteral("!0000000b"), QString(), false},
        {10, QStringLiteral("!0000000a"), QStringLiteral("BR"), false},
        {9, QStringLiteral("Альфа"), QStringLiteral("АЛФ"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.peer);
        EXPECT_EQ(shown(c.peer, DirectChatsModel::PeerTitleRole).toString(), c.title);
        EXPECT_EQ(shown(c.peer, DirectChatsModel::PeerShortNameRole).toString(), c.shortName);
        EXPECT_EQ(shown(c.peer, DirectChatsModel::DirectOpenRole).toBool(), c.open);
    }
    // The conversation's own roles pass through, under the names the list binds to.
    EXPECT_EQ(shown(10, ConversationsModel::LastOutgoingRole).toBool(), true);
    const QHash<int, QByteArray> names = model.roleNames();
    EXPECT_EQ(names.value(DirectChatsModel::PeerTitleRole), "peerTitle");
    EXPECT_EQ(names.value(DirectChatsModel::DirectOpenRole), "directOpen");
    EXPECT_EQ(names.value(ConversationsModel::LastBodyRole), "lastBody");
}

TEST_F(DirectChatsRows, ANodeChangeChangesExactlyItsRowsRolesInPlace) {
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    constexpr int title = DirectChatsModel::PeerTitleRole;
    constexpr int shortName = DirectChatsModel::PeerShortNameRole;
    constexpr int open = DirectChatsModel::DirectOpenRole;
    // What changes in the node rows, the peer whose row changes (0: none), the roles it changes
    // and what the first of them then shows.
    struct Case {
        const char* what;
        std::function<void(QHash<quint32, Node>&)> change;
        qint64 peer;
        QList<int> roles;
        QVariant value;
    };
    // The roles are compared as a list, so their order counts: title, short name, lock. The
    // deleted node falls back to its hex number, and node 9 loses its open lock through
    // isUnmessagable although its key stays.
    const Case cases[] = {
        {"a long name", [](auto& n) { n[10].longName = QStringLiteral("Браво"); }, 10, {title}, "Браво"},
        {"a new short name", [](auto& n) { n[9].shortName = QStringLiteral("A1"); }, 9, {shortName}, "A1"},
        {"a key learnt", [](auto& n) { n[10].publicKey = QByteArray(32, 'k'); }, 10, {open}, true},
        {"no direct messages taken", [](auto& n) { n[9].isUnmessagable = true; }, 9, {open}, false},
        {"an unknown peer heard",
         [](auto& n) { n.insert(11, peerNode(11, QStringLiteral("Чарли"), QStringLiteral("Ч"), true)); },
         11,
         {title, shortName, open},
         "Чарли"},
        {"a node row deleted", [](auto& n) { n.remove(9); }, 9, {title, shortName, open}, "!00000009"},
        {"a field the row does not show", [](auto& n) { n[9].snr = 4.5; }, 0, {}, {}},
        {"a node without a conversation",
         [](auto& n) { n.insert(12, peerNode(12, QStringLiteral("Дельта"), QStringLiteral("Д"), true)); },
         0,
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nodes = baseline;
        // Brings the model back to the baseline before the signals are recorded. Otherwise undoing
        // the previous case would be counted as part of this one.
        model.nodesChanged();
        c.change(nodes);
        Signals seen(&model);
        model.nodesChanged();

        EXPECT_EQ(peers(), (QList<qint64>{11, 10, 9})) << "the rows keep their order";
        // A reset or a move would also bring the right data, but the view would lose its scroll
        // position or selection, so only changes in place are accepted.
        EXPECT_EQ(seen.resets.count() + seen.inserts.count() + seen.removes.count() + seen.moves.count(), 0);
        if (c.peer == 0) {
            EXPECT_EQ(seen.changes.count(), 0);
            // Nothing visible changed, so there is no signal to take apart.
            continue;
        }
        ASSERT_EQ(seen.changes.count(), 1);
        const QList<QVariant> change = seen.changes.first();
        // First and last row of the signal must both be this one; a wider range would redraw
        // neighbours that stayed the same.
        const int row = int(peers().indexOf(c.peer));
        EXPECT_EQ(change.at(0).toModelIndex().row(), row);
        EXPECT_EQ(change.at(1).toModelIndex().row(), row);
        EXPECT_EQ(change.at(2).value<QList<int>>(), c.roles);
        EXPECT_EQ(shown(c.peer, c.roles.first()), c.value);
    }
}

// A conversation that starts after the model was made shows its peer from the node rows at once,
// and a later change of that peer's node reaches its row like any other.
TEST_F(DirectChatsRows, ANewConversationsPeerFollowsItsNode) {
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // No nodesChanged() call follows, so the title checked below must come from a lookup made for
    // the new row itself.
    nodes.insert(12, peerNode(12, QStringLiteral("Дельта"), QStringLiteral("Д"), false));
    add({.from = 12, .to = me, .time = at(40)});
    // The new message reaches the conversations asynchronously, so the fourth row has to be waited
    // for.
    ASSERT_TRUE(waitFor([&] { return model.rowCount() == 4; }));
    EXPECT_EQ(shown(12, DirectChatsModel::PeerTitleRole).toString(), QStringLiteral("Дельта"));

    nodes[12].longName = QStringLiteral("Эхо");
    // Recording starts after the row has arrived, which keeps the signals of its insertion out of
    // the count.
    Signals seen(&model);
    model.nodesChanged();
    ASSERT_EQ(seen.changes.count(), 1);
    EXPECT_EQ(seen.changes.first().at(0).toModelIndex().row(), int(peers().indexOf(12)));
    // Only the long name differs, so the title is the only role reported. This shows that the
    // model keeps what the new row displayed and compares against it.
    EXPECT_EQ(seen.changes.first().at(2).value<QList<int>>(), QList<int>{DirectChatsModel::PeerTitleRole});
    EXPECT_EQ(shown(12, DirectChatsModel::PeerTitleRole).toString(), QStringLiteral("Эхо"));
}

}  // namespace
