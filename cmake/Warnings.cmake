# pmp_warnings(target): the project's warning set, errors when PMP_WERROR is on (CI).
function(pmp_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
    -Wno-sign-conversion -Wnon-virtual-dtor -Woverloaded-virtual -Wformat=2)
  if(PMP_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
