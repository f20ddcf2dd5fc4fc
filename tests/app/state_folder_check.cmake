# Both programs in a folder that takes no new files (read-only by the platform's rule: no write
# permission bit at all, which the program respects even when run as root). A copy start must
# keep the remembered folder and the settings file in $XDG_CONFIG_HOME/vekador, made when
# missing, and leave the program's folder as it was; vekrun must then read that settings file.
if(EXISTS "${WORK}/prog")
  file(CHMOD "${WORK}/prog" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endif()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/prog" "${WORK}/data/Photos")
file(COPY "${PROGRAM}" "${VEKRUN}" DESTINATION "${WORK}/prog")
file(CHMOD "${WORK}/prog" DIRECTORY_PERMISSIONS OWNER_READ OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
     WORLD_READ WORLD_EXECUTE)

set(ENV{QT_QPA_PLATFORM} offscreen)
set(ENV{XDG_CONFIG_HOME} "${WORK}/config")
set(ENV{XDG_DATA_HOME} "${WORK}/share")
set(state "${WORK}/config/vekador")

execute_process(COMMAND "${WORK}/prog/Vekador" "${WORK}/data/Photos" copy
                RESULT_VARIABLE status TIMEOUT 60)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "Vekador ended with ${status}")
endif()

file(GLOB beside RELATIVE "${WORK}/prog" "${WORK}/prog/*")
list(SORT beside)
if(NOT beside STREQUAL "Vekador;vekrun")
  file(CHMOD "${WORK}/prog" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  message(FATAL_ERROR "the program's folder now holds: ${beside}")
endif()
foreach(name copiedfolder.tmp Vekador.ini)
  if(NOT EXISTS "${state}/${name}")
    message(FATAL_ERROR "${state} lacks ${name}")
  endif()
endforeach()
file(READ "${state}/copiedfolder.tmp" remembered)
if(NOT remembered MATCHES "^C:\\\\[^\n]*\\\\data\\\\Photos")
  message(FATAL_ERROR "copiedfolder.tmp holds [${remembered}]")
endif()
file(READ "${state}/Vekador.ini" ini)
if(NOT ini MATCHES "\nLocation=C:\\\\[^\n]*\\\\config\\\\vekador")
  message(FATAL_ERROR "the project location is not the state folder:\n${ini}")
endif()

# vekrun without --ini: the [Drives] section of that same file is read (its unusable line is
# named in a warning before the missing project is reported).
file(APPEND "${state}/Vekador.ini" "[Drives]\r\nQ=relative/only\r\n")
execute_process(COMMAND "${WORK}/prog/vekrun" "${WORK}/none.vek"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
file(CHMOD "${WORK}/prog" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
if(NOT err MATCHES "Warning: The \\[Drives\\] line \"Q=relative/only\"")
  message(FATAL_ERROR "vekrun did not read ${state}/Vekador.ini (status ${status}):\n${err}")
endif()
