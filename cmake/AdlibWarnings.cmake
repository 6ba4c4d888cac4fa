# Warning flags every target of the project builds with.
function(adlib_set_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 $<$<BOOL:${ADLIB_WERROR}>:/WX>)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
                           $<$<BOOL:${ADLIB_WERROR}>:-Werror>)
  endif()
endfunction()
