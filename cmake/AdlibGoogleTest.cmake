# GoogleTest for the test suite: an installed one, or, for a cross build that
# has none for its target, one built from source. Debian's googletest package
# puts the source in /usr/src/googletest:
#   -DADLIB_GTEST_SOURCE_DIR=/usr/src/googletest
# Both ways give the targets GTest::gtest and GTest::gtest_main.
set(ADLIB_GTEST_SOURCE_DIR "" CACHE PATH
    "GoogleTest source tree to build the tests against instead of an installed GoogleTest")

if(ADLIB_GTEST_SOURCE_DIR AND NOT TARGET GTest::gtest)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory("${ADLIB_GTEST_SOURCE_DIR}" "${PROJECT_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
  foreach(library gtest gtest_main gmock gmock_main)
    if(TARGET ${library})
      add_library(GTest::${library} ALIAS ${library})
    endif()
  endforeach()
endif()

if(NOT TARGET GTest::gtest)
  find_package(GTest REQUIRED)
endif()
