# The documents that tell about vekrun and the program must agree with the program and with each
# other, so that none drifts: the options that `vekrun --help` names, the man page, the README,
# the help page and the bash completion; the exit statuses; the defaults (with the program's own
# values); and the background picture's formats.
# Given: VEKRUN (the program), SOURCE (the source folder).
set(README_FILE ${SOURCE}/README.md)
set(HELP_FILE ${SOURCE}/docs/help/vekador-help.html)
set(MAN_FILE ${SOURCE}/docs/man/vekrun.1.scd)
set(COMPLETION_FILE ${SOURCE}/packaging/vekrun.bash-completion)

set(problems "")
macro(problem text)
  string(APPEND problems "  ${text}\n")
endmacro()

# Text with every run of blanks and line ends made one space, and ";" (CMake's list separator)
# made ",", so that sentences wrapped differently compare alike.
function(flat out text)
  string(REPLACE ";" "," text "${text}")
  string(REGEX REPLACE "[ \t\r\n]+" " " text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The part of text from the first begin up to the first end after it (to the end without one).
function(between out text begin end)
  string(FIND "${text}" "${begin}" from)
  if(from EQUAL -1)
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  string(SUBSTRING "${text}" ${from} -1 text)
  string(FIND "${text}" "${end}" to)
  if(NOT to EQUAL -1)
    string(SUBSTRING "${text}" 0 ${to} text)
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The long options named in text, sorted and without repeats.
function(options_in out text)
  string(REGEX MATCHALL "--[a-z][a-z-]*" found "${text}")
  if(found)
    list(REMOVE_DUPLICATES found)
    list(SORT found)
  endif()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

function(same what reference got)
  if(NOT "${reference}" STREQUAL "${got}")
    string(REPLACE ";" " " reference "${reference}")
    string(REPLACE ";" " " got "${got}")
    set(problems "${problems}  ${what}: [${got}], vekrun --help: [${reference}]\n" PARENT_SCOPE)
  endif()
endfunction()

execute_process(COMMAND "${VEKRUN}" --help RESULT_VARIABLE status OUTPUT_VARIABLE usage TIMEOUT 30)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "vekrun --help ended with ${status}")
endif()
file(READ ${README_FILE} readme)
file(READ ${HELP_FILE} help)
file(READ ${MAN_FILE} man)
file(READ ${COMPLETION_FILE} completion)

# --- The options.
# vekrun --help: the option lines of its table ("  -h, --help", "  --ini <FILE>").
string(REPLACE ";" "," usage_lines "${usage}")
string(REPLACE "\n" ";" usage_lines "${usage_lines}")
set(usage_options "")
foreach(line IN LISTS usage_lines)
  if(line MATCHES "^  (-[a-zA-Z], )?(--[a-z][a-z-]*)")
    list(APPEND usage_options ${CMAKE_MATCH_2})
  endif()
endforeach()
list(SORT usage_options)
if(NOT usage_options)
  message(FATAL_ERROR "vekrun --help names no option:\n${usage}")
endif()

# The man page: its synopsis, and the entries of OPTIONS (the lines not indented).
between(man_synopsis "${man}" "# SYNOPSIS" "# DESCRIPTION")
options_in(found "${man_synopsis}")
same("man page, SYNOPSIS" "${usage_options}" "${found}")
between(man_options "${man}" "# OPTIONS" "# EXIT STATUS")
string(REGEX MATCHALL "\n[^\t\n][^\n]*" man_entries "${man_options}")
options_in(found "${man_entries}")
same("man page, OPTIONS" "${usage_options}" "${found}")

# The README: the console runner's synopsis, and the head of each bullet that follows it (up to
# its first colon).
between(readme_runner "${readme}" "## Console runner" "Options take their value")
between(readme_synopsis "${readme_runner}" "```" "\n```")
options_in(found "${readme_synopsis}")
same("README, synopsis" "${usage_options}" "${found}")
string(REGEX MATCHALL "\n- `[^:\n]*" readme_bullets "${readme_runner}")
options_in(found "${readme_bullets}")
same("README, option list" "${usage_options}" "${found}")

# The help page: the synopsis, and the options its text explains (with --help and --version,
# which the synopsis alone names).
between(help_runner "${help}" "The console runner" "<h2>Removed")
between(help_synopsis "${help_runner}" "<pre>" "</pre>")
options_in(found "${help_synopsis}")
same("help page, synopsis" "${usage_options}" "${found}")
between(help_text "${help_runner}" "</pre>" "exit status")
string(REGEX MATCHALL "<code>--[a-z][a-z-]*" found "${help_text}")
list(APPEND found --help --version)
options_in(found "${found}")
same("help page, text" "${usage_options}" "${found}")

# The bash completion's list.
between(completion_list "${completion}" "local options='" "'\n")
options_in(found "${completion_list}")
same("bash completion" "${usage_options}" "${found}")

# --- The exit statuses: the same numbers everywhere, each with its meaning's key words.
set(status_words
    "0|completed"
    "1|refused before anything was made"
    "2|bad arguments"
    "3|some folders could not be read"
    "4|ended early"
    "5|stopped by the user or a signal")
# doc: name; entries: "N text" items.
function(check_statuses doc entries)
  set(numbers "")
  foreach(entry IN LISTS entries)
    string(TOLOWER "${entry}" entry)
    if(NOT entry MATCHES "^([0-9]+) (.*)$")
      continue()
    endif()
    set(n ${CMAKE_MATCH_1})
    set(meaning "${CMAKE_MATCH_2}")
    list(APPEND numbers ${n})
    foreach(pair IN LISTS status_words)
      string(REPLACE "|" ";" pair "${pair}")
      list(GET pair 0 wanted_n)
      list(GET pair 1 words)
      if(n STREQUAL wanted_n)
        string(FIND "${meaning}" "${words}" at)
        if(at EQUAL -1)
          set(problems "${problems}  ${doc}: status ${n} does not say \"${words}\": ${meaning}\n"
              PARENT_SCOPE)
        endif()
      endif()
    endforeach()
  endforeach()
  list(SORT numbers)
  if(NOT "${numbers}" STREQUAL "0;1;2;3;4;5")
    set(problems "${problems}  ${doc}: exit statuses [${numbers}], not 0 to 5\n" PARENT_SCOPE)
  endif()
endfunction()

between(usage_statuses "${usage}" "Exit status:" "\n\n")
string(REPLACE ";" "|" usage_statuses "${usage_statuses}")
flat(usage_statuses "${usage_statuses}")
string(REGEX MATCHALL "[0-9] [^|.]*" entries "${usage_statuses}")
check_statuses("vekrun --help" "${entries}")

between(readme_statuses "${readme}" "| Status | Meaning |" "\n\n")
flat(readme_statuses "${readme_statuses}")
string(REGEX MATCHALL "\\| [0-9]+ \\| [^|]*" entries "${readme_statuses}")
string(REGEX REPLACE "\\| ([0-9]+) \\| " "\\1 " entries "${entries}")
check_statuses("README" "${entries}")

between(help_statuses "${help}" "<th>Status</th>" "</table>")
flat(help_statuses "${help_statuses}")
string(REGEX MATCHALL "<td>[0-9]+</td> ?<td>[^<]*" entries "${help_statuses}")
string(REGEX REPLACE "<td>([0-9]+)</td> ?<td>" "\\1 " entries "${entries}")
check_statuses("help page" "${entries}")

between(man_statuses "${man}" "# EXIT STATUS" "# FILES")
flat(man_statuses "${man_statuses}")
string(REGEX MATCHALL "\\*[0-9]+\\* [^*]*" entries "${man_statuses}")
string(REGEX REPLACE "\\*([0-9]+)\\* " "\\1 " entries "${entries}")
check_statuses("man page" "${entries}")

# --- The defaults: the program's own value, and what each document says of it.
file(READ ${SOURCE}/src/platform/read_ahead.h read_ahead_h)
file(READ ${SOURCE}/src/stored/settings.h settings_h)
flat(usage_flat "${usage}")
flat(readme_flat "${readme}")
flat(help_flat "${help}")
flat(man_flat "${man}")
# name|program text|program pattern|then, in pairs: document|pattern; each pattern's first group
# is the value.
set(defaults
    "read-ahead threads|read_ahead_h|int threads = ([0-9]+)|usage_flat|Read ahead, else ([0-9]+)|readme_flat|`Read ahead=([0-9]+)`, the default|readme_flat|`Read ahead` key \\(default ([0-9]+)\\)|help_flat|Read ahead</code>, else ([0-9]+)|man_flat|Read ahead\\* key \\(default ([0-9]+)\\)"
    "Guard percent|settings_h|int guardpercent = ([0-9]+)|readme_flat|`Guard percent=([0-9]+)`|readme_flat|`Guard percent` \\(default ([0-9]+)\\)|help_flat|<code>Guard percent</code> \\(([0-9]+)\\)"
    "Guard files|settings_h|int guardfiles = ([0-9]+)|readme_flat|`Guard files=([0-9]+)`|readme_flat|`Guard files` \\(default ([0-9]+)\\)|help_flat|<code>Guard files</code> \\(([0-9]+)\\)"
    "--volume|-|normal|usage_flat|none, (normal) \\(default\\)|readme_flat|`(normal)` \\(default\\)|man_flat|\\*(normal)\\* \\(the default\\)|help_flat|<code>(normal)</code> \\(the default\\)"
    "--answer|-|no|usage_flat|\\(default (no)\\)|readme_flat|The default `(no)` stops|man_flat|The default \\*(no)\\* stops|help_flat|the default <code>(no)</code> stops")
foreach(entry IN LISTS defaults)
  string(REPLACE "|" ";" parts "${entry}")
  list(POP_FRONT parts name program_text program_pattern)
  if(program_text STREQUAL "-")
    set(value "${program_pattern}")
  elseif(${program_text} MATCHES "${program_pattern}")
    set(value "${CMAKE_MATCH_1}")
  else()
    message(FATAL_ERROR "the program's default of ${name} not found")
  endif()
  while(parts)
    list(POP_FRONT parts doc pattern)
    if(NOT ${doc} MATCHES "${pattern}")
      problem("${doc}: says nothing of the default of ${name} (${pattern})")
    elseif(NOT CMAKE_MATCH_1 STREQUAL value)
      problem("${doc}: default of ${name} ${CMAKE_MATCH_1}, the program's ${value}")
    endif()
  endwhile()
endforeach()

# --- The background picture's formats, named alike in the README and on the help page.
foreach(doc readme_flat help_flat)
  if(NOT ${doc} MATCHES "(JPEG[A-Z, ]* and [A-Z]+) files")
    problem("${doc}: names no list of background formats (JPEG, ... and ... files)")
    continue()
  endif()
  string(REGEX MATCHALL "[A-Z]+" formats_${doc} "${CMAKE_MATCH_1}")
endforeach()
if(formats_readme_flat AND NOT "${formats_readme_flat}" STREQUAL "${formats_help_flat}")
  problem("background formats: README [${formats_readme_flat}], help page [${formats_help_flat}]")
endif()

if(problems)
  message(FATAL_ERROR "The documents disagree:\n${problems}")
endif()
list(LENGTH usage_options count)
message(STATUS "The documents agree on ${count} options, exit statuses 0 to 5 and the defaults.")
