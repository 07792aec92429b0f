if(CUIYU_SANITIZE)
    set(_cuiyu_san -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_compile_options(${_cuiyu_san})
    add_link_options(-fsanitize=address,undefined)
endif()

if(CUIYU_FUZZ)
    # Coverage for libFuzzer in every object; only the fuzz executables link its main.
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
