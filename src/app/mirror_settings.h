#pragma once

#include "mirror/mirror_config.h"

#include <QObject>

#include <memory>
#include <optional>

class AppDatabase;
class LiveQuery;

// The mirror settings ("mirror.enabled", "mirror.address") as one MirrorConfig, read from every
// settings change of a database and passed on only when the value differs from the previous one,
// so that writes of other settings leave the mirror's users alone. None until the first read.
class MirrorSettings : public QObject {
    Q_OBJECT

public:
    explicit MirrorSettings(AppDatabase& db, QObject* parent = nullptr);
    ~MirrorSettings() override;

    const std::optional<MirrorConfig>& config() const { return _config; }
    // MirrorConfig::active of the current value; false while there is none.
    bool active() const { return _config && _config->active(); }

signals:
    void configChanged(const MirrorConfig& config);
    void activeChanged(bool active);

private:
    std::optional<MirrorConfig> _config;
    std::unique_ptr<LiveQuery> _watch;
};
