#pragma once

#include "config/ui/channel_rows_model.h"
#include "config/ui/config_link.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>

class LiveChannels;

// The channel list: the active slots by index with their titles, role texts and locks, and the
// lowest free slot 1..7 that "Добавить канал" opens. Needs no radio: it follows the stored rows
// and the stored preset.
class ChannelsController : public QObject, public ConfigLink {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(ChannelRowsModel* rows READ rows CONSTANT)
    // The free slot to add, -1 when slots 1..7 are all active.
    Q_PROPERTY(int addIndex READ addIndex NOTIFY changed)

public:
    explicit ChannelsController(ConfigContext* context = nullptr, QObject* parent = nullptr);

    ChannelRowsModel* rows() { return &_rows; }
    int addIndex() const { return _addIndex; }

    // The address of a slot's editor; of a new channel with "?new=1".
    Q_INVOKABLE static QString editorAddress(int index, bool isNew = false);

signals:
    void changed();

private:
    void contextSet() override;
    void _update();

    LiveChannels* _channels = nullptr;
    ChannelRowsModel _rows;
    int _addIndex = -1;
};
