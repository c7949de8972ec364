#pragma once

#include <memory>

class ChatContext;
class ConfigContext;
class ConnectionContext;
class MapContext;
class NodesContext;
class ProviderContainer;
class QQmlEngine;
class ReportContext;
class SettingsContext;
class ShellServices;

// Each feature's context, through which its screens reach the program: made at start-up over the
// run's provider container and the shell's services, attached to every engine that shows the
// program's screens, and destroyed at the orderly exit in the reverse order of their making.
class FeatureContexts {
public:
    FeatureContexts(ProviderContainer& providers, ShellServices& shell);
    ~FeatureContexts();
    FeatureContexts(const FeatureContexts&) = delete;
    FeatureContexts& operator=(const FeatureContexts&) = delete;

    // The objects `engine` makes find their feature's context from now on.
    void attach(QQmlEngine& engine) const;

private:
    // In the order of their making (the layers' order); members go in the reverse order.
    std::unique_ptr<MapContext> _map;
    std::unique_ptr<ChatContext> _chat;
    std::unique_ptr<ConnectionContext> _connection;
    std::unique_ptr<ReportContext> _report;
    std::unique_ptr<ConfigContext> _config;
    std::unique_ptr<SettingsContext> _settings;
    std::unique_ptr<NodesContext> _nodes;
};
