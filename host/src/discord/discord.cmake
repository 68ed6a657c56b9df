# The Discord activity: wire format, socket search and the process's one connection. No
# toolkit code; the core links it because the own commands call it.
target_sources(nerith_host_core PRIVATE
  src/discord/ipc.cpp
  src/discord/presence.cpp
  src/discord/wire.cpp
  src/discord/worker.cpp)

# Against a fake Discord client listening on a Unix socket in a temporary folder.
add_executable(nerith_discord_tests
  src/discord/wire_test.cpp
  src/discord/presence_test.cpp
  src/core/own_commands_test.cpp)
target_link_libraries(nerith_discord_tests PRIVATE nerith_host_core GTest::gtest_main)
gtest_discover_tests(nerith_discord_tests TEST_PREFIX "host.discord." DISCOVERY_TIMEOUT 30
  PROPERTIES TIMEOUT 60)
