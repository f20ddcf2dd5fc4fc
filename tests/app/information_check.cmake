# Runs the real program with --help and with --version where no display exists: each prints its
# text on stdout and ends with status 0 instead of opening the window. Started plainly there, it
# says that it needs a graphical desktop, names vekrun, and ends with status 1 (not Qt's abort),
# and prints nothing else.
set(ENV{DISPLAY} "")
set(ENV{WAYLAND_DISPLAY} "")
unset(ENV{QT_QPA_PLATFORM})
foreach(option --help --version)
  execute_process(COMMAND "${PROGRAM}" ${option} RESULT_VARIABLE status
                  OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 30)
  if(NOT status STREQUAL "0")
    message(FATAL_ERROR "Vekador ${option} ended with ${status}: ${err}")
  endif()
  if(option STREQUAL "--help")
    set(wanted "^Usage: Vekador ")
  else()
    set(wanted "^Vekador [0-9]+\\.[0-9]+\n$")
  endif()
  if(NOT out MATCHES "${wanted}")
    message(FATAL_ERROR "Vekador ${option} printed [${out}]")
  endif()
endforeach()

# Our word alone, none of Qt's lines, without any display named; with one named that no server
# answers, our word first, and Qt's lines after it as the details.
foreach(setting "-|-" "xcb|-" "-|:987" "xcb|:987") # QT_QPA_PLATFORM|DISPLAY, - for none
  string(REPLACE "|" ";" setting "${setting}")
  list(GET setting 0 platform)
  list(GET setting 1 display)
  if(display STREQUAL "-")
    set(display "")
  endif()
  if(platform STREQUAL "-")
    unset(ENV{QT_QPA_PLATFORM})
  else()
    set(ENV{QT_QPA_PLATFORM} ${platform})
  endif()
  set(ENV{DISPLAY} "${display}")
  execute_process(COMMAND "${PROGRAM}" RESULT_VARIABLE status
                  OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 30)
  if(NOT status STREQUAL "1")
    message(FATAL_ERROR "Vekador without a display (${platform} ${display}) ended with ${status}: ${err}")
  endif()
  set(word "Vekador needs a graphical desktop, and none could be opened.\nTo run a project without one, use vekrun (see vekrun --help).\n")
  string(FIND "${err}" "${word}" at)
  if(NOT at EQUAL 0 OR (display STREQUAL "" AND NOT err STREQUAL word))
    message(FATAL_ERROR "Vekador without a display (${platform} ${display}) printed [${err}]")
  endif()
endforeach()
