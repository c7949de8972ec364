#pragma once

#include "core/proto/messages.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class LiveQuery;
class LiveSources;

// The radio's own-device facts from the active node database's own-node record: the firmware
// version ("" without a record or a version) and the device metadata (none without). Unreadable
// metadata, or a read of the record that fails, puts it into its error state (ready, with the
// reason) until the record is read again.
class OwnDevice : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(QString firmware READ firmware NOTIFY changed)
    Q_PROPERTY(bool hasMetadata READ hasMetadata NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    explicit OwnDevice(LiveSources& sources, QObject* parent = nullptr);
    ~OwnDevice() override;

    bool ready() const { return _ready; }
    const QString& firmware() const { return _firmware; }
    const std::optional<durazodaze::DeviceMetadata>& metadata() const { return _metadata; }
    bool hasMetadata() const { return _metadata.has_value(); }
    const QString& error() const { return _error; }

signals:
    void changed();

private:
    void _bind();

    LiveSources& _sources;
    std::unique_ptr<LiveQuery> _watch;
    bool _ready = false;
    QString _firmware;
    std::optional<durazodaze::DeviceMetadata> _metadata;
    QString _error;
};
