# The real `print` (libwirebridge, libusb) run under `emulate`: the job must complete and
# the virtual plotter's paper must have the size of the job rendered with its leader.
# Run with -DCLI=<jetdesk-cli> -DCONFIG=<config.ini> -DJOB=<plot file> -DWORK=<folder>.

file(MAKE_DIRECTORY "${WORK}")
set(paper "${WORK}/emulated-paper.png")
set(rendered "${WORK}/emulated-render.png")
file(REMOVE "${paper}" "${rendered}")

execute_process(
  COMMAND "${CLI}" --config "${CONFIG}" emulate --job "${JOB}" --paper "${paper}"
          -- "${CLI}" --config "${CONFIG}" print "${JOB}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "emulate print exited with ${status}")
endif()
if(NOT EXISTS "${paper}")
  message(FATAL_ERROR "no paper written to ${paper}")
endif()

execute_process(COMMAND "${CLI}" --config "${CONFIG}" render --leader -o "${rendered}" "${JOB}"
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "render exited with ${status}")
endif()

# Width and height, big-endian, at bytes 16 to 23 of a PNG (the IHDR chunk).
function(png_size path out)
  file(READ "${path}" header OFFSET 16 LIMIT 8 HEX)
  set(${out} "${header}" PARENT_SCOPE)
endfunction()
png_size("${paper}" paperSize)
png_size("${rendered}" renderedSize)
if(NOT paperSize STREQUAL renderedSize)
  message(FATAL_ERROR "paper is ${paperSize} (width, height in hex), render is ${renderedSize}")
endif()
