# Compares the built libadlib.so.1 with its committed ABI baseline, by
# abidiff: any change to the exported functions (one added or removed),
# their signatures, the layouts of the types they take (AudioClip,
# AudioItemRecord) or the SONAME fails.
#
# abidiff reads the types from the debug information; a library without it
# would be compared by its symbols alone, and a changed layout would pass.
# So a library built without -g (a plain Release build) is not compared:
# the library is built again here as the baseline was (Release with -g, the
# library alone, with the same toolchain) and that copy is compared. With
# debug information the build type does not matter: the baseline is a
# Release build's, and Debug, RelWithDebInfo and the sanitizer builds
# describe the same exported types.
#
#   cmake -DLIBRARY=... -DBASELINE=... -DABIDIFF=... -DREADELF=...
#         -DSOURCE_DIR=... -DWORK_DIR=... [-DTOOLCHAIN_FILE=...] -P abi_check.cmake
cmake_minimum_required(VERSION 3.16)

file(STRINGS "${BASELINE}" described REGEX "name='AudioClip'")
if(NOT described)
  message(FATAL_ERROR "${BASELINE} describes no AudioClip: it was made from a library without debug "
                      "information; remake it with scripts/abi-baseline.sh")
endif()

execute_process(COMMAND "${READELF}" -S --wide "${LIBRARY}" OUTPUT_VARIABLE sections RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "readelf cannot read ${LIBRARY}")
endif()
set(compared "${LIBRARY}")
if(NOT sections MATCHES "\\.debug_info")
  message(STATUS "${LIBRARY} has no debug information: building the library as the baseline was, in ${WORK_DIR}")
  set(toolchain "")
  if(TOOLCHAIN_FILE)
    set(toolchain "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE}")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${WORK_DIR}" ${toolchain}
                          -DCMAKE_BUILD_TYPE=Release "-DCMAKE_C_FLAGS_RELEASE=-O3 -DNDEBUG -g"
                          "-DCMAKE_CXX_FLAGS_RELEASE=-O3 -DNDEBUG -g"
                          -DADLIB_TESTS=OFF -DADLIB_TOOLS=OFF -DADLIB_INSTALL=OFF -DADLIB_PYTHON_WHEEL=OFF
                  OUTPUT_QUIET RESULT_VARIABLE status)
  if(status EQUAL 0)
    execute_process(COMMAND "${CMAKE_COMMAND}" --build "${WORK_DIR}" --target adlib
                    OUTPUT_QUIET RESULT_VARIABLE status)
  endif()
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the library could not be built in ${WORK_DIR}")
  endif()
  get_filename_component(name "${LIBRARY}" NAME)
  set(compared "${WORK_DIR}/src/${name}")
endif()

# No default suppressions: every difference counts.
execute_process(COMMAND "${ABIDIFF}" --no-default-suppression --fail-no-debug-info --no-show-locs
                        "${BASELINE}" "${compared}"
                OUTPUT_VARIABLE report ERROR_VARIABLE report RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the ABI of ${compared} differs from ${BASELINE} (abidiff status ${status}):\n${report}\n"
                      "An intended change updates the baseline in the same commit: "
                      "bash scripts/abi-baseline.sh (--arch i686 for the 32-bit one).")
endif()
message(STATUS "the ABI of ${compared} is that of ${BASELINE}")
