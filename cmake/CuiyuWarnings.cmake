# Every target of ours compiles warning-free; third-party headers come in as system includes.
function(cuiyu_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()
