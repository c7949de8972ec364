#pragma once

#include "core/proto/config_types.h"
#include "core/proto/messages.h"
#include "core/radio/delivery_result.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class AppDatabase;
class RadioSession;

// The one gateway of configuration writes: wraps an admin message into a reliable, acknowledged
// packet to the own node and turns the delivery result into true (acknowledged), false (not
// acknowledged) or a SaveError with a text to show. Holds nothing but its three links.
class AdminSettings {
public:
    // Hands a packet to the radio link; completes with its outcome.
    using SendPacket = std::function<QFuture<DeliveryResult>(const durazodaze::MeshPacket&)>;
    // The own node number while the radio is ready, none otherwise.
    using Target = std::function<std::optional<quint32>()>;
    // A fresh packet id.
    using NextId = std::function<quint32()>;

    AdminSettings(SendPacket sendPacket, Target target, NextId nextId);
    // Through the radio session: its packet sender, its own node number while it is ready and
    // its send queue's packet ids. The session must outlive the gateway's sends.
    static AdminSettings forSession(RadioSession& session);

    // Sends one admin message to the own node, asking for an answer when `response`.
    //   acked → true; disconnected after the radio took the packet → true (the node may reboot
    //   to apply it); rejected or timeout → false; disconnected before → SaveError::linkLost;
    //   failed → SaveError::nodeError; radio not ready → SaveError::noLink, nothing sent.
    [[nodiscard]] QFuture<bool> send(const durazodaze::AdminMessage& message, bool response = false) const;

    // The messages inside the radio's edit bracket: begin, each message in order, commit. Stops
    // at the first message not acknowledged (false, nothing more sent); a SaveError ends it at
    // once. The result of the commit is the result.
    [[nodiscard]] QFuture<bool> transaction(const QList<durazodaze::AdminMessage>& messages) const;

private:
    SendPacket _sendPacket;
    Target _target;
    NextId _nextId;
};

// The request type of the section a Config (configTypeOf, core/proto/config_types.h) or a
// ModuleConfig carries; none when it carries none.
std::optional<durazodaze::AdminMessage_ModuleConfigType> moduleTypeOf(const durazodaze::ModuleConfig& config);

// Writes a configuration section to the node. When the node acknowledged it, stores it as the
// blob "config." + name and then asks the node for the section again (that answer is stored
// when it arrives; a failure of the request is ignored). Gives the acknowledgement. A failing
// store write fails the call, and the request is then not sent.
[[nodiscard]] QFuture<bool> saveConfig(const AdminSettings& admin, AppDatabase& database, const QString& name,
                                       const durazodaze::Config& config);
// The same for a module section, stored as "module." + name.
[[nodiscard]] QFuture<bool> saveModuleConfig(const AdminSettings& admin, AppDatabase& database, const QString& name,
                                             const durazodaze::ModuleConfig& config);
// Stores a section as the blob "config." + name (an existing row of the key is replaced).
[[nodiscard]] QFuture<void> storeConfig(AppDatabase& database, const QString& name, const durazodaze::Config& config);
