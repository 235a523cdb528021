# Runs a program once for each bad argument and checks that it refuses it:
# the exit status and a line of its output. Each case is one argument, an
# empty one too.
#   cmake -DPROGRAM=<path> -DCASES=<arg|arg|...> -DSTATUS=<code>
#         -DMESSAGE=<line> [-DEMULATOR=<prog|args>] -P check_refusal.cmake
string(REPLACE "|" ";" cases "${CASES}")
set(runner)
if(EMULATOR)
  string(REPLACE "|" ";" runner "${EMULATOR}")
endif()
foreach(argument IN LISTS cases)
  execute_process(COMMAND ${runner} ${PROGRAM} "${argument}" INPUT_FILE /dev/null
                  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status STREQUAL STATUS)
    message(FATAL_ERROR "${PROGRAM} ${argument}: exit status ${status}, expected ${STATUS}:\n${output}${errors}")
  endif()
  string(FIND "${output}" "${MESSAGE}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${PROGRAM} ${argument}: no line \"${MESSAGE}\" in:\n${output}")
  endif()
  message(STATUS "${PROGRAM} ${argument}: refused")
endforeach()
