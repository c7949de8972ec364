/*
 * Keeps the hidden channel keys as one settings value, and deletes a channel's messages by their
 * origin flags. A change reads the whole set, alters it and writes it back.
 */
#include "data/store/hidden_channels.h"

#include "data/sql/sql_connection.h"
#include "data/store/app_settings_table.h"
#include "data/store/messages_table.h"
#include "data/store/setting_keys.h"
#include "data/store/setting_values.h"

QSet<QString> HiddenChannels::readOn(SqlConnection& connection) {
    return parseHiddenChannels(AppSettingsTable::getOn(connection, SettingKeys::chatHiddenChannels));
}

void HiddenChannels::changeOn(SqlConnection& connection, const QString& channelKey, bool hidden) {
    QSet<QString> keys = readOn(connection);
    if (hidden)
        keys.insert(channelKey);
    else
        keys.remove(channelKey);
    // A QSet has no fixed order; sorting makes equal sets give the same stored text.
    AppSettingsTable::setOn(connection, SettingKeys::chatHiddenChannels, encodeJsonStringList(sortedByCodeUnits(keys)));
}

int HiddenChannels::deleteMirrorOnlyOn(SqlConnection& connection, const QString& channelKey) {
    // Both flags must be 0, so messages heard on the radio or sent by the user stay.
    return MessagesTable::deleteOn(
        connection, SqlExpr(QStringLiteral("\"channel_key\" = ? AND \"heard_on_radio\" = 0 AND \"is_outgoing\" = 0"),
                            {QVariant(channelKey)}));
}
