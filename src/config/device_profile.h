#pragma once

#include "config/profile_plan.h"
#include "core/proto/messages.h"

#include <QByteArray>
#include <QDate>
#include <QFuture>
#include <QMap>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class AppDatabase;

// What the export of a device profile collects for the connected radio.
struct ProfileSource {
    std::optional<QString> longName;
    std::optional<QString> shortName;
    bool isUnmessagable = false;
    QMap<QString, durazodaze::Config> configs;        // by section name
    QMap<QString, durazodaze::ModuleConfig> modules;  // by module name
    std::optional<QString> channelUrl;
    std::optional<durazodaze::Position> position;
    QString ringtone;
    QString cannedMessages;
};

// A radio's whole configuration as one file (a DeviceProfile of at most 262144 bytes): export
// from what the node database holds, and import as an ordered plan of steps written in one edit
// transaction, the MQTT and serial modules after the commit.
namespace deviceprofile {

inline constexpr qsizetype maxFileSize = 262144;

// Reads the stored sections, texts, own node row and channels of the node database.
[[nodiscard]] QFuture<ProfileSource> loadProfileSource(AppDatabase& database, quint32 ownNodeNum);
// The profile of what was collected; the security section goes without the private key.
durazodaze::DeviceProfile buildProfile(const ProfileSource& source);
// "Durazodaze_" + the name's letters, digits, "_" and "-" ("Node" when none) + "_" + yyyyMMdd +
// "_nodeConfig.cfg".
QString profileFileName(const std::optional<QString>& nodeName, const QDate& date);
// Fails with ConfigFormatError: "Файл пустой", "Файл слишком большой для конфигурации",
// "Это не файл конфигурации Durazodaze".
durazodaze::DeviceProfile parseProfile(const QByteArray& bytes);

// The import steps of a profile for a node: its stored module sections by name, its firmware
// version text, its current owner and its current security section (none when not known).
ProfilePlan planProfile(const durazodaze::DeviceProfile& profile,
                        const QMap<QString, durazodaze::ModuleConfig>& nodeModules, const QString& firmware,
                        const durazodaze::User& currentUser,
                        const std::optional<durazodaze::Config_SecurityConfig>& nodeSecurity);
// The profile's security section with the node's keys kept: the key pair changes only to a pair
// the profile brings (its private key with the public key derived from it), empty admin keys
// keep the node's. Meant for a known node section.
durazodaze::Config_SecurityConfig mergeSecurity(const durazodaze::Config_SecurityConfig& profile,
                                                const std::optional<durazodaze::Config_SecurityConfig>& node);

using Progress = std::function<void(int done, int count, const QString& title)>;
// Sends one admin message; gives whether the node acknowledged it.
using SendAdmin = std::function<QFuture<bool>(const durazodaze::AdminMessage&)>;
// Completes after the given time (the pauses that pace the node).
using Pause = std::function<QFuture<void>(std::chrono::milliseconds)>;

// A pause on the event loop's timer.
[[nodiscard]] QFuture<void> timerPause(std::chrono::milliseconds duration);

// Writes the steps: begin editing (twice), the normal steps, the commit, then the after-commit
// steps. A commit the node did not take ends the import as failed ("Сохранение на ноде"), not
// committed.
[[nodiscard]] QFuture<ProfileResult> applyProfile(const QList<ProfileItem>& items, Progress progress, SendAdmin send,
                                                  Pause pause = timerPause);

}  // namespace deviceprofile
