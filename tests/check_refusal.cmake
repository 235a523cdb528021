# Runs a program once for each bad argument and checks that it refuses it:
# the exit status and a line of its output. Each case is one argument, an
# empty one too.
#   cmake -DPROGRAM=<path> -DCASES=<arg|arg|...> -DSTATUS=<code>
#         -DMESSAGE=<line> [-DEMULATOR=<prog|args>] -P check_refusal.cmake
# With -DVARIABLE=<name> each case is the value of that environment
# variable instead (an empty case sets it empty), and the program gets
# -DARGUMENTS=<arg|arg|...>.
string(REPLACE "|" ";" cases "${CASES}")
set(runner)
if(EMULATOR)
  string(REPLACE "|" ";" runner "${EMULATOR}")
endif()
set(arguments)
if(ARGUMENTS)
  string(REPLACE "|" ";" arguments "${ARGUMENTS}")
endif()
foreach(argument IN LISTS cases)
  # The case stays one argument, an empty one too: a list variable expanded
  # unquoted would drop it.
  if(VARIABLE)
    set(shown "${VARIABLE}=\"${argument}\" ${PROGRAM}")
    execute_process(COMMAND ${CMAKE_COMMAND} -E env "${VARIABLE}=${argument}" ${runner} ${PROGRAM} ${arguments}
                    INPUT_FILE /dev/null OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
  else()
    set(shown "${PROGRAM} ${argument}")
    execute_process(COMMAND ${runner} ${PROGRAM} "${argument}" INPUT_FILE /dev/null
                    OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
  endif()
  if(NOT status STREQUAL STATUS)
    message(FATAL_ERROR "${shown}: exit status ${status}, expected ${STATUS}:\n${output}${errors}")
  endif()
  string(FIND "${output}" "${MESSAGE}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${shown}: no line \"${MESSAGE}\" in:\n${output}")
  endif()
  message(STATUS "${shown}: refused")
endforeach()
