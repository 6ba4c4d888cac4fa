# One step of the consumer check, run by CTest as `cmake -P`:
#   STEP=install        install the build tree into PREFIX
#   STEP=find_package   build the consumer with find_package(adlib) against PREFIX and run it
#   STEP=pkg_config     compile the consumer with the flags of PREFIX's adlib.pc and run it
#   STEP=subdirectory   build the consumer with adlib added as a subdirectory and run it
#   STEP=msvc           compile the consumer as an MSVC user does (clang for the
#                       MSVC target, lld-link, PREFIX's adlib.lib) and run it
#   STEP=system_prefix  configure adlib for /usr and elsewhere: the tool's run path
# Further variables: ADLIB_BINARY_DIR, ADLIB_SOURCE_DIR, CONFIG, WORK_DIR,
# GENERATOR, MAKE_PROGRAM, C_COMPILER, C_FLAGS, TOOLCHAIN_FILE, EMULATOR,
# TARGET_WINDOWS, MSVC_IMPORT_LIBRARY (whether adlib.lib is installed),
# TOOL_BUILT (1 when the build tree holds the tool, which is then installed),
# TOOL_RUNS_ALONE (1 when the installed tool should start without help),
# MEDIA_PART_BUILT (1 when the tool's media part is built and installed); for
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
      "-DCMAKE_C_COMPILER=${C_COMPILER}" "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}" ${ARGN})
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

# Runs a consumer in a scratch folder of its own, where it writes its
# catalogue and clip; its DLL, on Windows, lies beside it.
function(run_consumer program)
  list(LENGTH program found)
  if(NOT found EQUAL 1)
    message(FATAL_ERROR "expected one consumer program, found: '${program}'")
  endif()
  get_filename_component(name "${program}" NAME_WE)
  set(scratch "${WORK_DIR}/run-${STEP}-${name}")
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
  list(APPEND expected include/adlib.hpp)
  if(TOOL_BUILT)
    list(APPEND expected bin/adlib${exe_suffix})
  endif()
  if(MEDIA_PART_BUILT)
    list(APPEND expected libexec/adlib/adlib-media)
  endif()
  foreach(file IN LISTS expected)
    if(NOT EXISTS "${prefix}/${file}")
      message(FATAL_ERROR "not installed: ${file}")
    endif()
  endforeach()
  # The installed tool starts from the fresh prefix on its own: no loader
  # path leads it to the library.
  if(TOOL_RUNS_ALONE)
    unset(ENV{LD_LIBRARY_PATH})
    execute_process(COMMAND ${EMULATOR} "${prefix}/bin/adlib${exe_suffix}" --version
                    OUTPUT_VARIABLE shown ERROR_VARIABLE error RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT shown MATCHES "^adlib [0-9]+\\.[0-9]+\\.[0-9]+")
      message(FATAL_ERROR "the installed tool does not start (${status}): ${shown}${error}")
    endif()
    # A media command runs in the installed media part, found beside the
    # installed tool.
    if(MEDIA_PART_BUILT)
      execute_process(COMMAND "${prefix}/bin/adlib" conform --help
                      OUTPUT_VARIABLE shown ERROR_VARIABLE error RESULT_VARIABLE status)
      if(NOT status EQUAL 0 OR NOT shown MATCHES "Usage: adlib conform")
        message(FATAL_ERROR "the installed tool does not run its media part (${status}): ${shown}${error}")
      endif()
    endif()
  endif()

elseif(STEP STREQUAL "system_prefix")
  # Installed into /usr, where the linker looks anyway, the tool gets no
  # run path (distribution packages must not carry one); elsewhere it gets
  # one relative to itself. Configuring is enough to see it in the
  # generated install script.
  foreach(case "/usr;NO" "${WORK_DIR}/anywhere;YES")
    list(GET case 0 install_prefix)
    list(GET case 1 want_rpath)
    set(build "${WORK_DIR}/system_prefix")
    file(REMOVE_RECURSE "${build}")
    run("${CMAKE_COMMAND}" -S "${ADLIB_SOURCE_DIR}" -B "${build}" -G "${GENERATOR}" -DADLIB_TESTS=OFF
        "-DCMAKE_INSTALL_PREFIX=${install_prefix}" "-DCMAKE_C_COMPILER=${C_COMPILER}"
        "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}")
    file(READ "${build}/tools/cmake_install.cmake" script)
    string(FIND "${script}" "$ORIGIN" at)
    if(want_rpath AND at EQUAL -1)
      message(FATAL_ERROR "installed into ${install_prefix}, the tool gets no run path")
    elseif(NOT want_rpath AND NOT at EQUAL -1)
      message(FATAL_ERROR "installed into ${install_prefix}, the tool gets a run path")
    endif()
  endforeach()

elseif(STEP STREQUAL "find_package")
  set(build "${WORK_DIR}/find_package")
  # A cross build searches for packages below its root paths only, so the
  # prefix becomes one of them there.
  configure_and_build("${here}/find_package" "${build}" "-DCMAKE_PREFIX_PATH=${prefix}"
                      "-DCMAKE_FIND_ROOT_PATH=${prefix}")
  foreach(name consumer consumer_hpp)
    file(GLOB_RECURSE program "${build}/${name}${exe_suffix}")
    run_consumer("${program}")
  endforeach()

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
  set(program_hpp "${build}/consumer_hpp${exe_suffix}")
  if(TARGET_WINDOWS)
    # The C++ runtime inside the program, as in the rest of the build; not
    # -static, which would refuse adlib's import library.
    set(static_runtime -static-libgcc -static-libstdc++ -Wl,-Bstatic -lstdc++ -lwinpthread -Wl,-Bdynamic)
  endif()
  run("${CXX_COMPILER}" ${build_flags} -std=c++17 "${here}/consumer/consumer_hpp.cpp" -o "${program_hpp}" ${flags} ${static_runtime})
  if(TARGET_WINDOWS)
    file(COPY "${prefix}/bin/adlib.dll" DESTINATION "${build}")
  else()
    # The library is found the way a packager's consumer finds it, through
    # the loader's path, not through an rpath baked into the program.
    set(ENV{LD_LIBRARY_PATH} "${pc_dir}/..")
  endif()
  run_consumer("${program}")
  run_consumer("${program_hpp}")

elseif(STEP STREQUAL "subdirectory")
  set(build "${WORK_DIR}/subdirectory")
  # GoogleTest and CLI11 are hidden from the consumer's build: their
  # packages cannot be found and no header search reaches the system's
  # include folders, so any use of them would fail the configure.
  set(hide "${WORK_DIR}/hide-test-and-tool-packages.cmake")
  file(WRITE "${hide}" [=[
set(CMAKE_DISABLE_FIND_PACKAGE_GTest ON CACHE BOOL "")
set(CMAKE_DISABLE_FIND_PACKAGE_CLI11 ON CACHE BOOL "")
set(CMAKE_DISABLE_FIND_PACKAGE_benchmark ON CACHE BOOL "")
set(CMAKE_IGNORE_PATH /usr/include /usr/local/include /usr/src/googletest CACHE STRING "")
]=])
  configure_and_build("${here}/subdirectory" "${build}" "-DADLIB_TREE=${ADLIB_SOURCE_DIR}" -C "${hide}")
  foreach(name consumer consumer_hpp)
    file(GLOB_RECURSE program "${build}/${name}${exe_suffix}")
    run_consumer("${program}")
  endforeach()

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
