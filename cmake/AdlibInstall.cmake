# Installation for consumers: the library (with its SONAME links on Linux,
# or adlib.dll and its import library on Windows), the header, a CMake
# package giving adlib::adlib, and adlib.pc for pkg-config. Every file takes
# its version from the one project() call.
#
# Every file belongs to one install component, which the Debian packages
# follow (cmake/AdlibPackaging.cmake): `runtime` (the shared library alone),
# `development` (everything a program is built with) and `tools` (the
# command). A file installed without a component is a development file.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME development)

set(ADLIB_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/adlib"
    CACHE STRING "Where the CMake package of adlib is installed, below the prefix")

install(TARGETS adlib EXPORT adlibTargets
  RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT runtime
  LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT runtime
          NAMELINK_COMPONENT development
  ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT development
  PUBLIC_HEADER DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}" COMPONENT development
  INCLUDES DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}")

# On Windows the list of exports, adlib.def, and the import library for
# MSVC users, adlib.lib, made from it.
foreach(windows_file IN ITEMS "${ADLIB_MSVC_DEF_FILE}" "${ADLIB_MSVC_IMPORT_LIBRARY}")
  if(windows_file)
    install(FILES "${windows_file}" DESTINATION "${CMAKE_INSTALL_LIBDIR}")
  endif()
endforeach()

install(EXPORT adlibTargets
  NAMESPACE adlib::
  FILE adlibTargets.cmake
  DESTINATION "${ADLIB_INSTALL_CMAKEDIR}"
  COMPONENT development)

configure_package_config_file(
  "${CMAKE_CURRENT_LIST_DIR}/adlibConfig.cmake.in"
  "${PROJECT_BINARY_DIR}/adlibConfig.cmake"
  INSTALL_DESTINATION "${ADLIB_INSTALL_CMAKEDIR}")
write_basic_package_version_file(
  "${PROJECT_BINARY_DIR}/adlibConfigVersion.cmake"
  VERSION "${PROJECT_VERSION}"
  COMPATIBILITY SameMajorVersion)
install(FILES
  "${PROJECT_BINARY_DIR}/adlibConfig.cmake"
  "${PROJECT_BINARY_DIR}/adlibConfigVersion.cmake"
  DESTINATION "${ADLIB_INSTALL_CMAKEDIR}"
  COMPONENT development)

# adlib.pc names its prefix relative to its own folder, so the installed
# tree may be moved, or installed with `cmake --install --prefix`, and
# still be found.
set(ADLIB_PKGCONFIG_DIR "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
file(RELATIVE_PATH ADLIB_PC_TO_PREFIX "/prefix/${ADLIB_PKGCONFIG_DIR}" "/prefix")
string(REGEX REPLACE "/$" "" ADLIB_PC_TO_PREFIX "${ADLIB_PC_TO_PREFIX}")
configure_file("${CMAKE_CURRENT_LIST_DIR}/adlib.pc.in" "${PROJECT_BINARY_DIR}/adlib.pc" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/adlib.pc" DESTINATION "${ADLIB_PKGCONFIG_DIR}"
  COMPONENT development)
