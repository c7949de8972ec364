/*
 * Turns channel messages of the radio into table rows, and reads, writes or empties the stored
 * channel slots through the table classes. A write passes from upsertOn through rowOf to
 * ChannelsTable. All work runs on the connection handed in, and no transaction is opened here.
 */
#include "store/queries/channel_queries.h"

#include "core/proto/messages.h"
#include "store/sql/sql_connection.h"
#include "store/tables/channels_table.h"
#include "store/tables/config_blobs_table.h"

#include <string>

ChannelsCompanion ChannelQueries::rowOf(const durazodaze::Channel& channel) {
    const durazodaze::ChannelSettings& settings = channel.settings();
    const std::string& psk = settings.psk();

    ChannelsCompanion row;
    row.index = qint64(channel.index());
    row.name = QString::fromStdString(settings.name());
    row.role = qint64(channel.role());
    // Protobuf returns an empty string for an unset bytes field, so an unset key and an empty one
    // both end up as NULL.
    if (psk.empty())
        row.psk = Value<QByteArray>::null();
    else
        row.psk = QByteArray::fromStdString(psk);
    // Empty settings are stored as zero bytes, not NULL.
    row.settings = QByteArray::fromStdString(settings.SerializeAsString());
    return row;
}

QList<MeshChannel> ChannelQueries::listOn(SqlConnection& connection) {
    return ChannelsTable::selectOn(connection, {}, QStringLiteral("\"index\" ASC"));
}

void ChannelQueries::upsertOn(SqlConnection& connection, const durazodaze::Channel& channel) {
    ChannelsTable::upsertOn(connection, rowOf(channel));
}

void ChannelQueries::clearDeviceConfigOn(SqlConnection& connection) {
    ChannelsTable::deleteOn(connection, {});
    ConfigBlobsTable::deleteOn(connection, {});
    // A DELETE without a condition empties the table without reporting single rows.
    connection.notifyTablesChanged({ChannelsTable::name(), ConfigBlobsTable::shape().name});
}
