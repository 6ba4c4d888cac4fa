# The installed DLL as an MSVC user takes it: the C consumer compiled by
# clang for the MSVC target, linked by lld-link against lib/adlib.lib, and
# run under the build's emulator (Wine). Debian has no Windows SDK, so
# Wine's MSVC-compatible headers and import libraries (libwine-dev) stand in
# for it. Without them, or without clang or lld-link, the test is left out
# and the configure step says why.
find_program(ADLIB_CLANG NAMES clang-14 clang)
find_program(ADLIB_LLD_LINK NAMES lld-link-14 lld-link)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(adlib_msvc_target x86_64-pc-windows-msvc)
  set(adlib_wine_libs /usr/lib/x86_64-linux-gnu/wine/x86_64-windows)
else()
  set(adlib_msvc_target i686-pc-windows-msvc)
  set(adlib_wine_libs /usr/lib/i386-linux-gnu/wine/i386-windows)
endif()
set(ADLIB_MSVC_SDK_INCLUDE /usr/include/wine/wine CACHE PATH
    "MSVC-compatible C headers (msvcrt/ and windows/ below it) for the MSVC-style consumer")
set(ADLIB_MSVC_SDK_LIB ${adlib_wine_libs} CACHE PATH
    "MSVC-compatible import libraries (libucrtbase.a, libkernel32.a) for the MSVC-style consumer")

set(adlib_msvc_missing "")
foreach(need ADLIB_CLANG ADLIB_LLD_LINK)
  if(NOT ${need})
    list(APPEND adlib_msvc_missing ${need})
  endif()
endforeach()
foreach(file "${ADLIB_MSVC_SDK_INCLUDE}/msvcrt/stdio.h" "${ADLIB_MSVC_SDK_LIB}/libucrtbase.a"
             "${ADLIB_MSVC_SDK_LIB}/libkernel32.a")
  if(NOT EXISTS "${file}")
    list(APPEND adlib_msvc_missing "${file}")
  endif()
endforeach()

if(adlib_msvc_missing)
  list(JOIN adlib_msvc_missing ", " adlib_msvc_missing)
  message(STATUS "No MSVC-style consumer test (${adlib_msvc_target}; Debian's clang, lld-14 and"
                 " libwine-dev for this architecture give it); missing: ${adlib_msvc_missing}")
else()
  add_test(NAME Packaging.msvc
           COMMAND ${CMAKE_COMMAND} ${ADLIB_PACKAGING_ARGS} -DSTEP=msvc
                   -DCLANG=${ADLIB_CLANG} -DLLD_LINK=${ADLIB_LLD_LINK}
                   -DMSVC_TARGET=${adlib_msvc_target} -DSDK_INCLUDE=${ADLIB_MSVC_SDK_INCLUDE}
                   -DSDK_LIB=${ADLIB_MSVC_SDK_LIB} -P ${ADLIB_PACKAGING_SCRIPT})
  set_tests_properties(Packaging.msvc PROPERTIES FIXTURES_REQUIRED adlib_installed)
endif()
