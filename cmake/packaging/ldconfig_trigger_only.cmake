# CPack's post-build step for the Debian packages: libadlib1 keeps only
# dpkg's ldconfig trigger (its control file "triggers").
#
# CPack's DEB generator writes a postinst and a postrm that call ldconfig
# into every package that holds a shared library below /usr/lib, and no
# variable turns that off; a package may only replace them with scripts of
# its own, which would then do nothing (lintian: maintainer-script-empty).
# Calling ldconfig from a maintainer script is what the trigger replaces
# (lintian: maintscript-calls-ldconfig). So this step takes the two scripts
# out of the built package again, with dpkg-deb, when they hold nothing but
# that call, and leaves every other package alone.
#
# CPack runs it with CPACK_PACKAGE_FILES, the packages it has just written.
cmake_minimum_required(VERSION 3.19)

find_program(dpkg_deb dpkg-deb)
if(NOT dpkg_deb)
  message(FATAL_ERROR "dpkg-deb is needed to leave libadlib1 with its ldconfig trigger alone")
endif()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(name "${package}" NAME)
  if(NOT name MATCHES "^libadlib[0-9]+_.*\\.deb$")
    continue()
  endif()
  set(tree "${package}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND "${dpkg_deb}" -R "${package}" "${tree}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-deb -R ${package} failed")
  endif()
  file(STRINGS "${tree}/DEBIAN/triggers" triggers)
  if(NOT "activate-noawait ldconfig" IN_LIST triggers)
    message(FATAL_ERROR "${name} has no ldconfig trigger, so its ldconfig calls stay")
  endif()
  foreach(script postinst postrm)
    if(EXISTS "${tree}/DEBIAN/${script}")
      # Only CPack's own script goes: its lines are the shell line,
      # set -e, the test of the first argument and ldconfig.
      file(STRINGS "${tree}/DEBIAN/${script}" lines)
      foreach(line IN LISTS lines)
        string(STRIP "${line}" line)
        if(NOT line MATCHES "^(#.*|set -e|if .*\"\\$1\".*|ldconfig|fi|)$")
          message(FATAL_ERROR "${name}'s ${script} does more than call ldconfig: ${line}")
        endif()
      endforeach()
      file(REMOVE "${tree}/DEBIAN/${script}")
    endif()
  endforeach()
  execute_process(COMMAND "${dpkg_deb}" --root-owner-group -b "${tree}" "${package}"
                  OUTPUT_QUIET RESULT_VARIABLE status)
  file(REMOVE_RECURSE "${tree}")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-deb -b ${package} failed")
  endif()
  message(STATUS "${name}: postinst and postrm taken out; dpkg's ldconfig trigger refreshes the cache")
endforeach()
