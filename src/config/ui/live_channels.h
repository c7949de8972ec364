#pragma once

#include "store/tables/mesh_channel.h"

#include <QList>
#include <QObject>

#include <memory>

class LiveQuery;
class LiveSources;

// The channel slots stored in the active node database, live: unknown until the first read,
// then every slot by index, again after every change and after a node-database switch.
class LiveChannels : public QObject {
    Q_OBJECT

public:
    explicit LiveChannels(LiveSources& sources, QObject* parent = nullptr);
    ~LiveChannels() override;

    bool known() const { return _known; }
    // Every stored slot, disabled ones included (empty while unknown).
    const QList<MeshChannel>& rows() const { return _rows; }

signals:
    void changed();

private:
    void _bind();

    LiveSources& _sources;
    std::unique_ptr<LiveQuery> _watch;
    QList<MeshChannel> _rows;
    bool _known = false;
};
