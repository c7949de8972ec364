/*
 * Keeps the set of hidden channels in one setting and deletes messages that came only through the
 * mirror.
 */
#include "store/tables/hidden_channels.h"

#include "store/sql/sql_connection.h"
#include "store/tables/app_settings_table.h"
#include "store/tables/messages_table.h"
#include "store/tables/setting_keys.h"
#include "store/tables/setting_values.h"

QSet<QString> HiddenChannels::readOn(SqlConnection& connection) {
    return parseHiddenChannels(AppSettingsTable::getOn(connection, SettingKeys::chatHiddenChannels));
}

// Rewrites the whole list, so no other change may come between the read and the write. Adding a
// key twice or removing an absent one leaves the set as it was.
void HiddenChannels::changeOn(SqlConnection& connection, const QString& channelKey, bool hidden) {
    QSet<QString> keys = readOn(connection);
    if (hidden)
        keys.insert(channelKey);
    else
        keys.remove(channelKey);
    AppSettingsTable::setOn(connection, SettingKeys::chatHiddenChannels, encodeJsonStringList(sortedByCodeUnits(keys)));
}

// A message sent from here stays even if it was not heard on the radio.
int HiddenChannels::deleteMirrorOnlyOn(SqlConnection& connection, const QString& channelKey) {
    return MessagesTable::deleteOn(
        connection, SqlExpr(QStringLiteral("\"channel_key\" = ? AND \"heard_on_radio\" = 0 AND \"is_outgoing\" = 0"),
                            {QVariant(channelKey)}));
}
