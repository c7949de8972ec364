#pragma once

#include "app/position_sharing.h"
#include "chat/chat_providers.h"
#include "map/map_providers.h"
#include "nodes/node_providers.h"
#include "settings/node_db_actions.h"
#include "settings/radio_config.h"
#include "settings/setting_values.h"
#include "settings/update_badge.h"

#include <QObject>

class LiveSources;
class ProviderContainer;

// The providers QML binds to, in one object for the test that binds to them: each is made on first use by the
// container, owned by it and kept for the run. Also the two radio facts most screens follow.
class ScreenData : public QObject {
    Q_OBJECT
    Q_PROPERTY(SettingValues* settings READ settings CONSTANT)
    Q_PROPERTY(ChatProviders* chat READ chat CONSTANT)
    Q_PROPERTY(NodeProviders* nodes READ nodes CONSTANT)
    Q_PROPERTY(MapProviders* map READ map CONSTANT)
    Q_PROPERTY(RadioConfig* radioConfig READ radioConfig CONSTANT)
    Q_PROPERTY(NodeDbActions* nodeDbs READ nodeDbs CONSTANT)
    Q_PROPERTY(PositionSharing* positionSharing READ positionSharing CONSTANT)
    Q_PROPERTY(UpdateBadge* update READ update CONSTANT)
    // Sending controls are enabled only while this is true.
    Q_PROPERTY(bool canSend READ canSend NOTIFY canSendChanged)
    // The radio's own node number; 0 while it has not reported itself.
    Q_PROPERTY(qint64 ownNodeNum READ ownNodeNum NOTIFY ownNodeNumChanged)

public:
    explicit ScreenData(ProviderContainer& container, QObject* parent = nullptr);

    SettingValues* settings() const;
    ChatProviders* chat() const;
    NodeProviders* nodes() const;
    MapProviders* map() const;
    RadioConfig* radioConfig() const;
    NodeDbActions* nodeDbs() const;
    PositionSharing* positionSharing() const;
    UpdateBadge* update() const;
    bool canSend() const;
    qint64 ownNodeNum() const;

signals:
    void canSendChanged();
    void ownNodeNumChanged();

private:
    ProviderContainer& _container;
};
