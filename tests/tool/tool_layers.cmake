# The folders of tools/ are layers, each including only the ones below it:
#
#   commands/  on top of all the others
#   studio/    voice/, media/, clip/, catalog/, base/
#   report/    voice/, media/, clip/, catalog/, base/
#   voice/     media/, clip/, catalog/, base/
#   media/     base/ alone: the media libraries never see the catalogue
#   clip/      catalog/, base/
#   catalog/   base/
#   base/      nothing of the tool's
#
# so no two folders include each other and nothing reaches up. Nor does
# any folder include a header from the top of tools/, which holds only the
# programs' entries. Run as
#   cmake -DTOOLS_DIR=.../tools -P tool_layers.cmake
# and fails naming every include that breaks the order.
cmake_minimum_required(VERSION 3.16)
if(NOT TOOLS_DIR)
  message(FATAL_ERROR "give -DTOOLS_DIR=the tools/ folder")
endif()

# folder|the folders it may include
set(layers
  "base"
  "catalog|base"
  "clip|base|catalog"
  "media|base"
  "voice|base|catalog|clip|media"
  "report|base|catalog|clip|media|voice"
  "studio|base|catalog|clip|media|voice"
  "commands|base|catalog|clip|media|voice|report|studio|commands")
set(folders base catalog clip media voice report studio commands)

set(wrong "")
foreach(layer IN LISTS layers)
  string(REPLACE "|" ";" allowed "${layer}")
  list(POP_FRONT allowed folder)
  list(APPEND allowed ${folder})
  list(JOIN allowed ", " allowed_text)
  file(GLOB_RECURSE sources "${TOOLS_DIR}/${folder}/*.cpp" "${TOOLS_DIR}/${folder}/*.h")
  if(NOT sources)
    message(FATAL_ERROR "no sources under ${TOOLS_DIR}/${folder}")
  endif()
  foreach(source IN LISTS sources)
    file(RELATIVE_PATH shown "${TOOLS_DIR}" "${source}")
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" included "${line}")
      if(included MATCHES "^([^/]+)/")
        set(top "${CMAKE_MATCH_1}")
        if(top IN_LIST folders AND NOT top IN_LIST allowed)
          list(APPEND wrong "${shown}: ${line} (${folder}/ may include ${allowed_text})")
        endif()
      elseif(EXISTS "${TOOLS_DIR}/${included}")
        list(APPEND wrong "${shown}: ${line} (a header at the top of tools/)")
      endif()
    endforeach()
  endforeach()
endforeach()

file(GLOB top_headers "${TOOLS_DIR}/*.h")
foreach(header IN LISTS top_headers)
  file(RELATIVE_PATH shown "${TOOLS_DIR}" "${header}")
  list(APPEND wrong "${shown}: a header at the top of tools/ (it belongs in a folder)")
endforeach()

if(wrong)
  list(JOIN wrong "\n  " listed)
  message(FATAL_ERROR "includes that break the layers of tools/:\n  ${listed}")
endif()
