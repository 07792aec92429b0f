# Every target of ours compiles warning-free; third-party headers come in as system includes.
# GCC 12 reports false -Wrestrict overlaps inside libstdc++'s string concatenation at -O2 and
# above (GCC bug 105329), so that one warning is off for GCC.
function(cuiyu_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror
                           $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
endfunction()
