# The local store: a node-database download written row by row under live queries, against a
# bulk insert of the same rows.
tarvolt_add_bench(store_bench SOURCES store_bench.cpp LIBS tm_store)
