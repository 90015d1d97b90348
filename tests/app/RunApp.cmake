# Runs the application for one case (APP, CASE) and checks its exit status and output.
set(env)
set(args)
set(expected_status 0)
set(expected_output)
if(CASE STREQUAL "version")
  set(args --version)
  set(expected_output "^merchant-app [0-9]+\\.[0-9]+\\.[0-9]+\n$")
elseif(CASE STREQUAL "help")
  set(args --help)
  set(expected_output "--settings-dir.*--idiom phone\\|tablet.*--server.*--ca-file.*--status-host.*--tracking-host.*--log-host.*--version")
elseif(CASE STREQUAL "bad_option")
  set(args --no-such-option)
  set(expected_status 2)
elseif(CASE STREQUAL "test_host")
  set(env MC_TEST_HOST=1)
  set(args --headless --run-seconds 0.2)
elseif(CASE STREQUAL "demo")
  set(args --demo --headless --run-seconds 2)
  set(expected_output "step: language chosen\n.*step: defaults file loaded\n.*step: country block: not applied\n.*demo: automatic login: restored the stored login.*demo: alert on screen: \"Update\".*stand-in received GET /mx/v1/mobile/groundcontrol.*merchant-app: finished")
else()
  message(FATAL_ERROR "unknown case ${CASE}")
endif()

execute_process(
  COMMAND ${CMAKE_COMMAND} -E env MC_SETTINGS_DIR=${CMAKE_CURRENT_BINARY_DIR}/app-${CASE}-settings ${env} ${APP} ${args}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  TIMEOUT 45)
if(NOT status STREQUAL "${expected_status}")
  message(FATAL_ERROR "exit status ${status}, expected ${expected_status}\n${output}\n${errors}")
endif()
if(expected_output AND NOT output MATCHES "${expected_output}")
  message(FATAL_ERROR "unexpected output:\n${output}\n${errors}")
endif()
message(STATUS "${output}")
