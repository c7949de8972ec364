/*
 * Keeps one watch on the "config.lora" blob of the active database and turns each result into an
 * optional preset name. A database switch replaces the watch, while the old preset stays readable
 * until the new watch delivers.
 */
#include "store/live_preset.h"

#include "core/proto/channel_names.h"
#include "core/proto/wire.h"
#include "store/app_database.h"
#include "store/live_sources.h"
#include "store/tables/config_blob.h"
#include "store/tables/config_blobs_table.h"

LivePreset::LivePreset(LiveSources& sources, QObject* parent) : QObject(parent), _sources(sources) {
    connect(&_sources, &LiveSources::databaseChanged, this, &LivePreset::_bind);
    _bind();
}

LivePreset::~LivePreset() = default;

void LivePreset::_bind() {
    _watch.reset();
    _watch = _sources.database().configBlobs().watch(
        QStringLiteral("config.lora"), this, [this](const std::optional<ConfigBlob>& blob) {
            std::optional<QString> preset;
            if (blob) {
                try {
                    const auto config = fromBuffer<durazodaze::Config>(blob->data);
                    if (config.has_lora()) preset = modemPresetName(config.lora());
                } catch (const InvalidMessageError&) {
                }
            }
            // The first result counts as a change even without a preset, because ready() turns
            // true with it. A repeated "LongFast" emits nothing.
            const bool differs = !_ready || preset != _preset;
            _ready = true;
            _preset = preset;
            if (differs) emit changed();
        });
}
