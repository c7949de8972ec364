# Node databases (tm_node_dbs): one database file per radio and the list "db.nodes", the move
# from a single database file, the store that lists, exports, imports and deletes node
# databases, the checks of imported files, the switch of the active node database, and the
# rule on a node's announced public key.
tarvolt_add_library(tm_node_dbs
  SOURCES
    node_db_error.h node_db_error.cpp
    node_db_list.h node_db_list.cpp
    node_db_files.h node_db_files.cpp
    node_db_migration.h node_db_migration.cpp
    node_db_entry.h
    imported_db_file.h imported_db_file.cpp
    node_db_store.h node_db_store.cpp
    active_node_db.h active_node_db.cpp
    key_update.h key_update.cpp
  LIBS tm_store tm_proto Qt6::Core)
