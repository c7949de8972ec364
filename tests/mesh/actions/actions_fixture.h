// A node database in a temporary folder and a scripted packet sender that records every packet
// and answers with the delivery status the test chose.
#pragma once

#include "core/async/future_outcome.h"
#include "core/proto/messages.h"
#include "core/radio/delivery_result.h"
#include "fake_radio/manual_radio_clock.h"
#include "store/app_database.h"
#include "store/sql/wait_for.h"
#include "store/tables/nodes_table.h"
#include "store/tables/qt_print.h"
#include "store/tables/traceroutes_table.h"
#include "support/temp_dir.h"

#include <QFuture>
#include <QList>

#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>

// Stands in for the radio session's packet sender, own number and packet ids.
struct ScriptedRadio {
    enum class Failure { none, throws, failedFuture, dropped };

    QList<durazodaze::MeshPacket> sent;
    // The statuses of the next sends, in order; `status` once they are used up.
    std::deque<DeliveryStatus> script;
    DeliveryStatus status = DeliveryStatus::acked;
    Failure failure = Failure::none;
    std::optional<quint32> own = 100;
    quint32 lastId = 5000;

    QFuture<DeliveryResult> send(const durazodaze::MeshPacket& packet) {
        sent.append(packet);
        if (failure == Failure::throws) throw std::runtime_error("sender broke");
        if (failure == Failure::failedFuture)
            return failedFuture<DeliveryResult>(std::make_exception_ptr(std::runtime_error("link broke")));
        // A send whose promise is given up without an outcome.
        if (failure == Failure::dropped) return QPromise<DeliveryResult>().future();
        DeliveryStatus next = status;
        if (!script.empty()) {
            next = script.front();
            script.pop_front();
        }
        return readyFuture(DeliveryResult(next));
    }

    auto sender() {
        return [this](const durazodaze::MeshPacket& packet) { return send(packet); };
    }
    auto ownNum() {
        return [this] { return own; };
    }
    auto nextId() {
        return [this] { return ++lastId; };
    }
};

class ActionsFixture : public TempDirTest {
protected:
    static constexpr quint32 ownNum = 100;
    static constexpr quint32 peer = 200;

    void SetUp() override {
        Database::Options options = AppDatabase::defaultOptions(path(QStringLiteral("node_100.sqlite")));
        auto check = options.onOpen;
        options.onOpen = [check](SqlConnection& c) {
            c.exec(QStringLiteral("PRAGMA synchronous = OFF"));
            check(c);
        };
        db = std::make_unique<AppDatabase>(std::make_unique<Database>(std::move(options)));
    }

    void TearDown() override { db.reset(); }

    // Replaces the node's row by exactly this one.
    void putNode(const Node& node) {
        awaitResult(db->nodes().remove(SqlExpr(QStringLiteral("\"num\" = ?"), {QVariant(node.num)})));
        awaitResult(db->nodes().upsertRow(node));
    }

    static Node node(qint64 num) {
        Node n;
        n.num = num;
        return n;
    }

    // The own node with a position and names.
    void putOwnNode(std::optional<double> lat = 55.75, std::optional<double> lon = -37.6,
                    std::optional<qint64> altitude = 150) {
        Node n = node(ownNum);
        n.userId = QStringLiteral("!00000064");
        n.longName = QStringLiteral("Моя нода");
        n.shortName = QStringLiteral("MY");
        n.hwModel = 43;
        n.role = 2;
        n.latitude = lat;
        n.longitude = lon;
        n.altitude = altitude;
        putNode(n);
    }

    std::optional<Node> nodeRow(qint64 num) {
        return awaitResult(db->nodes().selectOne(SqlExpr(QStringLiteral("\"num\" = ?"), {QVariant(num)})));
    }

    QList<TracerouteRecord> traceRows() { return awaitResult(db->traceroutes().select()); }

    // Waits for the future and gives the text of the error it failed with ("" when none).
    template <class T>
    static QString errorOf(QFuture<T> future) {
        waitFor([&] { return future.isFinished(); });
        try {
            future.waitForFinished();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    }

    std::unique_ptr<AppDatabase> db;
    ScriptedRadio radio;
    std::shared_ptr<ManualRadioClock> clock = std::make_shared<ManualRadioClock>();
};
