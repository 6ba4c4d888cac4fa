# Instrumented builds, for every target of this project:
#   -DADLIB_SANITIZE=address,undefined   AddressSanitizer and UndefinedBehaviorSanitizer
#   -DADLIB_SANITIZE=thread              ThreadSanitizer
#   -DADLIB_COVERAGE=ON                  gcc's coverage counters (gcov), unoptimised
# Tests that cannot run in such a build (valgrind's) or need the runtime
# loaded first (an interpreter's) read these options.
set(ADLIB_SANITIZE "" CACHE STRING "Sanitizers to build with: address,undefined or thread (empty: none)")
set_property(CACHE ADLIB_SANITIZE PROPERTY STRINGS "" "address,undefined" "thread")
option(ADLIB_COVERAGE "Build with gcc's coverage instrumentation" OFF)

if(ADLIB_SANITIZE)
  if(MSVC)
    message(FATAL_ERROR "ADLIB_SANITIZE needs gcc or clang")
  endif()
  string(REPLACE "," ";" adlib_sanitizers "${ADLIB_SANITIZE}")
  foreach(sanitizer IN LISTS adlib_sanitizers)
    if(NOT sanitizer MATCHES "^(address|undefined|thread)$")
      message(FATAL_ERROR "ADLIB_SANITIZE: unknown sanitizer '${sanitizer}' (address, undefined, thread)")
    endif()
  endforeach()
  if("thread" IN_LIST adlib_sanitizers AND "address" IN_LIST adlib_sanitizers)
    message(FATAL_ERROR "ADLIB_SANITIZE: thread and address cannot be combined")
  endif()
  # A report ends the program (no recovering past it), with whole stacks.
  add_compile_options(-fsanitize=${ADLIB_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${ADLIB_SANITIZE})
endif()

if(ADLIB_COVERAGE)
  # Counters updated atomically, as the library's threads share them; no
  # optimisation, so that every line keeps its own count.
  add_compile_options(--coverage -fprofile-update=atomic -O0)
  add_link_options(--coverage)
endif()
