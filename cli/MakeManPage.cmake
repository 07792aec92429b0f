# Makes the man page cuiyu-order.1 from the program's own help texts with help2man: the program's
# --help and --version, its usage lines as the synopsis, and a COMMANDS section with each
# command's --help.
#   cmake -DPROGRAM=... -DHELP2MAN=... -DOUTPUT=... -P MakeManPage.cmake
set(usage_title "用法 / Usage:")
set(status_title "退出状态 / Exit status:")

function(help_of output)
    execute_process(COMMAND "${PROGRAM}" ${ARGN} --help OUTPUT_VARIABLE text
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${PROGRAM} ${ARGN} --help failed: ${result}")
    endif()
    set(${output} "${text}" PARENT_SCOPE)
endfunction()

# Text as it stands, for a .nf block.
function(roff_literal output text)
    string(REPLACE "\\" "\\e" text "${text}")
    string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
    set(${output} "${text}" PARENT_SCOPE)
endfunction()

# The usage lines become the synopsis; help2man would run them together into one paragraph.
help_of(help)
string(FIND "${help}" "${usage_title}" usage_at)
string(FIND "${help}" "${status_title}" status_at)
if(usage_at LESS 0 OR status_at LESS usage_at)
    message(FATAL_ERROR "the help text has no usage lines before its exit status")
endif()
string(LENGTH "${usage_title}\n" title_length)
math(EXPR lines_at "${usage_at} + ${title_length}")
math(EXPR lines_length "${status_at} - ${lines_at}")
string(SUBSTRING "${help}" ${lines_at} ${lines_length} usage)
string(SUBSTRING "${help}" 0 ${usage_at} before)
string(SUBSTRING "${help}" ${status_at} -1 after)
file(WRITE "${OUTPUT}.help" "${before}${after}")
roff_literal(usage "${usage}")
set(include "[NAME]\ncuiyu-order \\- order the tracks on a bird-call player's memory card\n\n")
string(APPEND include "[SYNOPSIS]\n.nf\n${usage}.fi\n\n[COMMANDS]\n")

foreach(command drives list export save recover)
    help_of(text ${command})
    # Only the command's own part: the shared usage and exit status are in the page already.
    string(FIND "${text}" "${usage_title}" shared)
    if(shared GREATER 0)
        string(SUBSTRING "${text}" 0 ${shared} text)
    endif()
    roff_literal(text "${text}")
    string(APPEND include ".SS \"cuiyu-order ${command}\"\n.nf\n${text}.fi\n")
endforeach()
file(WRITE "${OUTPUT}.include" "${include}")

# help2man asks a program for --help and --version: this one answers with the text above.
file(WRITE "${OUTPUT}.sh"
     "#!/bin/sh\n"
     "[ \"$1\" = --version ] && exec '${PROGRAM}' --version\n"
     "exec cat '${OUTPUT}.help'\n")
file(CHMOD "${OUTPUT}.sh" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
execute_process(COMMAND "${HELP2MAN}" --no-info --section=1 --locale=C.UTF-8
                        --include=${OUTPUT}.include --output=${OUTPUT} "${OUTPUT}.sh"
                RESULT_VARIABLE result ERROR_VARIABLE error)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "help2man failed: ${error}")
endif()
