/*
 * Feeds the channel list page from the stored slots and preset, and works out which slot a new
 * channel would take. Both are redone in _update whenever the slots or the preset change. The rows
 * announce their own changes through the model, so changed speaks for addIndex alone.
 */
#include "config/ui/channels_controller.h"

#include "config/channel_edit.h"
#include "config/ui/channel_titles.h"
#include "config/ui/live_channels.h"
#include "store/live_preset.h"

ChannelsController::ChannelsController(ConfigContext* context, QObject* parent) : QObject(parent), ConfigLink(context) {
    if (context) contextSet();
}

void ChannelsController::contextSet() {
    if (!program().complete() || !program().preset) return;
    _channels = new LiveChannels(*program().sources, this);
    connect(_channels, &LiveChannels::changed, this, &ChannelsController::_update);
    connect(program().preset, &LivePreset::changed, this, &ChannelsController::_update);
    // Fills the list at once from what is already stored, without waiting for a first change.
    _update();
}

QString ChannelsController::editorAddress(int index, bool isNew) {
    // Slot 3 gives "/settings/channels/3", or "/settings/channels/3?new=1" for a new channel.
    return QStringLiteral("/settings/channels/") + QString::number(index) +
           (isNew ? QStringLiteral("?new=1") : QString());
}

// Uses _channels and the preset unchecked: it is called and connected only in contextSet, after
// both are known to exist.
void ChannelsController::_update() {
    const QList<MeshChannel> active = ChannelTitles::active(_channels->rows());
    QList<ChannelRowsModel::Row> rows;
    for (const MeshChannel& row : active)
        rows.append({.slot = int(row.index),
                     .title = ChannelTitles::title(row, program().preset->preset()),
                     .subtitle = ChannelTitles::roleText(row.role),
                     .locked = ChannelTitles::locked(row.psk)});
    _rows.setRows(rows);
    // Only active slots are passed in, so a stored slot with role 0 counts as free. No free slot
    // becomes -1.
    const int add = ChannelEdit::nextFreeIndex(active).value_or(-1);
    if (add != _addIndex) {
        _addIndex = add;
        emit changed();
    }
}
