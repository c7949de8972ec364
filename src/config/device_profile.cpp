/*
 * Exports a node's stored settings as one profile message and applies such a profile to a node.
 * For export, loadProfileSource() gathers sections, names, position and channels from the database
 * and buildProfile() turns them into the message. For import, parseProfile() decodes the file,
 * planProfile() makes titled steps of admin messages, ProfilePlan::selected() narrows them and
 * applyProfile() sends them one message at a time. Sending is a chain of callbacks around one
 * shared Run: begin, ordinary steps, commit, then the steps held back until after the commit. A
 * failed send or a refused step ends the chain.
 */
#include "config/device_profile.h"

#include "config/channel_edit.h"
#include "config/channel_import.h"
#include "config/channel_link.h"
#include "config/config_format_error.h"
#include "config/firmware_version.h"
#include "config/node_text.h"
#include "config/security_key.h"
#include "config/settings_pages.h"
#include "core/async/future_outcome.h"
#include "core/proto/enum_values.h"
#include "core/proto/local_sections.h"
#include "core/proto/message_builders.h"
#include "core/proto/message_equality.h"
#include "core/proto/section_members.h"
#include "core/proto/wire.h"
#include "store/app_database.h"
#include "store/tables/channels_table.h"
#include "store/tables/config_blob.h"
#include "store/tables/config_blobs_table.h"
#include "store/tables/mesh_channel.h"
#include "store/tables/node.h"
#include "store/tables/nodes_table.h"

#include <QPointer>
#include <QPromise>
#include <QTimer>

#include <cmath>
#include <memory>

namespace deviceprofile {

namespace {

// Serves both as the progress title and as the failed step's name, so the caller sees the same
// text in both places.
const QString _commitTitle = QStringLiteral("Сохранение на ноде");

// The title of a module's import step: the one of its section, else the title of its settings
// page; the status message has no page of its own.
QString _moduleLabel(const QString& name) {
    if (const ConfigSectionSpec* section = configsections::byKey(name, true)) {
        if (section->profileTitle) return *section->profileTitle;
        if (const SettingsPageEntry* page = settingspages::byRoute(section->routeId)) return page->title;
    }
    if (name == QLatin1String("statusmessage")) return QStringLiteral("Статус");
    // A module without any title still gets a step, shown under its raw variant name.
    return name;
}

// Gives the reason a module cannot be sent, or nothing if it can. The version arguments follow the
// leading 2, so (7, 20) is the 2.7.20 of the text and (8) is 2.8. An empty firmware text means the
// version is unknown; the version tests are then passed over and the module stays in the plan.
std::optional<QString> _moduleUnsupported(const QString& name, const QString& firmware) {
    if (name == QLatin1String("tak")) return QStringLiteral("не поддерживается прошивкой");
    if (name == QLatin1String("statusmessage") && !firmware.isEmpty() && !firmwareAtLeast(firmware, 7, 20))
        return QStringLiteral("нужна прошивка 2.7.20+");
    if (name == QLatin1String("trafficManagement") && !firmware.isEmpty() && !firmwareAtLeast(firmware, 8))
        return QStringLiteral("нужна прошивка 2.8+");
    return std::nullopt;
}

// Asked on export and on import alike, so these modules are neither written to a profile nor
// planned from one that has them. They drop out silently, while those refused by
// _moduleUnsupported() are listed as skipped with a reason.
bool _leftOut(const QString& module) {
    return module == QLatin1String("remoteHardware") || module == QLatin1String("meshBeacon");
}

durazodaze::AdminMessage _setConfig(const durazodaze::Config& config) {
    return makeAdminMessage({.setConfig = config});
}

ProfileItem _item(ProfileSection section, const QString& title, QList<durazodaze::AdminMessage> messages,
                  bool afterCommit = false) {
    return ProfileItem{section, title, std::move(messages), afterCommit, {}};
}

// What the security step sets that gives control of the node to others.
QStringList _securityReview(const durazodaze::Config_SecurityConfig& security) {
    QStringList lines;
    // Counts only the keys that are set: with an empty first slot and a filled second one, the
    // second is shown as key 1.
    int n = 0;
    for (const std::string& key : security.admin_key()) {
        if (key.empty()) continue;
        lines << QStringLiteral("Ключ администратора %1: %2")
                     .arg(++n)
                     .arg(SecurityKey::encode(QByteArray::fromStdString(key)));
    }
    if (n == 0) lines << QStringLiteral("Ключей администратора нет");
    lines << QStringLiteral("Управляемое устройство: %1")
                 .arg(security.is_managed() ? QStringLiteral("да") : QStringLiteral("нет"));
    return lines;
}

}  // namespace

// ---- Export ---------------------------------------------------------------------------------

QFuture<ProfileSource> loadProfileSource(AppDatabase& database, quint32 ownNodeNum) {
    // The continuations run after this function has returned, so they hold a guarded pointer. Each
    // also has the database as its context object, which keeps it from running once the database
    // is destroyed.
    const QPointer<AppDatabase> db(&database);
    // Filled in turn by the continuations and copied out by the last one.
    auto source = std::make_shared<ProfileSource>();
    return database.configBlobs()
        .all()
        .then(&database,
              [db, source, ownNodeNum](const QList<ConfigBlob>& blobs) {
                  // The try block sits inside the loop, so one bad blob costs its own section and
                  // the others still load.
                  for (const ConfigBlob& blob : blobs) {
                      try {
                          if (blob.key.startsWith(QLatin1String("config."))) {
                              // Both prefixes are seven characters long, so "config.lora" is filed
                              // under "lora". The channel link below and the position test in
                              // buildProfile() look sections up by these short names.
                              source->configs.insert(blob.key.mid(7), fromBuffer<durazodaze::Config>(blob.data));
                          } else if (blob.key.startsWith(QLatin1String("module."))) {
                              source->modules.insert(blob.key.mid(7), fromBuffer<durazodaze::ModuleConfig>(blob.data));
                          } else if (blob.key == NodeText::ringtone().key()) {
                              source->ringtone = NodeText::decode(blob.data);
                          } else if (blob.key == NodeText::cannedMessages().key()) {
                              source->cannedMessages = NodeText::decode(blob.data);
                          }
                      } catch (const InvalidMessageError&) {
                          // A section that does not decode is left out of the profile.
                      }
                  }
                  return db->nodes().selectOne(SqlExpr(QStringLiteral("num = ?"), {qint64(ownNodeNum)}));
              })
        .unwrap()
        .then(&database,
              [db, source](const std::optional<Node>& node) {
                  // Without a row for the own node, the names and position stay unset and the
                  // profile is made from the rest.
                  if (node) {
                      source->longName = node->longName;
                      source->shortName = node->shortName;
                      source->isUnmessagable = node->isUnmessagable;
                      // Both coordinates are needed. Degrees become whole numbers of 1e-7 degree,
                      // so 55.7558 gives 557558000; rounding keeps a product that lands just below
                      // the whole number from losing one unit. A missing altitude becomes 0.
                      if (node->latitude && node->longitude) {
                          source->position = makePosition({
                              .latitudeI = qint32(std::round(*node->latitude * 1e7)),
                              .longitudeI = qint32(std::round(*node->longitude * 1e7)),
                              .altitude = qint32(node->altitude.value_or(0)),
                          });
                      }
                  }
                  return db->channels().select({}, QStringLiteral("\"index\" ASC"));
              })
        .unwrap()
        .then(&database, [source](const QList<MeshChannel>& rows) {
            std::optional<durazodaze::Config_LoRaConfig> lora;
            if (source->configs.contains(QStringLiteral("lora")))
                lora = source->configs.value(QStringLiteral("lora")).lora();
            QSet<int> all;
            for (const MeshChannel& row : rows) all.insert(int(row.index));
            const durazodaze::ChannelSet set = ChannelImport::share(rows, all, lora);
            // planProfile() takes channels only from a link that carries LoRa settings, so without
            // a stored LoRa section no link is made.
            if (set.settings_size() > 0 && lora) source->channelUrl = ChannelLink::encode(set);
            return *source;
        });
}

// Copies what the source holds and leaves the other fields unset, which planProfile() reads as "no
// step". As the file has no private key, mergeSecurity() later keeps the key pair of the node it
// is imported into.
durazodaze::DeviceProfile buildProfile(const ProfileSource& source) {
    durazodaze::DeviceProfile profile;
    for (const durazodaze::Config& section : source.configs) addSection(*profile.mutable_config(), section);
    // The radio's private key never goes into a profile file: key backups are its one way out.
    if (profile.config().has_security()) profile.mutable_config()->mutable_security()->clear_private_key();
    for (const durazodaze::ModuleConfig& section : source.modules) {
        if (!_leftOut(variantName(payloadVariant(section)))) addSection(*profile.mutable_module_config(), section);
    }
    if (source.longName) profile.set_long_name(source.longName->toStdString());
    if (source.shortName) profile.set_short_name(source.shortName->toStdString());
    // Set without a test, unlike the names. On import it is read only within the owner step, which
    // needs a name field in the profile.
    profile.set_is_unmessagable(source.isUnmessagable);
    if (source.channelUrl && !source.channelUrl->isEmpty()) profile.set_channel_url(source.channelUrl->toStdString());
    // The position goes out only if the node is set to a fixed one and the coordinates are not
    // both zero, which counts as no position. A point on the equator, with latitude 0 and another
    // longitude, still passes. planProfile() repeats the zero test for files made elsewhere.
    const auto positionSection = source.configs.constFind(QStringLiteral("position"));
    if (positionSection != source.configs.constEnd() && positionSection->position().fixed_position() &&
        source.position && (source.position->latitude_i() != 0 || source.position->longitude_i() != 0)) {
        *profile.mutable_fixed_position() = makePosition({.latitudeI = source.position->latitude_i(),
                                                          .longitudeI = source.position->longitude_i(),
                                                          .altitude = source.position->altitude()});
    }
    if (!source.ringtone.isEmpty()) profile.set_ringtone(source.ringtone.toStdString());
    if (!source.cannedMessages.isEmpty()) profile.set_canned_messages(source.cannedMessages.toStdString());
    return profile;
}

// Spaces, dots, slashes and other signs are dropped, so "My Node #1" becomes "MyNode1". A name
// with nothing left, such as one made of emoji alone, falls back to "Node".
QString profileFileName(const std::optional<QString>& nodeName, const QDate& date) {
    // By code point, so that a letter outside the basic plane is kept whole; numbers that are not
    // digits (superscripts, fractions) are dropped.
    QString kept;
    for (const char32_t c : nodeName.value_or(QString()).toUcs4()) {
        if (QChar::isLetter(c) || QChar::isDigit(c) || c == U'_' || c == U'-') kept.append(QString::fromUcs4(&c, 1));
    }
    if (kept.isEmpty()) kept = QStringLiteral("Node");
    return QStringLiteral("Durazodaze_") + kept + QLatin1Char('_') + date.toString(QStringLiteral("yyyyMMdd")) +
           QStringLiteral("_nodeConfig.cfg");
}

durazodaze::DeviceProfile parseProfile(const QByteArray& bytes) {
    // Tested before decoding because zero bytes are a valid protobuf message with no fields set:
    // an empty file would otherwise pass as an empty profile.
    if (bytes.isEmpty()) throw ConfigFormatError(QStringLiteral("Файл пустой"));
    if (bytes.size() > maxFileSize) throw ConfigFormatError(QStringLiteral("Файл слишком большой для конфигурации"));
    // The decoder's exception is turned into ConfigFormatError, so a caller has one type to catch
    // for an unusable file.
    try {
        return fromBuffer<durazodaze::DeviceProfile>(bytes);
    } catch (const InvalidMessageError&) {
        throw ConfigFormatError(QStringLiteral("Это не файл конфигурации Durazodaze"));
    }
}

// ---- Import plan ----------------------------------------------------------------------------

durazodaze::Config_SecurityConfig mergeSecurity(const durazodaze::Config_SecurityConfig& profile,
                                                const std::optional<durazodaze::Config_SecurityConfig>& node) {
    // The profile is the base, so whatever is not put back below, such as the managed flag, comes
    // from it.
    durazodaze::Config_SecurityConfig merged = profile;
    // With no section of the node there is nothing to keep and the profile passes unchanged.
    // planProfile() does not call this without one.
    if (!node) return merged;
    // The key pair changes only to a whole pair: the profile's private key with its own public
    // key. A profile without a usable private key keeps the node's pair.
    const std::optional<QByteArray> publicKey =
        SecurityKey::publicKeyOf(QByteArray::fromStdString(profile.private_key()));
    // The public key is worked out from the private key and replaces the profile's own public key
    // field, so the two halves match even if the file's did not.
    if (publicKey) {
        merged.set_public_key(publicKey->toStdString());
    } else {
        // Whether a key is present is copied along with its value. A half the node lacks is
        // cleared, so nothing of the profile's pair is left next to the node's.
        if (node->has_private_key())
            merged.set_private_key(node->private_key());
        else
            merged.clear_private_key();
        if (node->has_public_key())
            merged.set_public_key(node->public_key());
        else
            merged.clear_public_key();
    }
    // The list can hold empty entries, so its size does not tell whether a key is set. One real
    // key makes the profile's list win as a whole; with none, the node's list is kept. The two are
    // not merged.
    bool anyAdmin = false;
    for (const std::string& key : profile.admin_key()) anyAdmin = anyAdmin || !key.empty();
    if (!anyAdmin) *merged.mutable_admin_key() = node->admin_key();
    return merged;
}

// Only plans; nothing is sent here. The order of the steps is the order of sending, because
// applyProfile() keeps it within its two groups, ordinary and after the commit. Optional parts
// that are absent or empty give no step and no entry in `skipped`.
ProfilePlan planProfile(const durazodaze::DeviceProfile& profile,
                        const QMap<QString, durazodaze::ModuleConfig>& nodeModules, const QString& firmware,
                        const durazodaze::User& currentUser,
                        const std::optional<durazodaze::Config_SecurityConfig>& nodeSecurity) {
    ProfilePlan plan;
    // For a profile without this part protobuf returns a default instance whose has_ tests are all
    // false, so the tests below need no check of their own.
    const durazodaze::LocalConfig& config = profile.config();

    // 1. Owner.
    if (profile.has_long_name() || profile.has_short_name()) {
        // The message carries a whole User, so it starts from the current one to keep its other
        // fields. A name that is present but empty does not blank the current name.
        durazodaze::User user = currentUser;
        if (profile.has_long_name() && !profile.long_name().empty()) user.set_long_name(profile.long_name());
        if (profile.has_short_name() && !profile.short_name().empty()) user.set_short_name(profile.short_name());
        if (profile.has_is_unmessagable()) user.set_is_unmessagable(profile.is_unmessagable());
        plan.items << _item(ProfileSection::owner,
                            QStringLiteral("Владелец: ") + QString::fromStdString(user.long_name()),
                            {makeAdminMessage({.setOwner = user})});
    }

    // 2. Device group.
    auto configOf = [](auto set) {
        // A Config holds one section at a time, so every call starts a fresh one and `set` fills a
        // single member of it.
        durazodaze::Config c;
        set(c);
        return c;
    };
    if (config.has_device())
        plan.items << _item(ProfileSection::device, QStringLiteral("Устройство"),
                            {_setConfig(configOf([&](auto& c) { *c.mutable_device() = config.device(); }))});
    if (config.has_display())
        plan.items << _item(ProfileSection::device, QStringLiteral("Дисплей"),
                            {_setConfig(configOf([&](auto& c) { *c.mutable_display() = config.display(); }))});
    if (config.has_position())
        plan.items << _item(ProfileSection::device, QStringLiteral("Местоположение"),
                            {_setConfig(configOf([&](auto& c) { *c.mutable_position() = config.position(); }))});
    if (config.has_power())
        plan.items << _item(ProfileSection::device, QStringLiteral("Питание"),
                            {_setConfig(configOf([&](auto& c) { *c.mutable_power() = config.power(); }))});

    // 3. Modules.
    for (const durazodaze::ModuleConfig& module : sections(profile.module_config())) {
        const QString name = variantName(payloadVariant(module));
        if (_leftOut(name)) continue;
        const QString title = _moduleLabel(name);
        if (const std::optional<QString> reason = _moduleUnsupported(name, firmware)) {
            plan.skipped << title + QStringLiteral(" — ") + *reason;
            continue;
        }
        // These two are sent after the commit, and only they are compared with the node's own
        // section: an equal one gives no step, which spares a send at a time when the node may be
        // restarting. If the node's section is not known, the module counts as changed.
        const bool late = name == QLatin1String("mqtt") || name == QLatin1String("serial");
        if (late && nodeModules.contains(name) && sameMessage(nodeModules.value(name), module)) continue;
        plan.items << _item(ProfileSection::modules, title, {makeAdminMessage({.setModuleConfig = module})}, late);
    }

    // 4. Personalization.
    if (profile.has_ringtone() && !profile.ringtone().empty())
        plan.items << _item(ProfileSection::personalization, QStringLiteral("Рингтон"),
                            {makeAdminMessage({.setRingtoneMessage = QString::fromStdString(profile.ringtone())})});
    // As with the ringtone, an empty text gives no step, so the node's own text stays instead of
    // being wiped.
    if (profile.has_canned_messages() && !profile.canned_messages().empty())
        plan.items << _item(
            ProfileSection::personalization, QStringLiteral("Сохраненные сообщения"),
            {makeAdminMessage({.setCannedMessageModuleMessages = QString::fromStdString(profile.canned_messages())})});

    // 5. Fixed position.
    if (profile.has_fixed_position() &&
        (profile.fixed_position().latitude_i() != 0 || profile.fixed_position().longitude_i() != 0))
        plan.items << _item(ProfileSection::fixedPosition, QStringLiteral("Фиксированная позиция"),
                            {makeAdminMessage({.setFixedPosition = profile.fixed_position()})});

    // 6. Network.
    if (config.has_network()) {
        // The name only affects the title; the network section is sent whole either way.
        const QString ssid = QString::fromStdString(config.network().wifi_ssid());
        plan.items << _item(ProfileSection::network,
                            ssid.isEmpty() ? QStringLiteral("Wi-Fi / Ethernet") : QStringLiteral("Wi-Fi: ") + ssid,
                            {_setConfig(configOf([&](auto& c) { *c.mutable_network() = config.network(); }))});
    }

    // 7. Security. Without the node's own section nothing could be kept from it, so no security
    // change is planned: the node's keys and admin keys are never replaced by a guess.
    if (config.has_security()) {
        if (!nodeSecurity) {
            plan.skipped << QStringLiteral("Безопасность — настройки безопасности ноды ещё не получены");
        } else {
            const durazodaze::Config_SecurityConfig merged = mergeSecurity(config.security(), nodeSecurity);
            // Compares the merged keys, not those of the file. A profile without a usable private
            // key has taken over the node's pair by now, so its title says that the keys stay.
            const bool keysKept = merged.private_key() == nodeSecurity->private_key() &&
                                  merged.public_key() == nodeSecurity->public_key();
            ProfileItem item = _item(ProfileSection::security,
                                     keysKept ? QStringLiteral("Админ-доступ и флаги (ключи ноды сохранятся)")
                                              : QStringLiteral("Ключи ноды и админ-доступ"),
                                     {_setConfig(configOf([&](auto& c) { *c.mutable_security() = merged; }))});
            // Built from the merged section, so the user is shown the admin keys that will really
            // be sent, including those kept from the node.
            item.review = _securityReview(merged);
            plan.items << item;
        }
    }

    // 8. Channels and LoRa.
    std::optional<ChannelImportPlan> channels;
    std::optional<durazodaze::Config_LoRaConfig> linkLora;
    if (profile.has_channel_url() && !profile.channel_url().empty()) {
        try {
            const ChannelLink link = ChannelLink::parse(QString::fromStdString(profile.channel_url()));
            // Channels are taken only from a link that replaces the set and brings LoRa settings.
            // Any other link is passed over, and the profile's own LoRa section, if there is one,
            // still gets a step further down.
            if (!link.add && link.channelSet.has_lora_config()) {
                ChannelImportPlan planned = ChannelImport::plan(link.channelSet, {}, std::nullopt, false);
                if (!planned.error) {
                    channels = planned;
                    linkLora = link.channelSet.lora_config();
                }
            }
        } catch (const ConfigFormatError&) {
            // An unreadable link brings no channels.
        }
    }
    if (channels) {
        // Channels and LoRa form one step, so they are chosen, counted and reported together, with
        // the LoRa message last.
        QList<durazodaze::AdminMessage> messages;
        for (const durazodaze::Channel& channel : channels->channels)
            messages << makeAdminMessage({.setChannel = channel});
        // The profile's own LoRa section wins over the link's. linkLora is set in the same branch
        // as `channels`, so it has a value whenever this line is reached without one in the
        // profile.
        const durazodaze::Config_LoRaConfig lora = config.has_lora() ? config.lora() : *linkLora;
        messages << _setConfig(configOf([&](auto& c) { *c.mutable_lora() = lora; }));
        plan.items << _item(ProfileSection::channels, QStringLiteral("Каналы (%1) и LoRa").arg(channels->usedSlots),
                            messages);
    } else if (config.has_lora()) {
        plan.items << _item(ProfileSection::channels, QStringLiteral("LoRa: ") + enumName(config.lora().region()),
                            {_setConfig(configOf([&](auto& c) { *c.mutable_lora() = config.lora(); }))});
    }
    return plan;
}

// ---- Import ---------------------------------------------------------------------------------

QFuture<void> timerPause(std::chrono::milliseconds duration) {
    // The timer's callback shares ownership of the promise, which keeps it alive after this
    // function returns; a promise destroyed unfinished would cancel the future. The calling thread
    // needs a running event loop for the timer to fire.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QTimer::singleShot(duration, [promise] { promise->finish(); });
    return promise->future();
}

namespace {

// State of one import. The pending callbacks keep it alive through shared pointers, as
// applyProfile() returns while the chain may still be waiting for answers. Nothing locks it: it
// relies on a single send or pause being under way at a time.
struct Run {
    QList<ProfileItem> normal;
    QList<ProfileItem> late;
    int count = 0;
    // Counts finished steps, not messages, over both lists, to be read against `count`.
    int done = 0;
    Progress progress;
    SendAdmin send;
    Pause pause;
    ProfileResult result;
    QPromise<ProfileResult> promise;

    void report(const QString& title) {
        if (progress) progress(done, count, title);
    }
    // Ends the import. Callers return right after it, because a finished promise takes no further
    // result.
    void finish() {
        promise.addResult(result);
        promise.finish();
    }
};

using RunPtr = std::shared_ptr<Run>;

// Sends a future-returning call and hands its outcome (a value or the failure) to `next`.
void _handOutcome(QFuture<bool> future, std::function<void(std::optional<bool>, std::exception_ptr)> next) {
    // The continuation takes the future itself, not its value. One that took the value would not
    // run after a failed send, and the import would hang without a result.
    future.then([next](QFuture<bool> f) {
        try {
            next(resultOf(f), nullptr);
        } catch (...) {
            next(std::nullopt, std::current_exception());
        }
    });
}

// An exception thrown by the send function itself becomes a failed future, so the callers handle
// it just like a failure that arrives later.
QFuture<bool> _send(const RunPtr& run, const durazodaze::AdminMessage& message) {
    try {
        return run->send(message);
    } catch (...) {
        return failedFuture<bool>(std::current_exception());
    }
}

void _lateItem(const RunPtr& run, int item, int message);

void _finishLate(const RunPtr& run) {
    run->done = run->count;
    // An empty title with every step done marks the end for the progress callback.
    run->report(QString());
    run->finish();
}

// Walks the steps sent after the commit by step and message number. For a first step with two
// messages the calls are (0, 0), (0, 1) and (0, 2); the last is past the end, so the step counts
// as done and the walk goes on at (1, 0). Past the last step the import finishes.
void _lateItem(const RunPtr& run, int item, int message) {
    if (item >= run->late.size()) {
        _finishLate(run);
        return;
    }
    const ProfileItem& current = run->late.at(item);
    if (message == 0) run->report(current.title);
    if (message >= current.messages.size()) {
        ++run->done;
        _lateItem(run, item + 1, 0);
        return;
    }
    _handOutcome(_send(run, current.messages.at(message)), [run, item, message](std::optional<bool> ok,
                                                                                std::exception_ptr error) {
        // The lists do not change once the chain has started, so the number still points to the
        // same step.
        const ProfileItem& step = run->late.at(item);
        if (error) {
            // The node typically restarts after the commit: this step and every later one are
            // not confirmed.
            for (int i = item; i < run->late.size(); ++i) run->result.unconfirmed << run->late.at(i).title;
            // failedStep stays empty here, which sets a lost answer apart from a refusal. If the
            // first of two late steps fails this way, both titles are listed as unconfirmed.
            run->result.error = error;
            run->finish();
            return;
        }
        // A refusal is a definite answer, so this step is named as failed. Later steps are not
        // sent and not listed as unconfirmed.
        if (!*ok) {
            run->result.failedStep = step.title;
            run->finish();
            return;
        }
        // The next message waits for both the answer and this gap. The pause also follows the last
        // message of a step, since moving on to the next step happens in the same call.
        run->pause(std::chrono::milliseconds(150)).then([run, item, message] { _lateItem(run, item, message + 1); });
    });
}

// Also reached when there are no ordinary steps, since the late ones are started only from here.
void _commit(const RunPtr& run) {
    run->report(_commitTitle);
    _handOutcome(_send(run, makeAdminMessage({.commitEditSettings = true})),
                 [run](std::optional<bool> ok, std::exception_ptr error) {
                     // A commit the node did not take leaves everything sent so far unapplied:
                     // going on as if it had would report an import that never took effect as
                     // done, so the commit ends the import like any refused step.
                     if (error || !*ok) {
                         run->result.failedStep = _commitTitle;
                         // Null after a refusal, so a failed step without an error means the node
                         // answered no.
                         run->result.error = error;
                         run->finish();
                         return;
                     }
                     // Set before the late steps start, so the result still tells that the
                     // ordinary ones were committed if a late one fails.
                     run->result.committed = true;
                     _lateItem(run, 0, 0);
                 });
}

// The same walk as in _lateItem(), leading to the commit instead of the end. A failure and a
// refusal are treated alike here: either one names the step and ends the import without sending
// the commit.
void _normalItem(const RunPtr& run, int item, int message) {
    if (item >= run->normal.size()) {
        _commit(run);
        return;
    }
    const ProfileItem& current = run->normal.at(item);
    if (message == 0) run->report(current.title);
    if (message >= current.messages.size()) {
        ++run->done;
        _normalItem(run, item + 1, 0);
        return;
    }
    _handOutcome(_send(run, current.messages.at(message)), [run, item, message](std::optional<bool> ok,
                                                                                std::exception_ptr error) {
        if (error || !*ok) {
            run->result.failedStep = run->normal.at(item).title;
            run->result.error = error;
            run->finish();
            return;
        }
        run->pause(std::chrono::milliseconds(150)).then([run, item, message] { _normalItem(run, item, message + 1); });
    });
}

void _begin(const RunPtr& run, int attempt) {
    // The request goes out twice, as attempts 0 and 1, each followed by a pause; attempt 2 starts
    // the first step.
    if (attempt == 2) {
        _normalItem(run, 0, 0);
        return;
    }
    _handOutcome(_send(run, makeAdminMessage({.beginEditSettings = true})),
                 [run, attempt](std::optional<bool>, std::exception_ptr error) {
                     // The answers are not looked at; a failure ends the import.
                     if (error) {
                         run->result.failedStep = QStringLiteral("Начало редактирования");
                         run->result.error = error;
                         run->finish();
                         return;
                     }
                     run->pause(std::chrono::milliseconds(150)).then([run, attempt] { _begin(run, attempt + 1); });
                 });
}

}  // namespace

QFuture<ProfileResult> applyProfile(const QList<ProfileItem>& items, Progress progress, SendAdmin send, Pause pause) {
    auto run = std::make_shared<Run>();
    // Splits the steps but keeps their order within each group: for device, mqtt and ringtone the
    // sending order is device, ringtone, commit, mqtt.
    for (const ProfileItem& item : items) (item.afterCommit ? run->late : run->normal).append(item);
    run->count = int(items.size());
    run->progress = std::move(progress);
    run->send = std::move(send);
    // An empty pause function falls back to the real timer.
    run->pause = pause ? std::move(pause) : Pause(timerPause);
    // The promise is started and its future taken before the chain begins, because the chain may
    // already finish inside _begin() if the send function fails or answers at once.
    run->promise.start();
    QFuture<ProfileResult> result = run->promise.future();
    _begin(run, 0);
    return result;
}

}  // namespace deviceprofile

// Gives the sections with at least one step; a section whose content was only skipped does not
// appear.
QSet<ProfileSection> ProfilePlan::sections() const {
    QSet<ProfileSection> set;
    for (const ProfileItem& item : items) set.insert(item.section);
    return set;
}

// Goes through the plan, not through the unordered set, so the sending order is kept. The choice
// is by section: all steps of a chosen one come along, with their after-commit flags and review
// lines.
QList<ProfileItem> ProfilePlan::selected(const QSet<ProfileSection>& chosen) const {
    QList<ProfileItem> list;
    for (const ProfileItem& item : items) {
        if (chosen.contains(item.section)) list.append(item);
    }
    return list;
}
