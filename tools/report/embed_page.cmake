# Writes OUTPUT, a C++ file holding each page file as a byte array behind
# the function named for it: cmake -DOUTPUT=x.cpp -DASSETS="Fn=file;..." -P this.
# "Fn=a.js|b.js" joins several files, in that order, behind one function.
set(code "// Generated from tools/report/page/ by embed_page.cmake; do not edit.\n")
string(APPEND code "#include \"report/page_assets.h\"\n\nnamespace adlib_tool {\nnamespace {\n\n")
set(functions "")
foreach(asset IN LISTS ASSETS)
  string(REPLACE "=" ";" parts "${asset}")
  list(GET parts 0 function)
  list(GET parts 1 files)
  string(REPLACE "|" ";" files "${files}")
  set(hex "")
  foreach(file IN LISTS files)
    file(READ "${file}" part HEX)
    string(LENGTH "${part}" length)
    if(length EQUAL 0)
      message(FATAL_ERROR "embed_page: ${file} is empty")
    endif()
    # A line feed between files.
    string(APPEND hex "${part}0a")
  endforeach()
  # Sixteen bytes a line.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")
  string(APPEND code "const unsigned char k${function}[] = {\n    ${bytes}\n};\n\n")
  string(APPEND functions "std::string_view ${function}() {\n"
         "    return std::string_view(reinterpret_cast<const char*>(k${function}), sizeof k${function});\n}\n\n")
endforeach()
string(APPEND code "}  // namespace\n\n${functions}}  // namespace adlib_tool\n")
file(WRITE "${OUTPUT}.tmp" "${code}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
