# Makes the Windows zip from a build as "--target package" does, unpacks it
# and checks that it holds exactly one folder Orvik-<version> with the two
# programs, the sample courses, a configuration naming the default course
# relative to the program, the licence and a README (both with the system's
# line ends, the README in UTF-8 with its mark).
#
#   cmake -DCPACK=... -DCONFIG=<build>/CPackConfig.cmake -DWORK=<folder>
#         -DVERSION=1.0 -DEXE=<Orvik.exe> -DRUN_EXE=<orvik-run.exe>
#         -DSTRIP=<strip> -DCOURSES=<folder> -DCOURSE_FILES=a.bmp;b.bmp
#         -DDEFAULT_COURSE=a.bmp -DLICENSE=<LICENSE> -P check_zip.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/out ${WORK}/unpacked)
execute_process(COMMAND ${CPACK} --config ${CONFIG} -G ZIP -B ${WORK}/out RESULT_VARIABLE failed
                OUTPUT_VARIABLE said ERROR_VARIABLE said)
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
set(top Orvik-${VERSION})
set(wanted ${top}/LICENSE.txt ${top}/Orvik.conf ${top}/Orvik.exe ${top}/README.txt ${top}/orvik-run.exe)
foreach(course ${COURSE_FILES})
  list(APPEND wanted ${top}/courses/${course})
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

# The files themselves, not stand-ins: the programs as built, stripped.
foreach(program Orvik.exe:${EXE} orvik-run.exe:${RUN_EXE})
  string(REGEX REPLACE ":.*" "" name "${program}")
  string(REGEX REPLACE "^[^:]*:" "" built_file "${program}")
  execute_process(COMMAND ${STRIP} -o ${WORK}/stripped.exe ${built_file} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot strip ${built_file}")
  endif()
  program_digest(${WORK}/unpacked/${top}/${name} got)
  program_digest(${WORK}/stripped.exe built)
  if(NOT got STREQUAL built)
    message(FATAL_ERROR "${name} in the zip is not the program built (${built_file}), stripped")
  endif()
endforeach()
foreach(course ${COURSE_FILES})
  file(SHA256 ${WORK}/unpacked/${top}/courses/${course} got)
  file(SHA256 ${COURSES}/${course} source)
  if(NOT got STREQUAL source)
    message(FATAL_ERROR "courses/${course} in the zip differs from the sample course")
  endif()
endforeach()

# A text file's lines, as hex, each checked to end in CR LF (crlf_lines) or
# in LF alone (lf_lines). Read as bytes: a plain read drops CRs.
function(crlf_lines path out)
  text_lines(${path} TRUE lines)
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()
function(lf_lines path out)
  text_lines(${path} FALSE lines)
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()
function(text_lines path crlf out)
  file(READ ${path} hex HEX)
  string(REGEX MATCHALL ".." bytes "${hex}")
  set(line "")
  set(lines "")
  set(previous "")
  foreach(byte ${bytes})
    if(byte STREQUAL "0a")
      if(crlf AND NOT previous STREQUAL "0d")
        message(FATAL_ERROR "${path} has a line that does not end in CR LF")
      elseif(NOT crlf AND previous STREQUAL "0d")
        message(FATAL_ERROR "${path} has a line that ends in CR LF")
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
    message(FATAL_ERROR "${path} ends in a line without its line end")
  endif()
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# The configuration: the default course relative to the program, in the
# system's separators and line ends.
crlf_lines(${WORK}/unpacked/${top}/Orvik.conf lines)
string(HEX "map, courses\\${DEFAULT_COURSE}" wanted_line)
list(FIND lines "${wanted_line}" at)
if(at LESS 0)
  message(FATAL_ERROR "Orvik.conf has no line \"map, courses\\${DEFAULT_COURSE}\"")
endif()

# The licence: the project's own, line for line.
crlf_lines(${WORK}/unpacked/${top}/LICENSE.txt lines)
lf_lines(${LICENSE} licence_lines)
if(NOT lines STREQUAL licence_lines)
  message(FATAL_ERROR "LICENSE.txt is not the project's LICENSE")
endif()

# The README: UTF-8 with its mark, CR LF, and each of the things it tells.
crlf_lines(${WORK}/unpacked/${top}/README.txt lines)
list(GET lines 0 first)
if(NOT first MATCHES "^efbbbf")
  message(FATAL_ERROR "README.txt does not begin with the UTF-8 mark")
endif()
file(STRINGS ${WORK}/unpacked/${top}/README.txt readme ENCODING UTF-8)
string(JOIN "\n" readme ${readme})
foreach(told "Double-click Orvik.exe" "map, courses\\${DEFAULT_COURSE}" "Orvik.log"
        "%LOCALAPPDATA%\\Orvik" "orvik-run --replay drive.txt")
  string(FIND "${readme}" "${told}" at)
  if(at LESS 0)
    message(FATAL_ERROR "README.txt does not tell \"${told}\"")
  endif()
endforeach()
message(STATUS "${zip}: ${found}")
