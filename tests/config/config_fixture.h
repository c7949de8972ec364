// Helpers of the configuration model tests: a scripted packet sender standing in for the radio
// link, a node database in a temporary folder with secrets kept in memory, and waiting for
// futures.
#pragma once

#include "config/admin_settings.h"
#include "config/field_value.h"
#include "core/async/future_outcome.h"
#include "core/proto/messages.h"
#include "core/proto/wire.h"
#include "core/radio/delivery_result.h"
#include "store/app_database.h"
#include "store/sql/wait_for.h"
#include "store/tables/config_blobs_table.h"
#include "store/tables/private_key_vault.h"
#include "store/tables/qt_print.h"
#include "support/memory_secret_store.h"
#include "support/temp_dir.h"

#include <QFuture>
#include <QList>
#include <QPromise>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>

// Stands in for the radio session: records every packet and answers with the delivery results
// the test chose, at once or, while `hold` is set, only when the test calls answerHeld().
struct ScriptedRadio {
    QList<durazodaze::MeshPacket> sent;
    std::deque<DeliveryResult> script;
    DeliveryResult result{DeliveryStatus::acked};
    std::optional<quint32> own = 0x1234;
    quint32 lastId = 700;

    // Sends made while this is set wait for answerHeld().
    bool hold = false;
    std::deque<std::shared_ptr<QPromise<DeliveryResult>>> held;

    QFuture<DeliveryResult> send(const durazodaze::MeshPacket& packet) {
        sent.append(packet);
        if (hold) {
            auto promise = std::make_shared<QPromise<DeliveryResult>>();
            promise->start();
            held.push_back(promise);
            return promise->future();
        }
        DeliveryResult next = result;
        if (!script.empty()) {
            next = script.front();
            script.pop_front();
        }
        return readyFuture(next);
    }

    // Answers the oldest held send; false when none waits.
    bool answerHeld(DeliveryResult answer = DeliveryResult{DeliveryStatus::acked}) {
        if (held.empty()) return false;
        const std::shared_ptr<QPromise<DeliveryResult>> promise = held.front();
        held.pop_front();
        promise->addResult(answer);
        promise->finish();
        return true;
    }

    AdminSettings admin() {
        return AdminSettings([this](const durazodaze::MeshPacket& p) { return send(p); }, [this] { return own; },
                             [this] { return ++lastId; });
    }

    // The admin messages sent, in order.
    QList<durazodaze::AdminMessage> messages() const {
        QList<durazodaze::AdminMessage> list;
        for (const durazodaze::MeshPacket& p : sent)
            list.append(fromBuffer<durazodaze::AdminMessage>(QByteArray::fromStdString(p.decoded().payload())));
        return list;
    }
};

// Waits for a future; true when it finished with a value, false when it failed (its text in
// `error`).
template <class T>
bool finishes(QFuture<T> future, QString* error = nullptr) {
    if (!waitFor([&] { return future.isFinished(); })) return false;
    try {
        future.waitForFinished();
    } catch (const std::exception& e) {
        if (error) *error = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

// A node database in a temporary folder, on a worker thread as in the program.
class NodeDbFixture : public TempDirTest {
protected:
    void SetUp() override {
        Database::Options options = AppDatabase::defaultOptions(path(QStringLiteral("node_4660.sqlite")));
        auto check = options.onOpen;
        options.onOpen = [check](SqlConnection& c) {
            c.exec(QStringLiteral("PRAGMA synchronous = OFF"));
            check(c);
        };
        db = std::make_unique<AppDatabase>(std::make_unique<Database>(std::move(options)));
        db->privateKeys().setStore(secrets);
    }
    void TearDown() override { db.reset(); }

    std::optional<ConfigBlob> blob(const QString& key) { return awaitResult(db->configBlobs().get(key)); }

    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    std::unique_ptr<AppDatabase> db;
};

// Bytes of a message, for comparisons that must hold byte for byte.
inline QByteArray bytesOf(const google::protobuf::Message& message) { return writeToBuffer(message); }

// A message parsed from its bytes, as a received section is.
template <class T>
T received(const T& message) {
    return fromBuffer<T>(writeToBuffer(message));
}

// An unlisted enumeration number under `tag`, appended to the wire form of a message, the way a
// newer radio sends it; the parse keeps it aside.
template <class T>
T withUnlisted(const T& message, int tag, int number) {
    QByteArray bytes = writeToBuffer(message);
    quint32 key = quint32(tag) << 3;  // varint wire type
    auto varint = [&bytes](quint64 v) {
        while (v >= 0x80) {
            bytes.append(char((v & 0x7F) | 0x80));
            v >>= 7;
        }
        bytes.append(char(v));
    };
    varint(key);
    varint(quint64(number));
    return fromBuffer<T>(bytes);
}

inline void PrintTo(const FieldValue& value, std::ostream* os) { *os << value.toString().toStdString(); }
