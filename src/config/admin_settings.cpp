#include "config/admin_settings.h"

#include "config/save_error.h"
#include "core/async/future_outcome.h"
#include "core/proto/config_types.h"
#include "core/proto/enum_values.h"
#include "core/proto/message_builders.h"
#include "core/proto/wire.h"
#include "core/radio/radio_session.h"
#include "core/radio/radio_state.h"
#include "core/radio/session_links.h"
#include "store/app_database.h"
#include "store/tables/config_blobs_companion.h"
#include "store/tables/config_blobs_table.h"

#include <QDateTime>
#include <QPointer>

#include <memory>

namespace {

bool _outcome(const DeliveryResult& result) {
    switch (result.status()) {
        case DeliveryStatus::acked:
            return true;
        case DeliveryStatus::disconnected:
            if (result.sent()) return true;
            throw SaveError::linkLost();
        case DeliveryStatus::rejected:
        case DeliveryStatus::timeout:
            return false;
        case DeliveryStatus::failed: {
            const auto error = result.error().value_or(durazodaze::Routing_Error_NONE);
            QString name = enumName(error);
            if (name.isEmpty()) name = QString::number(int(error));
            throw SaveError::nodeError(name);
        }
    }
    return false;
}

// Sends the messages from `next` on, one after the other; true when every one was acknowledged.
QFuture<bool> _sendEach(const AdminSettings& admin, std::shared_ptr<const QList<durazodaze::AdminMessage>> messages,
                        qsizetype next) {
    if (next >= messages->size()) return readyFuture(true);
    return admin.send(messages->at(next))
        .then([admin, messages, next](bool ok) {
            if (!ok) return readyFuture(false);
            return _sendEach(admin, messages, next + 1);
        })
        .unwrap();
}

// Sends a request and forgets it: neither its result nor its failure is looked at.
void _refresh(const AdminSettings& admin, const durazodaze::AdminMessage& request) {
    try {
        admin.send(request, true).onFailed([] { return false; });
    } catch (...) {
    }
}

QFuture<void> _storeBlob(AppDatabase& database, const QString& key, const QByteArray& bytes) {
    return database.configBlobs()
        .upsert(ConfigBlobsCompanion::insert(key, bytes, QDateTime::currentDateTime()))
        .then(&database, [](qint64) {});
}

}  // namespace

AdminSettings::AdminSettings(SendPacket sendPacket, Target target, NextId nextId)
    : _sendPacket(std::move(sendPacket)), _target(std::move(target)), _nextId(std::move(nextId)) {}

AdminSettings AdminSettings::forSession(RadioSession& session) {
    return AdminSettings(sessionlinks::send(session), sessionlinks::ownNum(session), sessionlinks::nextId(session));
}

QFuture<bool> AdminSettings::send(const durazodaze::AdminMessage& message, bool response) const {
    const std::optional<quint32> to = _target ? _target() : std::nullopt;
    if (!to) return failedFuture<bool>(std::make_exception_ptr(SaveError::noLink()));
    const quint32 id = _nextId();
    const durazodaze::MeshPacket packet = makeMeshPacket({
        .to = *to,
        .id = id,
        .decoded =
            makeData({.portnum = durazodaze::ADMIN_APP, .payload = writeToBuffer(message), .wantResponse = response}),
        .wantAck = true,
        .priority = durazodaze::MeshPacket_Priority_RELIABLE,
    });
    QFuture<DeliveryResult> delivery;
    try {
        delivery = _sendPacket(packet);
    } catch (...) {
        return failedFuture<bool>(std::current_exception());
    }
    return delivery.then([](const DeliveryResult& result) { return _outcome(result); });
}

QFuture<bool> AdminSettings::transaction(const QList<durazodaze::AdminMessage>& messages) const {
    // The list is copied: a caller changing its own list later does not change what is sent.
    auto list = std::make_shared<const QList<durazodaze::AdminMessage>>(messages);
    const AdminSettings admin = *this;
    return send(makeAdminMessage({.beginEditSettings = true}))
        .then([admin, list](bool begun) {
            if (!begun) return readyFuture(false);
            return _sendEach(admin, list, 0)
                .then([admin](bool all) {
                    if (!all) return readyFuture(false);
                    return admin.send(makeAdminMessage({.commitEditSettings = true}));
                })
                .unwrap();
        })
        .unwrap();
}

std::optional<durazodaze::AdminMessage_ModuleConfigType> moduleTypeOf(const durazodaze::ModuleConfig& config) {
    return moduleConfigTypeOf(config);
}

QFuture<void> storeConfig(AppDatabase& database, const QString& name, const durazodaze::Config& config) {
    return _storeBlob(database, QStringLiteral("config.") + name, writeToBuffer(config));
}

QFuture<bool> saveConfig(const AdminSettings& admin, AppDatabase& database, const QString& name,
                         const durazodaze::Config& config) {
    const QPointer<AppDatabase> db(&database);
    return admin.send(makeAdminMessage({.setConfig = config}))
        .then([admin, db, name, config](bool ok) {
            if (!ok) return readyFuture(false);
            if (!db) throw std::runtime_error("База нод закрыта до того, как раздел был сохранён");
            return storeConfig(*db, name, config).then(db.data(), [admin, config] {
                if (const auto type = configTypeOf(config))
                    _refresh(admin, makeAdminMessage({.getConfigRequest = *type}));
                return true;
            });
        })
        .unwrap();
}

QFuture<bool> saveModuleConfig(const AdminSettings& admin, AppDatabase& database, const QString& name,
                               const durazodaze::ModuleConfig& config) {
    const QPointer<AppDatabase> db(&database);
    return admin.send(makeAdminMessage({.setModuleConfig = config}))
        .then([admin, db, name, config](bool ok) {
            if (!ok) return readyFuture(false);
            if (!db) throw std::runtime_error("База нод закрыта до того, как раздел был сохранён");
            return _storeBlob(*db, QStringLiteral("module.") + name, writeToBuffer(config))
                .then(db.data(), [admin, config] {
                    if (const auto type = moduleTypeOf(config))
                        _refresh(admin, makeAdminMessage({.getModuleConfigRequest = *type}));
                    return true;
                });
        })
        .unwrap();
}
