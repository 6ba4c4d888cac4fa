# For MSVC users of the mingw-w64 build: adlib.def, the DLL's exports as the
# linker wrote them, and adlib.lib, an import library in MSVC's format made
# from it by llvm-dlltool. (mingw's own dlltool writes a 32-bit .lib that
# lacks the mark of safe exception handlers, so MSVC-style linkers refuse
# it.) Both lie beside adlib.dll, as in an MSVC build of a DLL.
# Sets ADLIB_MSVC_IMPORT_LIBRARY and ADLIB_MSVC_DEF_FILE (for the install
# rules and the tests) to the files' paths, or to nothing when no
# llvm-dlltool was found.
set(ADLIB_MSVC_IMPORT_LIBRARY "" CACHE INTERNAL "")
set(ADLIB_MSVC_DEF_FILE "" CACHE INTERNAL "")
if(NOT MINGW)
  return()
endif()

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

set(adlib_msvc_dir "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
if(NOT adlib_msvc_dir)
  set(adlib_msvc_dir "${CMAKE_CURRENT_BINARY_DIR}")
endif()
set(ADLIB_MSVC_DEF_FILE "${adlib_msvc_dir}/adlib.def" CACHE INTERNAL "")
set(ADLIB_MSVC_IMPORT_LIBRARY "${adlib_msvc_dir}/adlib.lib" CACHE INTERNAL "")

target_link_options(adlib PRIVATE "LINKER:--output-def,${ADLIB_MSVC_DEF_FILE}")
add_custom_command(TARGET adlib POST_BUILD
  COMMAND "${ADLIB_LLVM_DLLTOOL}" -m ${adlib_dlltool_machine} -D "$<TARGET_FILE_NAME:adlib>"
          -d "${ADLIB_MSVC_DEF_FILE}" -l "${ADLIB_MSVC_IMPORT_LIBRARY}"
  COMMENT "Writing adlib.lib, the import library for MSVC users"
  VERBATIM)
set_property(TARGET adlib APPEND PROPERTY ADDITIONAL_CLEAN_FILES
             "${ADLIB_MSVC_DEF_FILE}" "${ADLIB_MSVC_IMPORT_LIBRARY}")
