# The real programs (libwirebridge, libusb) run under `emulate`, with the virtual plotter as
# their USB device: it learns each job from the wire, and each paper must be that job
# rendered with its leader, pixel for pixel (both pictures come from the same PNG writer,
# so the files are the same byte for byte). These run in real time, so their jobs are
# small and their configuration sends compressed frames with a short pause per packet.
#
# Run with -DCLI=<jetdesk-cli> -DWORK=<folder> -DCASE=<case>, one of:
#   two_jobs     two different files printed one after the other: two papers
#   serve        the print service over a work directory of three files: three papers,
#                and the directory empty afterwards
#   short_unplug the plotter pulled out for 2 s during a job: the job completes
#   long_unplug  pulled out for longer than the link is waited for: the service holds the
#                entry and keeps the file
#   wire_fault   five frame transfers damaged on the wire: the USB line's message, and the
#                job prints right after resending them
#   discovered   the plotter under ids the configuration does not name, behind a device of
#                another shape and a silent one of its shape: found by its shape and presence
#                answer, it prints, and nothing is written to either decoy
#   absent_ids   the configuration names ids no device has: the plotter is searched for and
#                prints
#   devices_two  `devices` with two plotters: both listed as answering
#   devices_save `devices --save` with one plotter: its ids in config.ini; with two kinds:
#                nothing saved, exit status 1
#   devices_none `devices` with only the decoys: no plotter, exit status 1
# (CASE=print_each FILES=a|b is what two_jobs runs under emulate: one print per file.)

# The leader carries the print time; fixing it makes the pictures comparable.
set(fixed --config "${WORK}/config.ini" --leader-time "2026-01-02 03:04")

if(CASE STREQUAL "print_each")
  string(REPLACE "|" ";" FILES "${FILES}")
  foreach(file IN LISTS FILES)
    execute_process(COMMAND "${CLI}" ${fixed} print "${file}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "print ${file} exited with ${status}")
    endif()
  endforeach()
  return()
endif()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/papers" "${WORK}/renders")
# Two HP45 cartridges in holder slots 0 and 1; printed files are deleted.
file(WRITE "${WORK}/config.ini" "[WEB]
LISTEN=
[PRINT]
PRINTAUTO=1
DELETEFILE=1
DATACOMPRESS=1
USBTIMEOUT=1
[CTRPARAM]
JetPrintHead=2
Print_Line=HP45JetPrintHead
[JetPrintHeadOpenStatus]
JetPrintHeadOpenStatus0=1
JetPrintHeadOpenStatus1=1
JetPrintHeadOpenStatus2=1
JetPrintHeadOpenStatus3=1
[JetPrintHeadValueX]
JetPrintHeadValueX0=0
JetPrintHeadValueX1=29
JetPrintHeadValueX2=1096
JetPrintHeadValueX3=1125
")
# Three drawings of other widths and lengths.
file(WRITE "${WORK}/plot-1.plt" "IN;PU0,0;PD8000,0,8000,4000,0,4000,0,0;PU;")
file(WRITE "${WORK}/plot-2.plt" "IN;PU0,0;PD4000,0,4000,26000,0,26000,0,0;PU0,0;PD4000,26000;PU;")
file(WRITE "${WORK}/plot-3.plt" "IN;PU500,500;PD2500,3000,500,5500;PU;")
set(files "${WORK}/plot-1.plt" "${WORK}/plot-2.plt" "${WORK}/plot-3.plt")

# The digest of `file` rendered with its leader, as printed, in `out`.
function(render_digest file out)
  get_filename_component(name "${file}" NAME_WE)
  execute_process(COMMAND "${CLI}" ${fixed} render --leader -o "${WORK}/renders/${name}.png"
                          "${file}"
                  RESULT_VARIABLE status OUTPUT_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "render ${file} exited with ${status}")
  endif()
  file(SHA256 "${WORK}/renders/${name}.png" digest)
  set(${out} "${digest}" PARENT_SCOPE)
endfunction()

# Runs `emulate` with ARGN (its options, then -- and the program) and checks its status.
function(emulate want)
  execute_process(COMMAND "${CLI}" ${fixed} emulate ${ARGN}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message("${out}${err}")
  if(NOT status EQUAL want)
    message(FATAL_ERROR "emulate exited with ${status}, not ${want}")
  endif()
  set(emulated "${out}${err}" PARENT_SCOPE)
endfunction()

# Fails unless the paper at `paper` is `file` rendered.
function(expect_paper paper file)
  if(NOT EXISTS "${paper}")
    message(FATAL_ERROR "no paper written to ${paper}")
  endif()
  render_digest("${file}" rendered)
  file(SHA256 "${paper}" printed)
  if(NOT printed STREQUAL rendered)
    message(FATAL_ERROR "${paper} is not ${file} as rendered")
  endif()
endfunction()

function(expect_said text)
  string(FIND "${emulated}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "nothing said \"${text}\"")
  endif()
endfunction()

# Fails unless the decoys were spared: the one of another shape never used at all, nothing
# written to the silent one.
function(expect_decoys_spared)
  expect_said("decoy 1209:0001 (other shape): ioctls=0 control=0 written=0\n")
  if(NOT emulated MATCHES "decoy 1209:0002 \\(silent\\): ioctls=[0-9]+ control=[0-9]+ written=0\n")
    message(FATAL_ERROR "something was written to the silent decoy")
  endif()
endfunction()

list(GET files 0 first)
list(GET files 1 second)
set(papers "${WORK}/papers")
if(CASE STREQUAL "two_jobs")
  emulate(0 --paper-dir "${papers}" -- "${CMAKE_COMMAND}" -DCASE=print_each -DCLI=${CLI}
          -DWORK=${WORK} "-DFILES=${first}|${second}" -P "${CMAKE_CURRENT_LIST_FILE}")
  expect_said("job 1: frames=")
  expect_said("job 2: frames=")
  expect_said("jobs=2 closed=2 ")
  expect_paper("${papers}/job-1.png" "${first}")
  expect_paper("${papers}/job-2.png" "${second}")
elseif(CASE STREQUAL "serve")
  # Rendered first: the service deletes every file it has printed.
  set(rendered "")
  file(MAKE_DIRECTORY "${WORK}/work")
  foreach(file IN LISTS files)
    render_digest("${file}" digest)
    list(APPEND rendered "${digest}")
    get_filename_component(name "${file}" NAME)
    file(RENAME "${file}" "${WORK}/work/${name}")
  endforeach()
  emulate(0 --paper-dir "${papers}" -- "${CLI}" ${fixed} serve --work-dir "${WORK}/work"
          --exit-when-idle)
  expect_said("jobs=3 closed=3 ")
  # In whatever order the service took them, each paper is one of the files.
  foreach(job 1 2 3)
    if(NOT EXISTS "${papers}/job-${job}.png")
      message(FATAL_ERROR "no paper for job ${job}")
    endif()
    file(SHA256 "${papers}/job-${job}.png" printed)
    list(FIND rendered "${printed}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "the paper of job ${job} is none of the files as rendered")
    endif()
    list(REMOVE_AT rendered ${at})
  endforeach()
  file(GLOB left "${WORK}/work/*")
  if(left)
    message(FATAL_ERROR "the work directory still holds ${left}")
  endif()
elseif(CASE STREQUAL "short_unplug")
  emulate(0 --faults unplug=2@1 --paper "${papers}/paper.png" -- "${CLI}" ${fixed}
          print "${first}")
  expect_said(" completed")
  expect_paper("${papers}/paper.png" "${first}")
elseif(CASE STREQUAL "long_unplug")
  # Gone for longer than the print thread waits for a vanished plotter (30 s).
  file(MAKE_DIRECTORY "${WORK}/work")
  file(COPY "${first}" DESTINATION "${WORK}/work")
  emulate(3 --faults unplug=35@1 -- "${CLI}" ${fixed} serve --work-dir "${WORK}/work"
          --exit-when-idle)
  expect_said("与绘图仪的连接已断开，作业已保留，请检查USB线路！")
  expect_said("job 1: frames=2 resends=0 closed=no")
  get_filename_component(name "${first}" NAME)
  if(NOT EXISTS "${WORK}/work/${name}")
    message(FATAL_ERROR "the file of the lost job was deleted")
  endif()
elseif(CASE STREQUAL "wire_fault")
  # Five damaged transfers in a row make the print thread ask; --yes keeps it retrying.
  emulate(0 --faults wire=5 --paper "${papers}/paper.png" -- "${CLI}" ${fixed} --yes
          print "${first}")
  expect_said("USB线路校验出错!")
  expect_said(" resends=5 ")
  expect_paper("${papers}/paper.png" "${first}")
elseif(CASE STREQUAL "discovered")
  emulate(0 --usb-ids 1234:5678 --decoy --paper "${papers}/paper.png" -- "${CLI}" ${fixed}
          print "${first}")
  expect_said("jobs=1 closed=1 ")
  expect_decoys_spared()
  expect_paper("${papers}/paper.png" "${first}")
elseif(CASE STREQUAL "absent_ids")
  file(APPEND "${WORK}/config.ini" "[USB]\nVENDORID=abcd\nPRODUCTID=ef01\n")
  emulate(0 --usb-ids 1234:5678 --paper "${papers}/paper.png" -- "${CLI}" ${fixed}
          print "${first}")
  expect_paper("${papers}/paper.png" "${first}")
elseif(CASE STREQUAL "devices_two")
  emulate(0 --usb-ids 1234:5678 --usb-ids 1234:5679 -- "${CLI}" ${fixed} devices)
  expect_said("001:002 1234:5678 shape=plotter presence=yes access=yes\n")
  expect_said("001:003 1234:5679 shape=plotter presence=yes access=yes\n")
  expect_said("virtual plotter 2 (1234:5679): jobs=0 ")
elseif(CASE STREQUAL "devices_save")
  # One plotter behind the decoys: its ids are saved, the rest of the file kept.
  emulate(0 --usb-ids 1234:5678 --decoy -- "${CLI}" ${fixed} devices --save)
  expect_said("saved: 1234:5678 in ")
  file(READ "${WORK}/config.ini" saved)
  if(NOT saved MATCHES "\\[USB\\]\nVENDORID=1234\nPRODUCTID=5678\n" OR
     NOT saved MATCHES "JetPrintHead=2")
    message(FATAL_ERROR "config.ini after devices --save:\n${saved}")
  endif()
  # Two kinds of plotter: which one to keep is not guessed.
  emulate(1 --usb-ids 1234:5678 --usb-ids 1234:5679 -- "${CLI}" ${fixed} devices --save)
  expect_said("nothing saved")
elseif(CASE STREQUAL "devices_none")
  emulate(1 --usb-ids none --decoy -- "${CLI}" ${fixed} devices)
  expect_said("001:003 1209:0002 shape=plotter presence=no ")
  expect_said("no plotter found")
  expect_decoys_spared()
else()
  message(FATAL_ERROR "unknown CASE ${CASE}")
endif()
