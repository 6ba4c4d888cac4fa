# Holds the shipped 32-bit x86 library to its rule for vector code: SSE2 is
# not part of every 32-bit processor, so no instruction on an xmm, ymm or
# zmm register may stand outside the vector expansion files, which run
# only where the processor reports their instruction set. A flag such as
# -msse2 on the whole library, or one of those files handing the linker its
# own vector copy of an inline function, would break that without any
# other test noticing on a machine that has SSE2.
#   cmake -DOBJDUMP=... -DNM=... -DLIBRARY=libadlib.so "-DOBJECTS=a.o;b.o" -P vector_code_check.cmake
# OBJECTS: the library's object files; those of g711_sse2, g711_avx2 and
# g711_avx512 are picked out by name.
cmake_minimum_required(VERSION 3.16)

function(run_and_read output)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE text RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " shown "${ARGN}")
    message(FATAL_ERROR "failed (${status}): ${shown}")
  endif()
  set(${output} "${text}" PARENT_SCOPE)
endfunction()

# The functions that the vector files define. Weak definitions (inline
# functions that any file may supply) must not be among them: the linker
# might keep that copy for the whole library.
set(vector_objects "")
foreach(object IN LISTS OBJECTS)
  if(object MATCHES "g711_(sse2|avx2|avx512)[^/]*$")
    list(APPEND vector_objects "${object}")
  endif()
endforeach()
list(LENGTH vector_objects found)
if(NOT found EQUAL 3)
  message(FATAL_ERROR "expected the objects of g711_sse2, g711_avx2 and g711_avx512, found: '${vector_objects}'")
endif()
set(vector_functions "")
foreach(object IN LISTS vector_objects)
  run_and_read(symbols "${NM}" --defined-only -P "${object}")
  string(REPLACE "\n" ";" lines "${symbols}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ ]+) ([A-Za-z]) ")
      set(name "${CMAKE_MATCH_1}")
      set(type "${CMAKE_MATCH_2}")
      if(type MATCHES "^[tT]$")
        list(APPEND vector_functions "${name}")
      elseif(type MATCHES "^[WwVvu]$")
        message(FATAL_ERROR "${object} defines the weak symbol ${name}: the library might take "
                            "its vector copy for every caller")
      endif()
    endif()
  endforeach()
endforeach()

# Every function of the library that touches a vector register.
run_and_read(listing "${OBJDUMP}" -d --no-show-raw-insn "${LIBRARY}")
string(REPLACE "\n" ";" lines "${listing}")
set(function "")
set(offenders "")
set(checked 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-f]+ <([^>]+)>:$")
    set(function "${CMAKE_MATCH_1}")
    math(EXPR checked "${checked} + 1")
  elseif(line MATCHES "%[xyz]mm[0-9]")
    list(FIND vector_functions "${function}" known)
    if(known EQUAL -1)
      list(APPEND offenders "${function}")
    endif()
  endif()
endforeach()
if(checked EQUAL 0)
  message(FATAL_ERROR "no functions found in ${LIBRARY}")
endif()
list(REMOVE_DUPLICATES offenders)
if(offenders)
  string(REPLACE ";" "\n  " shown "${offenders}")
  message(FATAL_ERROR "vector instructions outside the vector expansion files of ${LIBRARY}:\n  ${shown}")
endif()
message(STATUS "${checked} functions; vector registers only in the vector expansion files")
