# pmp_warnings(target): the project's warning set, errors when PMP_WERROR is on (CI).
function(pmp_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
    -Wno-sign-conversion -Wnon-virtual-dtor -Woverloaded-virtual -Wformat=2)
  # GCC's notes that 32-bit ARM passes some arguments differently since GCC 7.1: nothing of
  # ours is linked with code that old.
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^arm" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-psabi)
  endif()
  if(PMP_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
    # g++ 12's optimiser reports overlapping copies inside std::string concatenations that
    # cannot overlap (-Wrestrict, only with optimisation): still shown, no longer fatal.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
       AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
      target_compile_options(${target} PRIVATE -Wno-error=restrict)
    endif()
  endif()
endfunction()
