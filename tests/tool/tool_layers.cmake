# The folders of tools/ depend downwards only: commands/ registers the
# subcommands on top of catalog/, clip/, media/, report/ and voice/, none of
# which includes anything from commands/; and catalog/, which clip/ builds
# on, includes none of the folders above it. Run as
#   cmake -DTOOLS_DIR=.../tools -P tool_layers.cmake
# and fails naming every include that reaches up.
if(NOT TOOLS_DIR)
  message(FATAL_ERROR "give -DTOOLS_DIR=the tools/ folder")
endif()

set(upward "")
# folder;folders it must not include
set(rules
  "catalog|clip|commands|media|report|voice"
  "clip|commands"
  "media|commands"
  "report|commands"
  "voice|commands")
foreach(rule IN LISTS rules)
  string(REPLACE "|" ";" parts "${rule}")
  list(POP_FRONT parts folder)
  file(GLOB_RECURSE sources "${TOOLS_DIR}/${folder}/*.cpp" "${TOOLS_DIR}/${folder}/*.h")
  if(NOT sources)
    message(FATAL_ERROR "no sources under ${TOOLS_DIR}/${folder}")
  endif()
  foreach(source IN LISTS sources)
    foreach(above IN LISTS parts)
      file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]${above}/")
      foreach(line IN LISTS lines)
        file(RELATIVE_PATH shown "${TOOLS_DIR}" "${source}")
        list(APPEND upward "${shown}: ${line}")
      endforeach()
    endforeach()
  endforeach()
endforeach()

if(upward)
  list(JOIN upward "\n  " listed)
  message(FATAL_ERROR "includes that reach up a folder of tools/:\n  ${listed}")
endif()
