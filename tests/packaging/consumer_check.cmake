# One step of the consumer check, run by CTest as `cmake -P`:
#   STEP=install        install the build tree into PREFIX
#   STEP=find_package   build the consumer with find_package(adlib) against PREFIX and run it
#   STEP=pkg_config     compile the consumer with the flags of PREFIX's adlib.pc and run it
#   STEP=subdirectory   build the consumer with adlib added as a subdirectory and run it
#   STEP=msvc           compile the consumer as an MSVC user does (clang for the
#                       MSVC target, lld-link, PREFIX's adlib.lib) and run it
# Further variables: ADLIB_BINARY_DIR, ADLIB_SOURCE_DIR, CONFIG, WORK_DIR,
# GENERATOR, MAKE_PROGRAM, C_COMPILER, C_FLAGS, TOOLCHAIN_FILE, EMULATOR,
# TARGET_WINDOWS, MSVC_IMPORT_LIBRARY (whether adlib.lib is installed); for
# STEP=msvc also CLANG, LLD_LINK, MSVC_TARGET, SDK_INCLUDE and SDK_LIB.
cmake_minimum_required(VERSION 3.21)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " shown "${ARGN}")
    message(FATAL_ERROR "failed (${status}): ${shown}")
  endif()
endfunction()

function(configure_and_build source build)
  set(arguments -S "${source}" -B "${build}" -G "${GENERATOR}" -DCMAKE_BUILD_TYPE=${CONFIG}
      "-DCMAKE_C_COMPILER=${C_COMPILER}" ${ARGN})
  if(MAKE_PROGRAM)
    list(APPEND arguments "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}")
  endif()
  if(TOOLCHAIN_FILE)
    list(APPEND arguments "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE}")
  endif()
  file(REMOVE_RECURSE "${build}")
  run("${CMAKE_COMMAND}" ${arguments})
  run("${CMAKE_COMMAND}" --build "${build}" --config ${CONFIG})
endfunction()

# Runs the consumer in a scratch folder of its own, where it writes its
# catalogue and clip; its DLL, on Windows, lies beside it.
function(run_consumer program)
  list(LENGTH program found)
  if(NOT found EQUAL 1)
    message(FATAL_ERROR "expected one consumer program, found: '${program}'")
  endif()
  set(scratch "${WORK_DIR}/run-${STEP}")
  file(REMOVE_RECURSE "${scratch}")
  file(MAKE_DIRECTORY "${scratch}")
  execute_process(COMMAND ${EMULATOR} "${program}" WORKING_DIRECTORY "${scratch}" ${ARGN}
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the consumer failed (${status}): ${program}")
  endif()
endfunction()

set(prefix "${WORK_DIR}/prefix")
set(here "${CMAKE_CURRENT_LIST_DIR}")
if(TARGET_WINDOWS)
  set(exe_suffix ".exe")
else()
  set(exe_suffix "")
endif()

if(STEP STREQUAL "install")
  file(REMOVE_RECURSE "${prefix}")
  run("${CMAKE_COMMAND}" --install "${ADLIB_BINARY_DIR}" --config ${CONFIG} --prefix "${prefix}")
  if(TARGET_WINDOWS)
    set(expected bin/adlib.dll lib/libadlib.dll.a lib/adlib.def)
    if(MSVC_IMPORT_LIBRARY)
      list(APPEND expected lib/adlib.lib)
    endif()
  else()
    set(expected lib/libadlib.so lib/libadlib.so.1)
  endif()
  list(APPEND expected include/adlib.h lib/cmake/adlib/adlibConfig.cmake
       lib/cmake/adlib/adlibConfigVersion.cmake lib/pkgconfig/adlib.pc)
  foreach(file IN LISTS expected)
    if(NOT EXISTS "${prefix}/${file}")
      message(FATAL_ERROR "not installed: ${file}")
    endif()
  endforeach()

elseif(STEP STREQUAL "find_package")
  set(build "${WORK_DIR}/find_package")
  # A cross build searches for packages below its root paths only, so the
  # prefix becomes one of them there.
  configure_and_build("${here}/find_package" "${build}" "-DCMAKE_PREFIX_PATH=${prefix}"
                      "-DCMAKE_FIND_ROOT_PATH=${prefix}")
  file(GLOB_RECURSE program "${build}/consumer${exe_suffix}")
  run_consumer("${program}")

elseif(STEP STREQUAL "pkg_config")
  find_program(PKG_CONFIG NAMES pkg-config pkgconf REQUIRED)
  file(GLOB_RECURSE pc_file "${prefix}/adlib.pc")
  get_filename_component(pc_dir "${pc_file}" DIRECTORY)
  # PKG_CONFIG_LIBDIR, not _PATH: only the prefix under test is searched.
  set(ENV{PKG_CONFIG_LIBDIR} "${pc_dir}")
  execute_process(COMMAND "${PKG_CONFIG}" --cflags --libs "adlib >= 1"
                  OUTPUT_VARIABLE flags RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "pkg-config does not find adlib in ${pc_dir}")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  set(build "${WORK_DIR}/pkg_config")
  file(REMOVE_RECURSE "${build}")
  file(MAKE_DIRECTORY "${build}")
  set(program "${build}/consumer${exe_suffix}")
  # A cross build's C flags come first: they choose the target (-m32 for
  # 32-bit x86), which the .pc file, like any packager's, does not state.
  separate_arguments(build_flags UNIX_COMMAND "${C_FLAGS}")
  run("${C_COMPILER}" ${build_flags} "${here}/consumer/consumer.c" -o "${program}" ${flags})
  if(TARGET_WINDOWS)
    file(COPY "${prefix}/bin/adlib.dll" DESTINATION "${build}")
    run_consumer("${program}")
  else()
    # The library is found the way a packager's consumer finds it, through
    # the loader's path, not through an rpath baked into the program.
    set(ENV{LD_LIBRARY_PATH} "${pc_dir}/..")
    run_consumer("${program}")
  endif()

elseif(STEP STREQUAL "subdirectory")
  set(build "${WORK_DIR}/subdirectory")
  configure_and_build("${here}/subdirectory" "${build}" "-DADLIB_TREE=${ADLIB_SOURCE_DIR}"
                      "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}")
  file(GLOB_RECURSE program "${build}/consumer${exe_suffix}")
  run_consumer("${program}")

elseif(STEP STREQUAL "msvc")
  # Wine's headers and import libraries, which follow MSVC's, stand in for
  # the Windows SDK; the program uses the Universal C Runtime (ucrtbase.dll)
  # as MSVC's programs do, while adlib.dll keeps its own msvcrt.dll.
  set(build "${WORK_DIR}/msvc")
  file(REMOVE_RECURSE "${build}")
  file(MAKE_DIRECTORY "${build}")
  # Wine's 32-bit import libraries hold thunks without the mark of safe
  # exception handlers that an x86 link checks by default, so that check is
  # turned off for this program. (adlib.lib holds no such object: a test
  # in the Windows suite checks that.)
  set(link_options "")
  if(MSVC_TARGET MATCHES "^i686")
    set(link_options /safeseh:no)
  endif()
  run("${CLANG}" --target=${MSVC_TARGET} -nostdinc -isystem "${SDK_INCLUDE}/msvcrt"
      -isystem "${SDK_INCLUDE}/windows" "-I${prefix}/include" -std=c11 -Wall -Wextra -Werror
      -c "${here}/consumer/consumer.c" -o "${build}/consumer.obj")
  run("${LLD_LINK}" /nologo /subsystem:console /entry:mainCRTStartup /nodefaultlib ${link_options}
      "/out:${build}/consumer.exe" "${build}/consumer.obj" "${prefix}/lib/adlib.lib"
      "${SDK_LIB}/libucrtbase.a" "${SDK_LIB}/libkernel32.a")
  file(COPY "${prefix}/bin/adlib.dll" DESTINATION "${build}")
  run_consumer("${build}/consumer.exe")

else()
  message(FATAL_ERROR "unknown STEP '${STEP}'")
endif()
