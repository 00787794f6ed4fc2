# The score server: the request handling as a library (no sockets, no main) that the server,
# its tests and the fuzz target share, and the Beast front end on top of it.
find_package(Boost 1.81 REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(PostgreSQL REQUIRED)
find_package(PNG REQUIRED)
find_package(Threads REQUIRED)

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/server/server.ini)
file(READ ${CMAKE_SOURCE_DIR}/server/server.ini QUILLARO_SERVER_INI_TEXT)
configure_file(server/server_defaults.cpp.in ${CMAKE_BINARY_DIR}/generated/server_defaults.cpp @ONLY)

# The game and the server must agree on Base64, UTF-8 and the access codes, so they share that code.
add_library(quillaro_server_core STATIC
  server/query.cpp server/storage.cpp server/sqlite_storage.cpp server/pg_storage.cpp
  server/schema.cpp server/group_commit.cpp server/top_list.cpp server/moderate.cpp
  server/rate_limit.cpp server/identicon.cpp server/service.cpp server/puzzles.cpp server/metrics.cpp server/log.cpp
  platform/base64.cpp platform/utf8.cpp runtime/settings.cpp
  ${CMAKE_BINARY_DIR}/generated/settings_defaults.cpp ${CMAKE_BINARY_DIR}/generated/server_defaults.cpp)
target_include_directories(quillaro_server_core PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(quillaro_server_core PUBLIC SQLite::SQLite3 PostgreSQL::PostgreSQL PNG::PNG)

add_executable(quillaro-server server/main.cpp server/http_server.cpp server/http_reply.cpp server/static_site.cpp server/http_request.cpp
  server/admin.cpp server/connection_limits.cpp)
target_link_libraries(quillaro-server PRIVATE quillaro_server_core Boost::headers Threads::Threads)

# The benchmark's yardstick for submissions: the same statements with no server around them.
add_executable(quillaro_submit_reference bench/server/submit_reference.cpp server/schema.cpp)
target_include_directories(quillaro_submit_reference PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(quillaro_submit_reference PRIVATE SQLite::SQLite3)

add_executable(quillaro_server_tests tests/server/server_test.cpp tests/server/abuse_test.cpp
  tests/server/deadline_test.cpp tests/server/e2e_test.cpp tests/server/http_test.cpp
  tests/server/static_site_test.cpp tests/server/group_commit_test.cpp tests/server/top_list_test.cpp
  tests/server/rate_limit_test.cpp)
target_link_libraries(quillaro_server_tests PRIVATE quillaro_server_core Boost::headers
  GTest::gtest GTest::gtest_main Threads::Threads)
target_compile_definitions(quillaro_server_tests PRIVATE
  QUILLARO_SERVER_BINARY="$<TARGET_FILE:quillaro-server>" QUILLARO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  QUILLARO_GAME_BINARY="$<TARGET_FILE:quillaro>")
add_dependencies(quillaro_server_tests quillaro-server quillaro)
if(TARGET quillaro_levelgen)  # the puzzles command prints what the level tool imports
  target_compile_definitions(quillaro_server_tests PRIVATE QUILLARO_LEVELGEN="$<TARGET_FILE:quillaro_levelgen>")
  add_dependencies(quillaro_server_tests quillaro_levelgen)
endif()
gtest_discover_tests(quillaro_server_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS server)

# The README's nginx configuration, run for real: its logs hold no query string.
add_test(NAME nginx_logs_hold_no_query COMMAND bash ${CMAKE_SOURCE_DIR}/tests/server/nginx_logs.sh
  $<TARGET_FILE:quillaro-server>)
set_tests_properties(nginx_logs_hold_no_query PROPERTIES SKIP_RETURN_CODE 77 LABELS server)
if(QUILLARO_SANITIZE)
  # UBSan's vptr check fires inside Beast's own stable_async_base destructor when a write
  # fails as it starts (out of descriptors); AddressSanitizer, still on, finds that memory sound.
  target_compile_options(quillaro-server PRIVATE -fno-sanitize=vptr)
endif()
