# Starts the real program in a folder of its own with a folder and "copy"; it must end by
# itself with status 0, remember exactly that folder and write its settings file.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/prog" "${WORK}/data/Photos")
file(COPY "${PROGRAM}" DESTINATION "${WORK}/prog")
file(WRITE "${WORK}/prog/Vekador.ini" "[Drives]\r\nE=${WORK}/data\r\n")

set(ENV{QT_QPA_PLATFORM} offscreen)
set(ENV{XDG_CONFIG_HOME} "${WORK}/config")
set(ENV{XDG_DATA_HOME} "${WORK}/share")
execute_process(COMMAND "${WORK}/prog/Vekador" "${WORK}/data/Photos" copy
                RESULT_VARIABLE status TIMEOUT 60)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "Vekador ended with ${status}")
endif()

file(READ "${WORK}/prog/copiedfolder.tmp" remembered HEX)
string(HEX "E:\\Photos\r\n" expected)
if(NOT remembered STREQUAL expected)
  file(READ "${WORK}/prog/copiedfolder.tmp" text)
  message(FATAL_ERROR "copiedfolder.tmp holds [${text}]")
endif()

# Read as hex: a text read would lose the CR of each line end.
file(READ "${WORK}/prog/Vekador.ini" ini HEX)
foreach(line "[Drives]\r\nE=${WORK}/data\r\n" "[Projects]\r\nLocation=" "[Destination]\r\nDefault Location="
             "Allowed drive=All\r\n" "[Reporting]\r\nLog location=" "[Environment]\r\nPicture big background=\r\n"
             "[Explorer]\r\nEnable=0\r\nAutoclose=0\r\nRemember source=0\r\n")
  string(HEX "${line}" wanted)
  string(FIND "${ini}" "${wanted}" at)
  math(EXPR odd "${at} % 2")
  if(at EQUAL -1 OR odd EQUAL 1)
    file(READ "${WORK}/prog/Vekador.ini" text)
    message(FATAL_ERROR "Vekador.ini lacks [${line}]:\n${text}")
  endif()
endforeach()
