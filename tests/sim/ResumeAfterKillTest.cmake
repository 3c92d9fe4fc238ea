# The print service killed mid-job (SIGKILL: no chance to close anything), then started
# again on the same journal and work directory: the job is recorded as abandoned and its
# file enters the queue held where the plotter stopped, so that printing it continues there.
# Runs in real time on the virtual plotter, its packets slowed so the kill lands mid-job.
#
# Run with -DCLI=<jetdesk-cli> -DWORK=<folder>.

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/work")
file(WRITE "${WORK}/config.ini" "[PRINT]
PRINTAUTO=1
DELETEFILE=1
USBTIMEOUT=1
[CTRPARAM]
JetPrintHead=1
[JetPrintHeadOpenStatus]
JetPrintHeadOpenStatus0=1
JetPrintHeadOpenStatus1=1
")
# 9000 plot units long: 28 bands of 500, four to a frame.
file(WRITE "${WORK}/work/c.plt" "IN;PU0,0;PD9000,0,9000,1500,0,1500,0,0;PU0,0;PD9000,1500;")
set(journal "${WORK}/journal.sqlite")
set(serve "${CLI}" --config "${WORK}/config.ini" --journal "${journal}" serve --virtual-plotter
          --work-dir "${WORK}/work")

# The file settles for 3 s, then each frame takes over 2 s: at 11 s a few are in.
execute_process(COMMAND timeout --signal=KILL 11 ${serve} --faults slow=50
                RESULT_VARIABLE killed OUTPUT_VARIABLE firstLog ERROR_VARIABLE firstErrors)
if(NOT killed MATCHES "^(137|Subprocess killed)$")
  message(FATAL_ERROR "serve was not killed (${killed}):\n${firstLog}\n${firstErrors}")
endif()
execute_process(COMMAND sqlite3 "${journal}"
                "SELECT bands_accepted || ' ' || coalesce(result, 'running') FROM jobs"
                OUTPUT_VARIABLE row OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT row MATCHES "^([0-9]+) running$")
  message(FATAL_ERROR "the killed job's row: '${row}'\n${firstLog}\n${firstErrors}")
endif()
set(accepted ${CMAKE_MATCH_1})
if(accepted EQUAL 0 OR accepted GREATER_EQUAL 28)
  message(FATAL_ERROR "killed with ${accepted} bands accepted, not mid-job:\n${firstLog}")
endif()

# Started again: the entry is held at the first band not accepted (500 plot units = 1.25 cm
# a band), nothing prints, and the service ends with an entry held.
math(EXPR hundredths "${accepted} * 125")
math(EXPR whole "${hundredths} / 100")
math(EXPR fraction "${hundredths} % 100")
if(fraction LESS 10)
  set(fraction "0${fraction}")
endif()
set(remark "从${whole}.${fraction}厘米处开始")
execute_process(COMMAND ${serve} --exit-when-idle
                RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE errors)
if(NOT status EQUAL 3)
  message(FATAL_ERROR "the second run exited with ${status}, not 3 (entry held):\n${log}\n${errors}")
endif()
string(FIND "${errors}" "c.plt: 上次运行时未打印完，已保留${remark}" said)
if(said EQUAL -1)
  message(FATAL_ERROR "no word of the restored entry with ${remark}:\n${errors}")
endif()
if(NOT log MATCHES "c.plt \\(new\\) -> 不打印" OR log MATCHES "打印中")
  message(FATAL_ERROR "the entry was not held, or printed:\n${log}")
endif()
execute_process(COMMAND sqlite3 "${journal}" "SELECT result FROM jobs"
                OUTPUT_VARIABLE result OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT result STREQUAL "abandoned")
  message(FATAL_ERROR "the killed job is recorded as '${result}'")
endif()
if(NOT EXISTS "${WORK}/work/c.plt")
  message(FATAL_ERROR "the file is gone")
endif()
