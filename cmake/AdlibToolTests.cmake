# A GoogleTest program that runs the built tool, as the tests of tests/tool,
# tests/tool/voice and tests/media are: made of SOURCES and the tool runner
# (tests/tool/tool_runner.cpp), which finds the tool by ADLIB_TOOL_FILE and
# starts it with ADLIB_TOOL_LAUNCHER before it.
#
#   adlib_add_tool_test_program(TARGET SOURCES...)
#
# A cross build for another Linux runs its tests under an emulator, and the
# tool that they start must run under it too (a Windows build's tests start
# it inside Wine already). The emulator's words are joined by spaces.
set(ADLIB_TOOL_LAUNCHER "")
if(CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR AND NOT WIN32)
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " ADLIB_TOOL_LAUNCHER)
endif()

function(adlib_add_tool_test_program target)
  add_executable(${target} ${PROJECT_SOURCE_DIR}/tests/tool/tool_runner.cpp ${ARGN})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/tool)
  target_link_libraries(${target} PRIVATE adlib adlib_test_support GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE
    ADLIB_TOOL_FILE="$<TARGET_FILE:adlib_tool>"
    ADLIB_TOOL_LAUNCHER="${ADLIB_TOOL_LAUNCHER}"
    ADLIB_EXAMPLE_VOICE_DIR="${PROJECT_SOURCE_DIR}/examples/voice")
  # Every test finds the tool (and its media part) built.
  add_dependencies(${target} adlib_tool)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
endfunction()
