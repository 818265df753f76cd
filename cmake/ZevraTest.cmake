# zevra_add_test(<name>
#   SOURCES <file>...            the test program's sources
#   [LIBRARIES <target>...]      linked privately, GoogleTest's main always
#   [DEFINITIONS <NAME=value>...] compile definitions
#   [INCLUDES <dir>...]          extra include directories
#   [DEPENDS <target>...]        built first (modules loaded at run time)
#   [DISPLAY bare|wm]            runs on an X server of its own, with a window
#                                manager for wm
#   [NO_DISPLAY]                 runs with DISPLAY unset
#   [TIMEOUT <seconds>]
#   [EXPORTS]                    the executable exports its symbols (resource
#                                tables are found by symbol lookup)
#   [ENVIRONMENT <VAR=value>...]
#   [PREFIX <prefix>]            prefix of the discovered tests' names
#   [LABELS <label>...])
# adds a GoogleTest program whose tests CTest discovers one by one.
include_guard(GLOBAL)
include(GoogleTest)

function(zevra_add_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "NO_DISPLAY;EXPORTS" "DISPLAY;TIMEOUT;PREFIX"
    "SOURCES;LIBRARIES;DEFINITIONS;INCLUDES;DEPENDS;ENVIRONMENT;LABELS")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "zevra_add_test(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_SOURCES)
    message(FATAL_ERROR "zevra_add_test(${name}): no SOURCES")
  endif()
  if(arg_DISPLAY AND arg_NO_DISPLAY)
    message(FATAL_ERROR "zevra_add_test(${name}): DISPLAY and NO_DISPLAY exclude each other")
  endif()

  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} GTest::gtest_main)
  if(arg_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${arg_DEFINITIONS})
  endif()
  if(arg_INCLUDES)
    target_include_directories(${name} PRIVATE ${arg_INCLUDES})
  endif()
  if(arg_DEPENDS)
    add_dependencies(${name} ${arg_DEPENDS})
  endif()
  if(arg_EXPORTS)
    set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON)
  endif()

  # The environment goes through a launcher: test discovery passes only the
  # first entry of a multi-valued ENVIRONMENT property on to the tests.
  set(launcher)
  if(arg_ENVIRONMENT OR arg_NO_DISPLAY)
    set(launcher ${CMAKE_COMMAND} -E env)
    if(arg_NO_DISPLAY)
      list(APPEND launcher --unset=DISPLAY)
    endif()
    list(APPEND launcher ${arg_ENVIRONMENT})
  endif()
  if(arg_DISPLAY)
    # Discovery and the tests go through the same launcher; this one starts a
    # server for a run of the tests and none for their listing.
    list(APPEND launcher ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/with-test-display.sh)
    if(arg_DISPLAY STREQUAL "wm")
      list(APPEND launcher --wm)
    elseif(NOT arg_DISPLAY STREQUAL "bare")
      message(FATAL_ERROR "zevra_add_test(${name}): DISPLAY is bare or wm, not ${arg_DISPLAY}")
    endif()
    list(APPEND launcher --)
  endif()
  if(launcher)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${launcher}")
  endif()

  set(properties)
  if(arg_TIMEOUT)
    list(APPEND properties TIMEOUT ${arg_TIMEOUT})
  endif()
  if(arg_LABELS)
    list(APPEND properties LABELS "${arg_LABELS}")
  endif()
  set(prefix)
  if(arg_PREFIX)
    set(prefix TEST_PREFIX ${arg_PREFIX})
  endif()
  gtest_discover_tests(${name} ${prefix} PROPERTIES ${properties})
endfunction()
