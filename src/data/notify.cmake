# Alerts (tm_notify): the watchers that turn new message and traceroute rows of the active node
# database into notification records, the rules behind them and the register of open chats.
tarvolt_add_library(tm_notify
  SOURCES
    notify/alert_kind.h
    notify/alert_settings.h
    notify/alert_context.h
    notify/message_alert.h
    notify/message_alerts.h notify/message_alerts.cpp
    notify/open_chats.h notify/open_chats.cpp
    notify/alert_watcher.h notify/alert_watcher.cpp
    notify/trace_alert.h
    notify/trace_alert_watcher.h notify/trace_alert_watcher.cpp
    notify/trace_payload.h notify/trace_payload.cpp
    notify/alert_notification.h notify/alert_notification.cpp
  LIBS tm_node_rules tm_store tm_proto Qt6::Core)
