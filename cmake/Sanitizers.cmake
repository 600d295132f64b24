# With PMP_SANITIZE every target is built with ASan + UBSan; LeakSanitizer comes with ASan.
if(PMP_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
# With PMP_TSAN every target is built with ThreadSanitizer instead (it cannot run beside ASan).
if(PMP_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
# With PMP_FUZZ (clang) the libraries carry libFuzzer's coverage, with ASan + UBSan beside it.
if(PMP_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
