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
  # GoogleTest's sources are not this project's: they build without its
  # warning options (-Werror would stop the build at a warning of theirs
  # that a newer compiler gives) but with its sanitizers and coverage.
  get_property(adlib_compile_options DIRECTORY PROPERTY COMPILE_OPTIONS)
  set(adlib_gtest_compile_options ${adlib_compile_options})
  list(REMOVE_ITEM adlib_gtest_compile_options ${ADLIB_WARNING_OPTIONS})
  set_property(DIRECTORY PROPERTY COMPILE_OPTIONS ${adlib_gtest_compile_options})
  add_subdirectory("${ADLIB_GTEST_SOURCE_DIR}" "${PROJECT_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
  set_property(DIRECTORY PROPERTY COMPILE_OPTIONS ${adlib_compile_options})
  foreach(library gtest gtest_main gmock gmock_main)
    if(TARGET ${library})
      add_library(GTest::${library} ALIAS ${library})
    endif()
  endforeach()
endif()

if(NOT TARGET GTest::gtest)
  find_package(GTest REQUIRED)
endif()
