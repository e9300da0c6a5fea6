# The tests write their SQLite files and PostgreSQL tables with the clients
# themselves; the library only reads.
target_link_libraries(test_datos PRIVATE PkgConfig::OVRIN_SQLITE3 PkgConfig::OVRIN_LIBPQ)
