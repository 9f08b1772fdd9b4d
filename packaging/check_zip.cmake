# Makes the Windows zip from a build as "--target package" does, unpacks it
# and checks that it holds exactly the program, the sample courses and a
# configuration naming the default course relative to the program.
#
#   cmake -DCPACK=... -DCONFIG=<build>/CPackConfig.cmake -DWORK=<folder>
#         -DVERSION=1.0 -DEXE=<Orvik.exe> -DSTRIP=<strip> -DCOURSES=<folder>
#         -DCOURSE_FILES=a.bmp;b.bmp -DDEFAULT_COURSE=a.bmp -P check_zip.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/out ${WORK}/unpacked)
execute_process(COMMAND ${CPACK} --config ${CONFIG} -B ${WORK}/out RESULT_VARIABLE failed OUTPUT_VARIABLE said
                ERROR_VARIABLE said)
if(failed)
  message(FATAL_ERROR "cpack failed:\n${said}")
endif()
set(zip ${WORK}/out/Orvik-${VERSION}-win32.zip)
if(NOT EXISTS ${zip})
  file(GLOB made RELATIVE ${WORK}/out ${WORK}/out/*)
  message(FATAL_ERROR "no Orvik-${VERSION}-win32.zip; cpack made: ${made}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${zip} WORKING_DIRECTORY ${WORK}/unpacked
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot unpack ${zip}")
endif()

file(GLOB_RECURSE found RELATIVE ${WORK}/unpacked ${WORK}/unpacked/*)
list(SORT found)
set(wanted Orvik.conf Orvik.exe)
foreach(course ${COURSE_FILES})
  list(APPEND wanted courses/${course})
endforeach()
list(SORT wanted)
if(NOT found STREQUAL wanted)
  message(FATAL_ERROR "the zip holds\n  ${found}\ninstead of\n  ${wanted}")
endif()

# The digest of a program but for the two header fields that stripping
# writes anew each time: the time stamp and the checksum.
function(program_digest path out)
  file(READ ${path} hex HEX)
  string(SUBSTRING "${hex}" 120 8 at)  # e_lfanew, little-endian
  string(REGEX REPLACE "(..)(..)(..)(..)" "\\4\\3\\2\\1" at "${at}")
  math(EXPR pe "0x${at}" OUTPUT_FORMAT DECIMAL)
  foreach(field 8 88)  # the file header's time stamp, the optional header's checksum
    math(EXPR start "2 * (${pe} + ${field})")
    math(EXPR rest "${start} + 8")
    string(SUBSTRING "${hex}" 0 ${start} before)
    string(SUBSTRING "${hex}" ${rest} -1 after)
    set(hex "${before}00000000${after}")
  endforeach()
  string(SHA256 digest "${hex}")
  set(${out} ${digest} PARENT_SCOPE)
endfunction()

# The files themselves, not stand-ins: the program as built, stripped.
execute_process(COMMAND ${STRIP} -o ${WORK}/stripped.exe ${EXE} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot strip ${EXE}")
endif()
program_digest(${WORK}/unpacked/Orvik.exe got)
program_digest(${WORK}/stripped.exe built)
if(NOT got STREQUAL built)
  message(FATAL_ERROR "Orvik.exe in the zip is not the program built (${EXE}), stripped")
endif()
foreach(course ${COURSE_FILES})
  file(SHA256 ${WORK}/unpacked/courses/${course} got)
  file(SHA256 ${COURSES}/${course} source)
  if(NOT got STREQUAL source)
    message(FATAL_ERROR "courses/${course} in the zip differs from the sample course")
  endif()
endforeach()

# The configuration: the default course relative to the program, in the
# system's separators and line ends. Read as bytes: a plain read drops CRs.
file(READ ${WORK}/unpacked/Orvik.conf conf HEX)
string(REGEX MATCHALL ".." bytes "${conf}")
set(line "")
set(lines "")
set(previous "")
foreach(byte ${bytes})
  if(byte STREQUAL "0a")
    if(NOT previous STREQUAL "0d")
      message(FATAL_ERROR "Orvik.conf has a line that does not end in CR LF")
    endif()
    string(REGEX REPLACE "0d$" "" line "${line}")
    list(APPEND lines "${line}")
    set(line "")
  else()
    string(APPEND line "${byte}")
  endif()
  set(previous ${byte})
endforeach()
if(NOT line STREQUAL "")
  message(FATAL_ERROR "Orvik.conf ends in a line without CR LF")
endif()
string(HEX "map, courses\\${DEFAULT_COURSE}" wanted_line)
list(FIND lines "${wanted_line}" at)
if(at LESS 0)
  message(FATAL_ERROR "Orvik.conf has no line \"map, courses\\${DEFAULT_COURSE}\"")
endif()
message(STATUS "${zip}: ${found}")
