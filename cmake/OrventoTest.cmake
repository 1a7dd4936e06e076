# orvento_add_test(<name> SOURCES <files...> [LIBS <targets...>])
# One QtTest executable per area. Every test runs offscreen with its own temporary HOME, XDG_* and
# APPDATA folders (see tests/support/run_test.sh), so no test touches the user's files.
function(orvento_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  orvento_warnings(${name})
  target_link_libraries(${name} PRIVATE app_intern orvento_test_support Qt6::Test ${ARG_LIBS})
  target_link_options(${name} PRIVATE "LINKER:--as-needed")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  add_test(NAME ${name}
           COMMAND "${CMAKE_SOURCE_DIR}/tests/support/run_test.sh" $<TARGET_FILE:${name}>)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ORVENTO_SOURCE_DIR=${CMAKE_SOURCE_DIR};ORVENTO_BINARY_DIR=${CMAKE_BINARY_DIR}")
endfunction()
