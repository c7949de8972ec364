/*
 * Builds a shareable channel link from the active slots the user has ticked. Changes of the live
 * slots, the preset, the LoRa section, the ticks or the replace switch all run through _update,
 * which refreshes the rows first and then the link. Ticks live in _selected by slot number, apart
 * from the rows, so they survive each rebuild.
 */
#include "config/ui/channel_share_controller.h"

#include "config/channel_import.h"
#include "config/channel_link.h"
#include "config/ui/channel_titles.h"
#include "config/ui/live_channels.h"
#include "settings/radio_config.h"
#include "store/live_preset.h"

#include <QClipboard>
#include <QGuiApplication>

ChannelShareController::ChannelShareController(ConfigContext* context, QObject* parent)
    : QObject(parent), ConfigLink(context) {
    if (context) contextSet();
}

void ChannelShareController::contextSet() {
    // The preset is required on top of complete() because _update reads it for titles without a
    // null check.
    if (!program().complete() || !program().preset) return;
    _channels = new LiveChannels(*program().sources, this);
    _lora = program().radioConfig->config(QStringLiteral("lora"));
    connect(_channels, &LiveChannels::changed, this, &ChannelShareController::_update);
    connect(program().preset, &LivePreset::changed, this, &ChannelShareController::_update);
    connect(_lora, &StoredSection::changed, this, &ChannelShareController::_update);
    _update();
}

void ChannelShareController::setReplace(bool replace) {
    if (replace == _replace) return;
    _replace = replace;
    // _update signals only when the link text differs. With nothing ticked the link stays empty,
    // yet replace and replaceNote have changed, so the signal below is needed as well.
    _update();
    emit changed();
}

QString ChannelShareController::replaceNote() const {
    return _replace ? QStringLiteral(
                          "Этот QR-код содержит полную конфигурацию. Это заменит ваши существующие каналы и "
                          "настройки радио.")
                    : QStringLiteral("Каналы будут добавлены; существующие каналы и настройки LoRa сохранятся.");
}

void ChannelShareController::setChosen(int slot, bool chosen) {
    if (chosen == _selected.contains(slot)) return;
    if (chosen)
        _selected.insert(slot);
    else
        _selected.remove(slot);
    _update();
}

void ChannelShareController::copy() {
    if (_link.isEmpty()) return;
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(_link);
    emit toast(QStringLiteral("Скопировано"), 1);
}

void ChannelShareController::_update() {
    // setReplace and setChosen can be called before a usable context arrives; their state is kept
    // and used by the first full update.
    if (!_channels) return;
    const QList<MeshChannel> active = ChannelTitles::active(_channels->rows());
    // The choice starts with every active slot once the slots are known, and is kept afterwards.
    if (!_selectionMade && _channels->known()) {
        // Set once, so unticking every slot is not undone by the next radio change. A slot that
        // becomes active later starts unticked, while one that goes inactive keeps its entry in
        // _selected and is ticked again if it returns.
        _selectionMade = true;
        for (const MeshChannel& row : active) _selected.insert(int(row.index));
    }
    QList<ChannelRowsModel::Row> rows;
    for (const MeshChannel& row : active)
        rows.append({.slot = int(row.index),
                     .title = ChannelTitles::title(row, program().preset->preset()),
                     .subtitle = {},
                     .locked = ChannelTitles::locked(row.psk),
                     .checked = _selected.contains(int(row.index))});
    _rows.setRows(rows);

    std::optional<durazodaze::Config_LoRaConfig> lora;
    if (_lora->config() && _lora->config()->has_lora()) lora = _lora->config()->lora();
    const durazodaze::ChannelSet set = ChannelImport::share(_channels->rows(), _selected, lora);
    // No channels in the set means no link, which also makes copy do nothing. The second argument
    // asks for an add link, the opposite of replace.
    const QString link = set.settings_size() > 0 ? ChannelLink::encode(set, !_replace) : QString();
    // Ticks, titles and locks reach the view through the signals of _rows, so changed is needed
    // here for the link alone.
    if (link != _link) {
        _link = link;
        emit changed();
    }
}
