# For MSVC users of the mingw-w64 build: adlib.def (src/adlib.def, the
# list of the DLL's exports that its link also uses) and adlib.lib, an
# import library in MSVC's format made from it by llvm-dlltool. (mingw's own
# dlltool writes a 32-bit .lib that lacks the mark of safe exception
# handlers, so MSVC-style linkers refuse it.) Both lie beside adlib.dll, as
# in an MSVC build of a DLL.
# Sets ADLIB_MSVC_DEF_FILE and ADLIB_MSVC_IMPORT_LIBRARY (for the install
# rules and the tests) to the files' paths; the second stays empty when no
# llvm-dlltool was found.
set(ADLIB_MSVC_IMPORT_LIBRARY "" CACHE INTERNAL "")
set(ADLIB_MSVC_DEF_FILE "" CACHE INTERNAL "")
if(NOT MINGW)
  return()
endif()
set(adlib_def_source "${PROJECT_SOURCE_DIR}/src/adlib.def")
# The linker exports what the list names (the same functions that carry
# __declspec(dllexport)), so adlib.def always says what the DLL exports.
target_sources(adlib PRIVATE "${adlib_def_source}")

set(adlib_msvc_dir "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
if(NOT adlib_msvc_dir)
  set(adlib_msvc_dir "${CMAKE_CURRENT_BINARY_DIR}")
endif()
set(ADLIB_MSVC_DEF_FILE "${adlib_msvc_dir}/adlib.def" CACHE INTERNAL "")
configure_file("${adlib_def_source}" "${ADLIB_MSVC_DEF_FILE}" COPYONLY)

find_program(ADLIB_LLVM_DLLTOOL NAMES llvm-dlltool-14 llvm-dlltool
             DOC "llvm-dlltool, which writes adlib.lib for MSVC users")
if(NOT ADLIB_LLVM_DLLTOOL)
  message(WARNING "llvm-dlltool not found (Debian: llvm-14): no adlib.lib for MSVC users")
  return()
endif()

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(adlib_dlltool_machine i386:x86-64)
else()
  set(adlib_dlltool_machine i386)
endif()

set(ADLIB_MSVC_IMPORT_LIBRARY "${adlib_msvc_dir}/adlib.lib" CACHE INTERNAL "")
add_custom_command(TARGET adlib POST_BUILD
  COMMAND "${ADLIB_LLVM_DLLTOOL}" -m ${adlib_dlltool_machine} -D "$<TARGET_FILE_NAME:adlib>"
          -d "${ADLIB_MSVC_DEF_FILE}" -l "${ADLIB_MSVC_IMPORT_LIBRARY}"
  COMMENT "Writing adlib.lib, the import library for MSVC users"
  VERBATIM)
set_property(TARGET adlib APPEND PROPERTY ADDITIONAL_CLEAN_FILES "${ADLIB_MSVC_IMPORT_LIBRARY}")
