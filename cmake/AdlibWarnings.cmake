# The warning options of every target this project builds, set once for its
# folder so that a new target has them without asking. They are directory
# options: they reach this project's folders alone, never the targets of a
# project that adds adlib with add_subdirectory.
if(MSVC)
  set(ADLIB_WARNING_OPTIONS /W4)
  if(ADLIB_WERROR)
    list(APPEND ADLIB_WARNING_OPTIONS /WX)
  endif()
else()
  set(ADLIB_WARNING_OPTIONS -Wall -Wextra -Wpedantic)
  if(ADLIB_WERROR)
    list(APPEND ADLIB_WARNING_OPTIONS -Werror)
  endif()
endif()
add_compile_options(${ADLIB_WARNING_OPTIONS})
