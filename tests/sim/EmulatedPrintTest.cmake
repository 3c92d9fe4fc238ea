# The real `print` (libwirebridge, libusb) run under `emulate`: the job must complete and
# the virtual plotter's paper must be the job rendered with its leader, pixel for pixel
# (both pictures come from the same PNG writer, so the files are the same byte for byte).
# Run with -DCLI=<jetdesk-cli> -DCONFIG=<config.ini> -DJOB=<plot file> -DWORK=<folder>.

file(MAKE_DIRECTORY "${WORK}")
set(paper "${WORK}/emulated-paper.png")
set(rendered "${WORK}/emulated-render.png")
file(REMOVE "${paper}" "${rendered}")
# The leader carries the print time; fixing it makes the two pictures comparable.
set(fixed --config "${CONFIG}" --leader-time "2026-01-02 03:04")

execute_process(
  COMMAND "${CLI}" ${fixed} emulate --job "${JOB}" --paper "${paper}"
          -- "${CLI}" ${fixed} print "${JOB}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "emulate print exited with ${status}")
endif()
if(NOT EXISTS "${paper}")
  message(FATAL_ERROR "no paper written to ${paper}")
endif()

execute_process(COMMAND "${CLI}" ${fixed} render --leader -o "${rendered}" "${JOB}"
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
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${paper}" "${rendered}"
                RESULT_VARIABLE different)
if(NOT different EQUAL 0)
  message(FATAL_ERROR "the paper differs from the render in its pixels")
endif()
