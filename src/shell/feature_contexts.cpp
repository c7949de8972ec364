/*
 * Builds the feature contexts over one shared provider container, owns them, and lends them to QML
 * engines. attach passes plain pointers and changes nothing here, so it can serve several engines,
 * but none may use a context after this object is gone.
 */
#include "shell/feature_contexts.h"

#include "chat/ui/chat_context.h"
#include "config/ui/config_context.h"
#include "config/ui/platform_file_dialogs.h"
#include "connection/ui/connection_context.h"
#include "kit/engine_context.h"
#include "map/ui/map_context.h"
#include "nodes/ui/nodes_context.h"
#include "report/ui/report_context.h"
#include "settings/ui/settings_context.h"
#include "shell/local_notifier.h"
#include "shell/shell_services.h"

// Members are initialised in the order the header declares them, whatever the order of this list.
FeatureContexts::FeatureContexts(ProviderContainer& providers, ShellServices& shell)
    : _map(std::make_unique<MapContext>(providers)),
      _chat(std::make_unique<ChatContext>(providers)),
      _connection(std::make_unique<ConnectionContext>(providers)),
      _report(std::make_unique<ReportContext>(providers)),
      _config(std::make_unique<ConfigContext>(providers, std::make_shared<PlatformFileDialogs>())),
      // The application settings page asks the notifier when a notification switch is turned on.
      _settings(std::make_unique<SettingsContext>(providers, std::make_shared<PlatformFileDialogs>(),
                                                  [&shell] {
                                                      // Looked up at each request, not at construction;
                                                      // without a notifier nothing is asked. The lambda
                                                      // holds shell by reference, so shell must outlive
                                                      // its use.
                                                      if (LocalNotifier* notifier = shell.notifier())
                                                          notifier->requestPermission();
                                                  })),
      _nodes(std::make_unique<NodesContext>(providers)) {}

// Defined here because unique_ptr can delete the contexts only where their types are complete.
FeatureContexts::~FeatureContexts() = default;

void FeatureContexts::attach(QQmlEngine& engine) const {
    enginecontext::attach(engine, _map.get());
    enginecontext::attach(engine, _chat.get());
    enginecontext::attach(engine, _connection.get());
    enginecontext::attach(engine, _report.get());
    enginecontext::attach(engine, _config.get());
    enginecontext::attach(engine, _settings.get());
    enginecontext::attach(engine, _nodes.get());
}
