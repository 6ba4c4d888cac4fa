# Every test source under tests/ (NAME_test.cpp) is named in the
# CMakeLists.txt of its own folder, or of the nearest folder above it that
# has one (tests/tool/unit/ is listed by tests/tool/). The test programs list their sources,
# so a file left out of the list compiles nowhere and its tests never run.
#   cmake -DTESTS_DIR=.../tests -P sources_listed.cmake
# Fails naming every source that no list names.
if(NOT TESTS_DIR)
  message(FATAL_ERROR "give -DTESTS_DIR=the tests/ folder")
endif()

file(GLOB_RECURSE sources RELATIVE "${TESTS_DIR}" "${TESTS_DIR}/*_test.cpp")
set(unlisted "")
foreach(source IN LISTS sources)
  get_filename_component(folder "${source}" DIRECTORY)
  get_filename_component(name "${source}" NAME)
  set(listing "")
  while(NOT EXISTS "${TESTS_DIR}/${folder}/CMakeLists.txt" AND NOT folder STREQUAL "")
    get_filename_component(folder "${folder}" DIRECTORY)
  endwhile()
  if(EXISTS "${TESTS_DIR}/${folder}/CMakeLists.txt")
    file(READ "${TESTS_DIR}/${folder}/CMakeLists.txt" listing)
  endif()
  string(REPLACE "." "\\." pattern "${name}")
  if(NOT listing MATCHES "(^|[ \t\n/])${pattern}([ \t\n)]|$)")
    list(APPEND unlisted "${source}")
  endif()
endforeach()

if(unlisted)
  list(JOIN unlisted "\n  " shown)
  message(FATAL_ERROR "test sources that no CMakeLists.txt of their folder lists:\n  ${shown}")
endif()
