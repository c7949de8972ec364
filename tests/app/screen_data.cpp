/*
 * Hands out what the container holds: each getter asks the container, or its live sources, at the
 * moment of the call, and nothing is cached here. The only state is the reference given to the
 * constructor, so the container must outlive this object. Changes of the two radio facts are
 * passed on signal to signal, after which a binding rereads the getter.
 */
#include "screen_data.h"

#include "app/provider_container.h"
#include "store/live_sources.h"

ScreenData::ScreenData(ProviderContainer& container, QObject* parent) : QObject(parent), _container(container) {
    LiveSources& sources = _container.liveSources();
    connect(&sources, &LiveSources::canSendChanged, this, &ScreenData::canSendChanged);
    connect(&sources, &LiveSources::ownNodeNumChanged, this, &ScreenData::ownNodeNumChanged);
}

SettingValues* ScreenData::settings() const { return &_container.settingValues(); }

ChatProviders* ScreenData::chat() const { return &_container.chatProviders(); }

NodeProviders* ScreenData::nodes() const { return &_container.nodeProviders(); }

MapProviders* ScreenData::map() const { return &_container.mapProviders(); }

RadioConfig* ScreenData::radioConfig() const { return &_container.radioConfigProvider(); }

NodeDbActions* ScreenData::nodeDbs() const { return &_container.nodeDbActionsProvider(); }

PositionSharing* ScreenData::positionSharing() const { return &_container.positionServiceProvider(); }

UpdateBadge* ScreenData::update() const { return &_container.updateBadgeProvider(); }

bool ScreenData::canSend() const { return _container.liveSources().canSend(); }

// An empty optional becomes 0, so QML gets a plain number.
qint64 ScreenData::ownNodeNum() const { return _container.liveSources().ownNodeNum().value_or(0); }
