#pragma once

#include "mirror/mirror_config.h"

#include <QObject>

#include <optional>

class AppSettings;

// The mirror settings (mirrorEnabled, mirrorAddress) as one MirrorConfig, passed on only when the
// value differs from the previous one, so that writes of other settings leave the mirror's users
// alone. None until the settings have been read.
class MirrorSettings : public QObject {
    Q_OBJECT

public:
    explicit MirrorSettings(AppSettings& settings, QObject* parent = nullptr);

    const std::optional<MirrorConfig>& config() const { return _config; }
    // MirrorConfig::active of the current value; false while there is none.
    bool active() const { return _config && _config->active(); }

signals:
    void configChanged(const MirrorConfig& config);
    void activeChanged(bool active);

private:
    void _read();

    AppSettings& _settings;
    std::optional<MirrorConfig> _config;
};
