# Debian packages of an installed adlib, made by `cpack -G DEB` in a build
# folder configured with -DCMAKE_INSTALL_PREFIX=/usr (scripts/test-packages.sh
# builds, installs and checks them). One package per install component:
#
#   libadlib1      runtime      the shared library: libadlib.so.1 and .so.1.0.0
#   libadlib-dev   development  headers, the .so link, the CMake package, adlib.pc,
#                               the manual page audiocfg.dat(5)
#   adlib-tools    tools        the adlib command, its media part and manual pages
#
# Versions come from project(); dependencies on other packages are found by
# dpkg-shlibdeps (dpkg-dev), and the packages of one build depend on each
# other at exactly their own version. Each package carries the copyright
# file and changelog.Debian.gz that Debian policy asks for; these are
# installed with their component only, never by a plain `cmake --install`.
#
# Another package joins by installing its files with a component of its own
# and calling adlib_debian_package() for it here, before include(CPack).

set(ADLIB_PACKAGE_MAINTAINER "adlib maintainers <maintainers@adlib.example.org>"
    CACHE STRING "Maintainer field of the Debian packages (name <address>)")
set(ADLIB_PACKAGE_COPYRIGHT_HOLDER "the adlib developers"
    CACHE STRING "Copyright holder named in the packages' copyright files")
set(ADLIB_PACKAGE_RELEASE 1 CACHE STRING "Debian revision of the packages")

set(ADLIB_PACKAGE_SOURCE adlib)
set(ADLIB_PACKAGE_DEBIAN_VERSION "${PROJECT_VERSION}-${ADLIB_PACKAGE_RELEASE}")
# SOURCE_DATE_EPOCH, when set, fixes these dates for reproducible packages.
string(TIMESTAMP ADLIB_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
string(TIMESTAMP ADLIB_PACKAGE_YEAR "%Y" UTC)

find_program(ADLIB_GZIP gzip)
set(ADLIB_PACKAGE_COMPONENTS "")

# Declares the Debian package of one install component:
#   adlib_debian_package(COMPONENT comp PACKAGE name SECTION section
#                        SUMMARY "one line" DESCRIPTION "paragraph"
#                        [DEPENDS_ON other components...])
function(adlib_debian_package)
  cmake_parse_arguments(arg "" "COMPONENT;PACKAGE;SECTION;SUMMARY;DESCRIPTION" "DEPENDS_ON" ${ARGN})
  string(TOUPPER "${arg_COMPONENT}" upper)
  set(CPACK_DEBIAN_${upper}_PACKAGE_NAME "${arg_PACKAGE}" PARENT_SCOPE)
  set(CPACK_DEBIAN_${upper}_PACKAGE_SECTION "${arg_SECTION}" PARENT_SCOPE)
  set(CPACK_COMPONENT_${upper}_DESCRIPTION "${arg_SUMMARY}\n${arg_DESCRIPTION}" PARENT_SCOPE)
  set(CPACK_COMPONENT_${upper}_DEPENDS ${arg_DEPENDS_ON} PARENT_SCOPE)
  set(ADLIB_PACKAGE_COMPONENTS ${ADLIB_PACKAGE_COMPONENTS} ${arg_COMPONENT} PARENT_SCOPE)

  # /usr/share/doc/<package>/copyright and changelog.Debian.gz, the
  # changelog compressed as Debian wants it: at most, without a timestamp.
  set(doc "${PROJECT_BINARY_DIR}/packaging/${arg_PACKAGE}")
  configure_file("${PROJECT_SOURCE_DIR}/cmake/packaging/copyright.in" "${doc}/copyright" @ONLY)
  configure_file("${PROJECT_SOURCE_DIR}/cmake/packaging/changelog.Debian.in"
                 "${doc}/changelog.Debian" @ONLY)
  if(NOT ADLIB_GZIP)
    message(FATAL_ERROR "gzip is needed to compress the packages' changelogs")
  endif()
  execute_process(COMMAND "${ADLIB_GZIP}" -9 -n -c "${doc}/changelog.Debian"
                  OUTPUT_FILE "${doc}/changelog.Debian.gz" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${doc}/changelog.Debian")
  endif()
  install(FILES "${doc}/copyright" "${doc}/changelog.Debian.gz"
          DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/${arg_PACKAGE}"
          COMPONENT ${arg_COMPONENT} EXCLUDE_FROM_ALL)
endfunction()

set(ADLIB_PACKAGE_ABOUT
  "adlib is the audio manager of a text-to-speech engine. It keeps a catalogue
of recorded clips, resolves references to them by name, by id or by file
name, and delivers WAVE clips as 16 kHz signed 16-bit PCM, expanding 8 kHz
G.711 A-law and mu-law clips and doubling their rate.")

adlib_debian_package(COMPONENT runtime PACKAGE libadlib1 SECTION libs
  SUMMARY "audio manager of a text-to-speech engine - shared library"
  DESCRIPTION "${ADLIB_PACKAGE_ABOUT}\n\nThis package holds the shared library.")
adlib_debian_package(COMPONENT development PACKAGE libadlib-dev SECTION libdevel
  SUMMARY "audio manager of a text-to-speech engine - development files"
  DESCRIPTION "${ADLIB_PACKAGE_ABOUT}\n\nThis package holds the C header and its C++ companion, the link for
the linker, the CMake package (find_package(adlib)), the pkg-config file
and the manual page of the catalogue format, audiocfg.dat(5)."
  DEPENDS_ON runtime)
# The tool's description names every subcommand, one a line (the lines
# that start with a space are shown as they stand); scripts/test-packages.sh
# checks it against `adlib --help`. No semicolon in these texts: CMake
# would split the argument there.
if(TARGET adlib_tool)
  adlib_debian_package(COMPONENT tools PACKAGE adlib-tools SECTION sound
    SUMMARY "audio manager of a text-to-speech engine - command-line tool"
    DESCRIPTION "${ADLIB_PACKAGE_ABOUT}\n\nThis package holds the adlib command, which looks into a voice through
the library, so what it shows is what the engine gets, and makes and
edits voices. Its subcommands:
 list: the catalogue in file order
 resolve: the file name and path each clip reference opens
 info: a clip's format, length, levels and silence, or why it is refused
 decode: a clip as 16 kHz 16-bit WAV or raw PCM
 check: load every item and report failures and warnings
 make-catalog: build audiocfg.dat from a listing
 say: clips joined into one WAV, as an engine plays them
 conform: turn a recording into a clip the library accepts
 build: build a checked voice from a manifest of recordings
 add: conform one recording and add its item to a voice
 remove: take items, and their files if asked, out of a voice
 report: write an HTML page for reviewing a voice
 studio: record a manifest's prompts in the browser, judge each take, build
 verify: tell whether each take of a voice says its text, word by word
 help: the help of adlib or of one subcommand"
    DEPENDS_ON runtime)
endif()
if(EXISTS "${PROJECT_SOURCE_DIR}/python/CMakeLists.txt")
  adlib_debian_package(COMPONENT python PACKAGE python3-adlib SECTION python
    SUMMARY "audio manager of a text-to-speech engine - Python 3 module"
    DESCRIPTION "${ADLIB_PACKAGE_ABOUT}\n\nThis package holds the Python 3 module adlib, which reaches the library
through ctypes and gives a voice's clips as numpy arrays."
    DEPENDS_ON runtime)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "python3, python3-numpy")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_ARCHITECTURE all)
endif()

# The manual pages (man/, written in scdoc) install with the tools
# component, audiocfg.dat(5) with the development component.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME adlib)
set(CPACK_PACKAGE_VENDOR "${ADLIB_PACKAGE_COPYRIGHT_HOLDER}")
set(CPACK_PACKAGE_CONTACT "${ADLIB_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${ADLIB_PACKAGE_COMPONENTS})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE "${ADLIB_PACKAGE_RELEASE}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ADLIB_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SOURCE "${ADLIB_PACKAGE_SOURCE}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The tool needs libadlib.so.1 before it is installed anywhere: dpkg-shlibdeps
# finds it in the build tree (the dependency itself is the component's).
get_target_property(ADLIB_LIBRARY_DIR adlib LIBRARY_OUTPUT_DIRECTORY)
if(NOT ADLIB_LIBRARY_DIR)
  get_target_property(ADLIB_LIBRARY_DIR adlib BINARY_DIR)
endif()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${ADLIB_LIBRARY_DIR}")
# A shlibs file lets packages built against libadlib1 depend on it.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# The loader's cache is refreshed by dpkg's ldconfig trigger alone. CPack
# also writes postinst and postrm scripts that call ldconfig, with no way to
# turn them off; its post-build step takes them out again (CMake 3.19 and
# later; an older CPack leaves them, redundant but harmless).
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA "${PROJECT_SOURCE_DIR}/cmake/packaging/triggers")
if(NOT CMAKE_VERSION VERSION_LESS 3.19)
  set(CPACK_POST_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/packaging/ldconfig_trigger_only.cmake")
endif()

# The packages' architecture is the target's, also when cross-building.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^i[3-6]86$")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)
endif()

include(CPack)
