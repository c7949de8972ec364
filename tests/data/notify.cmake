# Tests of the alerts: the message rules, payloads and the open-chat register in memory, and the
# watchers on real database files in a temporary folder with a fixed clock.
tarvolt_add_test(notify_test
  SOURCES
    notify/message_alerts_test.cpp
    notify/payloads_test.cpp
    notify/alert_db_fixture.h
    notify/alert_watcher_test.cpp
    notify/trace_alert_watcher_test.cpp
  LIBS tm_notify tm_chat_rules)
